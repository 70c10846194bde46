// A whole character-separated text split at once, for tests that look at
// every record: the records SeparatedReader gives, in a list.
#pragma once

#include <string_view>
#include <vector>

#include "import/separated_values.h"

namespace coinspring {

// Splits text (a UTF-8 byte order mark at the start skipped) into records:
// CR LF, LF or CR line ends, fields quoted with double quotes (a doubled
// quote is one quote) may hold separators and line breaks.
std::vector<SeparatedRecord> SplitSeparated(std::string_view text, char separator);

}  // namespace coinspring
