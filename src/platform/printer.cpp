/*
 * Delivers a text to a numbered port along a route taken from the environment: a shell command fed
 * through a pipe, or a file or device opened for appending. PrintOnPort() checks the port, asks
 * RouteOfPort() and passes the text to SendToCommand() or SendToDevice(). Both write through
 * WriteBefore() on a non-blocking descriptor, so that a stalled reader cannot hold the program
 * past the deadline. Failures come back as values, and an empty optional means success.
 */
#include "platform/printer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>

#include "platform/case_fold.h"
#include "platform/child_signals.h"

namespace coinspring {

namespace {

using Clock = std::chrono::steady_clock;

// Capped at 1000 so that the count fits the int of poll() however long the timeout is; the caller
// loops and asks again. A deadline already past gives 0.
int MillisecondsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() <= 0 ? 0 : static_cast<int>(std::min<long long>(left.count(), 1000));
}

// Writes all of `text` to a non-blocking descriptor before the deadline.
// Returns 0, ETIMEDOUT or the errno of the failing write.
int WriteBefore(int fd, std::string_view text, Clock::time_point deadline) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t put = ::write(fd, text.data() + done, text.size() - done);
    if (put > 0) {
      done += static_cast<std::size_t>(put);
      continue;
    }
    if (put < 0 && errno == EINTR) continue;
    if (put < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return errno;
    // Reached only when the descriptor takes nothing more for now, so a text that fits at once
    // goes out even if the deadline is past.
    if (Clock::now() >= deadline) return ETIMEDOUT;
    pollfd p{fd, POLLOUT, 0};
    ::poll(&p, 1, MillisecondsLeft(deadline));
  }
  return 0;
}

// Ignores SIGPIPE while it lives: a command that ends without reading all of
// its input must not end the program.
class IgnoreBrokenPipe {
 public:
  IgnoreBrokenPipe() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, &old_);
  }
  ~IgnoreBrokenPipe() { ::sigaction(SIGPIPE, &old_, nullptr); }
  IgnoreBrokenPipe(const IgnoreBrokenPipe&) = delete;
  IgnoreBrokenPipe& operator=(const IgnoreBrokenPipe&) = delete;

 private:
  struct sigaction old_ {};
};

