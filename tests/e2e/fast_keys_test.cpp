// Keys that come fast, as a typist over ssh or a paste delivers them, and the
// answers and pauses they meet: Esc and Enter in one write quit; Alt with a
// letter is Esc and the letter, which the quit question does not take as an
// answer; a stray Esc before F6 leaves the program running; a key pressed
// during the sign warning only ends it; Enter on the empty amount field keeps
// the amount; and the date offered on 29 February is a day of the year in use.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "e2e/program_harness.h"
#include "e2e/tmux_session.h"

namespace coinspring::e2e {
namespace {

const std::string kFixedDay = FIXED_DAY_PRELOAD;

// The program on a ledger of one expense of 40.00 and one category, at its
// main screen.
class FastKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    COINSPRING_REQUIRE_TMUX();
    program.emplace();
    WriteFile(p().data() / (year + "CATS.DAT"), "FOFood            ");
    WriteFile(p().data() / ledger(), entry);
    p().launch();
    ASSERT_TRUE(t().waitForText(" 1  " + year + " records for all categories"));
    mainScreen = t().screen();
    t().startOutputLog();
  }
  Program& p() { return *program; }
  TmuxSession& t() { return program->tmux(); }
  std::string ledger() const { return year + "CWL.DAT"; }

  // The quit question stays after a key that is no answer: the bell, and the
  // program still runs.
  void ExpectTheQuestionStays(const char* after) {
    ASSERT_TRUE(t().waitUntil([&] { return t().bellsInOutput() == 1; }, "the bell"));
    ASSERT_TRUE(t().waitForText("Really Quit (Y/n)")) << after;
    EXPECT_EQ(t().screen().find("tty="), std::string::npos) << "the program ended after " << after;
  }

  std::optional<Program> program;  // once tmux is known to be there
  const std::string year = ThisYear(), yy = year.substr(2);
  const std::string entry = LedgerBytes("03-05-" + yy, "FO", -400000, "groceries");
  std::string mainScreen;
};

TEST_F(FastKeys, EscAndEnterInOneWriteQuit) {
  t().sendBytes("\033\r");
  p().expectShellUsable("0");
}

TEST_F(FastKeys, AltXAsksTheQuitQuestionAndXIsNoAnswer) {
  t().sendKey("M-x");
  ExpectTheQuestionStays("Alt+x");
  // n answers it: the main screen as it was.
  t().sendKey("n");
  ASSERT_TRUE(t().waitUntil([&] { return t().screen() == mainScreen; }, "the main screen again"));
  EXPECT_EQ(t().bellsInOutput(), 1);
  p().quit();
}

TEST_F(FastKeys, AStrayEscBeforeF6LeavesTheProgramRunning) {
  // Both in one send-keys call: one write to the program.
  t().sendKeys({"Escape", "F6"});
  ExpectTheQuestionStays("Esc and F6");
  t().sendKey("n");
  ASSERT_TRUE(t().waitUntil([&] { return t().screen() == mainScreen; }, "the main screen again"));
  // F6 itself still searches.
  t().sendKey("F6");
  ASSERT_TRUE(t().waitForText("Find what?:"));
  t().sendKeys({"Escape"});
  ASSERT_TRUE(t().waitForText("Looking at record"));
  t().sendKey("Escape");
  ASSERT_TRUE(t().waitForText("records for all categories"));
  p().quit();
}

TEST_F(FastKeys, EnterDuringTheSignWarningOnlyEndsIt) {
  t().sendKey("Enter");
  ASSERT_TRUE(t().waitForText("<F2>SAVE CHANGES"));
  t().sendKeys({"Down", "Down", "Enter"});
  ASSERT_TRUE(
      t().waitUntil([&] { return t().format("#{cursor_flag}") == "1"; }, "the amount field"));
  t().type("45");
  t().sendKey("Enter");
  ASSERT_TRUE(t().waitForText("Amount is now an income"));
  t().sendKey("Enter");
  ASSERT_TRUE(t().waitForTextGone("Amount is now an income"));
  // The panel again, the pointer on the date, whose field did not open: F2
  // saves the entry with its date.
  EXPECT_EQ(Cells(t(), 9, 12, 1), "►");
  t().sendKey("F2");
  ASSERT_TRUE(t().waitForTextGone("<F2>SAVE CHANGES"));
  EXPECT_EQ(ReadText(p().data() / ledger()), LedgerBytes("03-05-" + yy, "FO", 450000, "groceries"));
  p().quit();
}

