// Puts the terminal back in order however the process ends: by any signal
// whose default action ends it (SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGUSR1,
// SIGUSR2, SIGALRM, SIGPIPE, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,
// SIGSYS, SIGTRAP, SIGPWR, the real-time signals and the crash signals
// SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL), by std::exit, or by an uncaught
// exception. The terminal console arms it while it owns the terminal.
//
// SIGPIPE and SIGXFSZ, when the program ignores them (platform/
// child_signals.h), are left ignored.
//
// A signal handler only writes a reset sequence prepared in advance and
// restores the saved terminal modes (both async-signal-safe), then hands the
// signal on to whatever was installed before (in the end usually the default
// action), so the exit status still tells how the process died. At exit and
// on terminate, the armed cleanup function runs instead (it may call curses).
#pragma once

#include <termios.h>

#include <string_view>

namespace coinspring {

// Installs the signal handlers, the atexit hook and the terminate handler.
// Signals that were ignored when this is called (SIGHUP under nohup) stay
// ignored. Calls nest: the handlers stay until the matching uninstall.
void InstallTerminalRestoreHandlers();
// Puts back the signal dispositions found by the first install.
void UninstallTerminalRestoreHandlers();

// Arms the restore: on a signal, write `resetSequence` to `fd` and, when
// `modes` is given, set them on `ttyFd`; at exit or on terminate, call
// `cleanup` (or do the same as for a signal when it is null).
void ArmTerminalRestore(int fd, std::string_view resetSequence, int ttyFd, const termios* modes,
                        void (*cleanup)());
// Nothing to restore any more (the terminal was handed back normally, or is
// lent to a child command).
void DisarmTerminalRestore();
bool TerminalRestoreArmed();

// Restores the terminal now, in the async-signal-safe way; disarms.
void RestoreTerminalNow();

}  // namespace coinspring
