// One page of the year's category list, shared by every category screen.
#pragma once

#include "app/session.h"

namespace coinspring {

// Prints records first..last of the category file, one "CC name......" line
// each (the first 10 letters of the name), from (row, col). Raises first to 1
// and lowers last to the record count; row advances by the lines printed.
// With more than 18 categories the first page also notes " (MORE...)      ".
void ListCategories(Session& s, const std::filesystem::path& file, int& row, int col, int& first,
                    int& last);

}  // namespace coinspring
