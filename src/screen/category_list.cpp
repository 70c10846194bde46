/*
 * Prints and pages the category list and finds a category by the first character of its name.
 * Categories are counted from 1, and the span is indexed with one less. The key handler ties the
 * parts together: it searches for the target, steps the caller's CategoryPage towards it and has
 * the caller redraw. That page is shared by reference, so PgDn and PgUp carry on from wherever a
 * jump ended.
 */
#include "screen/category_list.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

#include "platform/case_fold.h"
#include "screen/box.h"
#include "screen/colors.h"
#include "screen/text.h"

namespace coinspring {

// The caller gets the clipped first and last back, and row ends just below the last line printed.
// An empty list sets last to 0 and prints nothing.
void ListCategories(Canvas& c, std::span<const CategoryRecord> categories, int& row, int col,
                    int& first, int& last, const CategoryListShape& shape) {
  const int n = static_cast<int>(categories.size());
  if (first < 1) first = 1;
  if (last > n) last = n;
  for (int i = first; i <= last; ++i) {
    const CategoryRecord& cat = categories[static_cast<std::size_t>(i - 1)];
    PrintAt(
        c, row, col,
        cat.code.str() + " " + cat.name.str().substr(0, static_cast<std::size_t>(shape.nameWidth)));
    EndLine(c);
    ++row;
  }
  if (n > shape.pageRows && first == 1)
    PrintAt(c, shape.moreRow, shape.moreCol, " (MORE...)      ");
}

// With 40 categories and a step of 17, page 1-18 goes to 18-35; the next step reaches 52, so the
// page becomes 23-40, still 18 rows. A list of 10 stays at 1-10.
void NextCategoryPage(CategoryPage& page, int n, int step) {
  page.first += step;
  page.last += step;
  if (page.last >= n) {
    page.last = n;
    page.first = std::max(1, n - (kCategoryPageRows - 1));
  }
}

// With 40 categories and a step of 17, page 23-40 goes to 6-23; the next step would start at -11,
// so the page becomes 1-18.
void PreviousCategoryPage(CategoryPage& page, int n, int step) {
  page.first -= step;
  page.last -= step;
  if (page.first < 1) {
    page.first = 1;
    page.last = kCategoryPageRows;
  }
  page.last = std::min(page.last, n);
}

std::optional<int> NextCategoryStartingWith(std::span<const CategoryRecord> categories, int from,
                                            std::uint8_t key, CodePage page) {
  const int n = static_cast<int>(categories.size());
  if (n == 0 || !IsLetterOrDigit(page, key)) return std::nullopt;
  const std::uint8_t wanted = UpperCase(page, key);
  from = std::clamp(from, 1, n);
  for (int i = 1; i <= n; ++i) {
    // From 3 of 5 the order is 4, 5, 1, 2, 3: the start is tried last, so a key matching only the
    // current category stays on it.
    const int record = (from - 1 + i) % n + 1;
    const std::string_view name = categories[static_cast<std::size_t>(record - 1)].name.view();
    const std::size_t at = name.find_first_not_of(' ');
    if (at != std::string_view::npos &&
        UpperCase(page, static_cast<std::uint8_t>(name[at])) == wanted)
      return record;
  }
  return std::nullopt;
}

// The returned handler holds the canvas and the page by reference and the categories as a span, so
// all three must outlive it.
PointerKeys CategoryJumpKeys(Canvas& c, std::span<const CategoryRecord> categories,
                             CategoryPage& page, int step, int top, bool keepHide,
                             std::function<void()> showPage) {
  return [&c, categories, &page, step, top, keepHide, showPage = std::move(showPage)](
             Key key, int row) -> std::optional<int> {
    if (key.extended || (keepHide && (key.code == 'h' || key.code == 'H'))) return std::nullopt;
    const int n = static_cast<int>(categories.size());
    // The category under the pointer: with the page starting at 18, top 4 and row 6, it is 20.
    const std::optional<int> record = NextCategoryStartingWith(categories, page.first + row - top,
                                                               key.code, c.console.codePage());
    if (!record) return std::nullopt;
    // Page by page, as PgDn and PgUp go, so that they step on from there.
    const CategoryPage shown = page;
    while (*record > page.last) {
      const CategoryPage before = page;
      NextCategoryPage(page, n, step);
      // A page that no longer moves, as with a step of 0, would otherwise loop forever.
      if (page == before) break;
    }
    while (*record < page.first) {
      const CategoryPage before = page;
      PreviousCategoryPage(page, n, step);
      if (page == before) break;
    }
    // Draws once, after all the stepping, and not at all when the target was already on show.
    if (page != shown) showPage();
    // Record 25 on a page starting at 18 with top 4 gives row 11.
    return top + *record - page.first;
  };
}

void ShowCategoryPanel(Canvas& c, std::span<const CategoryRecord> categories,
                       const ListLayout& layout) {
  const int left = layout.panelLeft();
  DrawBox(
      c, {.top = 2, .left = left, .bottom = layout.boxBottom(), .right = layout.width},
      {.fg = c.colors[kPrimaryHighlight], .bg = c.colors[kPopUpBg], .style = LineStyle::Single});
  PrintAt(c, 3, left + 3, "\x04 categories \x04");
  // ListCategories changes these through references, so they are locals; the list starts right
  // below the title on row 3.
  int row = 4, first = 1, last = layout.panelCategories;
  ListCategories(c, categories, row, left + 3, first, last,
                 {.nameWidth = layout.nameWidth,
                  .pageRows = layout.panelCategories,
                  .moreRow = layout.boxBottom() - 1,
                  .moreCol = left + 2});
}

}  // namespace coinspring
