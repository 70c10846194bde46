// The ledger lists on a terminal larger than 80x25, on the memory console:
// the layout's arithmetic, paging by the rows shown, and a resize that keeps
// the entry the pointer is on in view.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/category_view.h"
#include "app/list_paging.h"
#include "app/main_screen.h"
#include "ledger/text.h"
#include "screen/list_layout.h"
#include "support/test_session.h"

namespace coinspring {
namespace {

using test::Entry;
using test::SessionTest;

TEST(ListLayoutTest, TheMainScreenGivesItsColumnsToNotesThenNamesThenAmounts) {
  struct Case {
    int width, height, fixedNote, widest;
    int pageRows, noteWidth, amountWidth, boxRight, nameWidth, panelCategories;
  } cases[] = {
      // At 80x25 the fixed layout, a work file's 40-letter notes included.
      {80, 25, 24, 14, 20, 24, 0, 60, 10, 18},
      {80, 25, 40, 20, 20, 40, 0, 60, 10, 18},
      // Taller only: more rows, the columns as at 80.
      {80, 43, 24, 14, 38, 24, 14, 60, 10, 36},
      // Wider: the note first, then the names.
      {90, 25, 24, 14, 20, 34, 14, 70, 10, 18},
      {96, 25, 24, 14, 20, 40, 14, 76, 10, 18},
      {99, 25, 24, 14, 20, 40, 14, 76, 13, 18},
      {102, 25, 24, 14, 20, 40, 14, 76, 16, 18},
      // Then a wide amount, as much as fits; the frame keeps the rest.
      {104, 25, 24, 19, 20, 40, 16, 78, 16, 18},
      {132, 43, 24, 19, 38, 40, 19, 106, 16, 36},
      {200, 60, 24, 14, 55, 40, 14, 174, 16, 53},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.width) + "x" + std::to_string(k.height));
    const ListLayout l = MainListLayout(k.width, k.height, k.fixedNote, k.widest);
    EXPECT_EQ(l.pageRows, k.pageRows);
    EXPECT_EQ(l.listBottom(), 2 + k.pageRows);
    EXPECT_EQ(l.noteWidth, k.noteWidth);
    EXPECT_EQ(l.amountWidth, k.amountWidth);
    EXPECT_EQ(l.boxRight, k.boxRight);
    EXPECT_EQ(l.nameWidth, k.nameWidth);
    EXPECT_EQ(l.panelCategories, k.panelCategories);
    EXPECT_EQ(l.statusRow(), k.height - 1);
    // The row from column 5 and a blank fit inside the frame whenever the
    // amounts fit their column.
    if (k.widest <= std::max(l.amountWidth, kAmountMaskWidth) && k.fixedNote == 24) {
      EXPECT_LE(5 + 16 + std::max(l.amountWidth, kAmountMaskWidth) + l.noteWidth, l.boxRight - 1);
    }
  }
}

TEST(ListLayoutTest, TheCategoryViewKeepsItsNotesAndWidensOnlyItsAmounts) {
  EXPECT_EQ(CategoryListLayout(80, 25, 30), (ListLayout{.width = 80,
                                                        .height = 25,
                                                        .pageRows = 20,
                                                        .noteWidth = 40,
                                                        .amountWidth = 0,
                                                        .boxRight = 80}));
  const ListLayout wide = CategoryListLayout(132, 43, 19);
  EXPECT_EQ(wide.pageRows, 38);
  EXPECT_EQ(wide.noteWidth, 40);
  EXPECT_EQ(wide.amountWidth, 19);
  EXPECT_EQ(wide.boxRight, 132);
  // Four columns to spare at 80 wide: a taller terminal takes one more.
  EXPECT_EQ(CategoryListLayout(80, 30, 40).amountWidth, 18);
}

TEST(ListPagingTest, EveryPageSizeKeepsTheRulesAndTheBells) {
  const Selection pgdn = Selection::Of(Action::PgDn), pgup = Selection::Of(Action::PgUp),
                  end = Selection::Of(Action::End);
  struct Case {
    Selection key;
    int first, count, pageRows;
    int to, beeps;
  } cases[] = {
      {pgdn, 1, 200, 38, 39, 0},  {pgdn, 153, 200, 38, 163, 1}, {pgdn, 163, 200, 38, 163, 1},
      {pgdn, 1, 100, 55, 46, 1},  {pgdn, 1, 30, 38, 1, 1},      {pgup, 39, 200, 38, 1, 0},
      {pgup, 20, 200, 38, 1, 1},  {end, 1, 200, 38, 163, 0},    {end, 1, 10, 55, 1, 0},
      {pgdn, 41, 200, 20, 61, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.first) + " of " + std::to_string(k.count) + " by " +
                 std::to_string(k.pageRows));
    MemoryConsole con;
    EXPECT_EQ(PagedFirst(
                  con, k.key, k.first, k.count, [&] { return k.count; }, k.pageRows),
              k.to);
    EXPECT_EQ(con.beeps(), k.beeps);
  }
}

