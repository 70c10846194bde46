// The note of the last change and the undo and redo it allows, on the
// files' bytes.
#include "import/undo_record.h"

#include <gtest/gtest.h>

#include "ledger/books_files.h"
#include "ledger/category_change.h"
#include "ledger/date_order.h"
#include "ledger/record_file.h"
#include "ledger/records.h"
#include "support/faulty_file_ops.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"
#include "texts/report_destination.h"

namespace coinspring {
namespace {

using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

// The amount is in ten-thousandths, so -125000 is -12.50, and the -1 of several tests is too small
// to show in two decimals.
LedgerRecord Entry(const char* date, const char* code, Currency amount, const char* note) {
  LedgerRecord r;
  r.date = date;
  r.code = code;
  r.amount = amount;
  r.note = note;
  return r;
}

// Record n changed in place, as the entry editor saves it.
void Overwrite(FileOps& files, const std::filesystem::path& ledger, int n,
               const LedgerRecord& entry) {
  // Records count from 1. The bytes expected are read just before the write, so the check for a
  // change in between passes. A failed ASSERT leaves this function but not the test that called
  // it.
  ASSERT_TRUE(WriteLedgerRecordIfUnchanged(files, ledger, n,
                                           ReadLedgerRecordBytes(files, ledger, n), entry));
}

class UndoTest : public ::testing::Test {
 protected:
  // The test of failed writes calls this again for each case, so it replaces both files whole,
  // whatever state they are in.
  void SetUp() override {
    ReplaceCategories(files, dir / "2027CATS.DAT",
                      std::vector<CategoryRecord>{{"FO", "Food"}, {"RE", "Rent"}}, "t.$$$");
    ReplaceLedger(files, ledger(),
                  std::vector<LedgerRecord>{Entry("03-05-27", "RE", -5000000, "march rent"),
                                            Entry("03-02-27", "FO", -125000, "lunch"),
                                            Entry("01-09-27", "FO", -42000, "bread")},
                  "t.$$$");
  }
  std::filesystem::path ledger() const { return dir / "2027CWL.DAT"; }
  std::filesystem::path cats() const { return dir / "2027CATS.DAT"; }
  UndoOffer::Kind Offer() { return LookAtUndo(files, dir.path()).kind; }

  // Makes `change` as one recorded change and checks undo and redo on the
  // bytes of both files.
  template <typename Change>
  void UndoAndRedo(const Change& change) {
    // The recorder has to exist before the change is made, since it needs the old state to compare
    // with; Record then writes the note from the difference.
    const auto ledgerBefore = ReadBytes(ledger()), catsBefore = ReadBytes(cats());
    UndoableChange recorder = UndoableChange::OfYear(files, dir.path(), 2027);
    change();
    ASSERT_TRUE(recorder.Record("the change"));
    const auto ledgerAfter = ReadBytes(ledger()), catsAfter = ReadBytes(cats());
    // A change that left both files alone would let the checks below pass without proving
    // anything.
    ASSERT_TRUE(ledgerAfter != ledgerBefore || catsAfter != catsBefore);
    EXPECT_EQ(Offer(), UndoOffer::Kind::kUndo);

    // The same call undoes and redoes: it does what the note offers and returns that offer, which
    // afterwards is the opposite one.
    EXPECT_EQ(UndoLastChange(files, dir.path()).kind, UndoOffer::Kind::kUndo);
    EXPECT_EQ(ReadBytes(ledger()), ledgerBefore);
    EXPECT_EQ(ReadBytes(cats()), catsBefore);
    EXPECT_EQ(Offer(), UndoOffer::Kind::kRedo);

    EXPECT_EQ(UndoLastChange(files, dir.path()).kind, UndoOffer::Kind::kRedo);
    EXPECT_EQ(ReadBytes(ledger()), ledgerAfter);
    EXPECT_EQ(ReadBytes(cats()), catsAfter);
    EXPECT_EQ(Offer(), UndoOffer::Kind::kUndo);
    // Nothing of the undo's work is left behind.
    for (const std::string& name : test::Names(dir.path()))
      EXPECT_FALSE(name.ends_with(".$$$")) << name;
  }

