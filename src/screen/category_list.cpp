#include "screen/category_list.h"

#include <string>

#include "screen/box.h"
#include "screen/colors.h"
#include "screen/text.h"

namespace coinspring {

void ListCategories(Canvas& c, std::span<const CategoryRecord> categories, int& row, int col,
                    int& first, int& last) {
  const int n = static_cast<int>(categories.size());
  if (first < 1) first = 1;
  if (last > n) last = n;
  for (int i = first; i <= last; ++i) {
    const CategoryRecord& cat = categories[static_cast<std::size_t>(i - 1)];
    PrintAt(c, row, col, cat.code.str() + " " + cat.name.str().substr(0, 10));
    EndLine(c);
    ++row;
  }
  if (n > kCategoryPageRows && first == 1) PrintAt(c, 22, 63, " (MORE...)      ");
}

void ShowCategoryPanel(Canvas& c, std::span<const CategoryRecord> categories) {
  DrawBox(
      c, {.top = 2, .left = 61, .bottom = 23, .right = 80},
      {.fg = c.colors[kPrimaryHighlight], .bg = c.colors[kPopUpBg], .style = LineStyle::Single});
  PrintAt(c, 3, 64, "\x04 categories \x04");
  int row = 4, first = 1, last = kCategoryPageRows;
  ListCategories(c, categories, row, 64, first, last);
}

}  // namespace coinspring
