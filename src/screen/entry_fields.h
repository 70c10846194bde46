// Fields shared by the entry forms.
#pragma once

#include <string>
#include <string_view>

#include "ledger/currency.h"
#include "screen/canvas.h"

namespace coinspring {

// Edits `text` in a numeric field of `width` cells at (row, col) and returns
// its value. A value too large for Currency (or whose sign cannot be turned
// in it) is refused with the bell and the field is edited again, the text as
// typed, so that nothing is stored wrapped.
Currency AskAmount(Canvas& c, std::string& text, int row, int col, int width);

// The text with its zero bytes (the fields of a record read beyond the end
// of a file) turned into blanks.
std::string BlankZeroBytes(std::string_view text);

}  // namespace coinspring