  TempDir dir;
  FileOps& files = SystemFileOps();
};

TEST_F(UndoTest, AddEditAndDeleteComeBackByteForByte) {
  // The three changes build on each other, as each one stands again after its redo. The tea of
  // 02-01 goes in third, so the lunch is still record 2 for the edit and the deletion below.
  UndoAndRedo([&] { InsertInOrderFile(files, ledger(), Entry("02-01-27", "FO", -1000, "tea")); });
  UndoAndRedo(
      [&] { Overwrite(files, ledger(), 2, Entry("03-02-27", "FO", -130000, "lunch with Ann")); });
  UndoAndRedo([&] {
    ASSERT_TRUE(RemoveLedgerRecordIfUnchanged(
        files, ledger(), 2, ReadLedgerRecordBytes(files, ledger(), 2), "temp.$$$"));
  });
}

TEST_F(UndoTest, AResortAndACategoryRemovalWithEntriesComeBack) {
  // The newest date now stands in the last place, so the resort has something to move. This edit
  // comes before the recorder, so the undo brings back the wrong order and not the bread.
  Overwrite(files, ledger(), 3, Entry("12-24-27", "RE", -1, "out of order"));
  UndoAndRedo([&] { ResortLedgerFile(files, ledger(), [](int, int) { return true; }); });
  // After the resort, record 1 is the RE entry of 12-24, which is kept. Categories and ledger are
  // written one after the other but form one change, so one undo has to restore both.
  UndoAndRedo([&] {
    ReplaceCategories(files, cats(), std::vector<CategoryRecord>{{"RE", "Rent"}}, "tempkeys.$$$");
    ReplaceLedger(files, ledger(), std::vector<LedgerRecord>{ReadLedgerRecord(files, ledger(), 1)},
                  "tempfile.$$$");
  });
}

TEST_F(UndoTest, AFileTheChangeMadeIsEmptiedAgain) {
  const auto newLedger = dir / "2028CWL.DAT";
  // The files are named one by one here, with their record length; the ledger of 2028 does not
  // exist yet when the recorder is made.
  UndoableChange recorder(files, dir.path(), {{"2028CWL.DAT", kLedgerRecordLength}});
  ReplaceLedger(files, newLedger, std::vector<LedgerRecord>{Entry("01-01-28", "FO", -1, "x")},
                "t.$$$");
  ASSERT_TRUE(recorder.Record("import of 1 entry"));
  UndoLastChange(files, dir.path());
  EXPECT_TRUE(ReadBytes(newLedger).empty());
}

TEST_F(UndoTest, AnEditKeepsTheRecordAndNotTheLedger) {
  std::vector<LedgerRecord> many(500, Entry("01-01-27", "FO", -1, "many"));
  ReplaceLedger(files, ledger(), many, "t.$$$");
  UndoableChange recorder = UndoableChange::OfYear(files, dir.path(), 2027);
  Overwrite(files, ledger(), 250, Entry("01-01-27", "FO", -2, "changed"));
  ASSERT_TRUE(recorder.Record("edit"));
  const auto note = UnpackUndoRecord(ReadBytes(dir / std::string(kUndoFileName)));
  ASSERT_TRUE(note);
  // The categories come first in the note and the ledger second.
  const UndoFileChange& l = note->files.at(1);
  // Record 250 starts after 249 others, and the note holds that one record before and after, not
  // the 500 of the ledger. The categories did not change, so their part is empty.
  EXPECT_EQ(l.at, 249 * kLedgerRecordLength);
  EXPECT_EQ(l.before.size(), kLedgerRecordLength);
  EXPECT_EQ(l.after.size(), kLedgerRecordLength);
  EXPECT_TRUE(note->files.at(0).before.empty());
}

TEST_F(UndoTest, NoChangeLeavesTheLastNote) {
  UndoableChange first = UndoableChange::OfYear(files, dir.path(), 2027);
  Overwrite(files, ledger(), 1, Entry("03-05-27", "RE", -1, "x"));
  ASSERT_TRUE(first.Record("first"));
  UndoableChange nothing = UndoableChange::OfYear(files, dir.path(), 2027);
  // Record returns false when the files are as they were and leaves the older note in place, so
  // looking does not cost the user the last undo.
  EXPECT_FALSE(nothing.Record("second"));
  EXPECT_EQ(LookAtUndo(files, dir.path()).what, "first");
}

TEST_F(UndoTest, AFileChangedOutsideRefusesAndIsLeftAlone) {
  UndoableChange recorder = UndoableChange::OfYear(files, dir.path(), 2027);
  Overwrite(files, ledger(), 1, Entry("03-05-27", "RE", -1, "x"));
  ASSERT_TRUE(recorder.Record("edit of 03-05-27 RE 0.00 x"));
  auto outside = ReadBytes(ledger());
  // One bit is flipped and the length stays the same, so the difference can be found only in the
  // content.
  outside[20] ^= 1;
  WriteBytes(ledger(), outside);
  const UndoOffer offer = LookAtUndo(files, dir.path());
  EXPECT_EQ(offer.kind, UndoOffer::Kind::kChanged);
  EXPECT_EQ(RefusalText(offer),
            "2027CWL.DAT was changed since the edit of 03-05-27 RE 0.00 x: not undone");
  // Refusing by exception comes before any write: the ledger keeps the outside change, which an
  // undo would have overwritten.
  EXPECT_THROW(UndoLastChange(files, dir.path()), UndoRefused);
  EXPECT_EQ(ReadBytes(ledger()), outside);
}

TEST_F(UndoTest, WithoutANoteThereIsNothingToUndo) {
  EXPECT_EQ(Offer(), UndoOffer::Kind::kNothing);
  EXPECT_THROW(UndoLastChange(files, dir.path()), UndoRefused);
  // An offer with nothing set reads as nothing to undo.
  EXPECT_EQ(RefusalText({}), "Nothing to undo");
}

TEST_F(UndoTest, ADamagedNoteIsToldAndChangesNothing) {
  UndoableChange recorder = UndoableChange::OfYear(files, dir.path(), 2027);
  Overwrite(files, ledger(), 1, Entry("03-05-27", "RE", -1, "x"));
  ASSERT_TRUE(recorder.Record("edit"));
  const auto note = dir / std::string(kUndoFileName);
  const auto good = ReadBytes(note);
  const auto ledgerNow = ReadBytes(ledger());
  // One bit is flipped at the start, near it, in the middle and in the last byte, each time in a
  // fresh copy of the good note. The damage is told as a StoreError before the ledger is touched.
  for (const std::size_t at : {std::size_t{0}, std::size_t{12}, good.size() / 2, good.size() - 1}) {
    auto bad = good;
    bad[at] ^= 0x40;
    WriteBytes(note, bad);
    EXPECT_THROW(UndoLastChange(files, dir.path()), StoreError) << at;
    EXPECT_EQ(ReadBytes(ledger()), ledgerNow);
  }
  auto cut = good;
  // A note cut short by nine bytes gives an empty result from the unpacking itself, not an
  // exception.
  cut.resize(good.size() - 9);
  EXPECT_FALSE(UnpackUndoRecord(cut));
}

TEST_F(UndoTest, TheNoteIsOneOfTheBooksFilesAndNoReportGoesIntoIt) {
  // Both spellings are tried because the name has to be recognised whatever its case.
  for (const char* name : {"COINSPRING.UND", "coinspring.und"}) {
    EXPECT_TRUE(IsBooksFileName(name)) << name;
    try {
      CheckReportFile(files, dir.path(), dir / name);
      ADD_FAILURE() << name << " taken for a report";
    } catch (const StoreError& e) {
      EXPECT_EQ(e.what(), std::string(kReportIntoDataFile)) << name;
    }
  }
}

// A write of the undo that fails: before the commit's note nothing is
// undone; after it the undo is finished at once when the failure has
// passed. Either way it is told, and no work file stays.
TEST_F(UndoTest, AFailedWriteOfTheUndoIsToldAndLeavesNoMix) {
  // undone tells which bytes both files must hold after the failure: those from before the change,
  // or those it left.
  struct Case {
    test::FileOp op;
    int k;
    bool undone;
    const char* told;
  } cases[] = {
      {test::FileOp::PWrite, 1, false, "Disk full; nothing was undone"},
      {test::FileOp::Rename, 1, false, "Disk full; nothing was undone"},  // the note's own
      {test::FileOp::Rename, 2, true, "Disk full; the undo was completed all the same"},
      {test::FileOp::Rename, 3, true, "Disk full; the undo was completed all the same"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(test::NameOf(c.op)) + " " + std::to_string(c.k));
    SetUp();
    const auto ledgerBefore = ReadBytes(ledger()), catsBefore = ReadBytes(cats());
    UndoableChange recorder = UndoableChange::OfYear(files, dir.path(), 2027);
    // Both files change, so the undo has two to put back after its own note. That is why a second
    // and a third rename can fail with the note already in place.
    ReplaceCategories(files, cats(), std::vector<CategoryRecord>{{"RE", "Rent"}}, "t.$$$");
    ReplaceLedger(files, ledger(), std::vector<LedgerRecord>{}, "t.$$$");
    ASSERT_TRUE(recorder.Record("removal"));
    const auto ledgerAfter = ReadBytes(ledger()), catsAfter = ReadBytes(cats());
    // Only the undo runs on the faulty operations; the books and the note are made with the
    // working ones, so their writes do not use up the count.
    test::FaultyFileOps faulty;
    faulty.Fail(c.op, c.k, ENOSPC);
    try {
      UndoLastChange(faulty, dir.path());
      ADD_FAILURE() << "not told";
    } catch (const StoreError& e) {
      EXPECT_EQ(std::string(e.what()), c.told);
    }
    // Both files are held to the same side, old or new; one of each would be the mix the undo must
    // not leave.
    EXPECT_EQ(ReadBytes(ledger()), c.undone ? ledgerBefore : ledgerAfter);
    EXPECT_EQ(ReadBytes(cats()), c.undone ? catsBefore : catsAfter);
    for (const std::string& name : test::Names(dir.path()))
      EXPECT_FALSE(name.ends_with(".$$$")) << name;
  }
}

}  // namespace
}  // namespace coinspring
