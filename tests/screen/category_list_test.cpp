/*
 * Checks the category list and the panel around it against the in-memory console. Each test first
 * builds numbered categories, sends them through the category file and lists what was read back. A
 * page holds 18 records, one to a row from row 4 to row 21, which leaves row 22 for the note that
 * more follow.
 */
#include "screen/category_list.h"

#include <gtest/gtest.h>

#include "ledger/record_file.h"
#include "support/test_session.h"

namespace coinspring {
namespace {

using test::SessionTest;

class CategoryListTest : public SessionTest {
 protected:
  // Codes count up in letters: record 1 is AA, 18 is AR, 27 is BA. They stay two capital letters
  // up to 676 records.
  void Categories(int n) {
    std::vector<CategoryRecord> cats;
    for (int i = 0; i < n; ++i)
      cats.push_back({std::string{char('A' + i / 26), char('A' + i % 26)},
                      "Category number " + std::to_string(i + 1)});
    WriteCategories(cats);
    categories = ReadCategories(files, session.categoryPath());
  }
  std::vector<CategoryRecord> categories;
};

// The range and the row are changed by the call: -3 to 18 comes back as 1 to 5, and row moves from
// 4 to 9, the first row after the list.
TEST_F(CategoryListTest, ListsCodeAndTenLettersOfTheNameAndClampsThePage) {
  Categories(5);
  int row = 4, first = -3, last = 18;
  ListCategories(canvas(), categories, row, 65, first, last);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(last, 5);
  EXPECT_EQ(row, 9);
  EXPECT_EQ(console.text(4, 65, 14), "AA Category n ");  // the name's first 10 letters
  EXPECT_EQ(console.text(8, 65, 13), "AE Category n");
  EXPECT_EQ(console.text(9, 65, 13), std::string(13, ' '));
  // A row of 0 means the text was not found, since screen rows start at 1.
  EXPECT_EQ(console.find("(MORE...)").first, 0);
}

TEST_F(CategoryListTest, MoreNoteOnlyOnTheFirstPageOfALongList) {
  struct Case {
    int count, first;
    bool more;
  } cases[] = {{18, 1, false}, {19, 1, true}, {20, 1, true}, {20, 3, false}};
  for (const Case& c : cases) {
    Categories(c.count);
    // Wipes the note of the case before, which would otherwise still be on row 22.
    console.clear(7, 0);
    int row = 4, first = c.first, last = c.first + 17;
    ListCategories(canvas(), categories, row, 65, first, last);
    // Of 20 records, a page from 1 ends at 18 and shows the note; one from 3 ends at 20 and does
    // not.
    EXPECT_EQ(console.text(22, 63, 16) == " (MORE...)      ", c.more) << c.count << " " << c.first;
    EXPECT_EQ(last, std::min(c.count, c.first + 17));
  }
}

// No keys are scripted, so a panel that waited for one would end the test with ScriptExhausted.
TEST_F(CategoryListTest, PassivePanelPaintsTheFirstPageAndReadsNoKey) {
  Categories(20);
  ShowCategoryPanel(canvas(), categories);
  EXPECT_EQ(console.pendingKeys(), 0u);
  EXPECT_EQ(console.text(3, 64, 14), "\x04 categories \x04");
  EXPECT_EQ(console.text(4, 64, 13), "AA Category n");
  EXPECT_EQ(console.text(21, 64, 2), "AR");  // record 18 on row 21
  EXPECT_EQ(console.text(22, 63, 16), " (MORE...)      ");
  EXPECT_EQ(console.cell(2, 61).ch, 218);
  EXPECT_EQ(console.cell(23, 80).ch, 217);
  EXPECT_EQ(console.cell(24, 62).ch, 0);  // no shadow
}

}  // namespace
}  // namespace coinspring