TEST(ListPagingTest, AChangedPageSizeKeepsThePointedRecordShown) {
  struct Case {
    int first, kept, pageRows, to;
  } cases[] = {
      {41, 45, 38, 41},  // still on the page: the page stays
      {1, 38, 20, 19},   // below the smaller page: the page ends on it
      {41, 60, 20, 41}, {41, 61, 20, 42}, {5, 3, 20, 3}, {1, 1, 55, 1},
  };
  for (const Case& k : cases) EXPECT_EQ(FirstKeeping(k.first, k.kept, k.pageRows), k.to);
}

class LargerTerminalTest : public SessionTest {
 protected:
  LargerTerminalTest() { session.personal.setCurrency('$'); }

  // n entries with whole 40-letter notes "entry k....", k the record number;
  // entry 7 has an amount wider than the mask.
  void Ledger(int n) {
    std::vector<LedgerRecord> records;
    for (int k = 1; k <= n; ++k)
      records.push_back(Entry("03-01-26", "FO", k == 7 ? -1234567890120LL : -100 * k, NoteOf(k)));
    WriteLedger(records);
    WriteCategories({{"FO", "Food and grocery"}, {"SA", "Salary and bonus"}});
  }
  static std::string NoteOf(int k) {
    std::string note = "entry " + std::to_string(k) + " ";
    note.resize(40, '.');
    return note;
  }

  // The record whose note starts at `col` of the row, or 0.
  int RecordAt(int row, int col) const {
    const std::string t = console.text(row, col, 40);
    return t.rfind("entry ", 0) == 0 ? std::stoi(t.substr(6)) : 0;
  }
  // The row of the pointer in column 3 of the list, or 0.
  int PointerRow() const {
    for (int r = 3; r <= console.height(); ++r)
      if (console.cell(r, 3).ch == 16) return r;
    return 0;
  }
};

TEST_F(LargerTerminalTest, The132x43MainScreenShowsWholeNotesNamesAndAnAmountColumn) {
  Ledger(100);
  console.setWidth(132);
  console.setHeight(43);
  EXPECT_THROW(MainScreen(session), ScriptExhausted);
  // Amounts right-aligned on the widest one, the notes in one column.
  const int noteCol = 5 + 16 + 19;
  for (int row = 3; row <= 40; ++row) EXPECT_EQ(RecordAt(row, noteCol), row - 2) << row;
  EXPECT_EQ(console.text(3, noteCol, 40), NoteOf(1));
  EXPECT_EQ(console.text(3, 15, 19), "               1.00");
  EXPECT_EQ(console.text(9, 15, 19), " %12,345,678,901.20");
  EXPECT_EQ(RecordAt(41, noteCol), 0);
  // The frames and the panel reach the last column and row above the status.
  EXPECT_EQ(console.cell(2, 106).ch, 187);  // the ledger frame's corner
  EXPECT_EQ(console.cell(41, 106).ch, 188);
  EXPECT_EQ(console.cell(2, 132).ch, 191);  // the panel's
  EXPECT_EQ(console.text(4, 110, 19), "FO Food and grocery");
  EXPECT_EQ(console.text(5, 110, 19), "SA Salary and bonus");
  EXPECT_NE(console.text(42, 8, 40).find("100  2026 records for all categories "),
            std::string::npos);
  EXPECT_NE(console.text(43).find("Coinspring 1.4(E)"), std::string::npos);
  EXPECT_EQ(PointerRow(), 3);
}

