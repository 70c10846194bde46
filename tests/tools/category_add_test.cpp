/*
 * Drives AddCategory, directly or through Ins in the picker, with keys queued on a scripted
 * console, then compares the screen and the bytes of the two data files with what the fixture
 * predicts. The keys must be queued before Run, since the command takes them as it goes. Where
 * they end inside a dialog Run gives false and that stage stays on the screen to be read; where
 * the command returns Run gives true.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "support/file_bytes.h"
#include "tools/category_change.h"
#include "tools/category_edit.h"
#include "tools/category_picker.h"
#include "tools/category_screen_test.h"

namespace coinspring {
namespace {

namespace fs = std::filesystem;
using test::CategoryFileBytes;
using test::Entry;
using test::FileOp;
using test::LedgerFileBytes;

class CategoryAddTest : public test::CategoryScreenTest {
 protected:
  CategoryAddTest() {
    categories = {{"AU", "Auto"}, {"FO", "Food"}, {"IN", "Income"}};
    ledger = {Entry("03-02-26", "FO", -500, "lunch"), Entry("03-01-26", "IN", 900, "pay")};
    WriteCategories(categories);
    WriteLedger(ledger);
  }
  // The list with `added` put in at position `at` (0-based).
  std::vector<CategoryRecord> With(CategoryRecord added, std::size_t at) const {
    // Works on a copy, so that each case starts from the same three records. `at` may be 3, the
    // end: TR put in there gives AU, FO, IN, TR.
    std::vector<CategoryRecord> out = categories;
    out.insert(out.begin() + static_cast<std::ptrdiff_t>(at), added);
    return out;
  }

  std::vector<CategoryRecord> categories;
  std::vector<LedgerRecord> ledger;
};

// Three runs, each answering one field more: no keys leave the name prompt, a name and Enter the
// code prompt, and both fields the wait box. Each run opens a new dialog, so the name is typed
// again.
TEST_F(CategoryAddTest, TheDialogAndTheWaitBox) {
  const ColorTable& colors = session.canvas.colors;
  EXPECT_FALSE(Run(AddCategory));
  EXPECT_EQ(console.cell(18, 61).ch, 218);
  EXPECT_EQ(console.cell(23, 80).ch, 217);
  EXPECT_EQ(Fg(18, 61), colors[kInfoBoxFg]);
  EXPECT_EQ(Bg(18, 61), colors[kInfoBoxBg]);
  EXPECT_EQ(console.cell(24, 62).ch, 0);  // no shadow
  EXPECT_EQ(console.text(19, 63, 15), " Category Name?");
  EXPECT_EQ(console.text(20, 63, 16), std::string(16, ' '));
  EXPECT_EQ(Bg(20, 63), colors[kInfoBoxBg]);
  EXPECT_EQ(console.find("Two-Letter").first, 0);

  console.type("Travel").press(kEnter);
  EXPECT_FALSE(Run(AddCategory));
  EXPECT_EQ(console.text(20, 63, 16), "Travel          ");
  EXPECT_EQ(console.text(21, 63, 17), " Two-Letter code?");
  EXPECT_EQ(console.text(22, 63, 2), "  ");

  console.type("Travel").press(kEnter).type("tr").press(kEnter);
  EXPECT_TRUE(Run(AddCategory));
  EXPECT_EQ(Fg(18, 61), colors[kWarningBoxFg]);
  EXPECT_EQ(Bg(18, 61), colors[kWarningBoxBg]);
  EXPECT_EQ(console.cell(18, 61).ch, 218);
  EXPECT_EQ(console.text(20, 63, 12), " Hold on... ");
  EXPECT_EQ(Bg(20, 63), colors[kWarningBoxBg]);
  EXPECT_EQ(console.text(22, 63, 2), "  ");  // the box was drawn anew
}

// A code is upper-cased and filled up to two characters, but a blank typed in front stays: " x"
// becomes " X" and sorts before AU, because a blank is lower than a letter. "g" becomes "G ",
// after FO and before IN, so position 2. A code already in the list is accepted, and its new
// record goes behind the old one.
TEST_F(CategoryAddTest, TheRecordIsStoredAsTypedInCodeOrder) {
  struct Case {
    std::string name, code;
    CategoryRecord stored;
    std::size_t at;
  } cases[] = {
      {"Travel", "tr", {"TR", "Travel"}, 3},
      {"Bank", "ab", {"AB", "Bank"}, 0},  // before all others: record 1
      {"Extra", " x", {" X", "Extra"}, 0},
      {"Gifts", "g", {"G ", "Gifts"}, 2},
      {"Zoo", "zZ", {"ZZ", "Zoo"}, 3},
      {"", "", {"  ", ""}, 0},                          // blank name and code
      {"Autos again", "AU", {"AU", "Autos again"}, 1},  // a duplicate, after the first
      {"  Spaced", "IN", {"IN", "  Spaced"}, 3},
      {"Household things", "FO", {"FO", "Household things"}, 2},
  };
  // The category file is put back for each case, or the records would pile up and the positions
  // shift. The ledger is not, because adding must leave it alone.
  for (const Case& c : cases) {
    WriteCategories(categories);
    console.type(c.name).press(kEnter).type(c.code).press(kEnter);
    EXPECT_TRUE(Run(AddCategory)) << c.name;
    EXPECT_EQ(FileBytes("2026CATS.DAT"), CategoryFileBytes(With(c.stored, c.at))) << c.name;
  }
  EXPECT_EQ(FileBytes("2026CWL.DAT"), LedgerFileBytes(ledger));
  ExpectOnlyDataFiles();
}

TEST_F(CategoryAddTest, AnyKeyThatEndsAFieldStillAddsTheRecord) {
  // Esc is among them: in these fields it ends the input as Enter does, and does not cancel the
  // record.
  const std::vector<Key> enders = {kEsc, kTab, Ext(scan::F1), Ext(scan::Up), Ext(scan::PgDn)};
  for (Key end : enders) {
    WriteCategories(categories);
    console.type("Xmas").press(end).type("xm").press(end);
    EXPECT_TRUE(Run(AddCategory)) << int{end.code};
    EXPECT_EQ(FileBytes("2026CATS.DAT"), CategoryFileBytes(With({"XM", "Xmas"}, 3)))
        << int{end.code};
  }
}

TEST_F(CategoryAddTest, AFileThatCannotBeWrittenIsToldAndStaysAsItWas) {
  struct Case {
    std::string what;
    FileOp op;
    int errnum;
    std::string text;
  } cases[] = {
      {"full disk", FileOp::PWrite, ENOSPC, "Disk full"},
      {"full disk at the sync", FileOp::FSync, ENOSPC, "Disk full"},
      {"write-protected disk", FileOp::Open, EROFS, "Disk write-protected"},
      {"read-only directory", FileOp::Open, EACCES, "Permission denied"},
  };
  for (const Case& c : cases) {
    // The new list goes to tempkeys.$$$ first, and the first call of this kind on that file fails.
    // The category file has not been replaced by then, so its old bytes must remain.
    files.Fail(c.op, 1, c.errnum, dir.path() / "tempkeys.$$$");
    console.type("Travel").press(kEnter).type("TR").press({kEnter, Ch(' ')});
    EXPECT_TRUE(Run(AddCategory)) << c.what;
    EXPECT_EQ(console.pendingKeys(), 0u) << c.what;
    EXPECT_NE(console.text(12).find(c.text), std::string::npos) << c.what;
    EXPECT_EQ(console.text(11, 14, 7), " Error:") << c.what;
    EXPECT_EQ(FileBytes("2026CATS.DAT"), CategoryFileBytes(categories)) << c.what;
    EXPECT_EQ(FileBytes("2026CWL.DAT"), LedgerFileBytes(ledger)) << c.what;
    // The names also show that the temporary file is gone, even where it had been created before
    // the write or the sync failed.
    EXPECT_EQ(test::Names(dir.path()), (std::vector<std::string>{"2026CATS.DAT", "2026CWL.DAT"}))
        << c.what;
  }

  // A category file without write permission (refused even to root).
  fs::permissions(session.categoryPath(), fs::perms::owner_read | fs::perms::group_read);
  console.type("Travel").press(kEnter).type("TR").press({kEnter, Ch(' ')});
  EXPECT_TRUE(Run(AddCategory));
  EXPECT_NE(console.text(12).find("Permission denied"), std::string::npos);
  EXPECT_NE(console.text(13).find("2026CATS.DAT"), std::string::npos);
  EXPECT_EQ(FileBytes("2026CATS.DAT"), CategoryFileBytes(categories));
}

TEST_F(CategoryAddTest, InsInThePickerAddsAndListsTheNewCategoryInCodeOrder) {
  std::string name, code;
  console.press(Ext(scan::Ins)).type("Bank").press(kEnter).type("ab").press(kEnter);
  EXPECT_FALSE(Run([&](Session& s) { SelectCategory(s, name, code); }));
  // Back in the picker from its first page, the new category first.
  EXPECT_EQ(console.text(3, 63, 17), " SELECT Category ");
  EXPECT_EQ(console.text(4, 65, 7), "AB Bank");
  EXPECT_EQ(console.text(5, 65, 7), "AU Auto");
  EXPECT_EQ(PointerRow(), 4);
  EXPECT_EQ(console.find("Hold on").first, 0);

  // Enter then chooses it.
  console.press({Ext(scan::Ins)}).type("Car").press(kEnter).type("CA").press({kEnter, kEnter});
  // This run starts from the file the first one left. The last Enter takes the row under the
  // pointer, which is back on the first record, so the result is AB and not the CA just added.
  bool chosen = false;
  EXPECT_TRUE(Run([&](Session& s) { chosen = SelectCategory(s, name, code); }));
  EXPECT_TRUE(chosen);
  EXPECT_EQ(code, "AB");
  EXPECT_EQ(name, "Bank            ");
  EXPECT_EQ(FileBytes("2026CATS.DAT"),
            CategoryFileBytes(
                {{"AB", "Bank"}, {"AU", "Auto"}, {"CA", "Car"}, {"FO", "Food"}, {"IN", "Income"}}));
}

TEST_F(CategoryAddTest, APendingChangeIsCompletedBeforeTheDialog) {
  const PendingCategoryChange change{
      .year = 2026,
      .record = 2,
      .before = {"FO", "Food"},
      .after = {"EA", "Eating"},
      .categories = {{"AU", "Auto"}, {"EA", "Eating"}, {"IN", "Income"}}};
  NotePendingChange(files, dir.path(), change);
  // idle() lets the two-second message of the completion run out, and the keys after it are for
  // the dialog. TR must then join the completed list, with EA in it.
  console.idle().type("Travel").press(kEnter).type("TR").press(kEnter);
  EXPECT_TRUE(Run(AddCategory));
  EXPECT_EQ(console.pauses(), std::vector<int>{2});
  EXPECT_EQ(
      FileBytes("2026CATS.DAT"),
      CategoryFileBytes({{"AU", "Auto"}, {"EA", "Eating"}, {"IN", "Income"}, {"TR", "Travel"}}));
  EXPECT_EQ(FileBytes("2026CWL.DAT"),
            LedgerFileBytes({Entry("03-02-26", "EA", -500, "lunch"), ledger[1]}));
  EXPECT_FALSE(fs::exists(dir.path() / "tempcode.$$$"));
}

}  // namespace
}  // namespace coinspring
