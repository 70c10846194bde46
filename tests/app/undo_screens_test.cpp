// Ctrl+Z on the main screen and in the category ledger view: the question
// names the last change, y puts the files back (on their bytes), Ctrl+Z
// again offers the redo.
#include <gtest/gtest.h>

#include "app/main_screen.h"
#include "import/undo_record.h"
#include "ledger/record_file.h"
#include "support/test_session.h"

namespace coinspring {
namespace {

using test::Entry;
using test::SessionTest;

// Z is the 26th letter, and Ctrl with a letter gives the letter's number as a character.
constexpr Key kCtrlZ = Key::Char(26);

class UndoScreensTest : public SessionTest {
 protected:
  // The two files' bytes are kept after both are written, so that a test can ask for an undo that
  // is exact to the byte and not merely equal in its records. Amounts are in hundredths: -1250 is
  // shown as 12.50.
  UndoScreensTest() {
    session.personal.setCurrency('$');
    WriteCategories({{"FO", "Food            "}, {"SA", "Salary          "}});
    WriteLedger({Entry("03-03-26", "FO", -1250, "lunch"), Entry("03-02-26", "FO", -200, "tea"),
                 Entry("03-01-26", "SA", 300, "pay")});
    ledger = FileBytes("2026CWL.DAT");
    cats = FileBytes("2026CATS.DAT");
  }
  // Runs the main screen until the script runs out.
  void Run() { EXPECT_THROW(MainScreen(session), ScriptExhausted); }
  // Screen rows count from 1, so row 0 means that the text was not found.
  bool Shows(std::string_view text) { return console.find(text).first != 0; }