TEST_F(LargerTerminalTest, AResizeKeepsTheEntryOfPageThreeInViewBothWays) {
  Ledger(200);
  // Page 3 at 80x25, the pointer on record 45; then 132x43; then down to
  // record 70 and back to 80x25.
  console.press({Ext(scan::PgDn), Ext(scan::PgDn)});
  for (int i = 0; i < 4; ++i) console.press(Ext(scan::Down));
  console.resize(132, 43);
  EXPECT_THROW(MainScreen(session), ScriptExhausted);
  // No amount on this page is wider than the mask: the notes from column 35.
  EXPECT_EQ(RecordAt(3, 35), 41) << console.dump();
  EXPECT_EQ(RecordAt(40, 35), 78);
  EXPECT_EQ(PointerRow(), 7);

  MemoryConsole con;
  Session s = SessionOn(con);
  con.press({Ext(scan::PgDn), Ext(scan::PgDn)});
  for (int i = 0; i < 4; ++i) con.press(Ext(scan::Down));
  con.resize(132, 43);
  for (int i = 0; i < 25; ++i) con.press(Ext(scan::Down));
  con.resize(80, 25);
  // Enter then edits the entry the pointer is on.
  con.press(kEnter);
  EXPECT_THROW(MainScreen(s), ScriptExhausted);
  EXPECT_NE(con.dump().find(NoteOf(70)), std::string::npos) << con.dump();

  MemoryConsole back;
  Session b = SessionOn(back);
  back.press({Ext(scan::PgDn), Ext(scan::PgDn)});
  for (int i = 0; i < 4; ++i) back.press(Ext(scan::Down));
  back.resize(132, 43);
  for (int i = 0; i < 25; ++i) back.press(Ext(scan::Down));
  back.resize(80, 25);
  EXPECT_THROW(MainScreen(b), ScriptExhausted);
  // The page of 20 now ends on record 70, the pointer on it.
  EXPECT_EQ(TrimRight(back.text(3, 35, 24)), TrimRight(NoteOf(51).substr(0, 24))) << back.dump();
  EXPECT_EQ(TrimRight(back.text(22, 35, 24)), TrimRight(NoteOf(70).substr(0, 24)));
  EXPECT_EQ(back.cell(22, 3).ch, 16);
  // Nothing of the larger screen is left past column 80.
  for (int r = 1; r <= 25; ++r)
    for (int c = 81; c <= 132; ++c) ASSERT_EQ(back.cell(r, c), Cell{}) << r << "," << c;
}

TEST_F(LargerTerminalTest, AResizeUnderAnotherScreenIsLaidOutOnReturn) {
  Ledger(100);
  // Tab's options bar is no other screen; the help is: the resize comes
  // while it is up, and the main screen is rebuilt at the new size after.
  console.press(Ext(scan::F1));
  console.resize(132, 43);
  console.press(kEsc);
  EXPECT_THROW(MainScreen(session), ScriptExhausted);
  EXPECT_EQ(RecordAt(40, 40), 38) << console.dump();
  EXPECT_NE(console.text(42, 8, 40).find("100  2026 records for all categories "),
            std::string::npos);
}

TEST_F(LargerTerminalTest, TheCategoryViewPagesByItsRowsAndFollowsAResize) {
  Ledger(100);
  console.setWidth(132);
  console.setHeight(43);
  console.press(Ext(scan::PgDn));
  EXPECT_THROW(CategoryLedgerView(session, "Food and grocery", "FO"), ScriptExhausted);
  EXPECT_EQ(RecordAt(3, 35), 39) << console.dump();
  EXPECT_EQ(RecordAt(40, 35), 76);
  EXPECT_NE(console.text(42).find("100  2026 records for category -> Food and grocery"),
            std::string::npos);
  EXPECT_EQ(console.beeps(), 0);

  MemoryConsole con;
  Session s = SessionOn(con);
  con.setWidth(132);
  con.setHeight(43);
  con.press(Ext(scan::PgDn));
  for (int i = 0; i < 30; ++i) con.press(Ext(scan::Down));
  con.resize(80, 25);
  EXPECT_THROW(CategoryLedgerView(s, "Food and grocery", "FO"), ScriptExhausted);
  // Record 69 was on row 33: the page of 20 ends on it.
  EXPECT_EQ(TrimRight(con.text(22, 35, 40)), TrimRight(NoteOf(69))) << con.dump();
  EXPECT_EQ(con.cell(22, 3).ch, 16);
  EXPECT_NE(con.text(24).find("100  2026 records for category"), std::string::npos);
}

TEST(ConsoleResizeTest, CellsOutsideASmallerSizeAreBlankWhenItGrowsAgain) {
  MemoryConsole con;
  con.setWidth(132);
  con.setHeight(43);
  con.put(40, 120, 'x', 7, 1);
  con.put(20, 70, 'y', 7, 1);
  {
    Console::ResizeReports reports(con);
    con.resize(80, 25).resize(132, 43);
    EXPECT_EQ(con.wait(), Key::Resize());
    EXPECT_EQ(con.wait(), Key::Resize());
  }
  EXPECT_EQ(con.cell(40, 120), Cell{});
  EXPECT_EQ(con.cell(20, 70).ch, 'y');
  // Without reports the resize is no key.
  con.resize(90, 30).type("a");
  EXPECT_EQ(con.wait(), Key::Char('a'));
  EXPECT_EQ(con.width(), 90);
  EXPECT_EQ(con.height(), 30);
}

}  // namespace
}  // namespace coinspring
