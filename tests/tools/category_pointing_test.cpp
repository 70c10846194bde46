// The category panel that renaming and removal both point in: the same
// frame, list, paging and pointer, under each screen's title and colours.
#include "tools/category_pointing.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "screen/box.h"
#include "screen/colors.h"
#include "tools/category_edit.h"
#include "tools/category_removal.h"
#include "tools/category_screen_test.h"

namespace coinspring {
namespace {

// One row of the suite: a screen to run, with the title and the two colour table indexes that its
// panel must show.
struct PanelCase {
  const char* name;
  void (*screen)(Session&);
  std::string title;
  ColorEntry fg, bg;
};

class CategoryPanelTest : public test::CategoryScreenTest,
                          public ::testing::WithParamInterface<PanelCase> {};

// No key is scripted, so Run returns false at the first key the screen asks for, and the checks
// read the panel drawn by then. Twenty categories overfill a page, which brings up the (MORE...)
// text.
TEST_P(CategoryPanelTest, LayoutOfTheSelection) {
  const PanelCase& p = GetParam();
  Categories(20);
  // Gives row 25 known text beforehand, so a later check can tell that the panel leaves that row
  // alone.
  ShowFunctionBar(canvas(), BarMode::CategoryPicker, 0, 1, clock);
  EXPECT_FALSE(Run(p.screen));
  const ColorTable& colors = session.canvas.colors;
  EXPECT_EQ(console.cell(2, 61).ch, 201);
  EXPECT_EQ(console.cell(23, 80).ch, 188);
  EXPECT_EQ(Fg(2, 61), colors[p.fg]);
  EXPECT_EQ(Bg(2, 61), colors[p.bg]);
  // Rows 1 and 24 are blanked in the panel's colours.
  for (int row : {1, 24})
    for (int col = 1; col <= 80; ++col) {
      ASSERT_EQ(console.cell(row, col).ch, 0) << row << "," << col;
      ASSERT_EQ(Fg(row, col), colors[p.fg]);
      ASSERT_EQ(Bg(row, col), colors[p.bg]);
    }
  EXPECT_EQ(console.text(25, 20, 19), " Coinspring 1.4(E) ");  // row 25 stays
  EXPECT_EQ(console.text(3, 63, static_cast<int>(p.title.size())), p.title);
  EXPECT_EQ(Fg(3, 63), colors[p.fg]);
  EXPECT_EQ(console.text(4, 65, 14), "AA Name 1     ");
  // List rows 4 to 21 hold 18 records; row 22 is kept for the (MORE...) text.
  EXPECT_EQ(Page(), (std::pair{1, 18}));
  EXPECT_EQ(console.text(22, 63, 16), " (MORE...)      ");
  EXPECT_EQ(PointerRow(), 4);
  EXPECT_EQ(Fg(4, 63), colors[p.fg]);
  EXPECT_EQ(Bg(4, 63), colors[p.bg]);
}

// The start of a page is held between 1 and count - 17, so a longer list always fills the page.
// With 40 records PgDn goes from 1 to 19, then to 23 instead of 37; PgUp from there goes to 5,
// then to 1.
TEST_P(CategoryPanelTest, PagesByEighteen) {
  const PanelCase& p = GetParam();
  const Key pgDn = Ext(scan::PgDn), pgUp = Ext(scan::PgUp);
  struct Case {
    int count;
    std::vector<Key> keys;
    std::pair<int, int> page;
  } cases[] = {
      {20, {pgDn}, {3, 20}},
      {20, {pgDn, pgUp}, {1, 18}},
      {40, {pgDn}, {19, 36}},
      {40, {pgDn, pgDn}, {23, 40}},
      {40, {pgDn, pgDn, pgUp}, {5, 22}},
      {40, {pgDn, pgDn, pgUp, pgUp}, {1, 18}},
      {5, {pgDn}, {1, 5}},
      {5, {pgUp}, {1, 5}},
      {0, {pgDn}, {0, 0}},
  };
  for (const Case& c : cases) {
    Categories(c.count);
    // Page reads the list off the screen, so no rows of the case before may be left to count.
    console.clear(7, 0);
    for (Key k : c.keys) console.press(k);
    EXPECT_FALSE(Run(p.screen));
    EXPECT_EQ(Page(), c.page) << c.count << " categories, " << c.keys.size() << " keys";
    // The text belongs to the first page alone: with 40 records, page 19 to 36 must not show it
    // although four more follow.
    EXPECT_EQ(console.text(22, 63, 16) == " (MORE...)      ", c.count > 18 && c.page.first == 1);
    EXPECT_EQ(console.text(3, 63, static_cast<int>(p.title.size())), p.title);
  }
}

INSTANTIATE_TEST_SUITE_P(Screens, CategoryPanelTest,
                         ::testing::Values(PanelCase{"Rename", EditCategory, " SELECT... ",
                                                     kMainScreenFg, kMainScreenBg},
                                           PanelCase{"Remove", RemoveCategory, " REMOVE WHAT ? ",
                                                     kWarningBoxFg, kWarningBoxBg}),
                         [](const ::testing::TestParamInfo<PanelCase>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
}  // namespace coinspring
