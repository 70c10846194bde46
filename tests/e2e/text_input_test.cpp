// Typing text the code page cannot store into the real program under tmux:
// the terminal's bell rings for each such character, the rest is taken, and
// the entry saved holds exactly what the fields showed.
#include <ctime>
#include <fstream>
#include <string>

#include "e2e/program_harness.h"
#include "e2e/tmux_session.h"

namespace coinspring::e2e {
namespace {

TEST(TextInput, CharactersTheCodePageLacksRingAndTheRestIsTaken) {
  COINSPRING_REQUIRE_TMUX();
  Program p;
  const std::string year = ThisYear();
  WriteFile(p.data() / (year + "CATS.DAT"), "FOFood            ");
  TmuxSession& t = p.launch();
  ASSERT_TRUE(t.waitForText(" 0  " + year + " records for all categories"));
  Bells bells(t);
  ASSERT_EQ(bells.count(), 0);

  t.sendKey("IC");
  ASSERT_TRUE(t.waitForText("Expense or (I)ncome?"));
  // No answer: the question stays until a key that is one.
  t.type("Ż");
  ASSERT_TRUE(bells.waitFor(1));
  ASSERT_TRUE(t.waitForText("Expense or (I)ncome?"));
  EXPECT_EQ(t.screen().find("SELECT Category"), std::string::npos);
  t.sendKey("e");
  ASSERT_TRUE(t.waitForText("SELECT Category"));
  t.sendKey("Enter");
  ASSERT_TRUE(t.waitForText(TodayInLedger()));
  t.sendKey("Enter");
  ASSERT_TRUE(t.waitForText("Amount"));
  t.type("€");
  ASSERT_TRUE(bells.waitFor(2));
  t.type("5");
  t.sendKey("Enter");
  ASSERT_TRUE(t.waitForText("scroll through old notes"));
  t.type("Ż");
  ASSERT_TRUE(bells.waitFor(3));
  t.type("abka日");
  ASSERT_TRUE(bells.waitFor(4));
  t.sendKey("Enter");
  ASSERT_TRUE(t.waitForText("SAVE? (Y/n)"));
  t.sendKey("y");
  ASSERT_TRUE(t.waitForTextGone("SAVE? (Y/n)"));
  ASSERT_TRUE(t.waitForTextGone("Hold on"));
  ASSERT_TRUE(t.waitForText(" 1  " + year + " records for all categories"));
  EXPECT_EQ(Cells(t, 3, 5, 40), TodayInLedger() + " $          5.00  FO  abka      ");

  // On the main screen such a character is no command and no bell.
  const std::string before = t.screen();
  t.type("€");
  ASSERT_TRUE(t.waitForKeysTaken());
  EXPECT_EQ(t.screen(), before);
  EXPECT_EQ(bells.count(), 4);
  p.quit();

  EXPECT_EQ(ReadText(p.data() / (year + "CWL.DAT")),
            LedgerBytes(TodayInLedger(), "FO", -5 * 10000, "abka"));
}

}  // namespace
}  // namespace coinspring::e2e
