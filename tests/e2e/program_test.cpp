// The real program under tmux at 80x25, in a fresh data directory: first
// start, the main screen, its keys, paging a ledger written here byte by
// byte, the passcode, and the terminal left usable on every way out.
#include <signal.h>
#include <sys/stat.h>

#include <cstdint>
#include <ctime>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "e2e/program_harness.h"
#include "e2e/tmux_session.h"

namespace coinspring::e2e {
namespace {

const std::string kBatchProgram = CWL_BINARY;

// What a user with a modern terminal presses by mistake or on purpose that
// is no key of the program: keypad 5 in application keypad mode (ESC O u),
// Ctrl+Up, Alt+Left, a paste's start marker.
void PressKeysThatAreNoKeys(TmuxSession& t) {
  for (const char* key : {"KP5", "C-Up", "M-Left"}) t.sendKey(key);
  t.sendBytes("\033Ou");
  t.sendBytes("\033[200~");
}

// Waits until the program has taken the keys, and says whether the screen
// is still `before` and the program still runs (the shell has not printed
// its report).
::testing::AssertionResult NothingHappened(TmuxSession& t, const std::string& before) {
  if (auto taken = t.waitForKeysTaken(); !taken) return taken;
  const std::string now = t.screen();
  if (now.find("tty=") != std::string::npos)
    return ::testing::AssertionFailure() << "the program ended:\n" << now;
  if (now != before)
    return ::testing::AssertionFailure() << "the screen changed from\n"
                                         << before << "\nto\n"
                                         << now;
  return ::testing::AssertionSuccess();
}

TEST(Program, FirstStartShowsRemindersThenTheMainScreenAndQuitsCleanly) {
  COINSPRING_REQUIRE_TMUX();
  Program p;
  p.start();
  TmuxSession& t = p.tmux();
  ASSERT_TRUE(t.waitForText("Don't Forget..."));
  EXPECT_TRUE(t.waitForText("00-00-0000 your mom's birthday (for example)"));
  EXPECT_TRUE(t.waitForText("No editor specified on command line. Will try: EDIT"));

  t.sendKey("x");
  const std::string year = ThisYear();
  ASSERT_TRUE(t.waitForText(" 0  " + year + " records for all categories"));
  // The settings file is made once the main screen is up.
  const auto settings = p.data() / "PERSONAL.DAT";
  ASSERT_TRUE(t.waitUntil([&] { return std::filesystem::exists(settings); }, "PERSONAL.DAT made"));
  EXPECT_EQ(std::filesystem::file_size(settings), 640u);
  // The bars, the title at column 20 of row 25, the category panel.
  EXPECT_EQ(Cells(t, 1, 1, 15), " <ESC>│←↕→│<F1>");
  EXPECT_NE(t.line(1).find("<TAB>OPTIONS"), std::string::npos);
  EXPECT_EQ(Cells(t, 25, 19, 20), "  Coinspring 1.4(E) ");
  EXPECT_EQ(t.cellAt(25, 19).bg, 7);
  EXPECT_EQ(Cells(t, 25, 39, 12), "♦ Today is: ");
  EXPECT_EQ(Cells(t, 3, 64, 14), "♦ categories ♦");
  EXPECT_EQ(Cells(t, 2, 1, 2), "╔═");
  EXPECT_EQ(Cells(t, 3, 3, 1), "►");
  // Colours: the ledger box is white on blue, the bars light grey.
  EXPECT_EQ(t.cellAt(2, 1).bg, 4);
  EXPECT_EQ(t.cellAt(25, 1).bg, 7);
  EXPECT_TRUE(std::filesystem::exists(p.data() / (year + "CWL.DAT")));

  // Tab switches the bar, and back.
  t.sendKey("Tab");
  ASSERT_TRUE(t.waitForText("<F9>YEAR"));
  t.sendKey("Tab");
  ASSERT_TRUE(t.waitForText("<TAB>OPTIONS"));
  // F5 re-sorts the empty ledger and says so.
  t.sendKey("F5");
  ASSERT_TRUE(t.waitForText(" DONE! "));
  ASSERT_TRUE(t.waitForTextGone(" DONE! "));
  // PgDn on an empty ledger rings and keeps the screen; other F-keys rebuild it.
  t.startOutputLog();
  t.sendKey("NPage");
  EXPECT_TRUE(t.waitForOutput("\a"));
  t.sendKeys({"F8", "Home"});
  ASSERT_TRUE(t.waitForText("records for all categories"));

  // Esc asks; n cancels; Esc and Enter quit.
  t.sendKey("Escape");
  ASSERT_TRUE(t.waitForText("Really Quit (Y/n)"));
  t.sendKey("n");
  ASSERT_TRUE(t.waitForTextGone("Really Quit"));
  t.sendKey("Escape");
  ASSERT_TRUE(t.waitForText("Really Quit (Y/n)"));
  t.sendKey("Enter");
  p.expectShellUsable("0");
}

TEST(Program, KeysThatAreNoKeysDoNothingOnTheRemindersAndTheMainScreen) {
  COINSPRING_REQUIRE_TMUX();
  Program p;
  p.start();
  TmuxSession& t = p.tmux();
  // The reminders wait for any key: not for these.
  ASSERT_TRUE(t.waitForText("Press any key to clear this screen"));
  std::string before = t.screen();
  PressKeysThatAreNoKeys(t);
  EXPECT_TRUE(NothingHappened(t, before));
  t.sendKey("x");
  ASSERT_TRUE(t.waitForText("records for all categories"));
  // The main screen would ask "Really Quit" on an Esc and take the next
  // letter as the answer.
  before = t.screen();
  PressKeysThatAreNoKeys(t);
  EXPECT_TRUE(NothingHappened(t, before));
  // The keys after them still count: Tab switches the bar, and back.
  t.sendKey("Tab");
  ASSERT_TRUE(t.waitForText("<F9>YEAR"));
  t.sendKey("Tab");
  ASSERT_TRUE(t.waitForText("<TAB>OPTIONS"));
  EXPECT_EQ(t.screen(), before);
  p.quit();
}

TEST(Program, KeysThatAreNoKeysInThePasscodeFieldCostNoStrike) {
  COINSPRING_REQUIRE_TMUX();
  Program p;
  TmuxSession& t = p.launch(4321);
  ASSERT_TRUE(t.waitForText("passcode please"));
  const std::string before = t.screen();
  PressKeysThatAreNoKeys(t);
  EXPECT_TRUE(NothingHappened(t, before));
  // Two real strikes, each followed by the keys again: had any of them
  // ended the field, the third answer would be the last one.
  t.type("1111");
  t.sendKey("Enter");
  ASSERT_TRUE(t.waitForText("Invalid passcode. Try again."));
  PressKeysThatAreNoKeys(t);
  t.type("2222");
  t.sendKey("Enter");
  PressKeysThatAreNoKeys(t);
  ASSERT_TRUE(t.waitForKeysTaken());
  EXPECT_EQ(t.screen().find("Three strikes"), std::string::npos) << t.screen();
  t.type("4321");
  t.sendKey("Enter");
  ASSERT_TRUE(t.waitForText("records for all categories"));
  p.quit();
}

TEST(Program, ListsAndPagesALedgerOfFortyFiveEntries) {
  COINSPRING_REQUIRE_TMUX();
  Program p;
  p.writeSettings(0, 1);
  const std::string year = ThisYear();
  std::string bytes;
  for (int k = 1; k <= 45; ++k) {
    char date[16];
    std::snprintf(date, sizeof date, "%02d-%02d-%s", 1 + (45 - k) / 28, 1 + (45 - k) % 28,
                  year.substr(2).c_str());
    bytes += LedgerBytes(date, "FO", -10000LL * k, "entry " + std::to_string(k));
  }
  WriteFile(p.data() / (year + "CWL.DAT"), bytes);
  WriteFile(p.data() / (year + "CATS.DAT"), "FOFood            SASalary          ");
  p.start();
  TmuxSession& t = p.tmux();
  ASSERT_TRUE(t.waitForText(" 45  " + year + " records for all categories"));
  EXPECT_TRUE(t.waitForText("(Totaling $      1,035.00)"));
  EXPECT_EQ(Cells(t, 4, 64, 9), "FO Food  ");
  EXPECT_EQ(Cells(t, 5, 64, 9), "SA Salary");
  // Row 3 is record 1: the newest entry, its amount in light red (negative).
  EXPECT_EQ(Cells(t, 3, 5, 40), "02-17-" + year.substr(2) + " $          1.00  FO  entry 1   ");
  EXPECT_EQ(t.cellAt(3, 20).fg, 9);

  auto page = [&](int first, int last) -> ::testing::AssertionResult {
    auto r = t.waitForText("entry " + std::to_string(first) + " ");
    if (!r) return r;
    std::string top = Cells(t, 3, 35, 10), bottom = Cells(t, 22, 35, 10);
    if (top.rfind("entry " + std::to_string(first), 0) != 0 ||
        bottom.rfind("entry " + std::to_string(last), 0) != 0)
      return ::testing::AssertionFailure() << "page shows [" << top << "] to [" << bottom << "]\n"
                                           << t.screen();
    return ::testing::AssertionSuccess();
  };
  ASSERT_TRUE(page(1, 20));
  t.sendKey("NPage");
  ASSERT_TRUE(page(21, 40));
  t.startOutputLog();
  t.sendKey("NPage");
  ASSERT_TRUE(page(26, 45));
  EXPECT_TRUE(t.waitForOutput("\a"));
  t.sendKey("PPage");
  ASSERT_TRUE(page(6, 25));
  t.sendKey("PPage");
  ASSERT_TRUE(page(1, 20));
  t.sendKey("End");
  ASSERT_TRUE(page(26, 45));
  t.sendKeys({"Left", "y"});
  p.expectShellUsable("0");
}

TEST(Program, ThreeWrongPasscodesEndTheProgramAndRestoreTheTerminal) {
  COINSPRING_REQUIRE_TMUX();
  Program p;
  TmuxSession& t = p.launch(4321);
  ASSERT_TRUE(t.waitForText("passcode please"));
  t.type("1111");
  // The digits typed do not show on the screen, not even as black on black.
  ASSERT_TRUE(t.waitForKeysTaken());
  EXPECT_EQ(t.screen().find("1111"), std::string::npos) << t.screen();
  t.sendKey("Enter");
  ASSERT_TRUE(t.waitForText("Invalid passcode. Try again."));
  t.type("2222");
  t.sendKey("Enter");
  t.type("3333");
  t.sendKey("Enter");
  ASSERT_TRUE(t.waitForText("Sorry. (Three strikes and 'yer OUT!)"));
  p.expectShellUsable("1");
}

TEST(Program, RightPasscodeOpensTheLedgerAndHideLocksItAgain) {
  COINSPRING_REQUIRE_TMUX();
  Program p;
  TmuxSession& t = p.launch(42);
  ASSERT_TRUE(t.waitForText("passcode please"));
  t.type("0042");
  t.sendKey("Enter");
  ASSERT_TRUE(t.waitForText("records for all categories"));
  t.sendKey("h");
  ASSERT_TRUE(t.waitForText("any key..."));
  EXPECT_EQ(t.screen().find("records for all"), std::string::npos);
  t.sendKey("x");
  ASSERT_TRUE(t.waitForText("passcode please"));
  t.type("42");
  t.sendKey("Enter");
  ASSERT_TRUE(t.waitForText("records for all categories"));
  p.quit();
}

TEST(Program, TerminationSignalRestoresTheTerminal) {
  COINSPRING_REQUIRE_TMUX();
  Program p;
  TmuxSession& t = p.launch();
  ASSERT_TRUE(t.waitForText("records for all categories"));
  t.signalForeground(SIGTERM);
  ASSERT_TRUE(t.waitForText("tty=same status=143"));
  EXPECT_EQ(t.format("#{alternate_on}"), "0");
  t.typeLine("echo typed''back");
  EXPECT_TRUE(t.waitForText("\ntypedback"));
}

TEST(Program, SmallTerminalAsksForRoomAndRepaintsOnResize) {
  COINSPRING_REQUIRE_TMUX();
  Program p;
  TmuxSession& t = p.launch();
  ASSERT_TRUE(t.waitForText("records for all categories"));
  t.resize(70, 20);
  ASSERT_TRUE(t.waitForText("at least 80x25"));
  // Keys typed now are dropped: an Esc would open a quit box that is not
  // shown, and the "y" would answer it.
  t.sendKey("Escape");
  ASSERT_TRUE(t.waitForKeysTaken());
  t.sendKey("y");
  ASSERT_TRUE(t.waitForKeysTaken());
  t.resize(80, 25);
  ASSERT_TRUE(t.waitForText("records for all categories"));
  EXPECT_EQ(t.screen().find("Really Quit"), std::string::npos) << t.screen();
  EXPECT_EQ(t.screen().find("tty="), std::string::npos) << "the program ended";
  EXPECT_EQ(Cells(t, 3, 64, 14), "♦ categories ♦");
  // A larger terminal shows the main screen over all of it, the bottom line
  // on its last row. The old screen stays on the pane until the repaint
  // reaches it, so wait for the repainted bottom line itself.
  t.resize(100, 30);
  EXPECT_TRUE(t.waitUntil([&] { return Cells(t, 30, 30, 19) == " Coinspring 1.4(E) "; },
                          "the bottom line repainted at 100x30"));
  EXPECT_TRUE(t.waitForText("records for all categories"));
  p.quit();
}

TEST(Program, HomeAndEndWorkUnderTermsThatDisagree) {
  COINSPRING_REQUIRE_TMUX();
  for (std::string term : {"xterm-256color", "screen", "tmux-256color"}) {
    if (!TerminfoAvailable(term)) continue;
    SCOPED_TRACE(term);
    Program p(term);
    p.writeSettings(0, 1);
    const std::string year = ThisYear();
    std::string bytes;
    for (int k = 1; k <= 25; ++k)
      bytes += LedgerBytes("01-01-" + year.substr(2), "AA", 10000, "entry " + std::to_string(k));
    WriteFile(p.data() / (year + "CWL.DAT"), bytes);
    p.start();
    TmuxSession& t = p.tmux();
    ASSERT_TRUE(t.waitForText("entry 1 "));
    t.sendKey("End");
    ASSERT_TRUE(t.waitForText("entry 25"));
    t.sendKey("Home");  // rebuilds: the first page again
    ASSERT_TRUE(t.waitForTextGone("entry 25"));
    p.quit();
  }
}

// The linux console and the VT100 have no alternate screen: the ledger's
// rows are cleared on the way out rather than left on the terminal.
TEST(Program, TerminalsWithoutAnAlternateScreenAreLeftClear) {
  COINSPRING_REQUIRE_TMUX();
  for (std::string term : {"linux", "vt100"}) {
    if (!TerminfoAvailable(term)) continue;
    SCOPED_TRACE(term);
    Program p(term);
    TmuxSession& t = p.launch();
    ASSERT_TRUE(t.waitForText("records for all categories"));
    p.quit();
    const std::string after = t.screen();
    EXPECT_EQ(after.find("records for all categories"), std::string::npos) << after;
    EXPECT_EQ(after.find("Coinspring 1.4"), std::string::npos) << after;
  }
}

TEST(Program, TerminalSignalLeavesATerminalWithoutAnAlternateScreenClear) {
  COINSPRING_REQUIRE_TMUX();
  if (!TerminfoAvailable("linux")) GTEST_SKIP() << "no terminfo entry for linux";
  Program p("linux");
  TmuxSession& t = p.launch();
  ASSERT_TRUE(t.waitForText("records for all categories"));
  t.signalForeground(SIGTERM);
  ASSERT_TRUE(t.waitForText("tty=same status=143"));
  EXPECT_EQ(t.screen().find("records for all categories"), std::string::npos) << t.screen();
}

TEST(Program, RefusesATerminalThatCannotPlaceTheCursor) {
  COINSPRING_REQUIRE_TMUX();
  if (!TerminfoAvailable("dumb")) GTEST_SKIP() << "no terminfo entry for dumb";
  Program p("dumb");
  TmuxSession& t = p.launch();
  ASSERT_TRUE(t.waitForText("coinspring: the terminal type \"dumb\" cannot place the cursor"));
  EXPECT_TRUE(t.waitForText("tty=same status=1"));
  EXPECT_EQ(t.screen().find("records for all"), std::string::npos) << t.screen();
}

TEST(Program, RefusesToStartWithoutATerminal) {
  COINSPRING_REQUIRE_TMUX();
  TmuxSession t("/bin/sh");
  t.typeLine(kProgram + " </dev/null; echo \"status=$?\"");
  ASSERT_TRUE(t.waitForText("coinspring: needs a terminal to run in"));
  ASSERT_TRUE(t.waitForText("status=1"));
}

// Every entry of a folder: its name, kind, bytes and time of last change, so
// that a program that touched nothing leaves the same picture.
std::map<std::string, std::string> FolderPicture(const std::filesystem::path& dir) {
  std::map<std::string, std::string> picture;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    struct stat st {};
    ::lstat(e.path().c_str(), &st);
    picture[e.path().filename().string()] =
        std::to_string(st.st_mode) + " " + std::to_string(st.st_mtim.tv_sec) + "." +
        std::to_string(st.st_mtim.tv_nsec) + " " +
        (e.is_regular_file() ? ReadText(e.path()) : std::string());
  }
  return picture;
}

// A folder in use with a ledger and categories in it.
TmuxSession& LaunchOnAKeptLedger(Program& p) {
  const std::string year = ThisYear();
  WriteFile(p.data() / (year + "CATS.DAT"), "FOFood            SASalary          ");
  WriteFile(p.data() / (year + "CWL.DAT"),
            LedgerBytes("01-02-" + year.substr(2), "FO", -50000, "bread") +
                LedgerBytes("01-03-" + year.substr(2), "SA", 1000000, "wage"));
  TmuxSession& t = p.launch();
  EXPECT_TRUE(t.waitForText(" 2  " + year + " records"));
  return t;
}

TEST(Program, ASecondWindowOnTheSameFolderIsRefusedAndTouchesNothing) {
  COINSPRING_REQUIRE_TMUX();
  Program p;
  TmuxSession& t = LaunchOnAKeptLedger(p);
  ASSERT_TRUE(t.waitForText("records for all categories"));
  const auto before = FolderPicture(p.data());

  TmuxOptions second;
  second.workingDirectory = p.data();
  TmuxSession other(second);
  other.typeLine(kProgram + "; echo \"status=$?\"");
  ASSERT_TRUE(other.waitForText("this folder is in use by another coinspring or cwl"));
  ASSERT_TRUE(other.waitForText("status=1"));
  EXPECT_EQ(FolderPicture(p.data()), before);
  // The first window goes on working.
  t.sendKey("F5");
  ASSERT_TRUE(t.waitForText(" DONE! "));
  ASSERT_TRUE(t.waitForTextGone(" DONE! "));
  p.quit();
  // Once it has ended, the folder is free again.
  other.typeLine(kProgram + "; echo \"status=$?\"");
  ASSERT_TRUE(other.waitForText("records for all categories"));
  other.sendKeys({"Left", "y"});
  ASSERT_TRUE(other.waitForText("status=0"));
}

TEST(Program, NoFileOperationInTheFolderLetsASecondRunIn) {
  COINSPRING_REQUIRE_TMUX();
  Program p;
  // The lock file of an earlier version is just a file.
  WriteFile(p.data() / "CWL.LCK", "old");
  TmuxSession& t = LaunchOnAKeptLedger(p);
  ASSERT_TRUE(t.waitForText("records for all categories"));
  EXPECT_EQ(ReadText(p.data() / "CWL.LCK"), "old");

  TmuxOptions second;
  second.workingDirectory = p.data();
  TmuxSession other(second);
  const std::string csv = "../" + p.data().filename().string() + "-import.csv";
  WriteFile(p.data().parent_path() / (p.data().filename().string() + "-import.csv"),
            "date,code,amount,note\n" + ThisYear() + "-01-05,FO,-1.00,milk\n");
  // Removed, then replaced by a sync tool, then a report of that name.
  const std::vector<std::string> acts = {
      "rm CWL.LCK", "echo synced > .sync.tmp && mv .sync.tmp CWL.LCK", "echo report > CWL.LCK"};
  int run = 0;
  for (const std::string& act : acts) {
    SCOPED_TRACE(act);
    ++run;
    other.typeLine("clear; " + act + "; echo \"run " + std::to_string(run) + " done\"");
    ASSERT_TRUE(other.waitForText("run " + std::to_string(run) + " done"));
    const auto before = FolderPicture(p.data());
    ++run;
    const std::string tag = "run " + std::to_string(run);
    other.typeLine("clear; " + kProgram + "; echo \"" + tag + " status=$?\"");
    ASSERT_TRUE(other.waitForText(tag + " status=1"));
    EXPECT_NE(other.screen().find("this folder is in use by another coinspring or cwl"),
              std::string::npos)
        << other.screen();
    ++run;
    const std::string batchTag = "run " + std::to_string(run);
    other.typeLine("clear; " + kBatchProgram + " import " + csv + "; echo \"" + batchTag +
                   " status=$?\"");
    ASSERT_TRUE(other.waitForText(batchTag + " status=3"));
    EXPECT_NE(other.screen().find("is in use by another coinspring or cwl"), std::string::npos)
        << other.screen();
    EXPECT_EQ(FolderPicture(p.data()), before);
  }
  std::filesystem::remove(p.data().parent_path() / (p.data().filename().string() + "-import.csv"));
  // The first window goes on working, and leaves the file of that name alone.
  t.sendKey("F5");
  ASSERT_TRUE(t.waitForText(" DONE! "));
  ASSERT_TRUE(t.waitForTextGone(" DONE! "));
  p.quit();
  EXPECT_EQ(ReadText(p.data() / "CWL.LCK"), "report\n");
}

TEST(Program, ASettingsFileThatCannotBeReadNeverShowsTheLedger) {
  COINSPRING_REQUIRE_TMUX();
  Program p;
  const std::string year = ThisYear();
  WriteFile(p.data() / (year + "CWL.DAT"),
            LedgerBytes("01-02-" + year.substr(2), "FO", -50000, "private"));
  // Not a file that can be read: the passcode it may hold is unknown.
  ASSERT_EQ(::mkfifo((p.data() / "PERSONAL.DAT").c_str(), 0600), 0);
  p.start();
  TmuxSession& t = p.tmux();
  ASSERT_TRUE(t.waitForText("PERSONAL.DAT"));
  EXPECT_TRUE(t.waitForText("Path/File access error"));
  t.sendKey("x");
  p.expectShellUsable("1");
  EXPECT_TRUE(t.waitForText("coinspring: PERSONAL.DAT: Path/File access error"));
  EXPECT_EQ(t.screen().find("private"), std::string::npos);
  EXPECT_EQ(t.screen().find("records for all"), std::string::npos);
}

TEST(Program, ALedgerKeptThroughALinkIsReSortedInPlace) {
  COINSPRING_REQUIRE_TMUX();
  Program p;
  const std::string year = ThisYear(), yy = year.substr(2);
  const std::filesystem::path synced = p.data() / "synced";
  std::filesystem::create_directory(synced);
  WriteFile(synced / (year + "CWL.DAT"), LedgerBytes("01-02-" + yy, "FO", -100, "older") +
                                             LedgerBytes("01-03-" + yy, "FO", -200, "newer"));
  const auto link = p.data() / (year + "CWL.DAT");
  std::filesystem::create_symlink(synced / (year + "CWL.DAT"), link);
  TmuxSession& t = p.launch();
  ASSERT_TRUE(t.waitForText(" 2  " + year + " records for all categories"));
  t.sendKey("F5");
  ASSERT_TRUE(t.waitForText(" DONE! "));
  ASSERT_TRUE(t.waitForTextGone(" DONE! "));
  EXPECT_EQ(Cells(t, 3, 35, 5), "newer");
  p.quit();
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(ReadText(synced / (year + "CWL.DAT")),
            LedgerBytes("01-03-" + yy, "FO", -200, "newer") +
                LedgerBytes("01-02-" + yy, "FO", -100, "older"));
  EXPECT_FALSE(std::filesystem::exists(synced / "tempsort.$$$"));
  EXPECT_FALSE(std::filesystem::exists(p.data() / "tempsort.$$$"));
}

TEST(Program, ADataFileThatIsADirectoryIsToldThenFixedGivesACleanScreen) {
  COINSPRING_REQUIRE_TMUX();
  Program p;
  const std::string year = ThisYear();
  std::filesystem::create_directory(p.data() / (year + "CWL.DAT"));
  TmuxSession& t = p.launch();
  ASSERT_TRUE(t.waitForText("Path/File access error"));
  t.sendKey("x");
  ASSERT_TRUE(t.waitForText(year + "CWL.DAT: Path/File access error"));
  EXPECT_EQ(t.screen().find("records for all"), std::string::npos);
  // The panel stands whole where the box was.
  EXPECT_EQ(Cells(t, 16, 61, 20), "│                  │");
  p.quit();

  std::filesystem::remove(p.data() / (year + "CWL.DAT"));
  WriteFile(p.data() / (year + "CWL.DAT"), LedgerBytes("01-02-" + year.substr(2), "FO", -100, "x"));
  p.start();
  ASSERT_TRUE(t.waitForText(" 1  " + year + " records for all categories"));
  EXPECT_EQ(t.screen().find("Error"), std::string::npos);
  EXPECT_EQ(Cells(t, 16, 61, 20), "│                  │");
  p.quit();
}

TEST(Program, KeepingALedgerFromAnEmptyFolder) {
  COINSPRING_REQUIRE_TMUX();
  Program p;
  p.start();
  TmuxSession& t = p.tmux();
  const std::string year = ThisYear();
  ASSERT_TRUE(t.waitForText("Don't Forget..."));
  t.sendKey("x");
  ASSERT_TRUE(t.waitForText(" 0  " + year + " records for all categories"));

  // Two categories through the picker.
  t.sendKey("Right");
  ASSERT_TRUE(t.waitForText("SELECT Category"));
  for (auto [name, code] : {std::pair{"Food", "fo"}, std::pair{"Salary", "sa"}}) {
    t.sendKey("IC");
    ASSERT_TRUE(t.waitForText("Category Name?"));
    t.type(name);
    t.sendKey("Enter");
    ASSERT_TRUE(t.waitForText("Two-Letter code?"));
    t.type(code);
    t.sendKey("Enter");
    ASSERT_TRUE(t.waitForTextGone("Two-Letter code?"));
  }
  ASSERT_TRUE(t.waitForText("SA Salary"));
  t.sendKey("Escape");
  ASSERT_TRUE(t.waitForText("FO Food"));

  // An expense and an income.
  struct NewEntry {
    const char* kind;
    int downs;
    const char* amount;
    const char* note;
  } entries[] = {{"e", 0, "12.5", "rent"},
                 {"i", 1, "100", "wage"}};  // the note field offers "rent" again: overwritten
  for (const NewEntry& e : entries) {
    t.sendKey("IC");
    ASSERT_TRUE(t.waitForText("Expense or (I)ncome?"));
    t.sendKey(e.kind);
    ASSERT_TRUE(t.waitForText("SELECT Category"));
    for (int i = 0; i < e.downs; ++i) t.sendKey("Down");
    t.sendKey("Enter");
    ASSERT_TRUE(t.waitForText(TodayInLedger()));
    t.sendKey("Enter");  // today's date
    ASSERT_TRUE(t.waitForText("Amount"));
    t.type(e.amount);
    t.sendKey("Enter");
    ASSERT_TRUE(t.waitForText("scroll through old notes"));
    t.type(e.note);
    t.sendKey("Enter");
    ASSERT_TRUE(t.waitForText("SAVE? (Y/n)"));
    t.sendKey("y");
    ASSERT_TRUE(t.waitForTextGone("SAVE? (Y/n)"));
    // The wait message stands a second; a key would end it, and be taken.
    ASSERT_TRUE(t.waitForTextGone("Hold on"));
  }
  ASSERT_TRUE(t.waitForText(" 2  " + year + " records for all categories"));
  EXPECT_TRUE(t.waitForText("(Totaling $         87.50)"));
  // Same date: the greater code first.
  EXPECT_EQ(Cells(t, 3, 5, 40), TodayInLedger() + " $        100.00  SA  wage      ");
  EXPECT_EQ(Cells(t, 4, 5, 40), TodayInLedger() + " $         12.50  FO  rent      ");

  // Edit the income's note, then delete the expense.
  t.sendKey("Enter");
  ASSERT_TRUE(t.waitForText("<F2>SAVE CHANGES"));
  t.sendKeys({"Down", "Down", "Down", "Enter"});
  t.type("paid");
  t.sendKey("Enter");
  t.sendKey("F2");
  ASSERT_TRUE(t.waitForText("paid"));
  ASSERT_TRUE(t.waitForText("records for all categories"));
  t.sendKeys({"Down", "Enter"});
  ASSERT_TRUE(t.waitForText("<F2>SAVE CHANGES"));
  t.sendKey("DC");
  ASSERT_TRUE(t.waitForText("DELETE? (N/y)"));
  t.sendKey("y");
  ASSERT_TRUE(t.waitForText(" 1  " + year + " records for all categories"));

  // The category view of the income.
  t.sendKey("Right");
  ASSERT_TRUE(t.waitForText("SELECT Category"));
  t.sendKeys({"Down", "Enter"});
  ASSERT_TRUE(t.waitForText("records for category -> Salary"));
  EXPECT_TRUE(t.waitForText("paid"));
  t.sendKey("Escape");
  ASSERT_TRUE(t.waitForText(" 1  " + year + " records for all categories"));
  p.quit();

  EXPECT_EQ(ReadText(p.data() / (year + "CATS.DAT")), "FOFood            SASalary          ");
  EXPECT_EQ(ReadText(p.data() / (year + "CWL.DAT")),
            LedgerBytes(TodayInLedger(), "SA", 100 * 10000, "paid"));
  EXPECT_FALSE(std::filesystem::exists(p.data() / "tempcont.$$$"));
}

TEST(Program, TheLockOfAKilledProgramNeverBlocksTheNextStart) {
  COINSPRING_REQUIRE_TMUX();
  Program p;
  TmuxSession& t = p.launch();
  ASSERT_TRUE(t.waitForText("records for all categories"));
  t.signalForeground(SIGKILL);
  ASSERT_TRUE(t.waitForText("status=137"));
  EXPECT_FALSE(std::filesystem::exists(p.data() / "CWL.LCK"));  // no lock file to leave behind

  TmuxOptions next;
  next.workingDirectory = p.data();
  TmuxSession again(next);
  again.typeLine(kProgram + "; echo \"status=$?\"");
  ASSERT_TRUE(again.waitForText("records for all categories"));
  EXPECT_EQ(again.screen().find("in use by another"), std::string::npos);
  again.sendKeys({"Left", "y"});
  ASSERT_TRUE(again.waitForText("status=0"));
}

}  // namespace
}  // namespace coinspring::e2e
