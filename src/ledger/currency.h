// Money: a signed 64-bit count of ten-thousandths, how amounts are typed in
// and how they are shown. Every parse, sum and display mask of an amount goes
// through these functions; overflow comes back as nullopt, never as UB.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace coinspring {

using Currency = std::int64_t;  // amount times 10,000
inline constexpr Currency kCurrencyScale = 10000;

// The leading decimal number of `text`: optional blanks (char 32 only), an
// optional "-" or "+", digits, an optional "." and digits; whatever follows is
// ignored. A text without digits is 0 ("", "abc", "-", "."). The value is
// rounded to the nearest 1/10,000, halves away from zero, however many digits
// follow the point. nullopt when the rounded value does not fit in Currency.
std::optional<Currency> ParseCurrency(std::string_view text);

// The decimal mark of the books: the character between an amount's whole
// part and its decimals. The other of the two marks groups the whole part's
// digits in threes: 1,234.56 with the point, 1.234,56 with the comma.
enum class DecimalMark : char { Point = '.', Comma = ',' };
constexpr char DecimalChar(DecimalMark mark) { return static_cast<char>(mark); }
constexpr char GroupChar(DecimalMark mark) { return mark == DecimalMark::Point ? ',' : '.'; }

// Why an amount text was not taken.
enum class AmountFault {
  None,
  Marks,  // the other mark where it groups no three digits: "850,00" in a point book
  Range,  // the value does not fit in Currency
};

struct ParsedAmount {
  Currency value = 0;  // when fault is None
  AmountFault fault = AmountFault::None;

  explicit operator bool() const { return fault == AmountFault::None; }
};

// An amount as typed in a field or written in a macro file, in books whose
// decimal mark is `mark`: ParseCurrency's leading number with `mark` as its
// point, whose whole part may have its digits grouped in threes by the other
// mark ("2,845.60" with the point, "2.845,60" with the comma). Every other
// place of the other mark in the text is refused (AmountFault::Marks) rather
// than dropped: a group of other than three digits ("850,00", "1,2345"), a
// first group of more than three digits or with a leading zero ("1234,567",
// "0,500"), the other mark among the decimals or without digits before it
// (",5"). Either mark in what follows the number is refused too, as that
// text is not read ("1.000.000" in a point book). Any other text reads as
// ParseCurrency reads it, with `mark` for its point.
ParsedAmount ParseAmount(std::string_view text, DecimalMark mark = DecimalMark::Point);

// a + b, or nullopt on overflow. (Inline: report and chart totals add every
// entry.)
inline std::optional<Currency> AddCurrency(Currency a, Currency b) {
  Currency sum;
  if (__builtin_add_overflow(a, b, &sum)) return std::nullopt;
  return sum;
}

// The value rounded to 2 decimals (halves away from zero) as
// [-]digits.dd, with commas between groups of three integer digits when
// `commas`, right-aligned in `width` characters. A value that rounds to zero
// has no minus sign. When the text is wider than `width` it is returned
// whole with "%" in front (so the result is then longer than `width`).
// With DecimalMark::Comma the two marks trade places ("1.234,50"), the
// width staying the same.
std::string FormatNumber(Currency value, int width, bool commas,
                         DecimalMark mark = DecimalMark::Point);

// The amount mask " ##,###,###.##" applied to the absolute value: a blank,
// then FormatNumber(|value|, 13, true). 14 characters unless the value is too
// wide, which gives " %" and the whole number. Works for INT64_MIN. With
// DecimalMark::Comma the mask is " ##.###.###,##".
std::string FormatAmount(Currency value, DecimalMark mark = DecimalMark::Point);
// FormatAmount's text written at `out`, which has room for
// kFormattedNumberRoom + 1 characters, without a string; returns its length.
std::size_t FormatAmountTo(char* out, Currency value, DecimalMark mark = DecimalMark::Point);
// Room enough for any number FormatNumber makes in a width below it.
inline constexpr int kFormattedNumberRoom = 48;

// An amount as a number is printed in running text: its sign, its digits and
// only the decimals it has ("-45.5", "1250", "0", "0.0001"; "-45,5" with
// DecimalMark::Comma).
std::string PrintedNumber(Currency amount, DecimalMark mark = DecimalMark::Point);

// A signed amount with two decimals and no grouping ("-1250.50", "0.00");
// more decimals (up to four) only when the amount has them, so that no
// digit is lost. Works for every Currency value.
std::string PlainAmount(Currency amount);

}  // namespace coinspring
