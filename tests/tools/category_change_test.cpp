/*
 * Checks the parts of a category change and then the completion of one that was broken off. A note
 * holds the year, the record before and after, and the whole new category list; completing it
 * writes the category file, re-codes the ledger from the old code to the new one, and removes the
 * note last. The steps can be repeated, since a list written twice is the same and a second
 * re-coding finds nothing, so a completion may start from whatever an earlier try left.
 */
#include "tools/category_change.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "app/startup.h"
#include "ledger/personal_record.h"
#include "ledger/record_file.h"
#include "ledger/text.h"
#include "platform/case_fold.h"
#include "support/file_bytes.h"
#include "support/test_session.h"

namespace coinspring {
namespace {

namespace fs = std::filesystem;
using test::Entry;
using test::FileOp;
using test::SessionTest;

// The order the category file is to have, as its description gives it: n
// passes over the file, each swapping neighbours p and p + 1 whose
// upper-cased codes stand in the wrong order.
std::vector<CategoryRecord> SortedByPasses(std::vector<CategoryRecord> records) {
  auto upper = [](const CategoryRecord& r) { return ToUpperAscii(r.code.view()); };
  // Compares bytes as unsigned, so that \xE9 stands after the letters; as a signed char it would
  // be negative and stand before the blank. The loop runs over a's length and so relies on codes
  // of one width.
  auto greater = [](const std::string& a, const std::string& b) {
    for (std::size_t i = 0; i < a.size(); ++i) {
      const auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
      if (x != y) return x > y;
    }
    // Equal codes are not greater, so neighbours that fold to the same code are not swapped and
    // keep their order.
    return false;
  };
  // Each pass carries the greatest remaining code to the end, so n passes are enough: IN, AU, FO
  // becomes AU, FO, IN in the first. Writing p + 1 < n keeps an empty list from wrapping below
  // zero.
  const std::size_t n = records.size();
  for (std::size_t pass = 0; pass < n; ++pass)
    for (std::size_t p = 0; p + 1 < n; ++p)
      if (greater(upper(records[p]), upper(records[p + 1]))) std::swap(records[p], records[p + 1]);
  return records;
}

TEST(SortByCode, GivesTheOrderOfThePasses) {
  // The last list tells folding to upper case from folding to lower: "_" lies between "Z" and "a",
  // so "_a" must come after "Z9". Its first code is split in two literals because "\x01A" would be
  // read as a single hex escape.
  const std::vector<std::vector<std::string>> lists = {
      {},
      {"FO"},
      {"ZZ", "AA"},
      {"fo", "FO", "Fo", "AU", "au"},                         // equal when folded: order kept
      {"B ", " B", "BB", "b", "  ", "A\xE9", "A\x80", "a~"},  // blanks, high bytes
      {"IN", "AU", "FO", "AU", "HO", "in", "CL", "AU", "ZZ", "fO"},
      {"\x01"
       "A",
       "\xFF\xFF", "9Z", "Z9", "_a", "[a", "`a", "{a"},
  };
  for (const auto& codes : lists) {
    std::vector<CategoryRecord> records;
    // The names number the records, so a wrong order among equal codes shows: fo, FO, Fo, AU, au
    // must give records 4, 5, 1, 2, 3.
    for (std::size_t i = 0; i < codes.size(); ++i)
      records.push_back({codes[i], "record " + std::to_string(i + 1)});
    std::vector<CategoryRecord> sorted = records;
    SortByCode(sorted);
    EXPECT_EQ(sorted, SortedByPasses(records)) << ::testing::PrintToString(codes);
  }
}

TEST(ReplaceCode, OnlyExactCodesChangeAndNothingMoves) {
  std::vector<LedgerRecord> entries = {
      Entry("03-05-26", "FO", -100, "a"), Entry("03-04-26", "fo", -200, "b"),
      Entry("03-03-26", "FO", -300, "c"), Entry("03-02-26", "F", -400, "d"),
      Entry("03-01-26", "AB", 500, "e")};
  std::vector<LedgerRecord> expected = entries;
  expected[0].code = "AB";
  expected[2].code = "AB";
  // The count is of entries changed, not of entries that now carry AB: the last one had that code
  // before, and is not counted.
  EXPECT_EQ(ReplaceCode(entries, "FO", "AB"), 2);
  EXPECT_EQ(entries, expected);
  EXPECT_EQ(ReplaceCode(entries, "FO", "AB"), 0);  // a second time finds nothing
  EXPECT_EQ(entries, expected);
}

TEST(PendingChangeNote, BytesOfTheNoteAndWhatIsNoNote) {
  const PendingCategoryChange change{.year = 2026,
                                     .record = 2,
                                     .before = {"FO", "Food"},
                                     .after = {"AB", "Groceries"},
                                     .categories = {{"AB", "Groceries"}, {"AU", "Auto"}}};
  const std::vector<std::uint8_t> bytes = PackPendingChange(change);
  // The fixed part is 8 bytes of mark, 2 of year, 2 of record number and two records of 18 (code
  // 2, name 16), which makes 48. The two listed categories add 36, so 84 in all. The year is
  // stored low byte first: 2026 is 7 * 256 + 234.
  ASSERT_EQ(bytes.size(), 48u + 2 * 18u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 8), "CSCATCHG");
  EXPECT_EQ(bytes[8], 2026 % 256);
  EXPECT_EQ(bytes[9], 2026 / 256);
  EXPECT_EQ(bytes[10], 2);
  EXPECT_EQ(bytes[11], 0);
  EXPECT_EQ(std::string(bytes.begin() + 12, bytes.begin() + 30), "FOFood            ");
  EXPECT_EQ(std::string(bytes.begin() + 30, bytes.begin() + 48), "ABGroceries       ");
  EXPECT_EQ(std::string(bytes.begin() + 48, bytes.end()), "ABGroceries       AUAuto            ");
  EXPECT_EQ(UnpackPendingChange(bytes), change);

