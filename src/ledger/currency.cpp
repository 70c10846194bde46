#include "ledger/currency.h"

#include <algorithm>
#include <limits>

namespace coinspring {

namespace {

constexpr std::uint64_t kMaxPositive =
    static_cast<std::uint64_t>(std::numeric_limits<Currency>::max());
constexpr std::uint64_t kMaxNegative = kMaxPositive + 1;  // |INT64_MIN|

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Writes a magnitude given in ten-thousandths, with an optional minus sign,
// right-aligned in `width` (or whole with "%" in front when wider) at `out`,
// which has room for kFormattedNumberRoom characters; returns the length.
std::size_t FormatMagnitudeTo(char* out, bool negative, std::uint64_t magnitude, int width,
                              bool commas) {
  // Round to hundredths, halves away from zero. Cannot overflow: the
  // magnitude is at most 2^63.
  const std::uint64_t cents = (magnitude + 50) / 100;
  std::uint64_t whole = cents / 100;
  const unsigned fraction = static_cast<unsigned>(cents % 100);
  // Build the text backwards into a buffer large enough for 2^63 with commas.
  char buffer[40];
  char* end = buffer + sizeof buffer;
  char* p = end;
  *--p = static_cast<char>('0' + fraction % 10);
  *--p = static_cast<char>('0' + fraction / 10);
  *--p = '.';
  int groupDigits = 0;
  do {
    if (commas && groupDigits == 3) {
      *--p = ',';
      groupDigits = 0;
    }
    *--p = static_cast<char>('0' + whole % 10);
    whole /= 10;
    ++groupDigits;
  } while (whole != 0);
  if (negative && cents != 0) *--p = '-';
  const auto length = static_cast<std::size_t>(end - p);
  const std::size_t fieldWidth = width < 0 ? 0 : static_cast<std::size_t>(width);
  char* at = out;
  if (length > fieldWidth)
    *at++ = '%';
  else
    at = std::fill_n(at, fieldWidth - length, ' ');
  return static_cast<std::size_t>(std::copy(p, end, at) - out);
}

std::string FormatMagnitude(bool negative, std::uint64_t magnitude, int width, bool commas) {
  // The text alone ("%" and the digits, as a field too narrow gives it),
  // then padded to a width of any size.
  char text[kFormattedNumberRoom];
  const std::size_t length = FormatMagnitudeTo(text, negative, magnitude, 0, commas);
  const std::string_view digits(text + 1, length - 1);
  const std::size_t fieldWidth = width < 0 ? 0 : static_cast<std::size_t>(width);
  if (digits.size() > fieldWidth) return std::string(text, length);
  return std::string(fieldWidth - digits.size(), ' ') + std::string(digits);
}

std::uint64_t Magnitude(Currency value) {
  // Two's complement negation in unsigned arithmetic handles INT64_MIN.
  return value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
}

}  // namespace

std::optional<Currency> ParseCurrency(std::string_view text) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n && text[i] == ' ') ++i;
  bool negative = false;
  if (i < n && (text[i] == '-' || text[i] == '+')) {
    negative = text[i] == '-';
    ++i;
  }
  const std::uint64_t limit = negative ? kMaxNegative : kMaxPositive;
  constexpr std::uint64_t kMaxWhole = kMaxNegative / kCurrencyScale;

  std::uint64_t whole = 0;
  for (; i < n && IsDigit(text[i]); ++i) {
    whole = whole * 10 + static_cast<unsigned>(text[i] - '0');
    // Once past the largest whole part, more digits only make it larger.
    if (whole > kMaxWhole) return std::nullopt;
  }

  std::uint64_t fraction = 0;
  bool roundUp = false;
  if (i < n && text[i] == '.') {
    ++i;
    int place = 0;
    for (; i < n && IsDigit(text[i]); ++i, ++place) {
      const unsigned digit = static_cast<unsigned>(text[i] - '0');
      if (place < 4) {
        fraction = fraction * 10 + digit;
      } else if (place == 4) {
        // The fifth decimal decides: the rest is at least 0.00005 exactly
        // when it is 5 or more, whatever follows.
        roundUp = digit >= 5;
      }
    }
    for (; place < 4; ++place) fraction *= 10;
  }

  const std::uint64_t magnitude =
      whole * static_cast<std::uint64_t>(kCurrencyScale) + fraction + (roundUp ? 1 : 0);
  if (magnitude > limit) return std::nullopt;
  if (negative) {
    // magnitude <= 2^63 here; convert without signed overflow.
    return magnitude == kMaxNegative ? std::numeric_limits<Currency>::min()
                                     : -static_cast<Currency>(magnitude);
  }
  return static_cast<Currency>(magnitude);
}

std::string FormatNumber(Currency value, int width, bool commas) {
  return FormatMagnitude(value < 0, Magnitude(value), width, commas);
}

std::string FormatAmount(Currency value) {
  char text[kFormattedNumberRoom + 1];
  return std::string(text, FormatAmountTo(text, value));
}

std::size_t FormatAmountTo(char* out, Currency value) {
  out[0] = ' ';
  return 1 + FormatMagnitudeTo(out + 1, false, Magnitude(value), 13, true);
}

std::string PrintedNumber(Currency amount) {
  const bool negative = amount < 0;
  const std::uint64_t size =
      negative ? 0 - static_cast<std::uint64_t>(amount) : static_cast<std::uint64_t>(amount);
  std::string text = (negative ? "-" : "") + std::to_string(size / kCurrencyScale);
  if (std::uint64_t fraction = size % kCurrencyScale; fraction != 0) {
    std::string digits = std::to_string(fraction + kCurrencyScale).substr(1);
    while (digits.back() == '0') digits.pop_back();
    text += "." + digits;
  }
  return text;
}

}  // namespace coinspring
