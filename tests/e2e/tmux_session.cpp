#include "e2e/tmux_session.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "support/file_bytes.h"
#include "support/test_waits.h"

extern char** environ;

namespace coinspring::e2e {
namespace {

// The child calls _exit(127) when exec fails, so a program missing from PATH shows up as status
// 127 and not as an exception.
struct ProcessResult {
  int status = -1;  // exit status, or -1 when it did not exit normally
  std::string out;
};

// Runs argv[0] (looked up in PATH) with the given environment changes and
// returns its exit status and standard output. Standard error is dropped.
ProcessResult RunProcess(const std::vector<std::string>& argv,
                         const std::vector<std::pair<std::string, std::string>>& setEnv = {}) {
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  // Output still buffered goes out once, from here, not again from the child.
  std::fflush(nullptr);
  pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    ::dup2(out[1], 1);
    int devnull = ::open("/dev/null", O_RDWR);
    if (devnull >= 0) {
      ::dup2(devnull, 0);
      ::dup2(devnull, 2);
    }
    for (const auto& [name, value] : setEnv) ::setenv(name.c_str(), value.c_str(), 1);
    ::unsetenv("TMUX");
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  ::close(out[1]);
  ProcessResult result;
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(out[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    result.out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(out[0]);
  int wstatus = 0;
  while (::waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
  }
  result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  return result;
}

// A final newline adds no extra empty line, but blank lines in between are kept: "a\n\nb\n" gives
// "a", "" and "b".
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

// Applies one SGR sequence's parameters to a cell style.
void ApplySgr(std::string_view params, StyledCell& style) {
  // Splits the parameters into numbers first, a missing one counting as 0. "1;31" becomes {1, 31},
  // and an empty string becomes {0}, which is the full reset.
  std::vector<int> p;
  int value = 0;
  bool have = false;
  for (char c : params) {
    if (c >= '0' && c <= '9') {
      value = value * 10 + (c - '0');
      have = true;
    } else if (c == ';' || c == ':') {
      p.push_back(have ? value : 0);
      value = 0;
      have = false;
    }
  }
  p.push_back(have ? value : 0);
  for (std::size_t i = 0; i < p.size(); ++i) {
    int n = p[i];
    if (n == 0) {
      style.fg = style.bg = -1;
      style.bold = style.reverse = false;
    } else if (n == 1) {
      style.bold = true;
    } else if (n == 22) {
      style.bold = false;
    } else if (n == 7) {
      style.reverse = true;
    } else if (n == 27) {
      style.reverse = false;
    } else if (n >= 30 && n <= 37) {
      style.fg = n - 30;
    } else if (n == 39) {
      style.fg = -1;
    } else if (n >= 40 && n <= 47) {
      style.bg = n - 40;
    } else if (n == 49) {
      style.bg = -1;
    } else if (n >= 90 && n <= 97) {
      // The bright colours follow the eight plain ones: 91 becomes 91 - 90 + 8 = 9.
      style.fg = n - 90 + 8;
    } else if (n >= 100 && n <= 107) {
      style.bg = n - 100 + 8;
    } else if ((n == 38 || n == 48) && i + 1 < p.size()) {
      int& target = n == 38 ? style.fg : style.bg;
      // The operands of an extended colour are skipped along with it, or they would be taken for
      // codes of their own: in "38;5;1" the final 1 is colour number 1, not bold. A sequence cut
      // short leaves the colour unchanged.
      if (p[i + 1] == 5 && i + 2 < p.size()) {
        target = p[i + 2];
        i += 2;
      } else if (p[i + 1] == 2 && i + 4 < p.size()) {
        target = -2;  // a direct RGB colour: not one of the numbered ones
        i += 4;
      }
    }
  }
}

}  // namespace

bool TmuxAvailable() {
  // The static makes tmux run once per test process; later calls return the first answer.
  static const bool available = RunProcess({"tmux", "-V"}).status == 0;
  return available;
}

bool TerminfoAvailable(std::string_view term) {
  if (term.empty()) return false;
  std::vector<std::filesystem::path> dirs;
  if (const char* env = std::getenv("TERMINFO")) dirs.emplace_back(env);
  if (const char* home = std::getenv("HOME"))
    dirs.push_back(std::filesystem::path(home) / ".terminfo");
  for (const char* d : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo",
                        "/usr/lib/terminfo", "/usr/local/share/terminfo"})
    dirs.emplace_back(d);
  // Terminfo trees name their subdirectories by the entry's first letter or by that letter's hex
  // code, so "xterm" is looked for under both "x" and "78". The early return for an empty name
  // keeps name[0] meaningful here.
  const std::string name(term);
  char hex[3];
  std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(name[0]));
  for (const auto& d : dirs) {
    std::error_code ec;
    if (std::filesystem::exists(d / std::string(1, name[0]) / name, ec) ||
        std::filesystem::exists(d / hex / name, ec))
      return true;
  }
  return false;
}

TempDir::TempDir(std::string_view prefix) {
  // mkdtemp replaces the six X's in place, so after the call templ holds the name of the directory
  // it made.
  std::string templ =
      (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
  if (::mkdtemp(templ.data()) == nullptr)
    throw std::runtime_error("cannot create a temporary directory: " +
                             std::string(std::strerror(errno)));
  path_ = templ;
}

TempDir::~TempDir() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::vector<std::vector<StyledCell>> ParseStyledScreen(std::string_view capture) {
  std::vector<std::vector<StyledCell>> rows(1);
  // The current style lives outside the loop because a capture states changes only: a colour set
  // on one row still holds on the next until another sequence alters it.
  StyledCell style;
  for (std::size_t i = 0; i < capture.size();) {
    const char c = capture[i];
    if (c == '\n') {
      rows.emplace_back();
      ++i;
      continue;
    }
    if (c == '\033' && i + 1 < capture.size() && capture[i + 1] == '[') {
      std::size_t end = i + 2;
      while (end < capture.size() && !(capture[end] >= 0x40 && capture[end] <= 0x7E)) ++end;
      // Sequences ending in anything but "m" are dropped without producing a cell. If the capture
      // ends inside a sequence, i moves past the end and the loop stops.
      if (end < capture.size() && capture[end] == 'm')
        ApplySgr(capture.substr(i + 2, end - i - 2), style);
      i = end + 1;
      continue;
    }
    // One UTF-8 character: a lead byte and its continuation bytes.
    std::size_t len = 1;
    // Cells are counted in characters, not bytes: "£" is the two bytes C2 A3 but fills one cell,
    // so the column numbers used by cellAt stay right after it.
    while (i + len < capture.size() &&
           (static_cast<unsigned char>(capture[i + len]) & 0xC0) == 0x80)
      ++len;
    StyledCell cell = style;
    cell.text = std::string(capture.substr(i, len));
    rows.back().push_back(cell);
    i += len;
  }
  // The newline that closes the last row has opened an empty one, which is removed here. An empty
  // capture therefore gives no rows.
  if (rows.back().empty()) rows.pop_back();
  return rows;
}

TmuxSession::TmuxSession(TmuxOptions options) {
  socket_ = dir_.path() / "tmux.sock";
  config_ = dir_.path() / "tmux.conf";
  outputLog_ = dir_.path() / "output.log";
  workDir_ = options.workingDirectory;
  if (workDir_.empty()) {
    workDir_ = dir_.path() / "work";
    std::filesystem::create_directory(workDir_);
  }
  {
    // The inner block closes the file, which flushes it to disk before tmux is started and reads
    // it. With remain-on-exit the pane outlives its program, so the last screen and the exit
    // status can still be queried.
    std::ofstream conf(config_);
    conf << "set -g status off\n"
         << "set -g remain-on-exit on\n"
         << "set -g default-shell /bin/sh\n"
         << "set -g default-terminal '" << options.term << "'\n"
         << "set -g history-limit 100\n";
  }
  // The session name "e2e" is the target that the later commands pass with -t. The size is given
  // explicitly because a detached session has no terminal to take it from.
  std::vector<std::string> args = {"new-session", "-d",
                                   "-s",          "e2e",
                                   "-x",          std::to_string(options.width),
                                   "-y",          std::to_string(options.height),
                                   "-c",          workDir_.string()};
  for (const auto& [name, value] : options.environment) {
    args.push_back("-e");
    args.push_back(name + "=" + value);
  }
  args.push_back(options.command);
  tmux(args);
}

namespace {

TmuxOptions CommandOptions(std::string command, std::string term) {
  TmuxOptions o;
  o.command = std::move(command);
  o.term = std::move(term);
  return o;
}

}  // namespace

TmuxSession::TmuxSession(std::string command, std::string term)
    : TmuxSession(CommandOptions(std::move(command), std::move(term))) {}

TmuxSession::~TmuxSession() {
  // The kill runs in the body, while the directory holding the socket still exists; members are
  // destroyed afterwards. An exception leaving a destructor would end the test process, so it is
  // swallowed.
  try {
    tmux({"kill-server"});
  } catch (const std::exception&) {
    // The server may already be gone.
  }
}

std::string TmuxSession::tmux(const std::vector<std::string>& args) const {
  std::vector<std::string> argv = {"tmux", "-u", "-S", socket_.string(), "-f", config_.string()};
  argv.insert(argv.end(), args.begin(), args.end());
  // The server inherits this environment: a UTF-8 locale so that it reads and
  // captures the program's output as UTF-8, and a user name with no folder
  // under /media or /run/media, so that a backup to drive A: or B: never
  // finds a real removable drive of the machine's user (a test that wants
  // one names its own folder or user).
  ProcessResult r = RunProcess(argv, {{"LC_ALL", "C.UTF-8"},
                                      {"USER", "coinspring-e2e-nobody"},
                                      {"LOGNAME", "coinspring-e2e-nobody"}});
  if (r.status != 0) {
    std::string cmd;
    for (const auto& a : args) cmd += " " + a;
    throw std::runtime_error("tmux" + cmd + " failed (status " + std::to_string(r.status) + ")");
  }
  return r.out;
}

void TmuxSession::sendKey(std::string_view name) {
  // tmux looks the name up as a key, so "Enter" or "F4" presses that key; text that is no key name
  // is sent as characters.
  tmux({"send-keys", "-t", "e2e", std::string(name)});
}

void TmuxSession::sendKeys(std::initializer_list<std::string_view> names) {
  std::vector<std::string> args = {"send-keys", "-t", "e2e"};
  for (auto n : names) args.emplace_back(n);
  tmux(args);
}

void TmuxSession::type(std::string_view text) {
  // With -l the text is taken literally: "Enter" here types five letters and presses no key.
  tmux({"send-keys", "-t", "e2e", "-l", std::string(text)});
}

void TmuxSession::sendBytes(std::string_view bytes) {
  // With -H each argument is one byte in hex, so control bytes and invalid UTF-8 can be sent: an
  // escape byte goes out as "1b".
  std::vector<std::string> args = {"send-keys", "-t", "e2e", "-H"};
  for (char c : bytes) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(c));
    args.emplace_back(hex);
  }
  tmux(args);
}