  std::vector<std::uint8_t> wrong = bytes;
  wrong[0] = 'X';
  EXPECT_FALSE(UnpackPendingChange(wrong));
  EXPECT_FALSE(UnpackPendingChange(std::vector<std::uint8_t>(bytes.begin(), bytes.end() - 1)));
  EXPECT_FALSE(UnpackPendingChange(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 47)));
  // Starts again from the good bytes, so that each rejected note has one thing wrong with it.
  wrong = bytes;
  wrong[8] = wrong[9] = 0;  // year 0
  EXPECT_FALSE(UnpackPendingChange(wrong));
  wrong = bytes;
  wrong[10] = 0;  // record 0
  EXPECT_FALSE(UnpackPendingChange(wrong));
  EXPECT_FALSE(UnpackPendingChange({}));
}

// A year with three categories and ten entries, four of them "FO", and the
// change of "FO Food" (record 2) to "AB Groceries".
class PendingChangeTest : public SessionTest {
 protected:
  PendingChangeTest() {
    oldCategories = {{"AU", "Auto"}, {"FO", "Food"}, {"IN", "Income"}};
    newCategories = {{"AB", "Groceries"}, {"AU", "Auto"}, {"IN", "Income"}};
    const char* codes[] = {"FO", "AU", "FO", "IN", "fo", "FO", "AU", "IN", "FO", "AB"};
    for (int i = 0; i < 10; ++i) {
      // Entries run from the 10th down to the 1st, newest first. The day needs its zero in front
      // from the second entry on: i = 1 gives "09".
      oldLedger.push_back(
          Entry("03-" + std::string(i < 1 ? "10" : "0" + std::to_string(10 - i)) + "-26", codes[i],
                -100 * (i + 1), "entry " + std::to_string(i + 1)));
      newLedger.push_back(oldLedger.back());
      if (std::string(codes[i]) == "FO") newLedger.back().code = "AB";
    }
    change = {.year = 2026,
              .record = 2,
              .before = {"FO", "Food"},
              .after = {"AB", "Groceries"},
              .categories = newCategories};
    WriteCategories(oldCategories);
    WriteLedger(oldLedger);
  }

