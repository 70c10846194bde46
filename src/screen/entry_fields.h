// Fields shared by the entry forms.
#pragma once

#include <string>
#include <string_view>

#include "ledger/currency.h"
#include "screen/canvas.h"

namespace coinspring {

// Edits `text` in an amount field of `width` cells at (row, col) and returns
// its value, read with the books' decimal mark `mark` (ParseAmount). A text
// that uses the other mark where it groups no three digits ("850,00" in a
// book of the decimal point) is refused with the bell when the field is
// left, and the field is typed again from empty, as a wrong date is: the
// mark is never dropped. A value too large for Currency (or whose sign
// cannot be turned in it) is refused with the bell and the field is edited
// again, the text as typed, so that nothing is stored wrapped.
Currency AskAmount(Canvas& c, std::string& text, int row, int col, int width,
                   DecimalMark mark = DecimalMark::Point);

// The text with its zero bytes (the fields of a record read beyond the end
// of a file) turned into blanks.
std::string BlankZeroBytes(std::string_view text);

}  // namespace coinspring
