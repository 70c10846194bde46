#include "platform/signals.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>

namespace coinspring {
namespace {

// Process-wide by nature: signal handlers can reach nothing else.

// Every signal whose default action ends the process and that can be caught:
// the ones sent (by kill, a hangup, a timer, a resource limit) and the
// faults. The real-time signals are added at install time.
constexpr int kFixedSignals[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE, SIGXCPU, SIGXFSZ,
    SIGVTALRM, SIGPROF, SIGSYS,  SIGTRAP, SIGSEGV, SIGABRT, SIGBUS,  SIGFPE,  SIGILL,
#ifdef SIGIO
    SIGIO,
#endif
#if defined(SIGPOLL) && (!defined(SIGIO) || SIGPOLL != SIGIO)
    SIGPOLL,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};

// Indexed by signal number.
constexpr int kSignalLimit = NSIG;
struct sigaction g_previous[kSignalLimit];
bool g_caught[kSignalLimit];
int g_installs = 0;
bool g_hooksRegistered = false;
std::terminate_handler g_previousTerminate = nullptr;

bool Valid(int sig) { return sig > 0 && sig < kSignalLimit; }

template <typename F>
void ForEachSignal(F f) {
  for (int sig : kFixedSignals)
    if (Valid(sig)) f(sig);
#if defined(SIGRTMIN) && defined(SIGRTMAX)
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig)
    if (Valid(sig)) f(sig);
#endif
}

// What a handler restores. It is written only while g_armed is false and
// published by the release store that arms; a handler (on this thread or
// another) reads it only after taking g_armed with an acquire exchange, so
// it sees all of it. Lock-free atomics are safe in a signal handler.
std::atomic<bool> g_armed{false};
static_assert(std::atomic<bool>::is_always_lock_free);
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
  // Pairs with the fence before the handler was installed: g_previous is
  // complete here.
  std::atomic_signal_fence(std::memory_order_acquire);
  RestoreTerminalNow();
  if (Valid(sig)) sigaction(sig, &g_previous[sig], nullptr);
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
  if (!g_armed.load(std::memory_order_acquire)) return;
  if (void (*cleanup)() = g_cleanup; cleanup != nullptr) {
    if (g_armed.exchange(false, std::memory_order_acq_rel)) cleanup();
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
  ForEachSignal([](int sig) {
    struct sigaction now {};
    g_caught[sig] = false;
    if (sigaction(sig, nullptr, &now) != 0) return;
    g_previous[sig] = now;
    g_caught[sig] = now.sa_handler != SIG_IGN;
    if (!g_caught[sig]) return;
    // What the handler hands the signal on to is in place before it can run.
    std::atomic_signal_fence(std::memory_order_release);
    struct sigaction mine {};
    mine.sa_sigaction = OnSignal;
    mine.sa_flags = SA_SIGINFO;
    sigemptyset(&mine.sa_mask);
    sigaction(sig, &mine, nullptr);
  });
}

void UninstallTerminalRestoreHandlers() {
  if (g_installs == 0 || --g_installs > 0) return;
  ForEachSignal([](int sig) {
    if (g_caught[sig]) sigaction(sig, &g_previous[sig], nullptr);
    g_caught[sig] = false;
  });
  std::set_terminate(g_previousTerminate);
  g_previousTerminate = nullptr;
}

void ArmTerminalRestore(int fd, std::string_view resetSequence, int ttyFd, const termios* modes,
                        void (*cleanup)()) {
  // Disarmed first (and nothing below moves above it), so that a handler
  // never reads the state half rewritten.
  g_armed.exchange(false, std::memory_order_acq_rel);
  g_fd = fd;
  g_sequenceLength = std::min(resetSequence.size(), sizeof(g_sequence));
  std::memcpy(g_sequence, resetSequence.data(), g_sequenceLength);
  g_ttyFd = ttyFd;
  g_haveModes = modes != nullptr;
  if (modes != nullptr) g_modes = *modes;
  g_cleanup = cleanup;
  g_armed.store(true, std::memory_order_release);
}

void DisarmTerminalRestore() { g_armed.store(false, std::memory_order_release); }

bool TerminalRestoreArmed() { return g_armed.load(std::memory_order_acquire); }

void RestoreTerminalNow() {
  // Taken once: of two signals at the same time, only one restores.
  if (!g_armed.exchange(false, std::memory_order_acq_rel)) return;
  WriteAll(g_fd, g_sequence, g_sequenceLength);
  if (g_haveModes) tcsetattr(g_ttyFd, TCSANOW, &g_modes);
}

}  // namespace coinspring
