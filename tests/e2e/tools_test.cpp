// The real program under tmux at 80x25: Space opens the calculator on the
// main screen, F6 finds a note and shows it on a card, F7 without a drive
// tells how to name one.
#include <cstdint>
#include <string>
#include <vector>

#include "e2e/program_harness.h"

namespace coinspring::e2e {
namespace {

// The program on a ledger of these bytes, with settings that bring the
// main screen at once.
TmuxSession& Launch(Program& p, const std::string& ledger = "") {
  WriteFile(p.data() / (ThisYear() + "CWL.DAT"), ledger);
  return p.launch();
}

TEST(Tools, SpaceOpensTheCalculatorAndTenByThreeIsThreePointThreeThree) {
  COINSPRING_REQUIRE_TMUX();
  Program p;
  TmuxSession& t = Launch(p);
  ASSERT_TRUE(t.waitForText("records for all categories"));
  t.sendKey("Space");
  ASSERT_TRUE(t.waitForText("QuickSum"));
  EXPECT_EQ(Cells(t, 2, 64, 12), "  QuickSum  ");
  t.type("10");
  t.sendKey("Enter");
  ASSERT_TRUE(t.waitForText("(DN Arrow)"));
  t.sendKeys({"Down", "Down", "Down"});
  ASSERT_TRUE(t.waitUntil([&] { return Cells(t, 4, 63, 1) == "/"; }, "the operator /"));
  t.sendKey("Enter");
  t.type("3");
  t.sendKey("Enter");
  ASSERT_TRUE(t.waitForText("Again? (y/N)"));
  EXPECT_EQ(Cells(t, 3, 65, 12), "       10.00");
  EXPECT_EQ(Cells(t, 4, 63, 14), "/         3.00");
  EXPECT_EQ(Cells(t, 5, 63, 14), "=         3.33");
  t.sendKey("n");
  ASSERT_TRUE(t.waitForTextGone("QuickSum"));
  ASSERT_TRUE(t.waitForText("records for all categories"));
  p.quit();
}

TEST(Tools, F6FindsANoteAndShowsItOnACard) {
  COINSPRING_REQUIRE_TMUX();
  const std::string yy = ThisYear().substr(2, 2);
  Program p;
  TmuxSession& t = Launch(p, LedgerBytes("03-09-" + yy, "HO", -9500000, "PAID RENT") +
                                 LedgerBytes("03-08-" + yy, "FA", -120000, "Parent meeting") +
                                 LedgerBytes("03-07-" + yy, "TR", 455000, "RENTAL CAR"));
  ASSERT_TRUE(t.waitForText("records for all categories"));
  t.sendKey("F6");
  ASSERT_TRUE(t.waitForText("Find what?:"));
  t.type("rent");
  t.sendKey("Enter");
  ASSERT_TRUE(t.waitForText("Searching For -> RENT : Looking at record:  1  of  3"));
  EXPECT_EQ(Cells(t, 9, 19, 8), "03-09-" + yy);
  EXPECT_EQ(Cells(t, 11, 19, 15), "$        950.00");
  EXPECT_EQ(Cells(t, 12, 19, 9), "PAID RENT");
  // Enter: the next hit is the third entry.
  t.sendKey("Enter");
  ASSERT_TRUE(t.waitForText("Looking at record:  3  of  3"));
  EXPECT_EQ(Cells(t, 12, 19, 10), "RENTAL CAR");
  // Esc ends the search; the main screen is back.
  t.sendKey("Escape");
  ASSERT_TRUE(t.waitForText("records for all categories"));
  EXPECT_EQ(t.screen().find("Looking at record"), std::string::npos);
  p.quit();
}

// The rows of a captured screen.
std::vector<std::string> Rows(const std::string& screen) {
  std::vector<std::string> rows;
  std::size_t start = 0;
  for (std::size_t end; (end = screen.find('\n', start)) != std::string::npos; start = end + 1)
    rows.push_back(screen.substr(start, end - start));
  rows.push_back(screen.substr(start));
  return rows;
}

// No folder is named for A, and no removable drive is found: the user is one
// who has no media folders, so that a stick that happens to be mounted on
// this machine is not written to.
TEST(Tools, F7WithoutADriveTellsHowToNameAFolder) {
  COINSPRING_REQUIRE_TMUX();
  Program p("xterm-256color", "",
            {{"COINSPRING_DRIVE_A", ""},
             {"USER", "coinspring-e2e-nobody"},
             {"LOGNAME", "coinspring-e2e-nobody"}});
  TmuxSession& t = Launch(p);
  ASSERT_TRUE(t.waitForText("records for all categories"));
  t.sendKey("F7");
  ASSERT_TRUE(t.waitForText("target drive? (A, B, etc.) (ESC to abort)"));
  t.type("a");
  // The lines stand for the two seconds after "Done!": each is waited for
  // rather than read once, so that a slow machine does not read them after
  // the main screen came back.
  const std::string hint =
      "no removable drive is mounted; name a folder: COINSPRING_DRIVE_A=FOLDER";
  EXPECT_TRUE(t.waitUntil(
      [&] {
        const std::vector<std::string> rows = Rows(t.screen());
        return rows.size() > 14 && rows[11].starts_with("Invalid drive specification") &&
               rows[12].starts_with(hint) && rows[13].starts_with("        0 file(s) copied");
      },
      "the three lines of a backup without a drive"));
  ASSERT_TRUE(t.waitForText("records for all categories"));
  p.quit();
}

}  // namespace
}  // namespace coinspring::e2e
