#include "platform/signals.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>

namespace coinspring {
namespace {

// Process-wide by nature: signal handlers can reach nothing else.
constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV,
                            SIGABRT, SIGBUS, SIGFPE, SIGILL};
constexpr int kSignalCount = sizeof(kSignals) / sizeof(kSignals[0]);

struct sigaction g_previous[kSignalCount];
bool g_caught[kSignalCount];
int g_installs = 0;
bool g_hooksRegistered = false;
std::terminate_handler g_previousTerminate = nullptr;

volatile sig_atomic_t g_armed = 0;
int g_fd = -1;
int g_ttyFd = -1;
char g_sequence[1024];
std::size_t g_sequenceLength = 0;
termios g_modes;
bool g_haveModes = false;
void (*g_cleanup)() = nullptr;

void WriteAll(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return;
    }
    p += w;
    n -= static_cast<std::size_t>(w);
  }
}

bool IsFault(int sig) { return sig == SIGSEGV || sig == SIGBUS || sig == SIGFPE || sig == SIGILL; }

void OnSignal(int sig, siginfo_t* info, void*) {
  const int savedErrno = errno;
  RestoreTerminalNow();
  for (int i = 0; i < kSignalCount; ++i)
    if (kSignals[i] == sig) sigaction(sig, &g_previous[i], nullptr);
  // A fault the processor raised happens again when the handler returns, now
  // reaching the previous handler with its full details; a signal that was
  // sent is sent again (it stays pending until this handler returns).
  const bool raisedByFault = IsFault(sig) && info != nullptr && info->si_code > 0;
  if (!raisedByFault) raise(sig);
  errno = savedErrno;
}

// At exit and on terminate curses may still be used, so the armed cleanup
// hands the terminal back the normal way.
void RestoreNormally() {
  if (!g_armed) return;
  if (g_cleanup != nullptr) {
    g_armed = 0;
    g_cleanup();
  } else {
    RestoreTerminalNow();
  }
}

void OnTerminate() {
  RestoreNormally();
  if (g_previousTerminate != nullptr) g_previousTerminate();
  std::abort();
}

}  // namespace

void InstallTerminalRestoreHandlers() {
  if (!g_hooksRegistered) {
    g_hooksRegistered = true;
    std::atexit(RestoreNormally);
  }
  if (g_installs++ > 0) return;
  g_previousTerminate = std::set_terminate(OnTerminate);
  for (int i = 0; i < kSignalCount; ++i) {
    struct sigaction now {};
    sigaction(kSignals[i], nullptr, &now);
    g_previous[i] = now;
    g_caught[i] = now.sa_handler != SIG_IGN;
    if (!g_caught[i]) continue;
    struct sigaction mine {};
    mine.sa_sigaction = OnSignal;
    mine.sa_flags = SA_SIGINFO;
    sigemptyset(&mine.sa_mask);
    sigaction(kSignals[i], &mine, nullptr);
  }
}

void UninstallTerminalRestoreHandlers() {
  if (g_installs == 0 || --g_installs > 0) return;
  for (int i = 0; i < kSignalCount; ++i)
    if (g_caught[i]) sigaction(kSignals[i], &g_previous[i], nullptr);
  std::set_terminate(g_previousTerminate);
  g_previousTerminate = nullptr;
}

void ArmTerminalRestore(int fd, std::string_view resetSequence, int ttyFd, const termios* modes,
                        void (*cleanup)()) {
  g_armed = 0;
  g_fd = fd;
  g_sequenceLength = std::min(resetSequence.size(), sizeof(g_sequence));
  std::memcpy(g_sequence, resetSequence.data(), g_sequenceLength);
  g_ttyFd = ttyFd;
  g_haveModes = modes != nullptr;
  if (modes != nullptr) g_modes = *modes;
  g_cleanup = cleanup;
  g_armed = 1;
}

void DisarmTerminalRestore() { g_armed = 0; }

bool TerminalRestoreArmed() { return g_armed != 0; }

void RestoreTerminalNow() {
  if (!g_armed) return;
  g_armed = 0;
  WriteAll(g_fd, g_sequence, g_sequenceLength);
  if (g_haveModes) tcsetattr(g_ttyFd, TCSANOW, &g_modes);
}

}  // namespace coinspring