  std::vector<std::uint8_t> Bytes(const std::vector<CategoryRecord>& r) {
    return PackCategoryRecords(r);
  }
  std::vector<std::uint8_t> Bytes(const std::vector<LedgerRecord>& r) {
    return PackLedgerRecords(r);
  }
  // Both files must match. A new category file beside an old ledger is neither the old state nor
  // the new one.
  bool OldState() {
    return FileBytes("2026CATS.DAT") == Bytes(oldCategories) &&
           FileBytes("2026CWL.DAT") == Bytes(oldLedger);
  }
  bool NewState() {
    return FileBytes("2026CATS.DAT") == Bytes(newCategories) &&
           FileBytes("2026CWL.DAT") == Bytes(newLedger);
  }
  bool NoteThere() const { return fs::exists(dir.path() / "tempcode.$$$"); }

  std::vector<CategoryRecord> oldCategories, newCategories;
  std::vector<LedgerRecord> oldLedger, newLedger;
  PendingCategoryChange change;
};

TEST_F(PendingChangeTest, NoNoteChangesNothingAndSaysNothing) {
  const auto before = console.dump();
  EXPECT_TRUE(CompletePendingCategoryChange(session));
  EXPECT_TRUE(OldState());
  EXPECT_EQ(console.dump(), before);
  EXPECT_TRUE(console.pauses().empty());
}

TEST_F(PendingChangeTest, CompletingFromEveryStateGivesTheNewStateAndSaysSoOnce) {
  enum Written { kNothing, kCategories, kBoth };
  for (Written w : {kNothing, kCategories, kBoth}) {
    // The three states a broken-off change can leave: old and old, new and old, new and new. A new
    // ledger beside old categories is not among them, because the categories are written first.
    WriteCategories(w == kNothing ? oldCategories : newCategories);
    WriteLedger(w == kBoth ? newLedger : oldLedger);
    NotePendingChange(files, dir.path(), change);
    console.clear(7, 0);
    // Pauses add up over the loop, so the check below looks for one more than before.
    const std::size_t pauses = console.pauses().size();

    EXPECT_TRUE(CompletePendingCategoryChange(session)) << w;
    EXPECT_TRUE(NewState()) << w;
    EXPECT_FALSE(NoteThere()) << w;
    EXPECT_EQ(test::Names(dir.path()), (std::vector<std::string>{"2026CATS.DAT", "2026CWL.DAT"}));
    // Said in a box for two seconds, unless there was nothing left to write.
    const bool told = w != kBoth;
    const std::string title = "An interrupted category change has been completed:";
    EXPECT_EQ(console.find(title), (told ? std::pair{11, 15} : std::pair{0, 0})) << w;
    if (told) {
      EXPECT_EQ(console.find("FO Food -> AB Groceries (2026)"), (std::pair{13, 25}));
      EXPECT_EQ(console.cell(10, 13).ch, 201);
      EXPECT_EQ(console.cell(14, 67).ch, 188);
      EXPECT_EQ(Bg(11, 15), session.canvas.colors[kInfoBoxBg]);
      ASSERT_EQ(console.pauses().size(), pauses + 1);
      EXPECT_EQ(console.pauses().back(), 2);
    }
    // A second run has nothing to do.
    console.clear(7, 0);
    EXPECT_TRUE(CompletePendingCategoryChange(session));
    EXPECT_TRUE(NewState());
    EXPECT_EQ(console.find("interrupted").first, 0);
  }
}

