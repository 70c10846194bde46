/*
 * Checks the removal of a category by the bytes of the two data files and the text left on the
 * console. The fixture writes both files and keeps the same lists in memory, from which the
 * expected bytes are packed. Keys are queued first, then Run plays them: true means the screen
 * returned, false that it still wanted a key. The category goes as soon as it is chosen, its
 * entries only after two yes answers, so the two files are checked separately.
 */
#include "tools/category_removal.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "screen/box.h"
#include "support/file_bytes.h"
#include "tools/category_change.h"
#include "tools/category_picker.h"
#include "tools/category_screen_test.h"

namespace coinspring {
namespace {

namespace fs = std::filesystem;
using test::CategoryFileBytes;
using test::Entry;
using test::FileOp;
using test::LedgerFileBytes;
using test::Numbered;

// Seven categories and ten entries, three of them of "ED" (record 5).
class CategoryRemovalTest : public test::CategoryScreenTest {
 protected:
  CategoryRemovalTest() {
    categories = {{"AU", "Auto"},      {"BK", "Books"}, {"CL", "Clothes"}, {"DR", "Drinks"},
                  {"ED", "Education"}, {"FO", "Food"},  {"GI", "Gifts"}};
    // "ed" and "E " are near misses: a removal of "ED" compares the whole code, with case, and
    // must leave them.
    const char* codes[] = {"FO", "ED", "AU", "ed", "ED", "FO", "E ", "ED", "GI", "AU"};
    for (int i = 0; i < 10; ++i)
      ledger.push_back(Entry("03-" + std::to_string(20 - i) + "-26", codes[i], -100 * (i + 1),
                             "entry " + std::to_string(i + 1)));
    WriteCategories(categories);
    WriteLedger(ledger);
  }
  // The index counts from 0 and must be below the list's size, while record numbers count from 1:
  // Without(4) drops record 5.
  std::vector<CategoryRecord> Without(std::size_t index) const {
    std::vector<CategoryRecord> out = categories;
    out.erase(out.begin() + static_cast<std::ptrdiff_t>(index));
    return out;
  }
  std::vector<LedgerRecord> LedgerWithout(const std::string& code) const {
    std::vector<LedgerRecord> out;
    for (const LedgerRecord& e : ledger)
      if (e.code != FixedText<kCodeWidth>(code)) out.push_back(e);
    return out;
  }
  // Points at record 5 and chooses it.
  void ChooseFifth() {
    // The pointer starts on record 1, so four steps down reach record 5. The keys are only queued
    // here; Run has to follow.
    for (int i = 0; i < 4; ++i) console.press(Ext(scan::Down));
    console.press(kEnter);
  }
};

TEST_F(CategoryRemovalTest, RemovesTheRecordAtOnceAndAsksAboutItsEntries) {
  ChooseFifth();
  EXPECT_FALSE(Run(RemoveCategory));  // waits for the answer
  // Gone already: six records in their old order.
  EXPECT_EQ(FileBytes("2026CATS.DAT"), CategoryFileBytes(Without(4)));
  EXPECT_EQ(FileBytes("2026CWL.DAT"), LedgerFileBytes(ledger));
  ExpectOnlyDataFiles();

  const ColorTable& colors = session.canvas.colors;
  EXPECT_EQ(console.beeps(), 2);
  // A panel framed with its fill, in the warning colours; row 24 blank.
  EXPECT_EQ(console.cell(2, 61).ch, 0);
  EXPECT_EQ(Bg(2, 61), colors[kWarningBoxBg]);
  EXPECT_EQ(Bg(23, 80), colors[kWarningBoxBg]);
  EXPECT_EQ(console.text(24), std::string(80, ' '));
  // Each text's length sets how many cells are compared, so trailing spaces are part of the check.
  // Row 15 is still blank, because the second question appears there only after a yes.
  const std::pair<int, std::string> lines[] = {
      {3, "ATTENTION!        "},  {4, "ED                "},  {5, "Education         "},
      {6, "has been removed  "},  {7, "from category file."}, {8, "                  "},
      {9, "Do you also wish  "},  {10, "to remove all     "}, {11, "associated        "},
      {12, "records? (y/N)    "}, {13, "                  "}, {15, "                  "},
  };
  for (const auto& [row, text] : lines) {
    EXPECT_EQ(console.text(row, 62, static_cast<int>(text.size())), text) << row;
    EXPECT_EQ(Fg(row, 62), colors[kWarningBoxFg]) << row;
    EXPECT_EQ(Bg(row, 62), colors[kWarningBoxBg]) << row;
  }
  EXPECT_EQ(console.text(5, 62, 16), "Education       ");  // the whole 16-letter name

  console.clear(7, 0);
  // The category file is not rewritten, so record 5 is now "FO Food" and this run removes that
  // one. A single yes leads to the second question, where the keys run out.
  ChooseFifth();
  console.press(Ch('y'));
  EXPECT_FALSE(Run(RemoveCategory));
  EXPECT_EQ(console.text(15, 62, 19), "ARE YOU SURE? (y/N)");
}

// Only y or Y goes on. The first five answers end at the first question; the last four say yes
// once and end at the second.
TEST_F(CategoryRemovalTest, TheQuestionsDefaultToNo) {
  const std::vector<std::vector<Key>> answers = {
      {Ch('n')},          {kEnter},           {kEsc},
      {Ch(' ')},          {Ext(scan::F1)},    {Ch('y'), kEnter},
      {Ch('Y'), Ch('n')}, {Ch('y'), Ch('x')}, {Ch('Y'), kEsc},
  };
  for (const std::vector<Key>& keys : answers) {
    // Each round takes the record out of the file, so the next one needs it back; the ledger stays
    // unchanged throughout.
    WriteCategories(categories);
    ChooseFifth();
    for (Key k : keys) console.press(k);
    EXPECT_TRUE(Run(RemoveCategory)) << keys.size();
    // Together with Run returning true, an empty queue shows that the screen took exactly the keys
    // given.
    EXPECT_EQ(console.pendingKeys(), 0u);
    EXPECT_EQ(FileBytes("2026CATS.DAT"), CategoryFileBytes(Without(4)));
    EXPECT_EQ(FileBytes("2026CWL.DAT"), LedgerFileBytes(ledger));
    ExpectOnlyDataFiles();
  }
}

TEST_F(CategoryRemovalTest, YesTwiceRemovesTheEntriesOfTheCode) {
  for (char yes : {'Y', 'y'}) {
    WriteCategories(categories);
    WriteLedger(ledger);
    console.clear(7, 0);
    // The count runs on over the rounds, so the difference is checked. Two beeps have sounded by
    // the first question; the third comes only when entries are found.
    const int beeps = console.beeps();
    ChooseFifth();
    console.press({Ch(yes), Ch(yes)});
    EXPECT_TRUE(Run(RemoveCategory));
    EXPECT_EQ(console.text(18, 62, 3), " 3 ");
    EXPECT_EQ(console.text(19, 62, 13), "entries found");
    EXPECT_EQ(console.text(20, 62, 14), "Please wait...");
    EXPECT_EQ(console.text(22, 62, 5), "Done!");
    EXPECT_EQ(console.beeps() - beeps, 3);
    EXPECT_EQ(console.pauses().back(), 2);
    // Seven entries stay in their old order; "ed" and "E " are other codes.
    EXPECT_EQ(FileBytes("2026CWL.DAT"), LedgerFileBytes(LedgerWithout("ED")));
    EXPECT_EQ(LedgerWithout("ED").size(), 7u);
    EXPECT_EQ(FileBytes("2026CATS.DAT"), CategoryFileBytes(Without(4)));
    ExpectOnlyDataFiles();
  }
}

TEST_F(CategoryRemovalTest, YesTwiceForACodeThatNoEntryCarries) {
  // Record 4, "DR Drinks".
  console.press({Ext(scan::Down), Ext(scan::Down), Ext(scan::Down), kEnter, Ch('Y'), Ch('Y')});
  EXPECT_TRUE(Run(RemoveCategory));
  EXPECT_EQ(console.text(18, 62, 19), "DR Drinks          ");
  EXPECT_EQ(console.text(19, 62, 12), "not found...");
  EXPECT_EQ(console.find("Done!").first, 0);
  EXPECT_EQ(console.pauses(), std::vector<int>{2});
  EXPECT_EQ(console.beeps(), 2);
  EXPECT_EQ(FileBytes("2026CWL.DAT"), LedgerFileBytes(ledger));
  EXPECT_EQ(FileBytes("2026CATS.DAT"), CategoryFileBytes(Without(3)));
}

TEST_F(CategoryRemovalTest, RemovingTheOnlyCategoryLeavesAnEmptyFile) {
  WriteCategories({{"ED", "Education"}});
  // The pointer already stands on the only record, so Enter alone chooses it. The file is then
  // emptied, not deleted.
  console.press({kEnter, Ch('n')});
  EXPECT_TRUE(Run(RemoveCategory));
  EXPECT_TRUE(fs::exists(session.categoryPath()));
  EXPECT_EQ(fs::file_size(session.categoryPath()), 0u);
}

TEST_F(CategoryRemovalTest, RowsOfThePointer) {
  // Row 22 on the first page of 20 stands for record 19.
  const std::vector<CategoryRecord> twenty = Categories(20);
  // Up from the first row wraps round to row 22, and 22 - 4 + 1 = 19. That record has index 18 and
  // the code "AS".
  console.press({Ext(scan::Up), kEnter, Ch('n')});
  EXPECT_TRUE(Run(RemoveCategory));
  std::vector<CategoryRecord> expected = twenty;
  expected.erase(expected.begin() + 18);
  EXPECT_EQ(FileBytes("2026CATS.DAT"), CategoryFileBytes(expected));
  EXPECT_EQ(console.text(4, 62, 2), Numbered(19).code.str());

  // A row without a category shows the selection again; Esc changes nothing.
  WriteCategories(categories);
  console.clear(7, 0);
  // With seven categories row 22 lies past the list, so Enter removes nothing: the pointer is back
  // on row 4 and the screen waits for another key.
  console.press({Ext(scan::Up), kEnter});
  EXPECT_FALSE(Run(RemoveCategory));
  EXPECT_EQ(console.text(3, 63, 15), " REMOVE WHAT ? ");
  EXPECT_EQ(PointerRow(), 4);
  console.press({Ext(scan::PgDn), kEsc});
  EXPECT_TRUE(Run(RemoveCategory));
  EXPECT_EQ(FileBytes("2026CATS.DAT"), CategoryFileBytes(categories));
  EXPECT_EQ(FileBytes("2026CWL.DAT"), LedgerFileBytes(ledger));
}

TEST_F(CategoryRemovalTest, ACategoryFileThatCannotBeWrittenIsToldAndNothingIsAsked) {
  // The new list goes to a work file first, so an error there leaves the category file whole. The
  // box words ENOSPC as "Disk full".
  files.Fail(FileOp::PWrite, 1, ENOSPC, dir.path() / "tempkeys.$$$");
  ChooseFifth();
  console.press(Ch(' '));  // ends the failure box
  EXPECT_TRUE(Run(RemoveCategory));
  EXPECT_EQ(console.text(12, 36, 9), "Disk full");
  EXPECT_EQ(console.find("ATTENTION!").first, 0);
  EXPECT_EQ(FileBytes("2026CATS.DAT"), CategoryFileBytes(categories));
  EXPECT_EQ(FileBytes("2026CWL.DAT"), LedgerFileBytes(ledger));
  ExpectOnlyDataFiles();
}

TEST_F(CategoryRemovalTest, ALedgerThatCannotBeWrittenIsToldAndStaysAsItWas) {
  // PWrite fails while the work file is filled, Rename when it is to replace the ledger; either
  // way the old ledger stays. The category has been removed before that and is not put back.
  for (FileOp op : {FileOp::PWrite, FileOp::Rename}) {
    WriteCategories(categories);
    console.clear(7, 0);
    files.Fail(op, 1, EIO, dir.path() / "tempfile.$$$");
    ChooseFifth();
    console.press({Ch('Y'), Ch('Y'), Ch(' ')});
    EXPECT_TRUE(Run(RemoveCategory)) << op;
    EXPECT_EQ(console.pendingKeys(), 0u) << op;
    EXPECT_EQ(console.text(12, 32, 16), "Device I/O error") << op;
    EXPECT_EQ(console.find("Done!").first, 0) << op;
    EXPECT_EQ(FileBytes("2026CWL.DAT"), LedgerFileBytes(ledger)) << op;
    EXPECT_EQ(FileBytes("2026CATS.DAT"), CategoryFileBytes(Without(4))) << op;
    ExpectOnlyDataFiles();
  }
}

TEST_F(CategoryRemovalTest, DelInThePickerRemovesAndThenChoosesNothing) {
  // Values that the call must leave alone; chosen starts as true, so the false checked later can
  // come only from SelectCategory.
  std::string name = "kept", code = "kp";
  bool chosen = true;
  console.press(Ext(scan::Del));
  ChooseFifth();
  console.press(Ch('n'));
  EXPECT_TRUE(Run([&](Session& s) { chosen = SelectCategory(s, name, code); }));
  EXPECT_FALSE(chosen);
  EXPECT_EQ(name, "kept");
  EXPECT_EQ(code, "kp");
  EXPECT_EQ(FileBytes("2026CATS.DAT"), CategoryFileBytes(Without(4)));
  EXPECT_EQ(FileBytes("2026CWL.DAT"), LedgerFileBytes(ledger));
}

TEST_F(CategoryRemovalTest, APendingChangeIsCompletedFirst) {
  // The files still hold the state before this change. The note carries the new list in code
  // order, so "SC" stands last as record 7, six steps below the first.
  const PendingCategoryChange change{.year = 2026,
                                     .record = 5,
                                     .before = {"ED", "Education"},
                                     .after = {"SC", "School"},
                                     .categories = {{"AU", "Auto"},
                                                    {"BK", "Books"},
                                                    {"CL", "Clothes"},
                                                    {"DR", "Drinks"},
                                                    {"FO", "Food"},
                                                    {"GI", "Gifts"},
                                                    {"SC", "School"}}};
  NotePendingChange(files, dir.path(), change);
  // The box's pause, then the last record ("SC School") is removed with its entries.
  console.idle();
  for (int i = 0; i < 6; ++i) console.press(Ext(scan::Down));
  console.press({kEnter, Ch('y'), Ch('y')});
  EXPECT_TRUE(Run(RemoveCategory));
  EXPECT_EQ(console.text(4, 62, 2), "SC");
  EXPECT_EQ(console.text(18, 62, 3), " 3 ");
  // Completing the change turns the three "ED" entries into "SC", and the removal then takes
  // those. What remains is the same as if "ED" itself had been removed.
  EXPECT_EQ(FileBytes("2026CATS.DAT"), CategoryFileBytes(Without(4)));
  EXPECT_EQ(FileBytes("2026CWL.DAT"), LedgerFileBytes(LedgerWithout("ED")));
  ExpectOnlyDataFiles();
}

}  // namespace
}  // namespace coinspring
