// Reports from the real program under tmux: F4 and the dialog's questions,
// a full report into a file (its bytes), a report on the screen in the file
// browser, and printing through a stand-in for the print spooler found
// first on the PATH.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/program_harness.h"
#include "e2e/tmux_session.h"
#include "ledger/records.h"
#include "platform/clock.h"
#include "reports/worked_example.h"

namespace coinspring::e2e {
namespace {

std::string TwoDigitYear() { return ThisYear().substr(2); }

// The worked example's files for this year, written byte by byte.
void WriteExample(const std::filesystem::path& data) {
  const std::vector<std::uint8_t> ledger = PackLedgerRecords(test::ExampleLedger(TwoDigitYear()));
  const std::vector<std::uint8_t> categories = PackCategoryRecords(test::ExampleCategories());
  WriteFile(data / (ThisYear() + "CWL.DAT"), std::string(ledger.begin(), ledger.end()));
  WriteFile(data / (ThisYear() + "CATS.DAT"), std::string(categories.begin(), categories.end()));
}

// The expected report, dated today.
std::string ExampleReport(bool full, bool screen) {
  return test::WithLineEnds(
      test::ExampleReportLines(full, screen, TwoDigitYear(), SystemClock().today()));
}

// The files of the data directory whose names end in "$$$".
std::vector<std::string> WorkFiles(const std::filesystem::path& data) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(data)) {
    const std::string name = entry.path().filename().string();
    if (name.size() >= 3 && name.substr(name.size() - 3) == "$$$") names.push_back(name);
  }
  return names;
}

// F4, "All", months 1 to 6 and the kind, up to the destination menu.
void AskForReport(TmuxSession& t, const std::string& kind) {
  t.sendKey("F4");
  ASSERT_TRUE(t.waitForText("(A)ll categories, or (S)elect ?"));
  t.sendKey("a");
  ASSERT_TRUE(t.waitForText("* All Categories are Selected *"));
  ASSERT_TRUE(t.waitForText("Begin with month number"));
  t.type("1");
  t.sendKey("Enter");
  ASSERT_TRUE(t.waitForText("...through month number"));
  t.type("6");
  t.sendKey("Enter");
  ASSERT_TRUE(t.waitForText("(S)ummary or (F)ull report ?"));
  t.sendKey(kind);
  ASSERT_TRUE(t.waitForText("Display on SCREEN"));
}

// A stand-in for the spooler: `lp` in its own directory, which appends what
// it is given to `job` (or fails with the status given).
std::filesystem::path StandInSpooler(const std::filesystem::path& dir,
                                     const std::filesystem::path& job, int status = 0) {
  const auto bin = dir / "bin";
  std::filesystem::create_directories(bin);
  WriteFile(bin / "lp",
            "#!/bin/sh\ncat >> '" + job.string() + "'\nexit " + std::to_string(status) + "\n");
  ::chmod((bin / "lp").c_str(), 0755);
  return bin;
}

// Puts the directory first on the PATH of the shell the program starts from.
// (tmux gives a new pane the PATH of its client, whatever the session's
// environment says, so the shell sets it.)
void PutFirstOnPath(TmuxSession& t, const std::filesystem::path& bin) {
  t.typeLine("PATH='" + bin.string() + "':\"$PATH\"; export PATH; echo path''set");
  ASSERT_TRUE(
      t.waitForText("\npath"
                    "set"));
}

// The program started with the stand-in spooler first on its PATH, and the
// port's own setting empty.
TmuxSession& LaunchWithSpooler(Program& p, const std::filesystem::path& bin) {
  p.writeSettings(0, 1);
  PutFirstOnPath(p.tmux(), bin);
  p.start();
  return p.tmux();
}

TEST(Reports, FullReportIntoAFile) {
  COINSPRING_REQUIRE_TMUX();
  Program p;
  WriteExample(p.data());
  TmuxSession& t = p.launch();
  ASSERT_TRUE(t.waitForText("records for all categories"));
  AskForReport(t, "f");
  for (int i = 0; i < 4; ++i) t.sendKey("Down");
  t.sendKey("Enter");
  t.type("books/report.txt");
  std::filesystem::create_directory(p.data() / "books");
  t.sendKey("Enter");
  ASSERT_TRUE(t.waitForText("Add one-line note to top of report? (y/N)"));
  t.sendKey("n");
  ASSERT_TRUE(t.waitForTextGone("Add one-line note"));
  ASSERT_TRUE(t.waitForText("records for all categories"));
  EXPECT_EQ(ReadText(p.data() / "books" / "report.txt"), ExampleReport(true, false));
  EXPECT_EQ(WorkFiles(p.data()), std::vector<std::string>{});
  p.quit();
}

