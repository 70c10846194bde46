// The entry editor when the ledger is rewritten under its panel: by a
// command of its own category picker (a category removed with its entries,
// or renamed with its entries re-coded), or by someone else. The panel is
// opened the three ways the program has: from the main screen, from the
// category ledger view and from the note search.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/category_view.h"
#include "app/main_screen.h"
#include "ledger/record_file.h"
#include "support/file_bytes.h"
#include "support/test_session.h"
#include "tools/entry_edit.h"
#include "tools/note_search.h"

namespace coinspring {
namespace {

using test::SessionTest;

// The in-memory console, which also keeps the screen at every pause (the
// boxes that a pause shows are painted over afterwards) and can run a step
// of the test just before a given key of the script is handed out.
class WatchedConsole : public MemoryConsole {
 public:
  // Runs `hook` when the key script has `remaining` entries left (counted
  // from the key the hook comes before).
  void Before(std::size_t remaining, std::function<void()> hook) {
    remaining_ = remaining;
    hook_ = std::move(hook);
  }
  Key wait() override {
    if (hook_ && pendingKeys() == remaining_) std::exchange(hook_, nullptr)();
    return MemoryConsole::wait();
  }
  void pause(int seconds) override {
    screens.push_back(dump());
    MemoryConsole::pause(seconds);
  }
  // Whether the screen showed the text at one of the pauses.
  bool ShowedAtPause(const std::string& text) const {
    for (const std::string& screen : screens)
      if (screen.find(text) != std::string::npos) return true;
    return false;
  }

  std::vector<std::string> screens;

 private:
  std::size_t remaining_ = 0;
  std::function<void()> hook_;
};

const LedgerRecord kAb1{"03-05-26", "AB", -10000, "ab1"};
const LedgerRecord kAb2{"03-04-26", "AB", -20000, "ab2"};
const LedgerRecord kAa1{"03-03-26", "AA", -30000, "aa1"};
const LedgerRecord kAa2{"03-02-26", "AA", -40000, "aa2"};
const LedgerRecord kAa3{"03-01-26", "AA", -50000, "aa3"};

LedgerRecord Stored(const LedgerRecord& r) { return UnpackLedger(PackLedger(r).data()); }
LedgerRecord Recoded(LedgerRecord r, const char* code) {
  r.code = code;
  return Stored(r);
}
// aa2 as the panel saves it: the amount typed in the panel, 5.00.
LedgerRecord Saved(LedgerRecord r) {
  r.amount = 50000;
  return Stored(r);
}

std::vector<std::uint8_t> Bytes(const std::vector<LedgerRecord>& records) {
  return PackLedgerRecords(records);
}

// The ways into the panel on aa2: the keys that open it and the screen that
// runs them.
enum class Way { MainScreen, CategoryView, NoteSearch };

class EntryEditRewriteTest : public SessionTest {
 protected:
  EntryEditRewriteTest() { session.personal.setCurrency('$'); }

  // The year's files afresh: the categories AA and AB, and the ledger.
  void Start(const std::vector<LedgerRecord>& ledger) {
    WriteCategories({{"AA", "Alpha           "}, {"AB", "Beta            "}});
    WriteLedger(ledger);
  }

  Key Down() const { return Ext(scan::Down); }

  // The keys that open the panel on aa2, record `at` of the ledger.
  void OpenAa2(WatchedConsole& con, Way way, int at) {
    switch (way) {
      case Way::MainScreen:
        for (int i = 1; i < at; ++i) con.press(Down());
        con.press(kEnter);
        break;
      case Way::CategoryView:
        con.press({Down(), kEnter});  // the second AA entry
        break;
      case Way::NoteSearch:
        // aa1 is found first, then aa2; each card answers after the scan.
        con.type("aa").press(kEnter);
        con.idle().press(kEnter);
        con.idle().press(Ext(scan::F3));
        break;
    }
  }

  void Run(Session& s, Way way) {
    try {
      switch (way) {
        case Way::MainScreen:
          MainScreen(s);
          break;
        case Way::CategoryView:
          CategoryLedgerView(s, "Alpha           ", "AA");
          break;
        case Way::NoteSearch:
          FindInNotes(s);
          break;
      }
    } catch (const ScriptExhausted&) {
      // The screen that opened the panel waits for its next key.
    }
  }

  std::vector<std::uint8_t> Ledger() const { return FileBytes("2026CWL.DAT"); }

  // Panel keys: the amount 5 typed; the picker opened.
  void TypeAmount(WatchedConsole& con) {
    // An income now: the sign warning runs its second out.
    con.press({Down(), Down(), kEnter}).type("5").press(kEnter).idle();
  }
  void OpenPicker(WatchedConsole& con) { con.press({Down(), kEnter}); }
  // In the picker: Del, the category of list row `row`, its entries too.
  void RemoveWithEntries(WatchedConsole& con, int row) {
    con.press(Ext(scan::Del));
    for (int i = 1; i < row; ++i) con.press(Down());
    con.press({kEnter, Ch('y'), Ch('y')}).idle();  // "Done!" stands for its pause
  }
  // In the picker: F3 on AA, the name kept, the code ZZ.
  void RenameAaToZz(WatchedConsole& con) {
    con.press({Ext(scan::F3), kEnter, kEnter, kBackspace, kBackspace}).type("ZZ").press(kEnter);
    con.idle();
  }
  void Save(WatchedConsole& con) { con.press(Ext(scan::F2)).idle(); }
  void Delete(WatchedConsole& con) { con.press({Ext(scan::Del), Ch('y')}); }

