// Drives a program under tmux for the end-to-end tests: a detached session on
// its own server socket, keys sent with send-keys, the screen read back with
// capture-pane (as text, or with its colours), waits with a deadline that
// fail with the last screen in the message.
//
//   COINSPRING_REQUIRE_TMUX();
//   TmuxSession s(std::string("exec ") + CONSOLE_PROBE_BINARY);
//   ASSERT_TRUE(s.waitForText("console probe"));
//   s.sendKey("Home");
//   ASSERT_TRUE(s.waitForText("key ext=1 code=71"));
//
// Each session has a temporary directory of its own (the server socket, the
// tmux configuration, and a working directory for the program) that is
// removed, with the server, when the session is destroyed.
//
// Every deadline given (5 s unless a call names another) is stretched by the
// build, the environment and the machine's load (support/test_waits.h): a
// wait ends as soon as what it waits for is there, so only a failing one
// takes its whole time.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace coinspring::e2e {

using namespace std::chrono_literals;

// Whether a tmux binary can be run.
bool TmuxAvailable();

// Whether the terminfo database has an entry for `term` (so that a test under
// that TERM tests it, not the fallback).
bool TerminfoAvailable(std::string_view term);

// Skips the current test when tmux is missing.
#define COINSPRING_REQUIRE_TMUX() \
  if (!::coinspring::e2e::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed"

// A fresh directory under the system's temporary directory, removed with all
// its contents on destruction.
class TempDir {
 public:
  explicit TempDir(std::string_view prefix = "coinspring-e2e");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

struct TmuxOptions {
  // The shell command line run in the pane (by /bin/sh -c); "/bin/sh" for an
  // interactive shell to type commands into. Start it with "exec " to make
  // the program itself the pane's process, so that exitStatus() and
  // exitSignal() are its own rather than the shell's report of them.
  std::string command = "/bin/sh";
  // Where the command starts; empty: a fresh "work" directory inside the
  // session's temporary directory.
  std::filesystem::path workingDirectory;
  // TERM inside the pane.
  std::string term = "xterm-256color";
  int width = 80;
  int height = 25;
  // More environment variables for the pane.
  std::vector<std::pair<std::string, std::string>> environment;
};

// One screen cell as capture-pane -e shows it. Colours are terminal colour
// numbers (0-7, 8-15 bright, up to 255), -1 for the terminal's default.
struct StyledCell {
  std::string text;  // the character, UTF-8
  int fg = -1;
  int bg = -1;
  bool bold = false;
  bool reverse = false;
};

class TmuxSession {
 public:
  explicit TmuxSession(TmuxOptions options = {});
  // A command line under the given TERM, with the other options' defaults.
  explicit TmuxSession(std::string command, std::string term = "xterm-256color");
  ~TmuxSession();  // kills the server and removes the temporary directory
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // Keys by tmux name: "Escape", "Enter", "F5", "NPage", "PPage", "Home",
  // "End", "IC", "DC", "BSpace", "Tab", "Up", "C-c", or a plain character.
  void sendKey(std::string_view name);
  void sendKeys(std::initializer_list<std::string_view> names);
  // Text sent literally, character by character (UTF-8 allowed).
  void type(std::string_view text);
  // Bytes sent as they are, in one write (send-keys -H): what a terminal
  // sends for a key, e.g. "\033Ou" for keypad 5 in application mode.
  void sendBytes(std::string_view bytes);
  // Text, then Enter: a command line for a shell in the pane.
  void typeLine(std::string_view text);

  // The visible screen, one string per row (trailing blanks removed).
  std::vector<std::string> lines() const;
  // Row `row` (1-based) of the screen; empty when beyond it.
  std::string line(int row) const;
  // The whole screen as text, rows joined by newlines.
  std::string screen() const;
  // capture-pane -p -e: the screen with its SGR escape sequences.
  std::string screenWithColors() const;
  // The screen parsed into cells with their colours, row by row.
  std::vector<std::vector<StyledCell>> styledScreen() const;
  // The cell at (row, col), 1-based; a default cell beyond the text.
  StyledCell cellAt(int row, int col) const;

  // Waits (polling every 50 ms) until the text is on the screen and the
  // screen has stopped changing (two equal captures in a row), so that cells
  // read next are not caught halfway through a repaint; the failure message
  // shows the last screen. A screen that keeps changing (a counter) passes
  // at the deadline if it showed the text: use waitUntil for those.
  ::testing::AssertionResult waitForText(std::string_view text,
                                         std::chrono::milliseconds timeout = 5s) const;
  // Waits until the text is gone from the (settled) screen.
  ::testing::AssertionResult waitForTextGone(std::string_view text,
                                             std::chrono::milliseconds timeout = 5s) const;
  // Waits until row `row` (1-based) shows exactly `text` (trailing blanks
  // ignored) and the screen has settled.
  ::testing::AssertionResult waitForLine(int row, std::string_view text,
                                         std::chrono::milliseconds timeout = 5s) const;

  // Waits until the program in the pane has read every key sent to it and
  // is blocked reading its terminal for the next one, with what it drew
  // shown (or until it has ended): after this, a key that should have done
  // nothing has had its chance to show.
  ::testing::AssertionResult waitForKeysTaken(std::chrono::milliseconds timeout = 5s) const;

  // Waits (polling every 50 ms) until `done()` holds, without waiting for
  // the screen to settle; the failure message says `what` and shows the last
  // screen.
  ::testing::AssertionResult waitUntil(const std::function<bool()>& done, std::string_view what,
                                       std::chrono::milliseconds timeout = 5s) const;

  // The name of the pane's foreground process ("sh" when a shell in the pane
  // is back at its prompt).
  std::string foregroundCommand() const { return format("#{pane_current_command}"); }
  // The pid of the pane's own process (the shell, or an exec'd program).
  pid_t panePid() const;
  // The process group in the foreground of the pane's terminal: the program
  // that a shell in the pane runs, else the pane's own process; 0 when it
  // cannot be told.
  pid_t foregroundProcessGroup() const;
  // Sends a signal to that process group, and only to it (other sessions'
  // programs of the same name are left alone).
  void signalForeground(int signal) const;

  // Whether the command in the pane is still running.
  bool running() const;
  ::testing::AssertionResult waitForExit(std::chrono::milliseconds timeout = 5s) const;
  // Exit status and signal of the ended command (nothing while it runs, or
  // for the one not given: a command killed by a signal has no status).
  std::optional<int> exitStatus() const;
  std::optional<int> exitSignal() const;

  // A tmux format about the pane, e.g. "#{cursor_x}" or "#{alternate_on}".
  std::string format(std::string_view fmt) const;
  // Resizes the window (and so the pane).
  void resize(int width, int height);

  // From now on, everything the program writes to the terminal is also
  // appended to a log file; outputLog() reads it so far.
  void startOutputLog();
  std::string outputLog() const;
  // The bells (BEL bytes) in the output log so far.
  long bellsInOutput() const;
  ::testing::AssertionResult waitForOutput(std::string_view bytes,
                                           std::chrono::milliseconds timeout = 5s) const;

  // Runs any tmux command on this session's server; returns its output.
  // Throws std::runtime_error when tmux fails.
  std::string tmux(const std::vector<std::string>& args) const;

  const std::filesystem::path& workingDirectory() const { return workDir_; }

 private:
  TempDir dir_;
  std::filesystem::path socket_;
  std::filesystem::path config_;
  std::filesystem::path workDir_;
  std::filesystem::path outputLog_;
};

// Parses capture-pane -e output into rows of cells. The attributes carry on
// from one row to the next, as tmux writes them.
std::vector<std::vector<StyledCell>> ParseStyledScreen(std::string_view capture);

}  // namespace coinspring::e2e