TEST(Reports, TheLedgersNameAsTheFileIsRefusedAndTheLedgerStays) {
  COINSPRING_REQUIRE_TMUX();
  Program p;
  WriteExample(p.data());
  const std::string ledgerName = ThisYear() + "CWL.DAT";
  const std::string before = ReadText(p.data() / ledgerName);
  TmuxSession& t = p.launch();
  ASSERT_TRUE(t.waitForText("records for all categories"));
  // The entry list and the category panel (rows 2 to 23, below the bar).
  const auto listed = [&] {
    const std::vector<std::string> rows = t.lines();
    return std::vector<std::string>(rows.begin() + 1, rows.begin() + 23);
  };
  const std::vector<std::string> mainScreen = listed();
  AskForReport(t, "f");
  for (int i = 0; i < 4; ++i) t.sendKey("Down");
  t.sendKey("Enter");
  t.type(ledgerName);
  t.sendKey("Enter");
  ASSERT_TRUE(t.waitForText("Add one-line note to top of report? (y/N)"));
  t.sendKey("n");
  ASSERT_TRUE(t.waitForText("Is a data file, not for a report"));
  EXPECT_TRUE(t.waitForText(ledgerName));
  EXPECT_EQ(ReadText(p.data() / ledgerName), before);
  t.sendKey("x");
  ASSERT_TRUE(t.waitForTextGone("Is a data file"));
  ASSERT_TRUE(t.waitForText("records for all categories"));
  // The main screen shows the ledger as before, not a report read as entries.
  EXPECT_EQ(listed(), mainScreen);
  EXPECT_EQ(ReadText(p.data() / ledgerName), before);
  EXPECT_EQ(WorkFiles(p.data()), std::vector<std::string>{});
  p.quit();
}

TEST(Reports, OnTheScreenTheBrowserShowsTheHeadingAndTheBars) {
  COINSPRING_REQUIRE_TMUX();
  Program p;
  WriteExample(p.data());
  TmuxSession& t = p.launch();
  ASSERT_TRUE(t.waitForText("records for all categories"));
  AskForReport(t, "s");
  for (int i = 0; i < 3; ++i) t.sendKey("Down");
  t.sendKey("Enter");
  ASSERT_TRUE(t.waitForText("Add one-line note to top of report? (y/N)"));
  t.sendKey("n");
  ASSERT_TRUE(t.waitForText("Ferncastleton FILE BROWSER"));
  EXPECT_EQ(t.line(1), "Cashflow Record for Tester" + std::string(33, ' ') +
                           "Printed: " + SystemClock().today());
  EXPECT_EQ(t.line(2), std::string(78, '-'));
  // The shaded block of the code page, 177, as the terminal shows it.
  std::string bars17, bars34;
  for (int i = 0; i < 17; ++i) bars17 += "▒";
  for (int i = 0; i < 34; ++i) bars34 += "▒";
  EXPECT_EQ(t.line(10), "Food            $        250.00 ( 33.33 %) " + bars17);
  EXPECT_EQ(t.line(11), "Rent            $        500.00 ( 66.67 %) " + bars34);
  EXPECT_EQ(t.line(19), "Salary          $      1,000.00 (100.00 %) " + bars34);
  // The heading stays while the rest scrolls.
  t.sendKey("Down");
  ASSERT_TRUE(t.waitForLine(10, "Rent            $        500.00 ( 66.67 %) " + bars34));
  EXPECT_NE(t.line(1).find("Cashflow Record for Tester"), std::string::npos);

  t.sendKey("Escape");
  ASSERT_TRUE(t.waitForText("records for all categories"));
  EXPECT_EQ(WorkFiles(p.data()), std::vector<std::string>{});
  p.quit();
}

TEST(Reports, PrintingGoesToTheSpoolerOnThePath) {
  COINSPRING_REQUIRE_TMUX();
  TempDir dir("coinspring-spool");
  const auto job = dir.path() / "spooled";
  const auto bin = StandInSpooler(dir.path(), job);
  Program p("xterm-256color", "", {{"COINSPRING_LPT1", ""}});
  WriteExample(p.data());
  TmuxSession& t = LaunchWithSpooler(p, bin);
  ASSERT_TRUE(t.waitForText("records for all categories"));
  AskForReport(t, "s");
  t.sendKey("Enter");  // Printer Port LPT1
  ASSERT_TRUE(t.waitForText("Add one-line note to top of report? (y/N)"));
  t.sendKey("n");
  ASSERT_TRUE(t.waitForTextGone("Add one-line note"));
  ASSERT_TRUE(t.waitForText("records for all categories"));
  const std::string report = ExampleReport(false, false);
  ASSERT_TRUE(t.waitUntil([&] { return ReadText(job).size() >= report.size(); }, "the print job"));
  EXPECT_EQ(ReadText(job), report);

  // From the browser: the whole screen report, then a form feed line.
  AskForReport(t, "s");
  for (int i = 0; i < 3; ++i) t.sendKey("Down");
  t.sendKey("Enter");
  ASSERT_TRUE(t.waitForText("Add one-line note to top of report? (y/N)"));
  t.sendKey("n");
  ASSERT_TRUE(t.waitForText("Ferncastleton FILE BROWSER"));
  t.sendKey("p");
  ASSERT_TRUE(t.waitForText("LPT3"));
  t.sendKey("Enter");
  const std::string printout = report + ExampleReport(false, true) + "\x0C\r\n";
  ASSERT_TRUE(t.waitUntil([&] { return ReadText(job).size() >= printout.size(); }, "the printout"));
  EXPECT_EQ(ReadText(job), printout);
  ASSERT_TRUE(t.waitForTextGone("LPT3"));
  t.sendKey("Escape");
  ASSERT_TRUE(t.waitForText("records for all categories"));
  EXPECT_EQ(WorkFiles(p.data()), std::vector<std::string>{});
  p.quit();
}

