#include "app/category_view.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/main_screen.h"
#include "ledger/personal_record.h"
#include "ledger/record_file.h"
#include "ledger/text.h"
#include "reports/snapshot_console.h"
#include "reports/work_file_names.h"
#include "support/file_bytes.h"
#include "support/test_session.h"

namespace coinspring {
namespace {

using test::Entry;
using test::FileOp;
using test::SessionTest;

const std::string kFood = "Food            ";
const std::string kRent = "Rent            ";
const std::string kForty = "bread and butter from the corner bakery!";

class CategoryViewTest : public SessionTest {
 protected:
  CategoryViewTest() {
    session.personal.setCurrency('$');
    // In code order: FO, RE, SA.
    WriteCategories({{"FO", kFood}, {"RE", kRent}, {"SA", "Salary          "}});
  }

  // Three food entries among others (food total -14.50).
  void Mixed() {
    WriteLedger({Entry("03-05-26", "FO", -1250, kForty), Entry("03-04-26", "SA", 250000, "salary"),
                 Entry("03-03-26", "FO", -300, "milk"), Entry("03-02-26", "RE", -70000, "march"),
                 Entry("03-01-26", "FO", 100, "refund")});
  }

  // n food entries with notes "entry k" between salary entries.
  void ManyFood(int n) {
    std::vector<LedgerRecord> records;
    for (int k = 1; k <= n; ++k) {
      records.push_back(Entry("03-01-26", "FO", -100 * k, "entry " + std::to_string(k)));
      records.push_back(Entry("03-01-26", "SA", 100, "salary"));
    }
    WriteLedger(records);
  }

  // The numbers of the "entry k" notes on the top and bottom list rows.
  std::pair<int, int> Page(const MemoryConsole& con) const {
    auto number = [&](int row) {
      const std::string t = TrimRight(con.text(row, 35, 40));
      return t.rfind("entry ", 0) == 0 ? std::stoi(t.substr(6)) : 0;
    };
    int last = 22;
    while (last > 3 && number(last) == 0) --last;
    return {number(3), number(last)};
  }

  std::filesystem::path WorkFile() const { return dir / "tempcont.$$$"; }
  std::vector<LedgerRecord> Ledger() { return ReadLedger(SystemFileOps(), session.ledgerPath()); }