void TmuxSession::typeLine(std::string_view text) {
  type(text);
  sendKey("Enter");
}

std::string TmuxSession::screen() const { return tmux({"capture-pane", "-p", "-t", "e2e"}); }

std::vector<std::string> TmuxSession::lines() const { return SplitLines(screen()); }

std::string TmuxSession::line(int row) const {
  // Rows count from 1, and a row outside the capture reads as an empty string. Each call takes a
  // new capture, so two calls may see different screens.
  auto all = lines();
  if (row < 1 || row > static_cast<int>(all.size())) return {};
  return all[static_cast<std::size_t>(row - 1)];
}

std::string TmuxSession::screenWithColors() const {
  // -e keeps the colour sequences and -N the trailing spaces, so blank cells at the right end of a
  // row can still be inspected for their background.
  return tmux({"capture-pane", "-p", "-e", "-N", "-t", "e2e"});
}

std::vector<std::vector<StyledCell>> TmuxSession::styledScreen() const {
  return ParseStyledScreen(screenWithColors());
}

StyledCell TmuxSession::cellAt(int row, int col) const {
  // Row and column count from 1. A position outside the capture returns a default cell, which a
  // caller cannot tell from a real one by the call alone.
  auto rows = styledScreen();
  if (row < 1 || row > static_cast<int>(rows.size())) return {};
  const auto& r = rows[static_cast<std::size_t>(row - 1)];
  if (col < 1 || col > static_cast<int>(r.size())) return {};
  return r[static_cast<std::size_t>(col - 1)];
}

