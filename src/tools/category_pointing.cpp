#include "tools/category_pointing.h"

#include <vector>

#include "ledger/record_file.h"
#include "screen/box.h"
#include "screen/category_list.h"
#include "screen/colors.h"
#include "screen/input.h"
#include "screen/text.h"

namespace coinspring {

int PointAtCategory(Session& s, int fg, int bg, std::string_view title) {
  Canvas& c = s.canvas;
  const std::vector<CategoryRecord> categories = ReadCategories(s.files, s.categoryPath());
  const int n = static_cast<int>(categories.size());
  auto panel = [&] {
    DrawBox(c, {.top = 2, .left = 61, .bottom = 23, .right = 80},
            {.fg = fg, .bg = bg, .shadow = true});
  };
  CategoryPage page;
  auto list = [&] {
    PrintAt(c, 3, 63, title);
    int row = 4;
    ListCategories(c, categories, row, 65, page.first, page.last);
  };
  auto showPage = [&] {
    panel();
    list();
  };
  for (;;) {  // the whole panel, from the first page
    panel();
    // The bars above and below give way to the panel's colours.
    for (int row : {1, 24}) {
      GotoXY(c, row, 1);
      WriteRepeated(c, 0, kScreenCols);
    }
    page = CategoryPage{};
    list();
    for (;;) {
      // Every letter and digit goes to a category: h hides nothing here.
      const Selection choice = PointAndSelect(
          c, 4, 63, 22, fg, bg,
          CategoryJumpKeys(c, categories, page, kCategoryPageRows, 4, false, showPage));
      if (choice.is(Action::PgDn)) {
        NextCategoryPage(page, n, kCategoryPageRows);
      } else if (choice.is(Action::PgUp)) {
        PreviousCategoryPage(page, n, kCategoryPageRows);
      } else if (choice.is(Action::Escape)) {
        return 0;
      } else if (choice.isRow() && page.first + choice.row - 4 <= n) {
        return page.first + choice.row - 4;
      } else {
        break;  // a row without a category, or any other key: the panel again
      }
      showPage();
    }
  }
}

}  // namespace coinspring
