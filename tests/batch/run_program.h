// Runs a built program as a child of the test, with its standard input from
// a text and its output and error captured, for the tests of cwl and of
// coinspring's command line.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/child_process.h"
#include "support/file_bytes.h"

namespace coinspring::test {

struct RunResult {
  int status = -1;
  std::string out, err;
};

// Variables set (a value) or removed (none) in the child's environment.
using Environment = std::vector<std::pair<std::string, std::optional<std::string>>>;

// Runs `program args...` with `input` on standard input, in the directory
// `cwd` (none: this process's), as the unprivileged user when asked, with
// `env` changed; standard output and error go to files in `scratch`.
inline RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                            const std::filesystem::path& scratch, const std::string& input = "",
                            const std::filesystem::path& cwd = {}, bool unprivileged = false,
                            const Environment& env = {}) {
  const std::filesystem::path in = scratch / "stdin", out = scratch / "stdout",
                              err = scratch / "stderr";
  WriteText(in, input);
  // Output still buffered goes out once, from here, not again from the child.
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int i = ::open(in.c_str(), O_RDONLY);
    const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(i, 0);
    ::dup2(o, 1);
    ::dup2(e, 2);
    for (const auto& [name, value] : env) {
      if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
      else
        ::unsetenv(name.c_str());
    }
    if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) ::_exit(126);
    if (unprivileged && ::geteuid() == 0 &&
        (::setgid(kUnprivilegedGroup) != 0 || ::setuid(kUnprivilegedUser) != 0))
      ::_exit(125);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execvp(program.c_str(), argv.data());
    ::_exit(127);
  }
  RunResult r;
  int status = 0;
  if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status))
    r.status = WEXITSTATUS(status);
  r.out = ReadText(out);
  r.err = ReadText(err);
  return r;
}

}  // namespace coinspring::test
