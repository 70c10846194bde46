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
#include <thread>

#include "platform/child_signals.h"

namespace coinspring {

namespace {

using Clock = std::chrono::steady_clock;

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
    if (done == pid) return status;
    if (done < 0 && errno != EINTR) return std::nullopt;
    if (Clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(-pid, SIGKILL);
  ::kill(pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return std::nullopt;
}

}  // namespace

std::optional<int> PrinterPortOf(std::string_view name) {
  if (name.size() == 5 && name[4] == ':') name.remove_suffix(1);
  if (name.size() != 4) return std::nullopt;
  auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
  if (upper(name[0]) != 'L' || upper(name[1]) != 'P' || upper(name[2]) != 'T') return std::nullopt;
  if (name[3] < '1' || name[3] > '0' + kPrinterPorts) return std::nullopt;
  return name[3] - '0';
}

std::string PrinterPortName(int port) { return "LPT" + std::to_string(port); }

PrinterRoute RouteOfPort(int /*port*/, const char* setting) {
  if (setting == nullptr || *setting == '\0')
    return {PrinterRoute::Kind::Command, std::string(kSpoolerCommand)};
  struct stat info {};
  if (::stat(setting, &info) == 0 && ::access(setting, X_OK) != 0)
    return {PrinterRoute::Kind::Device, setting};
  return {PrinterRoute::Kind::Command, setting};
}

PrinterRoute RouteOfPort(int port) {
  const std::string variable = "COINSPRING_" + PrinterPortName(port);
  return RouteOfPort(port, std::getenv(variable.c_str()));
}

std::optional<std::string> PrintOnPort(int port, std::string_view text) {
  if (port < 1 || port > kPrinterPorts) return std::string(kDeviceTimeout);
  const PrinterRoute route = RouteOfPort(port);
  if (route.kind == PrinterRoute::Kind::Device) return SendToDevice(route.target, text);
  return SendToCommand(route.target, text);
}

std::optional<std::string> SendToCommand(const std::string& command, std::string_view text,
                                         std::chrono::milliseconds timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  int input[2];
  if (::pipe2(input, O_CLOEXEC) != 0) return std::string(kDeviceFault);
  const int nowhere = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  IgnoreBrokenPipe ignorePipe;

  const pid_t pid = ::fork();
  if (pid == 0) {
    // A process group of its own, so that a timeout ends the spooler too.
    ::setpgid(0, 0);
    // SIGPIPE is ignored here only for the program's own writes.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(SIGPIPE, &fallback, nullptr);
    ResetSignalsForChild();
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
    return std::string(kDeviceFault);
  }
  ::setpgid(pid, pid);

  ::fcntl(input[1], F_SETFL, ::fcntl(input[1], F_GETFL) | O_NONBLOCK);
  const int written = WriteBefore(input[1], text, deadline);
  ::close(input[1]);
  if (written == ETIMEDOUT) {
    WaitBefore(pid, Clock::now());
    return std::string(kDeviceTimeout);
  }
  // A command that stopped reading early (EPIPE) is judged by its status.
  const std::optional<int> status = WaitBefore(pid, deadline);
  if (!status) return std::string(kDeviceTimeout);
  if (WIFEXITED(*status)) {
    const int code = WEXITSTATUS(*status);
    // 126 and 127: the shell could not find or start the command.
    if (code == 126 || code == 127) return std::string(kDeviceTimeout);
    if (code != 0) return std::string(kDeviceFault);
    if (written != 0 && written != EPIPE) return std::string(kDeviceFault);
    return std::nullopt;
  }
  return std::string(kDeviceFault);
}

std::optional<std::string> SendToDevice(const std::string& path, std::string_view text) {
  int fd;
  do fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    if (errno == EACCES || errno == EPERM) return std::string("Permission denied");
    if (errno == ENOENT || errno == ENXIO || errno == ENODEV) return std::string(kDeviceTimeout);
    return std::string(kDeviceFault);
  }
  const int written = WriteBefore(fd, text, Clock::now() + kPrinterTimeout);
  const bool closed = ::close(fd) == 0 || errno == EINTR;
  if (written == ETIMEDOUT) return std::string(kDeviceTimeout);
  if (written != 0 || !closed) return std::string(kDeviceFault);
  return std::nullopt;
}

}  // namespace coinspring
