// The rules the cash-flow report and the year chart both count entries by,
// so that the two agree to the cent: the month of an entry, the category
// that collects it, a share of a total and its rounding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "ledger/currency.h"
#include "ledger/records.h"

namespace coinspring {

// The month an entry's date gives: the leading number of its first two
// characters (blanks before it skipped); 0 when there is none.
// (Inline, as CodeIndex: the report and the chart look at every entry.)
inline int EntryMonth(const LedgerRecord& entry) {
  const std::string_view head = entry.date.view().substr(0, 2);
  std::size_t i = 0;
  while (i < head.size() && head[i] == ' ') ++i;
  int month = 0;
  for (; i < head.size() && head[i] >= '0' && head[i] <= '9'; ++i)
    month = month * 10 + (head[i] - '0');
  return month;
}

// The two bytes of a code as one number, for tables indexed by code.
inline std::size_t CodeIndex(const FixedText<kCodeWidth>& code) {
  return static_cast<std::size_t>(static_cast<std::uint8_t>(code[0])) << 8 |
         static_cast<std::uint8_t>(code[1]);
}
inline constexpr std::size_t kCodeIndexes = 1 << 16;

// For every CodeIndex, the place in the list of the first category with
// that code (the one that collects its entries; a later category of the
// same code collects nothing), -1 for a code no category has.
// A place fits in 16 bits: a category file holds at most 32,767 records
// (later ones of a longer list are not looked at). The table is half the
// size of one of ints, which a short report's run notices.
using CategoryOfCode = std::vector<std::int16_t>;
CategoryOfCode FirstCategoryOfCode(std::span<const CategoryRecord> categories);

// Wide enough for an amount times any scale the shares use.
__extension__ typedef __int128 WideAmount;

// num / den rounded to the nearest whole number, a half to the even one.
// den > 0.
WideAmount DivideHalfEven(WideAmount num, WideAmount den);

// part / whole rounded to four decimal places (halves to even), times 100:
// a percentage with two decimals, as Currency. Zero when whole is zero.
Currency ShareOf(Currency part, Currency whole);

}  // namespace coinspring
