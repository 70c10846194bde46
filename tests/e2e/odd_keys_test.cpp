// Keys that are no key of the program, on every screen the main screen
// opens: a sequence no key sends, F11 and F12, Alt with an arrow, a pasted
// euro sign. None of them ends the program or changes the screen; the
// screen's own keys still work after them, and the terminal is left as it
// was.
#include <string>
#include <vector>

#include "e2e/program_harness.h"

namespace coinspring::e2e {
namespace {

// Each as tmux sends it: a key name, or bytes in one write ("\x1b..." or a
// UTF-8 character).
struct OddKey {
  const char* name;
  const char* key;    // a tmux key name, or nullptr
  const char* bytes;  // else these bytes
};
const OddKey kOddKeys[] = {
    {"Alt+Left", "M-Left", nullptr},
    {"ESC [ 9 9 ~", nullptr, "\033[99~"},
    {"ESC [ 1 ; 9 Z", nullptr, "\033[1;9Z"},
    {"F11", "F11", nullptr},
    {"F12", "F12", nullptr},
    {"pasted euro", nullptr, "\xE2\x82\xAC"},
};

struct Screen {
  const char* name;
  std::vector<const char*> open;  // keys from the main screen
  const char* shows;              // a text that it shows
  // Keys back to the main screen; a key before another waits for the
  // screen it opens.
  std::vector<const char*> leave;
  const char* between = "";
};

TEST(OddKeys, NoScreenEndsOrChangesOnThemAndTheTerminalIsLeftSane) {
  COINSPRING_REQUIRE_TMUX();
  const std::vector<Screen> screens = {
      {"main screen", {}, "records for all categories", {}},
      {"category picker", {"Right"}, "SELECT Category", {"Escape"}},
      {"entry panel", {"Enter"}, "<F2>SAVE CHANGES", {"Escape"}},
      // Esc is the first key, the kind (an expense); then Esc in the picker.
      {"new entry", {"IC"}, "Expense or (I)ncome?", {"Escape", "Escape"}, "SELECT Category"},
      {"macro menu", {"F3"}, "Coinspring Macro Menu", {"Escape"}},
      {"report parameters", {"F4"}, "", {"Escape"}},
      // Esc ends the text field, and the search starts on the empty text.
      {"note search", {"F6"}, "Find what?:", {"Escape", "Escape"}, "Looking at record"},
      {"chart", {"F8"}, "", {"Escape"}},
      {"year", {"F9"}, "Look at year ->", {"Enter"}},
      {"setup", {"F10"}, "Current User name: Tester", {"Escape"}},
      {"help", {"F1"}, "", {"Escape"}},
      {"calculator", {"Space"}, "", {"Escape"}},
  };
  Program p;
  const std::string year = ThisYear(), yy = year.substr(2);
  WriteFile(p.data() / (year + "CATS.DAT"), "FOFood            SASalary          ");
  WriteFile(p.data() / (year + "CWL.DAT"), LedgerBytes("01-03-" + yy, "SA", 1000000, "wage") +
                                               LedgerBytes("01-02-" + yy, "FO", -50000, "bread"));
  TmuxSession& t = p.launch();
  ASSERT_TRUE(t.waitForText("records for all categories"));
  const std::string ledger = ReadText(p.data() / (year + "CWL.DAT"));
  for (const Screen& s : screens) {
    SCOPED_TRACE(s.name);
    const std::string mainScreen = t.screen();
    for (const char* key : s.open) t.sendKey(key);
    if (*s.shows != '\0') {
      ASSERT_TRUE(t.waitForText(s.shows));
    } else {
      ASSERT_TRUE(t.waitUntil([&] { return t.screen() != mainScreen; }, "the screen opened"));
      ASSERT_TRUE(t.waitForKeysTaken());
    }
    const std::string before = t.screen();
    for (const OddKey& k : kOddKeys) {
      if (k.key != nullptr)
        t.sendKey(k.key);
      else
        t.sendBytes(k.bytes);
      ASSERT_TRUE(t.waitForKeysTaken()) << "after " << k.name;
      EXPECT_EQ(t.screen(), before) << "after " << k.name;
      ASSERT_EQ(t.screen().find("tty="), std::string::npos) << "the program ended after " << k.name;
    }
    for (std::size_t i = 0; i < s.leave.size(); ++i) {
      if (i > 0) {
        ASSERT_TRUE(t.waitForText(s.between));
      }
      t.sendKey(s.leave[i]);
    }
    ASSERT_TRUE(t.waitForText("records for all categories")) << "not back from the " << s.name;
    ASSERT_TRUE(t.waitUntil([&] { return t.screen() == mainScreen; }, "the main screen as before"));
  }
  // A lone Esc on the main screen is Esc: the quit question, and N stays.
  const std::string mainScreen = t.screen();
  t.sendKey("Escape");
  ASSERT_TRUE(t.waitForText("Really Quit (Y/n)"));
  t.sendKey("n");
  ASSERT_TRUE(t.waitUntil([&] { return t.screen() == mainScreen; }, "the main screen again"));
  EXPECT_EQ(ReadText(p.data() / (year + "CWL.DAT")), ledger);
  p.quit();
  // Canonical input and echo are on: both words, neither with a minus.
  const std::string words = "stty -a | tr ' ;' '\\n\\n' | grep -c -x -e ";
  t.typeLine("echo \"modes $(" + words + "icanon -e echo) $(" + words + "-icanon -e -echo)\"");
  EXPECT_TRUE(t.waitForText("\nmodes 2 0"));
}

}  // namespace
}  // namespace coinspring::e2e
