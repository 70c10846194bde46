// QuickSum: a pop-up calculator for one operation at a time between two
// amounts (+, -, *, /), whose result can be the first amount of the next.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "ledger/currency.h"
#include "screen/canvas.h"

namespace coinspring {

// The amount of a calculator field: its leading number (empty text gives 0),
// rounded to four decimals with a half going to the even neighbour, read
// with the books' decimal mark as an amount field reads it (ParseAmount); a
// text that it refuses gives 0.
Currency QuickSumAmount(std::string_view text, DecimalMark mark = DecimalMark::Point);

// first op second for op '+', '-', '*' or '/', the last two rounded to four
// decimals with a half going to the even neighbour (worked out exactly, not
// in floating point). nullopt when the result leaves the range of Currency,
// for a division by 0 and for any other op.
std::optional<Currency> QuickSumResult(Currency first, char op, Currency second);

// An amount as the calculator shows it in `width` characters: two decimals,
// commas between groups of three digits, right-aligned, "-" before the
// first digit. When that is too wide, the digits without the commas; when
// even that is too wide, as many of its leading digits as fit with the
// power of ten behind them ("1.000000E+10"). "overflow" only when there is
// no value (a result beyond the range of amounts). With the decimal comma
// the group and decimal characters trade places ("1.234,50",
// "1,000000E+10").
std::string QuickSumMask(std::optional<Currency> value, int width = 12,
                         DecimalMark mark = DecimalMark::Point);

// Runs the calculator in a box around the anchor (row, col): rows row-1 to
// row+3, columns col-2 to col+15, with a shadow. A first amount of 0 (Enter
// or Esc on the empty field) closes it; a second amount of 0 starts afresh,
// so there is no division by zero. Amounts are typed and shown with the
// books' decimal mark; an amount whose other mark groups no three digits
// rings the bell and is typed again from empty. Changes nothing outside
// the box; the caller repaints.
void QuickSum(Canvas& c, int row, int col, DecimalMark mark = DecimalMark::Point);

}  // namespace coinspring
