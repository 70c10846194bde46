#include "screen/entry_fields.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "screen/input.h"

namespace coinspring {

Currency AskAmount(Canvas& c, std::string& text, int row, int col, int width, DecimalMark mark) {
  for (;;) {
    // Any key that ends the field takes the amount.
    text = EditField(c, FieldMode::Amount, text, row, col, width).text;
    const ParsedAmount amount = ParseAmount(text, mark);
    // The lowest Currency is refused too: its sign cannot be turned.
    if (amount && amount.value != std::numeric_limits<Currency>::min()) return amount.value;
    c.console.beep();
    // A mark in the wrong place is typed again: the text as it stands
    // means something else than what was meant.
    if (amount.fault == AmountFault::Marks) text.clear();
  }
}

std::string BlankZeroBytes(std::string_view text) {
  std::string out(text);
  std::replace(out.begin(), out.end(), '\0', ' ');
  return out;
}

}  // namespace coinspring
