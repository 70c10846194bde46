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
std::string FormatNumber(Currency value, int width, bool commas);

// The amount mask " ##,###,###.##" applied to the absolute value: a blank,
// then FormatNumber(|value|, 13, true). 14 characters unless the value is too
// wide, which gives " %" and the whole number. Works for INT64_MIN.
std::string FormatAmount(Currency value);
// FormatAmount's text written at `out`, which has room for
// kFormattedNumberRoom + 1 characters, without a string; returns its length.
std::size_t FormatAmountTo(char* out, Currency value);
// Room enough for any number FormatNumber makes in a width below it.
inline constexpr int kFormattedNumberRoom = 48;

// An amount as a number is printed in running text: its sign, its digits and
// only the decimals it has ("-45.5", "1250", "0", "0.0001").
std::string PrintedNumber(Currency amount);

}  // namespace coinspring
