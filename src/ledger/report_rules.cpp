/*
 * Gives the report figures their common arithmetic. Entries are sorted by month and by a code
 * turned into a table index, and amounts become percentages. ShareOf relies on DivideHalfEven for
 * its rounding and meets that function's demand for a positive divisor itself.
 */
#include "ledger/report_rules.h"

#include <limits>
#include <string_view>

namespace coinspring {

int EntryMonth(const LedgerRecord& entry) {
  const std::string_view head = entry.date.view().substr(0, 2);
  std::size_t i = 0;
  while (i < head.size() && head[i] == ' ') ++i;
  int month = 0;
  for (; i < head.size() && head[i] >= '0' && head[i] <= '9'; ++i)
    month = month * 10 + (head[i] - '0');
  return month;
}

std::size_t CodeIndex(const FixedText<kCodeWidth>& code) {
  return static_cast<std::size_t>(static_cast<std::uint8_t>(code[0])) << 8 |
         static_cast<std::uint8_t>(code[1]);
}

std::vector<int> FirstCategoryOfCode(std::span<const CategoryRecord> categories) {
  std::vector<int> categoryOf(kCodeIndexes, -1);
  // Walking backwards lets an earlier category overwrite a later one: with the same code at places
  // 0 and 3, 3 is written first and 0 stays.
  for (std::size_t i = categories.size(); i > 0; --i)
    categoryOf[CodeIndex(categories[i - 1].code)] = static_cast<int>(i - 1);
  return categoryOf;
}

WideAmount DivideHalfEven(WideAmount num, WideAmount den) {
  const bool negative = num < 0;
  // Rounding on the magnitude treats both signs alike: 5 / 2 stays 2, 7 / 2 goes up to 4, and -7 /
  // 2 gives -4.
  const WideAmount magnitude = negative ? -num : num;
  WideAmount q = magnitude / den;
  const WideAmount r = magnitude % den;
  if (2 * r > den || (2 * r == den && q % 2 != 0)) ++q;
  return negative ? -q : q;
}

Currency ShareOf(Currency part, Currency whole) {
  if (whole == 0) return 0;
  WideAmount num = static_cast<WideAmount>(part) * kCurrencyScale, den = whole;
  if (den < 0) {
    num = -num;
    den = -den;
  }
  // Rounding comes before the factor 100, so 1 of 3 becomes 0.3333 and then 33.33.
  const WideAmount share = DivideHalfEven(num, den) * 100;
  // A share beyond the Currency range is not computed.
  if (share > std::numeric_limits<Currency>::max() || share < std::numeric_limits<Currency>::min())
    return 0;
  return static_cast<Currency>(share);
}

}  // namespace coinspring