TEST(Reports, AFailingSpoolerIsAFaultyPrinter) {
  COINSPRING_REQUIRE_TMUX();
  TempDir dir("coinspring-spool");
  const auto bin = StandInSpooler(dir.path(), dir.path() / "spooled", 1);
  Program p("xterm-256color", "", {{"COINSPRING_LPT1", ""}});
  WriteExample(p.data());
  TmuxSession& t = LaunchWithSpooler(p, bin);
  ASSERT_TRUE(t.waitForText("records for all categories"));
  AskForReport(t, "s");
  t.sendKey("Enter");
  ASSERT_TRUE(t.waitForText("Add one-line note to top of report? (y/N)"));
  t.sendKey("n");
  ASSERT_TRUE(t.waitForText("Device fault"));
  EXPECT_TRUE(t.waitForText("LPT1"));
  t.sendKey("x");
  ASSERT_TRUE(t.waitForText("records for all categories"));
  EXPECT_EQ(WorkFiles(p.data()), std::vector<std::string>{});
  p.quit();
}

// Without `lp` on the PATH (cups-client not installed): the report dialog's
// box and the browser name the port and the missing spooler, never a work
// file, and the browser stays open after the message.
TEST(Reports, PrintingWithoutLpNamesThePortAndTheSpooler) {
  COINSPRING_REQUIRE_TMUX();
  TempDir dir("coinspring-no-lp");
  // A PATH with nothing but what the shell's start line needs.
  const auto bin = dir.path() / "bin";
  std::filesystem::create_directories(bin);
  std::filesystem::create_symlink("/bin/stty", bin / "stty");
  Program p("xterm-256color", "", {{"COINSPRING_LPT1", ""}});
  WriteExample(p.data());
  p.writeSettings(0, 1);
  TmuxSession& t = p.tmux();
  t.typeLine("PATH='" + bin.string() + "'; export PATH; echo path''set");
  ASSERT_TRUE(t.waitForText("\npathset"));
  p.start();
  ASSERT_TRUE(t.waitForText("records for all categories"));

  AskForReport(t, "s");
  t.sendKey("Enter");  // Printer Port LPT1
  ASSERT_TRUE(t.waitForText("Add one-line note to top of report? (y/N)"));
  t.sendKey("n");
  ASSERT_TRUE(t.waitForText("Device timeout (\"lp\" not found)"));
  EXPECT_TRUE(t.waitForText("LPT1"));
  t.sendKey("x");
  ASSERT_TRUE(t.waitForText("records for all categories"));

  AskForReport(t, "s");
  for (int i = 0; i < 3; ++i) t.sendKey("Down");
  t.sendKey("Enter");
  ASSERT_TRUE(t.waitForText("Add one-line note to top of report? (y/N)"));
  t.sendKey("n");
  ASSERT_TRUE(t.waitForText("Ferncastleton FILE BROWSER"));
  const std::string food = t.line(10);
  ASSERT_NE(food.find("Food"), std::string::npos) << t.screen();
  t.sendKey("p");
  ASSERT_TRUE(t.waitForText("LPT3"));
  t.sendKey("Enter");
  ASSERT_TRUE(t.waitForText("Device timeout: LPT1 (\"lp\" not found)"));
  EXPECT_EQ(t.screen().find("$$$"), std::string::npos) << t.screen();
  // The message goes after its pause; the browser is still there.
  ASSERT_TRUE(t.waitForTextGone("Device timeout", 8s));
  EXPECT_EQ(t.line(10), food);
  EXPECT_NE(t.screen().find("Ferncastleton FILE BROWSER"), std::string::npos);
  t.sendKey("Down");
  ASSERT_TRUE(t.waitForLine(9, food));
  t.sendKey("Escape");
  ASSERT_TRUE(t.waitForText("records for all categories"));
  EXPECT_EQ(WorkFiles(p.data()), std::vector<std::string>{});
  p.quit();
}

}  // namespace
}  // namespace coinspring::e2e
