/*
 * Forks a child, runs the body there and carries its text back through a pipe. The parent reads to
 * the end of the pipe before it waits for the child, so a text larger than the pipe can hold does
 * not leave both sides waiting for each other. How the child ended then decides whether the text
 * is returned bare or behind a failure prefix.
 */
#include "support/child_process.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <exception>

namespace coinspring::test {

namespace {

void WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t put = ::write(fd, text.data() + done, text.size() - done);
    if (put <= 0) return;
    done += static_cast<std::size_t>(put);
  }
}

}  // namespace

std::string RunInChild(const std::function<std::string()>& body, bool unprivileged) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return "no pipe";
  // Output still buffered goes out once, from here, not again from the child.
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    return "no fork";
  }
  if (pid == 0) {
    ::close(pipeFds[0]);
    std::string result;
    // The groups go first: after setuid the child no longer has the rights to change them.
    if (unprivileged && ::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(kUnprivilegedGroup) != 0 ||
         ::setuid(kUnprivilegedUser) != 0)) {
      result = "cannot drop privileges";
    } else {
      try {
        result = body();
      } catch (const std::exception& e) {
        result = std::string("exception: ") + e.what();
      }
    }
    WriteAll(pipeFds[1], result);
    ::close(pipeFds[1]);
    ::_exit(0);
  }
  ::close(pipeFds[1]);
  std::string result;
  char buffer[256];
  for (;;) {
    // Zero means end of file, which comes only because the parent has closed its own write end.
    const ssize_t got = ::read(pipeFds[0], buffer, sizeof buffer);
    if (got > 0) {
      result.append(buffer, static_cast<std::size_t>(got));
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    break;
  }
  ::close(pipeFds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFSIGNALED(status))
    return "child ended by signal " + std::to_string(WTERMSIG(status)) + ": " + result;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child failed: " + result;
  return result;
}

}  // namespace coinspring::test