  // A settings file without passcode or reminders, for the hide command.
  void Settings() {
    PersonalRecord r = PersonalRecord::NewFile("03-01-2026");
    r.setReminderMode(kRemindNever);
    r.setCurrency('$');
    WritePersonalRecord(SystemFileOps(), dir.path() / "PERSONAL.DAT", r);
  }
};

TEST_F(CategoryViewTest, ACategoryOfThreeEntries) {
  Mixed();
  console.press(Ext(scan::PgDn));
  EXPECT_THROW(CategoryLedgerView(session, kFood, "FO"), ScriptExhausted);
  const ColorTable& colors = canvas().colors;

  // The bar of the view, in the alternative bar colours.
  EXPECT_NE(console.text(1).find("POINT+<ENTER>EDIT"), std::string::npos) << console.dump();
  EXPECT_EQ(Fg(1, 2), colors[kAltBarFg]);
  EXPECT_EQ(Bg(1, 2), colors[kAltBarBg]);
  // The status line: count, year, name and total.
  EXPECT_EQ(console.text(24, 1, 80),
            "  3  2026 records for category -> Food             (Totaling $         14.50)   ");
  EXPECT_EQ(Fg(24, 2), colors[kSecondaryHighlight]);
  EXPECT_EQ(Bg(24, 2), colors[kMainScreenBg]);
  EXPECT_EQ(Fg(24, 73), colors[kNegativeAmounts]);
  EXPECT_EQ(Fg(24, 77), colors[kSecondaryHighlight]);
  // The rows, across the screen with whole notes.
  EXPECT_EQ(console.text(3, 5, 70), "03-05-26 $         12.50  FO  " + kForty);
  EXPECT_EQ(console.text(4, 5, 70), "03-03-26 $          3.00  FO  " + PadField("milk", 40));
  EXPECT_EQ(console.text(5, 5, 70), "03-01-26 $          1.00  FO  " + PadField("refund", 40));
  EXPECT_EQ(console.text(6, 5, 70), std::string(70, ' '));
  EXPECT_EQ(Fg(5, 20), colors[kPositiveAmounts]);
  EXPECT_EQ(console.cell(2, 1).ch, 0);  // the list area has no frame
  EXPECT_EQ(Bg(2, 1), colors[kMainScreenBg]);
  EXPECT_EQ(console.cell(3, 3).ch, 16);
  EXPECT_EQ(Fg(3, 3), colors[kSecondaryHighlight]);
  // PgDn past the end rang and shows the same three.
  EXPECT_EQ(console.beeps(), 1);

  // The rows came from the work file, in the data directory while the
  // settings name no scratch path: the three entries written to it.
  std::size_t written = 0;
  for (const test::FileCall& call : files.calls())
    if (call.op == FileOp::PWrite && call.path == WorkFile()) written += call.size;
  EXPECT_EQ(written, 3 * kLedgerRecordLength);
  EXPECT_FALSE(std::filesystem::exists(WorkFile()));
}

TEST_F(CategoryViewTest, PagingAsOnTheMainScreen) {
  ManyFood(25);
  const Key pgdn = Ext(scan::PgDn), pgup = Ext(scan::PgUp), end = Ext(scan::End);
  struct Step {
    std::vector<Key> keys;
    std::pair<int, int> page;
    int beeps;
  } steps[] = {
      {{}, {1, 20}, 0},
      {{pgdn}, {6, 25}, 1},
      {{pgdn, pgup}, {1, 20}, 2},
      {{end}, {6, 25}, 0},
      {{end, pgup}, {1, 20}, 1},
      {{pgup}, {1, 20}, 1},
      {{end, Ext(scan::Home)}, {1, 20}, 0},
      {{end, Ch(' ')}, {6, 25}, 0},  // Space shows the list again as it is
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.keys.size());
    MemoryConsole con;
    Session s = SessionOn(con);
    for (Key k : step.keys) con.press(k);
    EXPECT_THROW(CategoryLedgerView(s, kFood, "FO"), ScriptExhausted);
    EXPECT_EQ(Page(con), step.page);
    EXPECT_EQ(con.beeps(), step.beeps);
    EXPECT_NE(con.text(24).find(" 25  2026 records"), std::string::npos);
  }
}

// A ledger read in several parts: every entry of the category is listed,
// and a row of the last page edits the ledger record it came from.
TEST_F(CategoryViewTest, ALongLedgerListsEveryEntryAndEditsTheRightOne) {
  ManyFood(2500);  // food at records 1, 3, ..., 4999
  const std::vector<LedgerRecord> before = Ledger();
  MemoryConsole con;
  Session s = SessionOn(con);
  con.press(Ext(scan::End));
  EXPECT_THROW(CategoryLedgerView(s, kFood, "FO"), ScriptExhausted);
  EXPECT_EQ(Page(con), (std::pair<int, int>{2481, 2500}));
  EXPECT_NE(con.text(24).find(" 2500  2026 records"), std::string::npos) << con.text(24);

  // Enter on the first row of that page: entry 2481, ledger record 4961.
  con.press({Ext(scan::End), kEnter}).press({Ext(scan::Down), Ext(scan::Down), kEnter}).type("-25");
  con.press({kEnter, Ext(scan::F2)}).idle().press(kEsc);
  CategoryLedgerView(s, kFood, "FO");
  EXPECT_EQ(con.pendingKeys(), 0u);
  std::vector<LedgerRecord> expected = before;
  expected[4960].amount = -250000;
  EXPECT_EQ(Ledger(), expected);
}

TEST_F(CategoryViewTest, HomeOffersThePointerInThePositiveColour) {
  ManyFood(25);
  console.press({Ext(scan::End), Ext(scan::Home)});
  EXPECT_THROW(CategoryLedgerView(session, kFood, "FO"), ScriptExhausted);
  EXPECT_EQ(console.cell(3, 3).ch, 16);
  EXPECT_EQ(Fg(3, 3), canvas().colors[kPositiveAmounts]);
  EXPECT_EQ(Page(console), (std::pair<int, int>{1, 20}));
  // The next offer is in the usual colour again.
  console.press({Ext(scan::End), Ext(scan::Home), Ext(scan::PgDn)});
  EXPECT_THROW(CategoryLedgerView(session, kFood, "FO"), ScriptExhausted);
  EXPECT_EQ(Fg(3, 3), canvas().colors[kSecondaryHighlight]);
}

TEST_F(CategoryViewTest, TwinsEachEditTheirOwnEntry) {
  // Records 1 and 3 alike in date, code and note; only the amounts differ.
  const std::vector<LedgerRecord> before = {Entry("03-05-26", "FO", -1000, "lunch"),
                                            Entry("03-05-26", "SA", 5000, "lunch"),
                                            Entry("03-05-26", "FO", -2000, "lunch")};
  struct Case {
    std::vector<Key> point;  // in the view, before Enter
    const char* shown;       // the amount the panel shows
    std::size_t changed;     // the ledger record edited (0-based)
  } cases[] = {
      {{}, "10.00", 0},
      {{Ext(scan::Down)}, "20.00", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.changed);
    WriteLedger(before);
    MemoryConsole con;
    Session s = SessionOn(con);
    for (Key k : c.point) con.press(k);
    con.press(kEnter);
    EXPECT_THROW(CategoryLedgerView(s, kFood, "FO"), ScriptExhausted);
    EXPECT_EQ(TrimLeft(con.text(11, 15, 14)), c.shown) << con.dump();

    // The amount changed and saved; the view comes back, then Esc.
    for (Key k : c.point) con.press(k);
    con.press(kEnter).press({Ext(scan::Down), Ext(scan::Down), kEnter}).type("-25");
    con.press({kEnter, Ext(scan::F2)}).idle().press(kEsc);
    CategoryLedgerView(s, kFood, "FO");
    EXPECT_EQ(con.pendingKeys(), 0u);
    std::vector<LedgerRecord> expected = before;
    expected[c.changed].amount = -250000;
    EXPECT_EQ(Ledger(), expected);
    EXPECT_FALSE(std::filesystem::exists(WorkFile()));
  }
}

TEST_F(CategoryViewTest, DeletingTheOnlyEntryOfTheCategoryEndsTheView) {
  // Right on the main screen; the second category of the picker (RE); Enter
  // on its entry; Del, y.
  const auto script = [&](MemoryConsole& con) {
    con.press({Ext(scan::Right), Ext(scan::Down), kEnter});
    con.press({kEnter, Ext(scan::Del), Ch('y')});
  };
  Mixed();
  script(console);
  EXPECT_THROW(MainScreen(session), ScriptExhausted);
  EXPECT_EQ(console.text(12, 8, 58), "There are no 2026 records for category -> " + kRent);
  EXPECT_EQ(console.text(13, 30, 14), " (any key...) ");
  EXPECT_EQ(Fg(12, 8), canvas().colors[kInfoBoxFg]);
  EXPECT_EQ(Bg(12, 8), canvas().colors[kInfoBoxBg]);
  EXPECT_EQ(Ledger().size(), 4u);
  EXPECT_FALSE(std::filesystem::exists(WorkFile()));

  // A key leads back to the main screen.
  Mixed();
  MemoryConsole con;
  Session s = SessionOn(con);
  script(con);
  con.press(Ch('x'));
  EXPECT_THROW(MainScreen(s), ScriptExhausted);
  EXPECT_EQ(con.text(24, 8, 36), " 4  2026 records for all categories ");
  EXPECT_EQ(con.find("There are no").first, 0);
}

TEST_F(CategoryViewTest, TheWorkFileIsGoneOnEveryWayOut) {
  Settings();
  struct Case {
    const char* way;
    std::vector<Key> keys;
    std::string code = "FO";
  } cases[] = {
      {"Esc", {kEsc}},
      {"Left", {Ext(scan::Left)}},
      {"Enter below the list", {Ext(scan::Up), kEnter}},
      {"no entries", {Ch('x')}, "ZZ"},
      {"hide", {Ch('h'), Ch('x'), kEsc}},
      {"new entry left in the picker", {Ext(scan::Ins), Ch('x'), kEsc, kEsc}},
      {"edit left", {kEnter, kEsc, kEsc, kEsc}},  // the pause takes the second Esc
      // F1 opens the help, Esc leaves it; Space opens the calculator, Esc on
      // its empty first field closes it.
      {"help and other keys", {Ext(scan::F1), kEsc, kTab, Ext(scan::F9), Ch(' '), kEsc, kEsc}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.way);
    Mixed();
    {
      std::ofstream leftOver(WorkFile(), std::ios::binary);
      leftOver << "left over from an earlier run";
    }
    const std::vector<std::uint8_t> before = FileBytes("2026CWL.DAT");
    MemoryConsole con;
    Session s = SessionOn(con);
    for (Key k : c.keys) con.press(k);
    CategoryLedgerView(s, c.code == "FO" ? kFood : "Nothing         ", c.code);
    EXPECT_EQ(con.pendingKeys(), 0u);
    EXPECT_FALSE(std::filesystem::exists(WorkFile()));
    EXPECT_EQ(FileBytes("2026CWL.DAT"), before);
  }
}

TEST_F(CategoryViewTest, AFailureBoxEndsTheViewAndTheWorkFileGoes) {
  ManyFood(25);
  struct Case {
    FileOp op;
    int k;
    int errnum;
    std::vector<Key> keys;
    const char* text;
  } cases[] = {
      {FileOp::Open, 1, ENOSPC, {}, "Disk full"},                      // making the work file
      {FileOp::PWrite, 1, ENOSPC, {}, "Disk full"},                    // writing it
      {FileOp::PRead, 3, EIO, {Ext(scan::PgDn)}, "Device I/O error"},  // paging through it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    MemoryConsole con;
    Session s = SessionOn(con);
    files.Fail(c.op, c.k, c.errnum, WorkFile());
    for (Key k : c.keys) con.press(k);
    con.press(Ch('x'));  // dismisses the failure box
    CategoryLedgerView(s, kFood, "FO");
    EXPECT_EQ(con.pendingKeys(), 0u);
    EXPECT_NE(con.find(c.text).first, 0) << con.dump();
    EXPECT_FALSE(std::filesystem::exists(WorkFile()));
  }
}

TEST_F(CategoryViewTest, UnderTheScratchPathTheWorkFileHasANameOfItsOwn) {
  Mixed();
  const std::filesystem::path scratch = dir / "scratch";
  std::filesystem::create_directory(scratch);
  session.personal.setScratchPathField("scratch/");
  // Another book's work file of the plain name in the shared folder stays
  // as it is.
  test::WriteBytes(scratch / "tempcont.$$$", {'B'});
  test::SnapshotConsole con;
  Session s = SessionOn(con);
  s.personal = session.personal;
  std::vector<std::string> names;
  std::vector<std::uint8_t> work;
  unsigned mode = 0;
  con.atEnd = [&] {
    names = test::Names(scratch);
    if (names.size() == 2) {
      work = test::ReadBytes(scratch / names[1]);
      mode = test::PermissionsOf(scratch / names[1]);
    }
  };
  files.ClearCalls();
  EXPECT_THROW(CategoryLedgerView(s, kFood, "FO"), ScriptExhausted);
  ASSERT_EQ(names.size(), 2u);
  EXPECT_TRUE(test::IsUniqueWorkName(names[1], "tempcont.$$$")) << names[1];
  EXPECT_EQ(mode, 0600u);
  EXPECT_EQ(work.size(), 3 * kLedgerRecordLength);  // the three Food entries
  for (const test::FileCall& call : files.calls()) EXPECT_NE(call.path, WorkFile());
  EXPECT_EQ(test::Names(scratch), std::vector<std::string>{"tempcont.$$$"});
  EXPECT_EQ(test::ReadBytes(scratch / "tempcont.$$$"), std::vector<std::uint8_t>{'B'});
}

TEST_F(CategoryViewTest, AScratchPathThatNamesNoDirectoryIsToldAndTheViewReturns) {
  Mixed();
  session.personal.setScratchPathField("no/such/folder/");
  console.press(Ch('x'));  // dismisses the failure box
  CategoryLedgerView(session, kFood, "FO");
  EXPECT_EQ(console.pendingKeys(), 0u);
  EXPECT_NE(console.find("Path not found").first, 0) << console.dump();
  EXPECT_EQ(console.beeps(), 1);
}

TEST_F(CategoryViewTest, ANewEntryOfTheCategoryShowsInTheRebuiltView) {
  for (Key command : {Ext(scan::Ins), Ext(scan::F2)}) {
    Mixed();
    MemoryConsole con;
    Session s = SessionOn(con);
    s.personal.setCurrency('$');
    // Expense, the first category (FO), today, 5, the note offered, save.
    con.press({command, Ch('x'), kEnter, kEnter}).type("5").press({kEnter, kEnter, kEnter}).idle();
    EXPECT_THROW(CategoryLedgerView(s, kFood, "FO"), ScriptExhausted);
    EXPECT_EQ(con.text(24, 2, 38), " 4  2026 records for category -> Food ");
    EXPECT_EQ(con.text(3, 5, 25), "03-15-26 $          5.00 ");
    EXPECT_EQ(Ledger().size(), 6u);
  }
}

TEST_F(CategoryViewTest, AnEntryRecodedFromTheViewLeavesIt) {
  Mixed();
  // Enter on the first row; the category field; RE in the picker; F2.
  console.press({kEnter, Ext(scan::Down), kEnter, Ext(scan::Down), kEnter, Ext(scan::F2)}).idle();
  EXPECT_THROW(CategoryLedgerView(session, kFood, "FO"), ScriptExhausted);
  EXPECT_EQ(console.text(24, 2, 38), " 2  2026 records for category -> Food ");
  EXPECT_EQ(console.text(3, 35, 4), "milk");
  EXPECT_EQ(Ledger()[0].code, FixedText<kCodeWidth>("RE"));
}

TEST_F(CategoryViewTest, HidingClearsTheScreenAndRebuildsTheView) {
  Mixed();
  Settings();
  console.press(Ch('h'));
  EXPECT_THROW(CategoryLedgerView(session, kFood, "FO"), ScriptExhausted);
  EXPECT_EQ(console.text(12, 35, 10), "any key...");
  EXPECT_EQ(Fg(12, 35), 7);
  EXPECT_EQ(Bg(12, 35), 0);
  EXPECT_EQ(console.find("records for category").first, 0);

  console.press({Ch('H'), Ch('x')});
  EXPECT_THROW(CategoryLedgerView(session, kFood, "FO"), ScriptExhausted);
  EXPECT_EQ(console.text(24, 2, 38), " 3  2026 records for category -> Food ");
}

TEST_F(CategoryViewTest, RightOnTheMainScreenOpensTheChosenCategory) {
  Mixed();
  console.press({Ext(scan::Right), kEnter});
  EXPECT_THROW(MainScreen(session), ScriptExhausted);
  EXPECT_EQ(console.text(24, 2, 38), " 3  2026 records for category -> Food ");

  // Leaving the picker without a choice goes back to the main screen.
  MemoryConsole con;
  Session s = SessionOn(con);
  con.press({Ext(scan::Right), kEsc});
  EXPECT_THROW(MainScreen(s), ScriptExhausted);
  EXPECT_EQ(con.text(24, 8, 36), " 5  2026 records for all categories ");
  EXPECT_FALSE(std::filesystem::exists(WorkFile()));
}

}  // namespace
}  // namespace coinspring
