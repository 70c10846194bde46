#include "ledger/currency.h"

#include <algorithm>
#include <limits>

#include "platform/text_basics.h"

namespace coinspring {

namespace {

constexpr std::uint64_t kMaxPositive =
    static_cast<std::uint64_t>(std::numeric_limits<Currency>::max());
constexpr std::uint64_t kMaxNegative = kMaxPositive + 1;  // |INT64_MIN|

// Writes a magnitude given in ten-thousandths, with an optional minus sign,
// right-aligned in `width` (or whole with "%" in front when wider) at `out`,
// which has room for kFormattedNumberRoom characters; returns the length.
std::size_t FormatMagnitudeTo(char* out, bool negative, std::uint64_t magnitude, int width,
                              bool commas, DecimalMark mark) {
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
  *--p = DecimalChar(mark);
  int groupDigits = 0;
  do {
    if (commas && groupDigits == 3) {
      *--p = GroupChar(mark);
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

std::string FormatMagnitude(bool negative, std::uint64_t magnitude, int width, bool commas,
                            DecimalMark mark) {
  // The text alone ("%" and the digits, as a field too narrow gives it),
  // then padded to a width of any size.
  char text[kFormattedNumberRoom];
  const std::size_t length = FormatMagnitudeTo(text, negative, magnitude, 0, commas, mark);
  const std::string_view digits(text + 1, length - 1);
  const std::size_t fieldWidth = width < 0 ? 0 : static_cast<std::size_t>(width);
  if (digits.size() > fieldWidth) return std::string(text, length);
  return std::string(fieldWidth - digits.size(), ' ') + std::string(digits);
}

std::uint64_t Magnitude(Currency value) {
  // Two's complement negation in unsigned arithmetic handles INT64_MIN.
  return value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
}

// The leading number of `text` with `point` for its decimal point, as
// ParseCurrency reads it. With a `group` character (not 0) the whole part's
// digits may be grouped in threes by it; any other place of it, and either
// mark in what follows the number, is AmountFault::Marks, which goes before
// AmountFault::Range.
ParsedAmount ParseLeadingNumber(std::string_view text, char point, char group) {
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

  // Once past the largest whole part, more digits only make it larger: the
  // rest is still read for the marks.
  bool tooLarge = false;
  bool badMarks = false;
  std::uint64_t whole = 0;
  const std::size_t wholeStart = i;
  bool grouped = false;
  int groupDigits = 0;  // digits since the start or the last group mark
  for (; i < n; ++i) {
    if (IsDigit(text[i])) {
      ++groupDigits;
      if (tooLarge) continue;
      whole = whole * 10 + static_cast<unsigned>(text[i] - '0');
      tooLarge = whole > kMaxWhole;
    } else if (group != 0 && text[i] == group) {
      // The first group has one to three digits and no leading zero, every
      // later one exactly three.
      const bool fits = grouped ? groupDigits == 3
                                : groupDigits >= 1 && groupDigits <= 3 && text[wholeStart] != '0';
      if (!fits) badMarks = true;
      grouped = true;
      groupDigits = 0;
    } else {
      break;
    }
  }
  if (grouped && groupDigits != 3) badMarks = true;

  std::uint64_t fraction = 0;
  bool roundUp = false;
  if (i < n && text[i] == point) {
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
  // Whatever follows the number is not read, so a mark there would be lost:
  // "12.50,3", "1.000.000" with the point, "12 1,5".
  const char marks[] = {point, group};
  if (group != 0 && text.find_first_of(std::string_view(marks, 2), i) != std::string_view::npos)
    badMarks = true;

  if (badMarks) return {0, AmountFault::Marks};
  if (tooLarge) return {0, AmountFault::Range};
  const std::uint64_t magnitude =
      whole * static_cast<std::uint64_t>(kCurrencyScale) + fraction + (roundUp ? 1 : 0);
  if (magnitude > limit) return {0, AmountFault::Range};
  if (negative) {
    // magnitude <= 2^63 here; convert without signed overflow.
    return {magnitude == kMaxNegative ? std::numeric_limits<Currency>::min()
                                      : -static_cast<Currency>(magnitude),
            AmountFault::None};
  }
  return {static_cast<Currency>(magnitude), AmountFault::None};
}

}  // namespace

std::optional<Currency> ParseCurrency(std::string_view text) {
  const ParsedAmount parsed = ParseLeadingNumber(text, '.', 0);
  if (!parsed) return std::nullopt;
  return parsed.value;
}

ParsedAmount ParseAmount(std::string_view text, DecimalMark mark) {
  return ParseLeadingNumber(text, DecimalChar(mark), GroupChar(mark));
}

std::string FormatNumber(Currency value, int width, bool commas, DecimalMark mark) {
  return FormatMagnitude(value < 0, Magnitude(value), width, commas, mark);
}

std::string FormatAmount(Currency value, DecimalMark mark) {
  char text[kFormattedNumberRoom + 1];
  return std::string(text, FormatAmountTo(text, value, mark));
}

std::size_t FormatAmountTo(char* out, Currency value, DecimalMark mark) {
  out[0] = ' ';
  return 1 + FormatMagnitudeTo(out + 1, false, Magnitude(value), 13, true, mark);
}

std::string PrintedNumber(Currency amount, DecimalMark mark) {
  const bool negative = amount < 0;
  const std::uint64_t size =
      negative ? 0 - static_cast<std::uint64_t>(amount) : static_cast<std::uint64_t>(amount);
  std::string text = (negative ? "-" : "") + std::to_string(size / kCurrencyScale);
  if (std::uint64_t fraction = size % kCurrencyScale; fraction != 0) {
    std::string digits = std::to_string(fraction + kCurrencyScale).substr(1);
    while (digits.back() == '0') digits.pop_back();
    text += DecimalChar(mark) + digits;
  }
  return text;
}

std::string PlainAmount(Currency amount) {
  const bool negative = amount < 0;
  const std::uint64_t magnitude =
      negative ? 0 - static_cast<std::uint64_t>(amount) : static_cast<std::uint64_t>(amount);
  const std::uint64_t scale = static_cast<std::uint64_t>(kCurrencyScale);
  std::string fraction = std::to_string(magnitude % scale);
  fraction.insert(0, 4 - fraction.size(), '0');
  while (fraction.size() > 2 && fraction.back() == '0') fraction.pop_back();
  return (negative ? "-" : "") + std::to_string(magnitude / scale) + "." + fraction;
}

}  // namespace coinspring
