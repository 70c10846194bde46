// Pointing at one category to change or remove it: a full-height panel with
// a title, pages of 18, and a pointer over 19 rows (the row under the last
// listed one stands for the next record).
#pragma once

#include <string_view>

#include "session.h"

namespace coinspring {

// Returns the record number (1-based) the user chose with Enter, or 0 when
// Esc or Left left the panel. The panel and the pointer are drawn in fg on
// bg. Throws StoreError when the category file cannot be read.
int PointAtCategory(Session& s, int fg, int bg, std::string_view title);

}  // namespace coinspring
