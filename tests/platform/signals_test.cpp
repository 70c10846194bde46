// The terminal restore of the signal handlers, in child processes: what a
// handler writes and sets is what the last arm gave it, on whichever thread
// the signal lands, once, and nothing when disarmed.
#include "platform/signals.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/child_signals.h"

namespace coinspring {
namespace {

// What a child wrote to a pipe, how it ended, and the modes of its
// terminal before and after.
struct ChildResult {
  std::string written;
  int wstatus = 0;
  termios before{};
  termios after{};
};

// Runs `body` in a child process with the write end of a pipe and the slave
// of a fresh pseudo-terminal. A check inside the child fails by exiting
// with a status of its own.
template <typename Body>
ChildResult RunChild(Body body) {
  ChildResult r;
  int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) std::abort();
  int tty = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
  int out[2];
  if (tty < 0 || ::pipe(out) != 0) std::abort();
  ::tcgetattr(tty, &r.before);
  // Output still buffered goes out once, from here, not again from the child.
  std::fflush(nullptr);
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(out[0]);
    for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) ::signal(sig, SIG_DFL);
    body(out[1], tty);
    ::_exit(99);
  }
  ::close(out[1]);
  char buf[256];
  for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    r.written.append(buf, static_cast<std::size_t>(n));
  }
  ::close(out[0]);
  ::waitpid(pid, &r.wstatus, 0);
  ::tcgetattr(tty, &r.after);
  ::close(tty);
  ::close(master);
  return r;
}

void MakeRaw(int tty) {
  termios t{};
  ::tcgetattr(tty, &t);
  ::cfmakeraw(&t);
  ::tcsetattr(tty, TCSANOW, &t);
}

TEST(TerminalRestore, ASignalOnAnotherThreadRestoresWhatTheLastArmSet) {
  ChildResult r = RunChild([](int out, int tty) {
    termios saved{};
    ::tcgetattr(tty, &saved);
    InstallTerminalRestoreHandlers();
    ArmTerminalRestore(out, "first sequence", tty, nullptr, nullptr);
    MakeRaw(tty);
    ArmTerminalRestore(out, "\033[0m\033[?1049l", tty, &saved, nullptr);
    // raise() on a thread sends the signal to that thread.
    std::thread([] { ::raise(SIGTERM); }).join();
  });
  ASSERT_TRUE(WIFSIGNALED(r.wstatus)) << "status " << r.wstatus;
  EXPECT_EQ(WTERMSIG(r.wstatus), SIGTERM);
  EXPECT_EQ(r.written, "\033[0m\033[?1049l");
  EXPECT_EQ(r.after.c_lflag, r.before.c_lflag) << "the saved modes were not set back";
  EXPECT_EQ(r.after.c_iflag, r.before.c_iflag);
  EXPECT_EQ(r.after.c_oflag, r.before.c_oflag);
}

TEST(TerminalRestore, RestoresOnceAndNothingWhenDisarmed) {
  ChildResult once = RunChild([](int out, int tty) {
    InstallTerminalRestoreHandlers();
    ArmTerminalRestore(out, "reset", tty, nullptr, nullptr);
    RestoreTerminalNow();
    RestoreTerminalNow();
    if (TerminalRestoreArmed()) ::_exit(98);
    ::raise(SIGTERM);
  });
  EXPECT_EQ(once.written, "reset");
  ASSERT_TRUE(WIFSIGNALED(once.wstatus));
  EXPECT_EQ(WTERMSIG(once.wstatus), SIGTERM);

  ChildResult disarmed = RunChild([](int out, int tty) {
    InstallTerminalRestoreHandlers();
    ArmTerminalRestore(out, "reset", tty, nullptr, nullptr);
    DisarmTerminalRestore();
    ::raise(SIGHUP);
  });
  EXPECT_EQ(disarmed.written, "");
  ASSERT_TRUE(WIFSIGNALED(disarmed.wstatus));
  EXPECT_EQ(WTERMSIG(disarmed.wstatus), SIGHUP);
}

