// Type to jump in the real program under tmux: in the category picker a
// letter moves the pointer to the next category whose name begins with it,
// on the page shown or on another one, and Enter takes that category.
#include <string>

#include "e2e/program_harness.h"
#include "e2e/tmux_session.h"

namespace coinspring::e2e {
namespace {

// 25 categories AA to AY: "Rates" third, "Rent" 22nd, "repairs" 24th, the
// others "Misc k". The picker's pages are 1-18 and 8-25.
std::string TwentyFiveCategories() {
  std::string bytes;
  for (int k = 1; k <= 25; ++k) {
    std::string name = k == 3    ? "Rates"
                       : k == 22 ? "Rent"
                       : k == 24 ? "repairs"
                                 : "Misc " + std::to_string(k);
    name.resize(16, ' ');
    bytes += std::string{'A', static_cast<char>('A' + k - 1)} + name;
  }
  return bytes;
}

// Waits until the picker's pointer stands on `row` and the list's first row
// shows `first`.
::testing::AssertionResult PointerAt(TmuxSession& t, int row, const std::string& first) {
  return t.waitUntil([&] { return Cells(t, row, 63, 1) == "►" && Cells(t, 4, 65, 10) == first; },
                     "the pointer on row " + std::to_string(row) + " under " + first);
}

TEST(TypeToJump, RInThePickerGoesToTheNextRCategoryOnThisPageOrTheNext) {
  COINSPRING_REQUIRE_TMUX();
  Program p;
  const std::string year = ThisYear();
  WriteFile(p.data() / (year + "CATS.DAT"), TwentyFiveCategories());
  WriteFile(p.data() / (year + "CWL.DAT"),
            LedgerBytes("01-01-" + year.substr(2), "AV", -800 * 10000, "January rent") +
                LedgerBytes("01-01-" + year.substr(2), "AC", -50 * 10000, "rates"));
  TmuxSession& t = p.launch();
  ASSERT_TRUE(t.waitForText(" 2  " + year + " records for all categories"));

  t.sendKey("Right");
  ASSERT_TRUE(t.waitForText("SELECT Category"));
  ASSERT_TRUE(PointerAt(t, 4, "AA Misc 1 "));
  t.sendKey("r");
  ASSERT_TRUE(PointerAt(t, 6, "AA Misc 1 "));
  // The next R is on the second page.
  t.sendKey("r");
  ASSERT_TRUE(PointerAt(t, 18, "AH Misc 8 "));
  EXPECT_EQ(Cells(t, 18, 65, 7), "AV Rent");
  EXPECT_EQ(Cells(t, 6, 63, 1), " ");  // one pointer only
  // A capital finds a small letter; past the last R the first page again.
  t.sendKey("R");
  ASSERT_TRUE(PointerAt(t, 20, "AH Misc 8 "));
  t.sendKey("r");
  ASSERT_TRUE(PointerAt(t, 6, "AA Misc 1 "));
  t.sendKey("r");
  ASSERT_TRUE(PointerAt(t, 18, "AH Misc 8 "));
  t.sendKey("Enter");
  ASSERT_TRUE(t.waitForText("records for category -> Rent"));
  EXPECT_TRUE(t.waitForText("January rent"));
  t.sendKey("Escape");
  ASSERT_TRUE(t.waitForText(" 2  " + year + " records for all categories"));

  // A new entry: "r" twice and Enter choose Rent, nine Downs away before.
  t.sendKey("IC");
  ASSERT_TRUE(t.waitForText("Expense or (I)ncome?"));
  t.sendKey("e");
  ASSERT_TRUE(t.waitForText("SELECT Category"));
  t.sendKey("r");
  ASSERT_TRUE(PointerAt(t, 6, "AA Misc 1 "));
  t.sendKey("r");
  ASSERT_TRUE(PointerAt(t, 18, "AH Misc 8 "));
  t.sendKey("Enter");
  ASSERT_TRUE(t.waitForText(TodayInLedger()));
  t.sendKey("Enter");
  ASSERT_TRUE(t.waitForText("Amount"));
  t.typeLine("800");
  ASSERT_TRUE(t.waitForText("scroll through old notes"));
  t.type("February rent");
  t.sendKey("Enter");
  ASSERT_TRUE(t.waitForText("SAVE? (Y/n)"));
  t.sendKey("y");
  ASSERT_TRUE(t.waitForText(" 3  " + year + " records for all categories"));
  p.quit();
  const std::string ledger = ReadText(p.data() / (year + "CWL.DAT"));
  EXPECT_NE(ledger.find(LedgerBytes(TodayInLedger(), "AV", -800 * 10000, "February rent")),
            std::string::npos);
}

}  // namespace
}  // namespace coinspring::e2e