TEST_F(FastKeys, EnterOnTheEmptyAmountKeepsTheAmount) {
  t().sendKey("Enter");
  ASSERT_TRUE(t().waitForText("<F2>SAVE CHANGES"));
  t().sendKeys({"Down", "Down", "Enter"});
  ASSERT_TRUE(
      t().waitUntil([&] { return t().format("#{cursor_flag}") == "1"; }, "the amount field"));
  t().sendKey("Enter");
  ASSERT_TRUE(t().waitForText("40.00"));
  t().sendKey("F2");
  ASSERT_TRUE(t().waitForTextGone("<F2>SAVE CHANGES"));
  EXPECT_EQ(ReadText(p().data() / ledger()), entry);
  p().quit();
}

// 29 February 2028, a leap year, with 2027 in use: the date fields offer the
// 28th, in the new entry form and in the edit panel, and Enter takes it.
TEST(FastKeysOnADay, TheOfferedDateIsADayOfACommonYear) {
  COINSPRING_REQUIRE_TMUX();
#ifdef COINSPRING_E2E_SANITIZED
  GTEST_SKIP() << "the day is set by a preloaded library, which the plain build alone takes: "
                  "under AddressSanitizer its runtime must come first";
#endif
  Program p("xterm-256color", "",
            {{"LD_PRELOAD", kFixedDay}, {"COINSPRING_FIXED_DAY", "2028-02-29"}});
  for (const char* year : {"2027", "2028"})
    WriteFile(p.data() / (std::string(year) + "CATS.DAT"), "FOFood            ");
  const std::string old = LedgerBytes("01-10-27", "FO", -10000, "old");
  WriteFile(p.data() / "2027CWL.DAT", old);
  TmuxSession& t = p.launch();
  ASSERT_TRUE(t.waitForText(" 0  2028 records for all categories"));
  ASSERT_TRUE(t.waitForText("Today is: 02-29-2028"));
  t.sendKey("F9");
  ASSERT_TRUE(t.waitForText("Look at year ->  2028"));
  t.sendKey("Down");
  ASSERT_TRUE(t.waitForText("Look at year ->  2027"));
  t.sendKey("Enter");
  ASSERT_TRUE(t.waitForText(" 1  2027 records for all categories"));

  // A new expense: the kind, the category, then the date offered.
  t.sendKey("IC");
  ASSERT_TRUE(t.waitForText("Expense or (I)ncome?"));
  t.sendKey("x");
  ASSERT_TRUE(t.waitForText("SELECT Category"));
  t.sendKey("Enter");
  ASSERT_TRUE(t.waitForText("02-28-27"));
  EXPECT_EQ(Cells(t, 10, 13, 8), "02-28-27");
  t.sendKey("Enter");
  ASSERT_TRUE(t.waitForText("Amount"));
  t.type("5");
  t.sendKey("Enter");
  ASSERT_TRUE(t.waitForText("scroll through old notes"));
  t.type("bread");
  t.sendKey("Enter");
  ASSERT_TRUE(t.waitForText("SAVE? (Y/n)"));
  t.sendKey("y");
  ASSERT_TRUE(t.waitForText(" 2  2027 records for all categories"));
  const std::string bread = LedgerBytes("02-28-27", "FO", -50000, "bread");
  EXPECT_EQ(ReadText(p.data() / "2027CWL.DAT"), bread + old);

  // The edit panel on the older entry: Enter on its date, Enter on the date
  // offered, F2.
  t.sendKeys({"Down", "Enter"});
  ASSERT_TRUE(t.waitForText("<F2>SAVE CHANGES"));
  EXPECT_EQ(Cells(t, 9, 14, 8), "01-10-27");
  t.sendKeys({"Enter", "Enter", "F2"});
  ASSERT_TRUE(t.waitForTextGone("<F2>SAVE CHANGES"));
  EXPECT_EQ(ReadText(p.data() / "2027CWL.DAT"),
            bread + LedgerBytes("02-28-27", "FO", -10000, "old"));
  p.quit();
}

}  // namespace
}  // namespace coinspring::e2e