namespace {

// Polls the screen until `done` holds. With `settle`, it also waits for the
// screen to stop changing (the same capture twice in a row), so that a test
// reading other cells next does not catch the program halfway through
// drawing; a screen that never stops changing passes at the deadline if it
// showed what was asked for.
template <typename Pred>
::testing::AssertionResult Poll(const TmuxSession& s, std::chrono::milliseconds timeout, Pred done,
                                const std::string& what, bool settle) {
  timeout = test::Scaled(timeout);
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::string last;
  bool seen = false;
  for (bool first = true;; first = false) {
    std::string now = s.screen();
    const bool ok = done(now);
    if (ok && (!settle || (!first && now == last))) return ::testing::AssertionSuccess();
    seen = ok;
    last = std::move(now);
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(ok ? 30ms : 50ms);
  }
  if (seen) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << what << " within " << timeout.count() << " ms; the screen was:\n"
         << last;
}

}  // namespace

::testing::AssertionResult TmuxSession::waitForText(std::string_view text,
                                                    std::chrono::milliseconds timeout) const {
  return Poll(
      *this, timeout, [&](const std::string& s) { return s.find(text) != std::string::npos; },
      "\"" + std::string(text) + "\" did not appear", true);
}

::testing::AssertionResult TmuxSession::waitForTextGone(std::string_view text,
                                                        std::chrono::milliseconds timeout) const {
  // Text that was not on the screen to begin with passes as soon as the screen is stable, so a
  // caller who needs to see it vanish should first wait for it to appear.
  return Poll(
      *this, timeout, [&](const std::string& s) { return s.find(text) == std::string::npos; },
      "\"" + std::string(text) + "\" did not go away", true);
}