  std::vector<std::uint8_t> ledger, cats;
};

TEST_F(UndoScreensTest, ADeleteIsUndoneAndRedone) {
  // Deletes the first record, lunch.
  console.press({kEnter, Ext(scan::Del), Ch('y')});
  console.press({kCtrlZ, Ch('y')}).idle();
  Run();
  EXPECT_EQ(FileBytes("2026CWL.DAT"), ledger);
  EXPECT_EQ(FileBytes("2026CATS.DAT"), cats);
  EXPECT_EQ(LookAtUndo(files, dir.path()).kind, UndoOffer::Kind::kRedo)
      << LookAtUndo(files, dir.path()).changed;

  // The script ends at the question, which leaves it on the screen to be read. Nothing was
  // answered, so the next run can ask it again.
  console.press(kCtrlZ);
  Run();
  EXPECT_TRUE(Shows("Redo: delete of 03-03-26 FO 12.50 lunch? (y/N)")) << console.dump();
  console.press({kCtrlZ, Ch('y')}).idle();
  Run();
  // Three records less the deleted one. Records are numbered from 1, and tea has moved up from
  // second to first place.
  EXPECT_EQ(FileBytes("2026CWL.DAT").size(), 2 * kLedgerRecordLength);
  EXPECT_EQ(ReadLedgerRecord(files, session.ledgerPath(), 1).note.str().substr(0, 3), "tea");
}

TEST_F(UndoScreensTest, AnAddIsNamedAndTakenBack) {
  console.press({Ext(scan::Ins), Ch('x'), kEnter, kEnter}).type("5").press(kEnter);
  console.type("bread").press({kEnter, Ch('Y')}).idle();
  console.press(kCtrlZ);
  Run();
  EXPECT_TRUE(Shows("Undo: add of 03-15-26 FO 5.00 bread? (y/N)")) << console.dump();
  // The add is still in the file, as the question has no answer yet: three records and the new
  // one.
  EXPECT_EQ(FileBytes("2026CWL.DAT").size(), 4 * kLedgerRecordLength);
  console.press({kCtrlZ, Ch('Y')});
  Run();
  EXPECT_EQ(FileBytes("2026CWL.DAT"), ledger);
}

TEST_F(UndoScreensTest, ALongChangeIsCutToTheScreen) {
  // The 40 letters of the note with this amount make the question too long for one row.
  WriteLedger({Entry("03-03-26", "FO", -123456789, std::string(40, 'n'))});
  console.press({kEnter, Ext(scan::Del), Ch('y'), kCtrlZ});
  Run();
  const auto [row, col] = console.find("Undo: delete of 03-03-26 FO 1234567.89 nnn");
  // Fatal, because the checks below read row 16 and would otherwise measure some other text.
  ASSERT_EQ(row, 16) << console.dump();
  const std::string line = console.text(16);
  const std::size_t end = line.find("...? (y/N)");
  ASSERT_NE(end, std::string::npos) << line;
  // The question, its frame and its shadow within the 80 columns.
  EXPECT_LE(end + 10 + 2 + 2, 80u) << line;
  // The ending "...? (y/N)" is 10 characters long and col counts from 1, so this is the length of
  // the question from its first letter through the closing bracket.
  EXPECT_EQ(end + 10 - (static_cast<std::size_t>(col) - 1), 72u);
}

TEST_F(UndoScreensTest, TheChangeIsNamedInTheBooksConventions) {
  // Changed only after the books were written: the conventions affect how the change is named,
  // while the stored date and amount stay the same.
  session.conventions.dates = DateOrder::DMY;
  session.conventions.decimalMark = DecimalMark::Comma;
  console.press({kEnter, Ext(scan::Del), Ch('y'), kCtrlZ});
  Run();
  EXPECT_TRUE(Shows("Undo: delete of 03.03.26 FO 12,50 lunch? (y/N)")) << console.dump();
}

TEST_F(UndoScreensTest, AnyOtherAnswerKeepsTheChange) {
  // Enter counts as the capital N of (y/N), so both answers leave the delete in force.
  console.press({kEnter, Ext(scan::Del), Ch('y'), kCtrlZ, Ch('n'), kCtrlZ, kEnter});
  Run();
  EXPECT_EQ(FileBytes("2026CWL.DAT").size(), 2 * kLedgerRecordLength);
}

TEST_F(UndoScreensTest, AResortComesBack) {
  // The older entry stands first, against the newest-first order of the other ledgers here, so F5
  // has something to sort and the undo must bring back the wrong order.
  WriteLedger({Entry("03-01-26", "SA", 300, "pay"), Entry("03-03-26", "FO", -1250, "lunch")});
  const auto unsorted = FileBytes("2026CWL.DAT");
  console.press({Ext(scan::F5)}).idle().idle();
  console.press({kCtrlZ, Ch('y')}).idle();
  Run();
  EXPECT_EQ(FileBytes("2026CWL.DAT"), unsorted);
  console.press(kCtrlZ);
  Run();
  EXPECT_TRUE(Shows("Redo: re-sort of the ledger? (y/N)")) << console.dump();
}

TEST_F(UndoScreensTest, NothingToUndoIsToldWithTheBell) {
  // The files written by the fixture do not count as a change that can be undone.
  console.press(kCtrlZ);
  Run();
  EXPECT_EQ(console.beeps(), 1);
  EXPECT_EQ(console.pauses(), std::vector<int>{2});
  EXPECT_EQ(FileBytes("2026CWL.DAT"), ledger);
}

TEST_F(UndoScreensTest, ALedgerChangedOutsideIsRefusedInTheCategoryView) {
  console.press({kEnter, Ext(scan::Del), Ch('y')}).idle();
  Run();
  // Replaces the ledger behind the undo record's back, as another program would. Putting the old
  // bytes back now would lose this entry.
  WriteLedger({Entry("03-09-26", "FO", -1, "typed elsewhere")});
  const auto outside = FileBytes("2026CWL.DAT");
  // Right arrow, the first category (FO), then Ctrl+Z in its ledger view.
  console.press({Ext(scan::Right), kEnter, kCtrlZ});
  Run();
  EXPECT_NE(console.pauses().size(), 0u);
  EXPECT_EQ(console.beeps(), 1);
  EXPECT_EQ(LookAtUndo(files, dir.path()).kind, UndoOffer::Kind::kChanged);
  EXPECT_EQ(FileBytes("2026CWL.DAT"), outside);
}

}  // namespace
}  // namespace coinspring
