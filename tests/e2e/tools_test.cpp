// The real program under tmux at 80x25: Space opens the calculator on the
// main screen, F6 finds a note and shows it on a card.
#include <cstdint>
#include <string>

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

}  // namespace
}  // namespace coinspring::e2e