::testing::AssertionResult TmuxSession::waitForLine(int row, std::string_view text,
                                                    std::chrono::milliseconds timeout) const {
  // The plain capture has its trailing spaces trimmed by tmux, so the wanted text loses its own or
  // the two could not match.
  std::string want(text);
  while (!want.empty() && want.back() == ' ') want.pop_back();
  return Poll(
      *this, timeout,
      [&](const std::string& s) {
        auto all = SplitLines(s);
        return row >= 1 && row <= static_cast<int>(all.size()) &&
               all[static_cast<std::size_t>(row - 1)] == want;
      },
      "row " + std::to_string(row) + " did not become \"" + want + "\"", true);
}

::testing::AssertionResult TmuxSession::waitUntil(const std::function<bool()>& done,
                                                  std::string_view what,
                                                  std::chrono::milliseconds timeout) const {
  // The condition may have nothing to do with the screen, so no settling is asked for; the capture
  // serves the failure message.
  return Poll(
      *this, timeout, [&](const std::string&) { return done(); }, std::string(what), false);
}

namespace {

// Bytes waiting in the terminal's queue `request` (TIOCINQ: typed, not yet
// read by the program; TIOCOUTQ: written by it, not yet read by tmux); -1
// when the terminal cannot be asked.
int QueuedBytes(const std::string& tty, unsigned long request) {
  const int fd = ::open(tty.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  int n = -1;
  if (::ioctl(fd, request, &n) != 0) n = -1;
  ::close(fd);
  return n;
}

// Whether process `pid` is blocked in read(2) on the terminal `tty`; nothing
// when the system does not tell (no /proc/PID/syscall). A process that is
// running, or ready to run (a busy machine), is not blocked: the system says
// "running" for it.
std::optional<bool> ReadingTerminal(pid_t pid, const std::string& tty) {
  const std::string proc = "/proc/" + std::to_string(pid);
  std::ifstream in(proc + "/syscall");
  std::string first;
  if (!(in >> first)) return std::nullopt;
  if (first == "running") return false;
  long number = -1;
  std::string fd;
  const auto [end, bad] = std::from_chars(first.data(), first.data() + first.size(), number);
  if (bad != std::errc{} || end != first.data() + first.size()) return std::nullopt;
  if (number != SYS_read || !(in >> fd)) return false;
  std::error_code ec;
  const auto target =
      std::filesystem::read_symlink(proc + "/fd/" + std::to_string(std::stol(fd, nullptr, 16)), ec);
  return !ec && target == tty;
}

}  // namespace

::testing::AssertionResult TmuxSession::waitForKeysTaken(std::chrono::milliseconds timeout) const {
  const std::string tty = format("#{pane_tty}");
  // Twice in a row, so that keys still on their way through tmux (written
  // to the pane a moment after send-keys returns) are not missed.
  int idleSeen = 0;
  return Poll(
      *this, timeout,
      [&](const std::string&) {
        bool idle = !running();
        if (!idle) {
          const pid_t pid = foregroundProcessGroup();
          const std::optional<bool> reading =
              pid > 0 ? ReadingTerminal(pid, tty) : std::optional<bool>(false);
          idle = reading.value_or(true) && QueuedBytes(tty, TIOCINQ) == 0 &&
                 QueuedBytes(tty, TIOCOUTQ) == 0;
        }
        idleSeen = idle ? idleSeen + 1 : 0;
        return idleSeen >= 2;
      },
      "the program did not take the keys sent and wait for more", true);
}

std::string TmuxSession::format(std::string_view fmt) const {
  std::string out = tmux({"display-message", "-p", "-t", "e2e", std::string(fmt)});
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

namespace {

// The whole string must be a number: "12" gives 12, while "", "x" and "12x" give nothing.
std::optional<int> NumberOrNothing(const std::string& s) {
  if (s.empty()) return std::nullopt;
  char* end = nullptr;
  long v = std::strtol(s.c_str(), &end, 10);
  if (end == s.c_str() || *end != '\0') return std::nullopt;
  return static_cast<int>(v);
}

}  // namespace

// tmux marks the pane dead when the terminal closes, which can come a moment
// before it reaps the process and learns the exit status: until both are
// known the command still runs. tmux's helper for the login records (it runs
// while the pane closes) sets SIGCHLD to its default for a moment, and a
// child's exit in that moment goes unnoticed; a SIGCHLD sent to the server
// makes it look again.
bool TmuxSession::running() const {
  // A state not starting with "1:" is a live pane. "1:0:" is an exit with status 0 and "1::9" a
  // death by signal 9, both finished; "1::" is dead with its cause still unknown, so the server is
  // nudged and the answer stays "running".
  const std::string state = format("#{pane_dead}:#{pane_dead_status}:#{pane_dead_signal}");
  if (state.rfind("1:", 0) != 0) return true;
  if (state != "1::") return false;
  // The check for a positive number matters: kill with 0 would signal the test's own process
  // group, and with a negative number another group.
  if (auto server = NumberOrNothing(format("#{pid}")); server && *server > 0)
    ::kill(static_cast<pid_t>(*server), SIGCHLD);
  return true;
}

::testing::AssertionResult TmuxSession::waitForExit(std::chrono::milliseconds timeout) const {
  timeout = test::Scaled(timeout);
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (running()) {
    if (std::chrono::steady_clock::now() >= deadline)
      return ::testing::AssertionFailure()
             << "the program still runs after " << timeout.count() << " ms; the screen is:\n"
             << screen();
    std::this_thread::sleep_for(50ms);
  }
  return ::testing::AssertionSuccess();
}

std::optional<int> TmuxSession::exitStatus() const {
  // Nothing is returned while the program runs, and also when a signal ended it, because tmux then
  // reports no status; exitSignal() tells these two apart.
  if (running()) return std::nullopt;
  return NumberOrNothing(format("#{pane_dead_status}"));
}

std::optional<int> TmuxSession::exitSignal() const {
  if (running()) return std::nullopt;
  auto sig = NumberOrNothing(format("#{pane_dead_signal}"));
  if (sig && *sig == 0) return std::nullopt;
  return sig;
}

pid_t TmuxSession::panePid() const {
  auto pid = NumberOrNothing(format("#{pane_pid}"));
  return pid ? static_cast<pid_t>(*pid) : 0;
}

pid_t TmuxSession::foregroundProcessGroup() const {
  const pid_t pane = panePid();
  if (pane <= 0) return 0;
  // Field 8 of /proc/<pid>/stat, the terminal's foreground process group,
  // counted after the command name in parentheses (which may hold blanks).
  std::string stat = test::ReadText("/proc/" + std::to_string(pane) + "/stat");
  auto close = stat.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(stat.substr(close + 1));
  std::string field;
  for (int i = 3; i <= 8 && fields >> field; ++i)
    if (i == 8) {
      auto tpgid = NumberOrNothing(field);
      return tpgid && *tpgid > 0 ? static_cast<pid_t>(*tpgid) : 0;
    }
  return 0;
}

void TmuxSession::signalForeground(int signal) const {
  // A negative id makes kill signal the whole group, so children of the foreground program get it
  // too. A group of 0 must be refused first, since it would aim the signal at the test's own
  // group.
  const pid_t group = foregroundProcessGroup();
  if (group <= 0) throw std::runtime_error("no foreground process in the pane");
  ::kill(-group, signal);
}

void TmuxSession::resize(int width, int height) {
  tmux({"resize-window", "-t", "e2e", "-x", std::to_string(width), "-y", std::to_string(height)});
}

void TmuxSession::startOutputLog() {
  // Only output from this call on is recorded. The path stands in single quotes because tmux hands
  // the command to a shell, and ">>" keeps what an earlier call logged.
  tmux({"pipe-pane", "-O", "-t", "e2e", "cat >> '" + outputLog_.string() + "'"});
}

std::string TmuxSession::outputLog() const { return test::ReadText(outputLog_); }

long TmuxSession::bellsInOutput() const {
  const std::string log = outputLog();
  return std::count(log.begin(), log.end(), '\a');
}

::testing::AssertionResult TmuxSession::waitForOutput(std::string_view bytes,
                                                      std::chrono::milliseconds timeout) const {
  timeout = test::Scaled(timeout);
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (outputLog().find(bytes) != std::string::npos) return ::testing::AssertionSuccess();
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(50ms);
  }
  std::string shown;
  for (char c : outputLog()) {
    if (c == '\033')
      shown += "\\e";
    else
      shown.push_back(c);
  }
  return ::testing::AssertionFailure() << "the program did not write the expected bytes within "
                                       << timeout.count() << " ms; it wrote:\n"
                                       << shown;
}

}  // namespace coinspring::e2e
