// The entry editor of the real program, opened from the main screen, the
// category ledger view and the note search: a category removed with its
// entries from the editor's own picker leaves the edited entry at a new
// place, and F2 saves that entry there, not the one now at its old place.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/program_harness.h"
#include "e2e/tmux_session.h"

namespace coinspring::e2e {
namespace {

struct Step {
  std::vector<std::string> keys;  // tmux key names; "=text" is typed
  std::string waitFor;
};

void RunSteps(TmuxSession& t, const std::vector<Step>& steps) {
  for (const Step& step : steps) {
    for (const std::string& key : step.keys) {
      if (key.starts_with("="))
        t.type(key.substr(1));
      else
        t.sendKey(key);
    }
    ASSERT_TRUE(t.waitForText(step.waitFor)) << step.waitFor;
  }
}

TEST(EntryEdit, SavesTheEntryShownAfterItsPickerRemovedAnotherCategoryWithItsEntries) {
  COINSPRING_REQUIRE_TMUX();
  const std::string year = ThisYear(), yy = year.substr(2);
  const std::string ab1 = LedgerBytes("03-04-" + yy, "AB", -10000, "ab1"),
                    aa1 = LedgerBytes("03-03-" + yy, "AA", -20000, "aa1"),
                    aa2 = LedgerBytes("03-02-" + yy, "AA", -30000, "aa2"),
                    aa3 = LedgerBytes("03-01-" + yy, "AA", -40000, "aa3");
  // aa2 with the amount typed in the panel.
  const std::string saved = LedgerBytes("03-02-" + yy, "AA", 50000, "aa2");
  const std::string all = " 4  " + year + " records for all categories";

  struct Way {
    const char* name;
    std::vector<Step> open;   // from the main screen to the panel on aa2
    std::vector<Step> after;  // from the screen after the save back to the main screen
  } const ways[] = {
      {"main screen", {{{"Down", "Down", "Enter"}, "<F2>SAVE CHANGES"}}, {}},
      {"category view",
       {{{"Right"}, "SELECT Category"},
        {{"Enter"}, "records for category -> Alpha"},
        {{"Down", "Enter"}, "<F2>SAVE CHANGES"}},
       {{{"Escape"}, "records for all categories"}}},
      {"note search",
       {{{"F6"}, "Find what?:"},
        {{"=aa", "Enter"}, "aa1"},
        {{"Enter"}, "aa2"},
        {{"F3"}, "<F2>SAVE CHANGES"}},
       // The search goes on with the saved entry itself.
       {{{"Escape"}, "records for all categories"}}},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    Program p;
    WriteFile(p.data() / (year + "CATS.DAT"), "AAAlpha           ABBeta            ");
    WriteFile(p.data() / (year + "CWL.DAT"), ab1 + aa1 + aa2 + aa3);
    TmuxSession& t = p.launch();
    ASSERT_TRUE(t.waitForText(all));
    RunSteps(t, way.open);
    RunSteps(t, {{{"Down", "Down", "Enter", "=5", "Enter"}, "5.00"},
                 {{"Down", "Enter"}, "SELECT Category"},
                 {{"DC"}, "REMOVE WHAT ?"},
                 {{"Down", "Enter"}, "records? (y/N)"},
                 {{"y"}, "ARE YOU SURE? (y/N)"},
                 {{"y"}, "Done!"}});
    // Back in the panel, which still shows aa2.
    ASSERT_TRUE(t.waitForText("<F2>SAVE CHANGES"));
    EXPECT_EQ(Cells(t, 12, 14, 3), "aa2");
    t.sendKey("F2");
    ASSERT_TRUE(t.waitForText("Saving changes..."));
    ASSERT_TRUE(t.waitForTextGone("Saving changes..."));
    if (std::string(way.name) == "note search") {
      ASSERT_TRUE(t.waitForText("5.00"));
      EXPECT_EQ(Cells(t, 12, 19, 3), "aa2");
    }
    RunSteps(t, way.after);
    ASSERT_TRUE(t.waitForText(" 3  " + year + " records for all categories"));
    p.quit();
    EXPECT_EQ(ReadText(p.data() / (year + "CWL.DAT")), aa1 + saved + aa3);
    EXPECT_EQ(ReadText(p.data() / (year + "CATS.DAT")), "AAAlpha           ");
  }
}

}  // namespace
}  // namespace coinspring::e2e