  static constexpr Way kWays[] = {Way::MainScreen, Way::CategoryView, Way::NoteSearch};
};

const char* NameOf(Way way) {
  switch (way) {
    case Way::MainScreen:
      return "main screen";
    case Way::CategoryView:
      return "category view";
    case Way::NoteSearch:
      return "note search";
  }
  return "";
}

TEST_F(EntryEditRewriteTest, AfterTheOtherCategoryWentWithItsEntriesF2AndDelActOnTheEntryShown) {
  struct Case {
    const char* name;
    std::vector<LedgerRecord> ledger;
    int at;     // aa2's record number
    bool save;  // F2, else Del and y
    std::vector<LedgerRecord> after;
    const char* nextCard;  // the note search goes on with this entry ("": none left)
  } const cases[] = {
      {"save", {kAb1, kAa1, kAa2, kAa3}, 3, true, {kAa1, Saved(kAa2), kAa3}, "aa2"},
      {"delete", {kAb1, kAa1, kAa2, kAa3}, 3, false, {kAa1, kAa3}, "aa3"},
      // Two AB entries: record 4 is beyond the end after the removal.
      {"save the last", {kAb1, kAb2, kAa1, kAa2}, 4, true, {kAa1, Saved(kAa2)}, "aa2"},
      {"delete the last", {kAb1, kAb2, kAa1, kAa2}, 4, false, {kAa1}, ""},
  };
  for (const Case& c : cases) {
    for (const Way way : kWays) {
      SCOPED_TRACE(std::string(c.name) + " from the " + NameOf(way));
      Start(c.ledger);
      WatchedConsole con;
      Session s = SessionOn(con);
      OpenAa2(con, way, c.at);
      TypeAmount(con);
      OpenPicker(con);
      RemoveWithEntries(con, 2);
      if (c.save)
        Save(con);
      else
        Delete(con);
      Run(s, way);
      EXPECT_EQ(Ledger(), Bytes(c.after));
      EXPECT_FALSE(con.ShowedAtPause(std::string(kLedgerChangedMeanwhile)));
      // The scan goes on from the edited entry at its new place.
      if (way == Way::NoteSearch && *c.nextCard) {
        EXPECT_EQ(con.text(12, 19, 3), c.nextCard) << con.dump();
      }
    }
  }
}

TEST_F(EntryEditRewriteTest, AfterARenameThePanelShowsAndSavesTheNewCode) {
  for (const Way way : kWays) {
    SCOPED_TRACE(NameOf(way));
    Start({kAb1, kAa1, kAa2, kAa3});
    WatchedConsole con;
    Session s = SessionOn(con);
    OpenAa2(con, way, 3);
    TypeAmount(con);
    OpenPicker(con);
    RenameAaToZz(con);
    Save(con);
    Run(s, way);
    EXPECT_EQ(Ledger(),
              Bytes({kAb1, Recoded(kAa1, "ZZ"), Recoded(Saved(kAa2), "ZZ"), Recoded(kAa3, "ZZ")}));
    // The panel as it was saved: the new code and its name.
    EXPECT_TRUE(con.ShowedAtPause("ZZ  Alpha")) << con.screens.back();
  }
}

TEST_F(EntryEditRewriteTest, AnEntryThatWentWithItsCategoryIsNotWritten) {
  for (const Way way : kWays) {
    SCOPED_TRACE(NameOf(way));
    Start({kAb1, kAa1, kAa2, kAa3});
    WatchedConsole con;
    Session s = SessionOn(con);
    OpenAa2(con, way, 3);
    TypeAmount(con);
    OpenPicker(con);
    RemoveWithEntries(con, 1);  // AA, the entry's own category
    con.idle();                 // the note stands for its pause
    Run(s, way);
    EXPECT_EQ(Ledger(), Bytes({kAb1}));
    EXPECT_TRUE(con.ShowedAtPause(std::string(kEntryGone)));
    EXPECT_EQ(FileBytes("2026CATS.DAT").size(), kCategoryRecordLength);
  }
}

TEST_F(EntryEditRewriteTest, ARecordChangedBehindThePanelIsNeitherOverwrittenNorDeleted) {
  // While the panel shows aa2, someone else removes it: record 3 is aa3.
  const std::vector<std::uint8_t> behind = Bytes({kAb1, kAa1, kAa3});
  for (const bool save : {true, false}) {
    for (const Way way : kWays) {
      SCOPED_TRACE(std::string(save ? "save" : "delete") + " from the " + NameOf(way));
      Start({kAb1, kAa1, kAa2, kAa3});
      WatchedConsole con;
      Session s = SessionOn(con);
      OpenAa2(con, way, 3);
      TypeAmount(con);
      const std::size_t before = con.pendingKeys();
      if (save)
        Save(con);
      else
        Delete(con);
      con.idle();  // the note stands for its pause
      con.Before(con.pendingKeys() - before,
                 [&] { test::WriteBytes(session.ledgerPath(), behind); });
      Run(s, way);
      EXPECT_EQ(Ledger(), behind);
      EXPECT_TRUE(con.ShowedAtPause(std::string(kLedgerChangedMeanwhile)));
    }
  }
}

}  // namespace
}  // namespace coinspring
