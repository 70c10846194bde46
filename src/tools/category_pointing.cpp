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
  auto list = [&](int& first, int& last) {
    PrintAt(c, 3, 63, title);
    int row = 4;
    ListCategories(c, categories, row, 65, first, last);
  };
  for (;;) {  // the whole panel, from the first page
    panel();
    // The bars above and below give way to the panel's colours.
    for (int row : {1, 24}) {
      GotoXY(c, row, 1);
      WriteRepeated(c, 0, kScreenCols);
    }
    int first = 1, last = kCategoryPageRows;
    list(first, last);
    for (;;) {
      const Selection choice = PointAndSelect(c, 4, 63, 22, fg, bg);
      if (choice.is(Action::PgDn)) {
        first += kCategoryPageRows;
        last += kCategoryPageRows;
        if (last >= n) {
          last = n;
          first = n - (kCategoryPageRows - 1);
        }
        if (first < 1) first = 1;
      } else if (choice.is(Action::PgUp)) {
        first -= kCategoryPageRows;
        last -= kCategoryPageRows;
        if (first < 1) {
          first = 1;
          last = kCategoryPageRows;
        }
      } else if (choice.is(Action::Escape)) {
        return 0;
      } else if (choice.isRow() && first + choice.row - 4 <= n) {
        return first + choice.row - 4;
      } else {
        break;  // a row without a category, or any other key: the panel again
      }
      panel();
      list(first, last);
    }
  }
}

}  // namespace coinspring
