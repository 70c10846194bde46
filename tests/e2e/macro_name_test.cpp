// A macro name longer than the field of "Macro Name?" in the real program
// under tmux: the ninth letter rings the terminal's bell and is not taken,
// so the name is never cut without a word.
#include <fstream>
#include <string>

#include "e2e/program_harness.h"
#include "e2e/tmux_session.h"

namespace coinspring::e2e {
namespace {

TEST(MacroName, ANinthLetterRingsAndIsNotTaken) {
  COINSPRING_REQUIRE_TMUX();
  Program p;
  WriteFile(p.data() / "monatlic.mcr", "RE\r\n-850\r\nrent\r\n");
  TmuxSession& t = p.launch();
  ASSERT_TRUE(t.waitForText("records for all categories"));
  Bells bells(t);
  t.sendKey("F3");
  ASSERT_TRUE(t.waitForText(" Coinspring Macro Menu "));
  t.sendKey("Enter");
  ASSERT_TRUE(t.waitForText("Macro Name? standard.mcr"));
  // Typed over the offered name: eight letters fill the field.
  t.type("monatlic");
  ASSERT_TRUE(t.waitForText("Macro Name? monatlic.mcr"));
  EXPECT_EQ(bells.count(), 0);
  t.type("h");
  ASSERT_TRUE(bells.waitFor(1));
  ASSERT_TRUE(t.waitForText("Macro Name? monatlic.mcr"));
  // Each further letter rings too; a Backspace makes room again.
  t.type("x");
  ASSERT_TRUE(bells.waitFor(2));
  t.type("y");
  ASSERT_TRUE(bells.waitFor(3));
  t.sendKey("BSpace");
  t.type("K");
  ASSERT_TRUE(t.waitForText("Macro Name? monatlKc.mcr"));
  t.sendKey("Escape");
  ASSERT_TRUE(t.waitForText("records for all categories"));
  EXPECT_EQ(bells.count(), 3);
  p.quit();
}

}  // namespace
}  // namespace coinspring::e2e
