#include "screen/entry_fields.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "screen/input.h"

namespace coinspring {

Currency AskAmount(Canvas& c, std::string& text, int row, int col, int width) {
  for (;;) {
    // Any key that ends the field takes the amount.
    text = EditField(c, FieldMode::Numeric, text, row, col, width).text;
    // The lowest Currency is refused too: its sign cannot be turned.
    const std::optional<Currency> amount = ParseCurrency(text);
    if (amount && *amount != std::numeric_limits<Currency>::min()) return *amount;
    c.console.beep();
  }
}

std::string BlankZeroBytes(std::string_view text) {
  std::string out(text);
  std::replace(out.begin(), out.end(), '\0', ' ');
  return out;
}

}  // namespace coinspring
