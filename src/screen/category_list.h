// One page of the year's category list, shared by every category screen, and
// the passive category panel of the main screen.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "ledger/records.h"
#include "platform/cp437.h"
#include "screen/canvas.h"
#include "screen/input.h"
#include "screen/list_layout.h"

namespace coinspring {

// Categories on the first page of a list.
inline constexpr int kCategoryPageRows = 18;

// Prints categories first..last (1-based) of the list, one "CC name......"
// line each (the first 10 letters of the name), from (row, col). Raises first
// to 1 and lowers last to the number of categories; row advances by the lines
// printed. With more than 18 categories the first page also notes
// " (MORE...)      ".
// The main screen's panel on a larger terminal gives `nameWidth` letters and
// lists `pageRows` categories before noting more at (moreRow, moreCol).
struct CategoryListShape {
  int nameWidth = 10;
  int pageRows = kCategoryPageRows;
  int moreRow = 22, moreCol = 63;
};
void ListCategories(Canvas& c, std::span<const CategoryRecord> categories, int& row, int col,
                    int& first, int& last, const CategoryListShape& shape = {});

// The page of a category list on show: categories first..last (1-based).
struct CategoryPage {
  int first = 1;
  int last = kCategoryPageRows;
  friend bool operator==(const CategoryPage&, const CategoryPage&) = default;
};

// PgDn and PgUp on a list of n categories that pages by `step` records. The
// page stops at the ends: the last page ends on the last category, the first
// begins with the first (and ends on the 18th).
void NextCategoryPage(CategoryPage& page, int n, int step);
void PreviousCategoryPage(CategoryPage& page, int n, int step);

// The next category after category `from` (1-based), wrapping from the last
// to the first, whose name begins with the letter or digit `key` (blanks
// before the name passed over), case aside in code page `page`; `from`
// itself comes last. Nothing when the key is no letter or digit, or no name
// begins with it.
std::optional<int> NextCategoryStartingWith(std::span<const CategoryRecord> categories, int from,
                                            std::uint8_t key, CodePage page);

// Type to jump, for PointAndSelect over a category list whose page `page`
// stands from row `top`: a letter or digit moves the pointer to the next
// category whose name begins with it, the list stepping a page at a time
// (by `step`, as PgDn and PgUp do; `showPage` draws the page) until that
// category shows. With `keepHide`, h and H are left to the pointer, which
// makes them the hide key.
PointerKeys CategoryJumpKeys(Canvas& c, std::span<const CategoryRecord> categories,
                             CategoryPage& page, int step, int top, bool keepHide,
                             std::function<void()> showPage);

// The right-hand panel of the main screen: its frame, title and the first
// page of the year's categories. Reads no key. `layout` places it on a
// larger terminal (the frame from layout.panelLeft() to the last column).
void ShowCategoryPanel(Canvas& c, std::span<const CategoryRecord> categories,
                       const ListLayout& layout = {});

}  // namespace coinspring
