/*
 * Builds the lookup from category code to list place, and works out percentage shares in 128-bit
 * arithmetic, narrowed to Currency last.
 */
#include "texts/report_rules.h"

#include <algorithm>
#include <limits>
#include <string_view>

namespace coinspring {

void CategoryOfCode::set(std::size_t codeIndex, std::int16_t place) {
  std::uint16_t& block = blockOf_[codeIndex >> 8 & 255];
  if (block == 0) {
    // Numbered before the table grows: with only the shared block's 256 places, the first new
    // block is 1.
    block = static_cast<std::uint16_t>(places_.size() >> 8);
    places_.resize(places_.size() + 256, -1);
  }
  places_[std::size_t{block} << 8 | (codeIndex & 255)] = place;
}

CategoryOfCode FirstCategoryOfCode(std::span<const CategoryRecord> categories) {
  CategoryOfCode categoryOf;
  constexpr std::size_t kMost = std::numeric_limits<std::int16_t>::max();
  // Goes backwards so that the earliest category of a repeated code is written last and wins.
  for (std::size_t i = std::min(categories.size(), kMost); i > 0; --i)
    categoryOf.set(CodeIndex(categories[i - 1].code), static_cast<std::int16_t>(i - 1));
  return categoryOf;
}

WideAmount DivideHalfEven(WideAmount num, WideAmount den) {
  const bool negative = num < 0;
  const WideAmount magnitude = negative ? -num : num;
  WideAmount q = magnitude / den;
  const WideAmount r = magnitude % den;
  // On a tie the odd quotient moves: 5 / 2 stays 2, 7 / 2 becomes 4.
  if (2 * r > den || (2 * r == den && q % 2 != 0)) ++q;
  return negative ? -q : q;
}

Currency ShareOf(Currency part, Currency whole) {
  if (whole == 0) return 0;
  WideAmount num = static_cast<WideAmount>(part) * kCurrencyScale, den = whole;
  // DivideHalfEven needs a positive divisor, so the sign moves to the numerator.
  if (den < 0) {
    num = -num;
    den = -den;
  }
  const WideAmount share = DivideHalfEven(num, den) * 100;
  // A share beyond the Currency range is not computed.
  if (share > std::numeric_limits<Currency>::max() || share < std::numeric_limits<Currency>::min())
    return 0;
  return static_cast<Currency>(share);
}

}  // namespace coinspring
