// The changes of the category screens and of a macro play, each recorded as
// one change that the undo takes back and the redo makes again, on the
// files' bytes.
#include <gtest/gtest.h>

#include <filesystem>

#include "import/undo_record.h"
#include "tools/category_edit.h"
#include "tools/category_removal.h"
#include "tools/category_screen_test.h"
#include "tools/macros.h"

namespace coinspring {
namespace {

using test::Entry;

class UndoToolsTest : public test::CategoryScreenTest {
 protected:
  UndoToolsTest() {
    categories = {{"AU", "Auto"}, {"ED", "Education"}, {"FO", "Food"}};
    ledger = {Entry("03-09-26", "FO", -100, "one"), Entry("03-08-26", "ED", -200, "two"),
              Entry("03-07-26", "FO", -300, "three"), Entry("03-06-26", "AU", -400, "four"),
              Entry("03-05-26", "FO", -500, "five")};
    WriteCategories(categories);
    WriteLedger(ledger);
    ledgerBytes = FileBytes("2026CWL.DAT");
    catsBytes = FileBytes("2026CATS.DAT");
  }

  // The last change is named `what`; undone, both files are as the test
  // wrote them; redone, as the change left them.
  void ExpectUndoAndRedo(const std::string& what) {
    const UndoOffer offer = LookAtUndo(files, dir.path());
    EXPECT_EQ(offer.kind, UndoOffer::Kind::kUndo);
    EXPECT_EQ(offer.what, what);
    const auto ledgerAfter = FileBytes("2026CWL.DAT"), catsAfter = FileBytes("2026CATS.DAT");
    UndoLastChange(files, dir.path());
    EXPECT_EQ(FileBytes("2026CWL.DAT"), ledgerBytes);
    EXPECT_EQ(FileBytes("2026CATS.DAT"), catsBytes);
    UndoLastChange(files, dir.path());
    EXPECT_EQ(FileBytes("2026CWL.DAT"), ledgerAfter);
    EXPECT_EQ(FileBytes("2026CATS.DAT"), catsAfter);
    ExpectOnlyDataFiles();
  }

  std::vector<std::uint8_t> ledgerBytes, catsBytes;
};

TEST_F(UndoToolsTest, ARemovalWithItsEntriesIsOneChange) {
  // FO, the third category; yes to both questions.
  console.press({Ext(scan::Down), Ext(scan::Down), kEnter, Ch('y'), Ch('y')});
  EXPECT_TRUE(Run(RemoveCategory));
  ASSERT_EQ(FileBytes("2026CWL.DAT").size(), 2 * kLedgerRecordLength);
  ExpectUndoAndRedo("removal of category FO with 3 entries");
}

TEST_F(UndoToolsTest, ARemovalThatKeepsTheEntriesIsNamedSo) {
  console.press({Ext(scan::Down), Ext(scan::Down), kEnter, Ch('n')});
  EXPECT_TRUE(Run(RemoveCategory));
  ExpectUndoAndRedo("removal of category FO");
}

TEST_F(UndoToolsTest, ARenameWithItsEntriesIsOneChange) {
  console.press({Ext(scan::Down), Ext(scan::Down), kEnter}).type("Groceries").press(kEnter);
  console.type("ab").press(kEnter);
  EXPECT_TRUE(Run(EditCategory));
  ASSERT_NE(FileBytes("2026CWL.DAT"), ledgerBytes);
  ExpectUndoAndRedo("rename of category FO Food to AB Groceries");
}

TEST_F(UndoToolsTest, ANewCategory) {
  console.type("Rent").press(kEnter).type("re").press(kEnter);
  EXPECT_TRUE(Run(AddCategory));
  ExpectUndoAndRedo("new category RE Rent");
}

TEST_F(UndoToolsTest, AMacroPlayIsOneChange) {
  const std::string text = "FO\r\n-3\r\nthird\r\nAU\r\n-2\r\nsecond\r\n";
  test::WriteBytes(dir / "m.mcr", std::vector<std::uint8_t>(text.begin(), text.end()));
  console.type("0401").press({kEnter, kEnter});
  PlayMacro(session, dir / "m.mcr");
  ASSERT_EQ(FileBytes("2026CWL.DAT").size(), 7 * kLedgerRecordLength);
  std::filesystem::remove(dir / "m.mcr");
  ExpectUndoAndRedo("play of m.mcr (2 entries)");
}

}  // namespace
}  // namespace coinspring
