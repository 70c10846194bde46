// The rules the cash-flow report and the year chart both count entries by,
// so that the two agree to the cent: the month of an entry, the category
// that collects it, a share of a total and its rounding.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "ledger/currency.h"
#include "ledger/records.h"
#include "platform/text_basics.h"

namespace coinspring {

// The month an entry's date gives: the leading number of its first two
// characters (blanks before it skipped); 0 when there is none.
// (Inline, as CodeIndex: the report and the chart look at every entry.)
// MonthOfDate takes the date's first two characters.
inline int MonthOfDate(char first, char second) {
  if (IsDigit(first)) return IsDigit(second) ? (first - '0') * 10 + (second - '0') : first - '0';
  return first == ' ' && IsDigit(second) ? second - '0' : 0;
}
inline int EntryMonth(const LedgerRecord& entry) {
  return MonthOfDate(entry.date[0], entry.date[1]);
}

// The two bytes of a code as one number, for tables indexed by code; the
// bytes as a record holds them, or the code.
inline std::size_t CodeIndex(const std::uint8_t* code) {
  return std::size_t{code[0]} << 8 | code[1];
}
inline std::size_t CodeIndex(const FixedText<kCodeWidth>& code) {
  return CodeIndex(reinterpret_cast<const std::uint8_t*>(code.view().data()));
}
inline constexpr std::size_t kCodeIndexes = 1 << 16;

// For every CodeIndex, the place in the list of the first category with
// that code (the one that collects its entries; a later category of the
// same code collects nothing), -1 for a code no category has.
// A place fits in 16 bits: a category file holds at most 32,767 records
// (later ones of a longer list are not looked at). The places are kept in
// blocks of 256 codes, one for each first byte that a category's code
// has, and one shared block of -1 for all other first bytes: a table of
// all 65,536 codes (128 KiB, filled on every report and chart) cost a
// short report's run a tenth of its time.
class CategoryOfCode {
 public:
  CategoryOfCode() : places_(256, -1) {}
  int operator[](std::size_t codeIndex) const {
    return places_[std::size_t{blockOf_[codeIndex >> 8 & 255]} << 8 | (codeIndex & 255)];
  }
  void set(std::size_t codeIndex, std::int16_t place);

 private:
  std::array<std::uint16_t, 256> blockOf_{};  // by first byte; 0: the block of -1
  std::vector<std::int16_t> places_;
};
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