// Waits for the child until the deadline; kills its process group then.
// Returns the wait status, or nothing when it had to be killed.
std::optional<int> WaitBefore(pid_t pid, Clock::time_point deadline) {
  for (;;) {
    int status = 0;
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    // The status is looked at before the clock, so a child that has ended keeps its own status
    // even at a deadline already past.
    if (done == pid) return status;
    if (done < 0 && errno != EINTR) return std::nullopt;
    if (Clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(-pid, SIGKILL);
  ::kill(pid, SIGKILL);
  // The group kill reaches what the shell started as well. This wait reaps the killed child, which
  // would otherwise stay a zombie.
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return std::nullopt;
}

// The command as the user knows it: its first word (after any opening
// brackets of the shell), in quotes.
std::string CommandName(std::string_view command) {
  // For "(cd /tmp; lp)" the bracket is skipped and the name is "cd".
  const std::size_t start = command.find_first_not_of(" \t({");
  if (start == std::string_view::npos) return "\"\"";
  command.remove_prefix(start);
  std::string_view word = command.substr(0, command.find_first_of(" \t;|&<>"));
  // A command that starts with an operator, such as "<in lp", has an empty first word: the
  // operator itself is shown.
  if (word.empty()) word = command.substr(0, 1);
  constexpr std::size_t kLongest = 32;
  if (word.size() > kLongest) return "\"" + std::string(word.substr(0, kLongest)) + "...\"";
  return "\"" + std::string(word) + "\"";
}

std::string Seconds(std::chrono::milliseconds timeout) {
  // Rounded up to whole seconds and at least 1: 1500 ms gives "2 s", 0 ms gives "1 s".
  return std::to_string(std::max<long long>(1, (timeout.count() + 999) / 1000)) + " s";
}

PrinterFailure Timeout(std::string cause) {
  return {std::string(kDeviceTimeout), std::move(cause)};
}
PrinterFailure Fault(std::string cause) { return {std::string(kDeviceFault), std::move(cause)}; }

}  // namespace

std::string PrinterFailure::told() const {
  return cause.empty() ? text : text + " (" + cause + ")";
}

std::optional<int> PrinterPortOf(std::string_view name) {
  if (name.size() == 5 && name[4] == ':') name.remove_suffix(1);
  if (name.size() != 4) return std::nullopt;
  if (!EqualIgnoringAsciiCase(name.substr(0, 3), "LPT")) return std::nullopt;
  // With three ports the last digit allowed is '0' + 3, so "LPT0" and "LPT4" name no port.
  if (name[3] < '1' || name[3] > '0' + kPrinterPorts) return std::nullopt;
  return name[3] - '0';
}

std::string PrinterPortName(int port) { return "LPT" + std::to_string(port); }

PrinterRoute RouteOfPort(int /*port*/, const char* setting) {
  if (setting == nullptr || *setting == '\0')
    return {PrinterRoute::Kind::Command, std::string(kSpoolerCommand)};
  struct stat info {};
  // The whole setting is tried as one path, so a command with arguments normally matches no file
  // and goes to the shell. So does a device path that does not exist: the shell's status 127 then
  // reports it as not found.
  if (::stat(setting, &info) == 0 && ::access(setting, X_OK) != 0)
    return {PrinterRoute::Kind::Device, setting};
  return {PrinterRoute::Kind::Command, setting};
}

PrinterRoute RouteOfPort(int port) {
  const std::string variable = "COINSPRING_" + PrinterPortName(port);
  return RouteOfPort(port, std::getenv(variable.c_str()));
}

std::optional<PrinterFailure> PrintOnPort(int port, std::string_view text) {
  if (port < 1 || port > kPrinterPorts) return Timeout("no such port");
  const PrinterRoute route = RouteOfPort(port);
  if (route.kind == PrinterRoute::Kind::Device) return SendToDevice(route.target, text);
  return SendToCommand(route.target, text);
}

std::optional<PrinterFailure> SendToCommand(const std::string& command, std::string_view text,
                                            std::chrono::milliseconds timeout) {
  // One deadline for writing the text and for the command's end together, not one for each.
  const Clock::time_point deadline = Clock::now() + timeout;
  const std::string name = CommandName(command);
  int input[2];
  // Close-on-exec matters for the write end: a command that inherited it would hold its own input
  // open and never see the end of it.
  if (::pipe2(input, O_CLOEXEC) != 0) return Fault(name + " could not be started");
  const int nowhere = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  IgnoreBrokenPipe ignorePipe;

  const pid_t pid = ::fork();
  if (pid == 0) {
    // A process group of its own, so that a timeout ends the spooler too.
    ::setpgid(0, 0);
    // SIGPIPE is ignored here only for the program's own writes.
    struct sigaction fallback {};
    // An ignored signal stays ignored across exec, so without this the command would run with
    // SIGPIPE ignored too.
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(SIGPIPE, &fallback, nullptr);
    ResetSignalsForChild();
    // The signal mask also survives exec; the command starts with nothing blocked.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::dup2(input[0], 0);
    if (nowhere >= 0) {
      ::dup2(nowhere, 1);
      ::dup2(nowhere, 2);
    }
    ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(input[0]);
  if (nowhere >= 0) ::close(nowhere);
  if (pid < 0) {
    ::close(input[1]);
    return Fault(name + " could not be started");
  }
  ::setpgid(pid, pid);

  ::fcntl(input[1], F_SETFL, ::fcntl(input[1], F_GETFL) | O_NONBLOCK);
  // The parent's read end is closed by now, so a command that stops reading shows as EPIPE, not as
  // a pipe that stays full. The write end must be closed before the wait below: that is the end of
  // input for a command that reads everything.
  const int written = WriteBefore(input[1], text, deadline);
  ::close(input[1]);
  const std::string late = name + " did not finish in " + Seconds(timeout);
  if (written == ETIMEDOUT) {
    // A deadline of now makes WaitBefore() look once and then kill. Parent and child both set the
    // process group, so it exists here whichever of them ran first.
    WaitBefore(pid, Clock::now());
    return Timeout(late);
  }
  // A command that stopped reading early (EPIPE) is judged by its status.
  const std::optional<int> status = WaitBefore(pid, deadline);
  if (!status) return Timeout(late);
  if (WIFEXITED(*status)) {
    const int code = WEXITSTATUS(*status);
    // 126 and 127: the shell could not find or start the command.
    if (code == 127) return Timeout(name + " not found");
    if (code == 126) return Timeout(name + " cannot be run");
    if (code != 0) return Fault(name + " exit status " + std::to_string(code));
    if (written != 0 && written != EPIPE) return Fault(name + " did not take the text");
    return std::nullopt;
  }
  if (WIFSIGNALED(*status))
    return Fault(name + " ended by signal " + std::to_string(WTERMSIG(*status)));
  return Fault(name + " ended early");
}

std::optional<PrinterFailure> SendToDevice(const std::string& path, std::string_view text) {
  int fd;
  // Without O_CREAT a mistyped path fails instead of leaving a new file. O_NONBLOCK keeps the open
  // from hanging: a FIFO with no reader gives ENXIO, told as not connected. O_NOCTTY keeps a
  // terminal device from becoming the controlling one.
  do fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    if (errno == EACCES || errno == EPERM) return PrinterFailure{"Permission denied", path};
    if (errno == ENOENT) return Timeout(path + " not found");
    if (errno == ENXIO || errno == ENODEV) return Timeout(path + " not connected");
    return Fault(path);
  }
  const int written = WriteBefore(fd, text, Clock::now() + kPrinterTimeout);
  // A failed close can report a write error that came late, so it counts. After EINTR Linux has
  // released the descriptor already, and a second close could hit another file.
  const bool closed = ::close(fd) == 0 || errno == EINTR;
  if (written == ETIMEDOUT)
    return Timeout(path + " did not take the text in " + Seconds(kPrinterTimeout));
  if (written != 0 || !closed) return Fault(path);
  return std::nullopt;
}

}  // namespace coinspring
