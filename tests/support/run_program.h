// Runs a built program as a child of the test, with its standard input from
// a text and its output and error captured: the one runner of cwl, of
// coinspring's command line and of the other tools the tests call.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/child_process.h"
#include "support/file_bytes.h"

namespace coinspring::test {

struct RunResult {
  int status = -1;  // the exit status; -1 when it did not exit
  int signal = 0;   // the signal that ended it, if one did
  std::string out, err;
};

// Variables set (a value) or removed (none) in the child's environment.
using Environment = std::vector<std::pair<std::string, std::optional<std::string>>>;

struct RunOptions {
  std::string input;              // standard input
  std::filesystem::path cwd;      // the directory it runs in; none: this process's
  bool unprivileged = false;      // as the unprivileged user, when the tests run as root
  Environment env;                // changes to the environment
  bool errorIntoOutput = false;   // standard error into standard output, as "2>&1" does
  std::function<void()> inChild;  // run in the child last before the program starts
};

// Runs `program args...` as `options` say, with standard output and error
// going to files in `scratch`, and waits for it.
inline RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                            const std::filesystem::path& scratch, const RunOptions& options) {
  const std::filesystem::path in = scratch / "stdin", out = scratch / "stdout",
                              err = scratch / "stderr";
  WriteText(in, options.input);
  // Output still buffered goes out once, from here, not again from the child.
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int i = ::open(in.c_str(), O_RDONLY);
    const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(i, 0);
    ::dup2(o, 1);
    ::dup2(options.errorIntoOutput ? o : e, 2);
    for (const auto& [name, value] : options.env) {
      if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
      else
        ::unsetenv(name.c_str());
    }
    if (!options.cwd.empty() && ::chdir(options.cwd.c_str()) != 0) ::_exit(126);
    if (options.unprivileged && ::geteuid() == 0 &&
        (::setgid(kUnprivilegedGroup) != 0 || ::setuid(kUnprivilegedUser) != 0))
      ::_exit(125);
    if (options.inChild) options.inChild();
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execvp(program.c_str(), argv.data());
    ::_exit(127);
  }
  RunResult r;
  int status = 0;
  if (pid > 0 && ::waitpid(pid, &status, 0) == pid) {
    if (WIFEXITED(status)) r.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
  }
  r.out = ReadText(out);
  r.err = ReadText(err);
  return r;
}

// The same with the options in a row: standard input from `input`, in the
// directory `cwd`, as the unprivileged user when asked, with `env` changed.
inline RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                            const std::filesystem::path& scratch, const std::string& input = "",
                            const std::filesystem::path& cwd = {}, bool unprivileged = false,
                            const Environment& env = {}) {
  RunOptions options;
  options.input = input;
  options.cwd = cwd;
  options.unprivileged = unprivileged;
  options.env = env;
  return RunProgram(program, args, scratch, options);
}

}  // namespace coinspring::test