TEST(TerminalRestore, EverySignalThatEndsTheProcessRestoresAndEndsItBySignal) {
  for (int sig : {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM,   SIGUSR1,  SIGUSR2, SIGALRM,
                  SIGPIPE, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF,  SIGIO,   SIGSYS,
                  SIGTRAP, SIGABRT, SIGPWR,  SIGSTKFLT, SIGRTMIN, SIGRTMAX}) {
    SCOPED_TRACE(sig);
    ChildResult r = RunChild([sig](int out, int tty) {
      ::signal(sig, SIG_DFL);
      InstallTerminalRestoreHandlers();
      ArmTerminalRestore(out, "reset", tty, nullptr, nullptr);
      ::kill(::getpid(), sig);
    });
    EXPECT_EQ(r.written, "reset");
    ASSERT_TRUE(WIFSIGNALED(r.wstatus)) << "status " << r.wstatus;
    EXPECT_EQ(WTERMSIG(r.wstatus), sig);
  }
}

// The dispositions of SIGPIPE and SIGXFSZ as a digit each: 0 default,
// 1 ignored, 2 a handler.
char Disposition(int sig) {
  struct sigaction now {};
  ::sigaction(sig, nullptr, &now);
  if (now.sa_handler == SIG_DFL) return '0';
  if (now.sa_handler == SIG_IGN) return '1';
  return '2';
}

void Report(int out, const char* tag) {
  const char text[] = {tag[0], Disposition(SIGPIPE), Disposition(SIGXFSZ), ' '};
  if (::write(out, text, sizeof text) != static_cast<ssize_t>(sizeof text)) std::abort();
}

TEST(WriteFailureSignals, IgnoredForTheProgramAndPutBackForItsChildren) {
  ChildResult r = RunChild([](int out, int) {
    ::signal(SIGPIPE, SIG_DFL);
    ::signal(SIGXFSZ, SIG_DFL);
    IgnoreWriteFailureSignals();
    InstallTerminalRestoreHandlers();
    Report(out, "i");  // ignored, not caught by the restore
    // A write into a closed pipe fails instead of ending the process.
    int p[2];
    if (::pipe(p) != 0) std::abort();
    ::close(p[0]);
    if (::write(p[1], "x", 1) != -1 || errno != EPIPE) ::_exit(97);
    UninstallTerminalRestoreHandlers();
    Report(out, "u");  // the uninstall leaves them ignored
    ResetSignalsForChild();
    Report(out, "c");
  });
  ASSERT_TRUE(WIFEXITED(r.wstatus)) << "status " << r.wstatus;
  EXPECT_EQ(WEXITSTATUS(r.wstatus), 99);
  EXPECT_EQ(r.written, "i11 u11 c00 ");

  // A program started with them ignored (nohup) hands that on.
  ChildResult inherited = RunChild([](int out, int) {
    ::signal(SIGPIPE, SIG_IGN);
    ::signal(SIGXFSZ, SIG_DFL);
    IgnoreWriteFailureSignals();
    ResetSignalsForChild();
    Report(out, "c");
  });
  EXPECT_EQ(inherited.written, "c10 ");
}

int g_cleanupFd = -1;

TEST(TerminalRestore, ExitRunsTheArmedCleanupOnce) {
  ChildResult r = RunChild([](int out, int tty) {
    g_cleanupFd = out;
    InstallTerminalRestoreHandlers();
    InstallTerminalRestoreHandlers();  // nested installs register one hook
    ArmTerminalRestore(out, "not this", tty, nullptr, [] {
      if (::write(g_cleanupFd, "cleanup", 7) != 7) std::abort();
    });
    std::exit(4);
  });
  ASSERT_TRUE(WIFEXITED(r.wstatus)) << "status " << r.wstatus;
  EXPECT_EQ(WEXITSTATUS(r.wstatus), 4);
  EXPECT_EQ(r.written, "cleanup");
}

}  // namespace
}  // namespace coinspring
