// The real program under tmux for the end-to-end tests: started from a shell
// in a fresh data directory, so that what the shell finds afterwards (the
// terminal's modes, the exit status, the files) can be checked; and the
// helpers that write its data files byte by byte.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "e2e/tmux_session.h"
#include "support/file_bytes.h"
#include "support/run_program.h"

namespace coinspring::e2e {

inline const std::string kProgram = COINSPRING_BINARY;

// The year of the system date, as the program takes it at start-up.
std::string ThisYear();
// Today as the program's dates hold it: "MM-DD-YY".
std::string TodayInLedger();

// One 58-byte ledger record: date, code, amount x 10,000 little-endian, note.
std::string LedgerBytes(const std::string& date, const std::string& code, std::int64_t amount,
                        const std::string& note);

void WriteFile(const std::filesystem::path& p, const std::string& bytes);
// The bytes of a file; nothing for a missing one.
using test::ReadText;

// cwl with `args` on the folder `data` (--data-dir added), standard input
// from `input`; its standard error goes into its standard output, `out`.
test::RunResult CwlOn(const std::filesystem::path& data, std::vector<std::string> args,
                      const std::string& input = "");

class Program {
 public:
  // The shell in the pane gets `environment` on top of the test's own.
  Program(std::string term = "xterm-256color", std::string args = "",
          std::vector<std::pair<std::string, std::string>> environment = {});
  // Types the command line that starts the program and reports, when it
  // has ended, "run N tty=same|changed status=S": whether the terminal's
  // modes are as before and its status, N counting the starts, so that the
  // end of one run is told from the earlier ones in the same shell.
  void start();
  TmuxSession& tmux() { return session_; }
  const std::filesystem::path& data() const { return data_.path(); }

  // The settings file for user "Tester", currency "$", the documented
  // colours, the passcode and the reminder mode.
  void writeSettings(std::int16_t passcode, std::int16_t mode);

  // Settings with the given passcode and no reminders (so that the main
  // screen comes at once), then the program.
  TmuxSession& launch(std::int16_t passcode = 0);

  // Quits from the main screen (Esc, and Enter once the question shows)
  // and checks the shell afterwards.
  void quit();

  void expectShellUsable(const std::string& status);

 private:
  TempDir data_{"coinspring-data"};
  TmuxSession session_;
  std::string args_;
  int runs_ = 0;
};

// Counts the bells of the session's pane: tmux runs a hook for each alert,
// which appends a line to a file.
class Bells {
 public:
  explicit Bells(TmuxSession& t) : t_(t), log_(dir_.path() / "bells") {
    t.tmux({"set-hook", "-g", "alert-bell", "run-shell 'echo bell >> " + log_.string() + "'"});
  }
  int count() const {
    std::ifstream in(log_);
    int n = 0;
    for (std::string line; std::getline(in, line);) ++n;
    return n;
  }
  ::testing::AssertionResult waitFor(int n) const {
    return t_.waitUntil([&] { return count() >= n; }, "bell number " + std::to_string(n) + " (" +
                                                          std::to_string(count()) + " so far)");
  }

 private:
  TmuxSession& t_;
  TempDir dir_{"coinspring-bells"};
  std::filesystem::path log_;
};

// From the main screen: F4, all categories, months 1 to 12, a full report
// appended to `file` without a note, and back at the main screen.
void FullYearReportIntoFile(TmuxSession& t, const std::string& file);

// The text of cells from..from+width-1 of a row (1-based columns).
std::string Cells(TmuxSession& t, int row, int from, int width);

}  // namespace coinspring::e2e