TEST_F(PendingChangeTest, TheNoteNamesItsYearAndOnlyThatYearChanges) {
  // The note is of 2026; the session has moved on to 2027.
  NotePendingChange(files, dir.path(), change);
  session.year = 2027;
  EXPECT_TRUE(CompletePendingCategoryChange(session));
  EXPECT_TRUE(NewState());
  EXPECT_FALSE(fs::exists(dir.path() / "2027CATS.DAT"));
  EXPECT_FALSE(fs::exists(dir.path() / "2027CWL.DAT"));
}

TEST_F(PendingChangeTest, AFailureWhileCompletingIsToldAndTheNoteStaysForTheNextTry) {
  NotePendingChange(files, dir.path(), change);
  struct Case {
    FileOp op;
    fs::path file;
    int k;
  } cases[] = {
      {FileOp::PWrite, dir.path() / "tempkeys.$$$", 1},  // the category file
      {FileOp::PWrite, dir.path() / "tempfile.$$$", 1},  // the ledger
      {FileOp::Unlink, dir.path() / "tempcode.$$$", 1},  // the note itself
  };
  // The files are not put back between the cases, so each try goes on from what the last one left.
  // A fault strikes once, and therefore the call after the loop succeeds without further setting
  // up.
  for (const Case& c : cases) {
    files.Fail(c.op, c.k, ENOSPC, c.file);
    console.press(Ch(' '));  // ends the failure box
    EXPECT_FALSE(CompletePendingCategoryChange(session)) << c.file;
    EXPECT_EQ(console.text(12, 36, 9), "Disk full") << c.file;
    EXPECT_TRUE(NoteThere()) << c.file;
    // Each file is whole: the old bytes or the new ones.
    const auto cats = FileBytes("2026CATS.DAT"), ledger = FileBytes("2026CWL.DAT");
    // One file may be new and the other old here, since the note that stays lets the next try
    // finish both.
    EXPECT_TRUE(cats == Bytes(oldCategories) || cats == Bytes(newCategories));
    EXPECT_TRUE(ledger == Bytes(oldLedger) || ledger == Bytes(newLedger));
  }
  EXPECT_TRUE(CompletePendingCategoryChange(session));
  EXPECT_TRUE(NewState());
  EXPECT_FALSE(NoteThere());
}

TEST_F(PendingChangeTest, ADamagedNoteIsToldAndLeftAlone) {
  // Four bytes are fewer than the fixed part of a note, so nothing can be completed from them. The
  // file is kept as found and not deleted.
  test::WriteBytes(dir.path() / "tempcode.$$$", {'n', 'o', 't', 'e'});
  console.press(Ch(' '));
  EXPECT_FALSE(CompletePendingCategoryChange(session));
  EXPECT_NE(console.text(12).find("Damaged note of a category change"), std::string::npos);
  EXPECT_NE(console.text(13).find("tempcode.$$$"), std::string::npos);
  EXPECT_TRUE(OldState());
  EXPECT_EQ(test::ReadBytes(dir.path() / "tempcode.$$$"),
            (std::vector<std::uint8_t>{'n', 'o', 't', 'e'}));
}

TEST_F(PendingChangeTest, StartUpCompletesTheChangeBeforeTheMainScreen) {
  PersonalRecord r = PersonalRecord::NewFile("03-01-2026");
  r.setReminderMode(kRemindNever);
  WritePersonalRecord(SystemFileOps(), dir.path() / "PERSONAL.DAT", r);
  NotePendingChange(files, dir.path(), change);
  // The box's pause runs out; then the main screen waits for a key.
  console.idle();
  // ScriptExhausted is the expected end: the main screen asks for a key and the script has none
  // left.
  EXPECT_THROW(RunProgram(console, clock, files, dir.path(), {}), ScriptExhausted);
  EXPECT_TRUE(NewState());
  EXPECT_FALSE(NoteThere());
  EXPECT_EQ(console.pauses(), std::vector<int>{2});
  // The main screen shows the re-coded entries.
  EXPECT_EQ(console.text(3, 31, 2), "AB");
  EXPECT_EQ(console.text(4, 64, 12), "AB Groceries");
}

}  // namespace
}  // namespace coinspring
