// One page of the year's category list, shared by every category screen, and
// the passive category panel of the main screen.
#pragma once

#include <span>

#include "ledger/records.h"
#include "screen/canvas.h"

namespace coinspring {

// Categories on the first page of a list.
inline constexpr int kCategoryPageRows = 18;

// Prints categories first..last (1-based) of the list, one "CC name......"
// line each (the first 10 letters of the name), from (row, col). Raises first
// to 1 and lowers last to the number of categories; row advances by the lines
// printed. With more than 18 categories the first page also notes
// " (MORE...)      ".
void ListCategories(Canvas& c, std::span<const CategoryRecord> categories, int& row, int col,
                    int& first, int& last);

// The right-hand panel of the main screen: its frame, title and the first
// page of the year's categories. Reads no key.
void ShowCategoryPanel(Canvas& c, std::span<const CategoryRecord> categories);

}  // namespace coinspring
