#include "settings/quicksum.h"

#include <cstdint>
#include <limits>
#include <string>

#include "platform/text_basics.h"
#include "screen/box.h"
#include "screen/colors.h"
#include "screen/input.h"
#include "screen/text.h"

namespace coinspring {

namespace {

// Wide enough for the product of any two Currency values.
__extension__ typedef __int128 Wide;

constexpr Wide kMinCurrency = std::numeric_limits<Currency>::min();
constexpr Wide kMaxCurrency = std::numeric_limits<Currency>::max();

std::optional<Currency> InRange(Wide value) {
  if (value < kMinCurrency || value > kMaxCurrency) return std::nullopt;
  return static_cast<Currency>(value);
}

// value / divisor (divisor > 0), rounded to the nearest integer, halves to
// the even neighbour.
Wide DivideHalfEven(Wide value, Wide divisor) {
  Wide quotient = value / divisor;  // toward zero
  const Wide rest = value % divisor;
  const Wide twice = (rest < 0 ? -rest : rest) * 2;
  if (twice > divisor || (twice == divisor && quotient % 2 != 0)) quotient += value < 0 ? -1 : 1;
  return quotient;
}

// Whether the digits after the fourth decimal of the text's leading number
// (its whole part grouped by `group` or not) are exactly one half of the
// last place: a 5 and nothing but zeros behind.
bool EndsInExactHalf(std::string_view text, char point, char group) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  while (i < text.size() && (IsDigit(text[i]) || text[i] == group)) ++i;
  if (i >= text.size() || text[i] != point) return false;
  ++i;
  for (int place = 0; place < 4; ++place, ++i)
    if (i >= text.size() || !IsDigit(text[i])) return false;
  if (i >= text.size() || text[i] != '5') return false;
  for (++i; i < text.size() && IsDigit(text[i]); ++i)
    if (text[i] != '0') return false;
  return true;
}

// Shows the first amount and waits for Enter, stepping the operator on each
// Down arrow ("-", "+", "*", "/" and round again); other keys are ignored.
void ChooseOperator(Canvas& c, char& op, int row, int col, Currency first, DecimalMark mark) {
  for (;;) {
    PrintAt(c, row, col + 2, QuickSumMask(first, 12, mark));
    PrintAt(c, row + 3, col + 1, " (DN Arrow) ");
    PrintAt(c, row + 1, col, std::string(1, op));
    for (;;) {
      const Key key = c.console.wait();
      if (!key.extended && key.code == keys::Enter) return;
      if (key.extended && key.code == scan::Down) break;
    }
    switch (op) {
      case '-':
        op = '+';
        break;
      case '+':
        op = '*';
        break;
      case '*':
        op = '/';
        break;
      default:
        op = '-';
        break;
    }
  }
}

// The amount typed in a field of 8 at (row, col); a text whose other mark
// groups no three digits rings the bell and is typed again from empty.
Currency AskAmount(Canvas& c, int row, int col, DecimalMark mark) {
  for (;;) {
    const std::string text = EditField(c, FieldMode::Amount, "", row, col, 8).text;
    if (ParseAmount(text, mark).fault != AmountFault::Marks) return QuickSumAmount(text, mark);
    c.console.beep();
  }
}

// The amount (value / 10,000) as d.ddddddE+NN in `width` characters, with
// as many digits as fit, rounded half away from zero like FormatNumber.
std::string ExponentText(Currency value, int width, char point) {
  const bool negative = value < 0;
  // The magnitude as unsigned, so that the smallest Currency has one too.
  const std::uint64_t magnitude =
      negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  std::string digits = std::to_string(magnitude);
  // Currency holds four decimals.
  int exponent = static_cast<int>(digits.size()) - 1 - 4;
  // Sign, the first digit, the point and "E+NN" around the other digits.
  const int others = width - (negative ? 1 : 0) - 2 - 4;
  const std::size_t keep = static_cast<std::size_t>(others < 0 ? 1 : others + 1);
  if (digits.size() > keep) {
    const bool up = digits[keep] >= '5';
    digits.resize(keep);
    if (up) {
      std::size_t i = keep;
      while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
      if (i == 0) {
        digits.insert(digits.begin(), '1');
        digits.pop_back();
        ++exponent;
      } else {
        ++digits[i - 1];
      }
    }
  }
  digits.resize(keep, '0');
  std::string text = negative ? "-" : "";
  text += digits[0];
  if (keep > 1) text += point + digits.substr(1);
  const int shown = exponent < 0 ? -exponent : exponent;
  text += exponent < 0 ? "E-" : "E+";
  if (shown < 10) text += '0';
  text += std::to_string(shown);
  return text;
}

}  // namespace

Currency QuickSumAmount(std::string_view text, DecimalMark mark) {
  // The field holds at most 8 characters, far inside the range.
  const ParsedAmount parsed = ParseAmount(text, mark);
  if (!parsed) return 0;
  Currency value = parsed.value;
  // ParseAmount takes a half away from zero; here it goes to the even
  // neighbour, which is one step back toward zero when the away value is odd.
  if (EndsInExactHalf(text, DecimalChar(mark), GroupChar(mark)) && value % 2 != 0)
    value += value < 0 ? 1 : -1;
  return value;
}

std::optional<Currency> QuickSumResult(Currency first, char op, Currency second) {
  const Wide a = first, b = second;
  switch (op) {
    case '+':
      return InRange(a + b);
    case '-':
      return InRange(a - b);
    case '*':
      return InRange(DivideHalfEven(a * b, kCurrencyScale));
    case '/':
      if (b == 0) return std::nullopt;
      // Exactly, rather than through a double, so that a quotient that is
      // a half of the last place is one.
      return InRange(b < 0 ? DivideHalfEven(-a * kCurrencyScale, -b)
                           : DivideHalfEven(a * kCurrencyScale, b));
    default:
      return std::nullopt;
  }
}

std::string QuickSumMask(std::optional<Currency> value, int width, DecimalMark mark) {
  const auto w = static_cast<std::size_t>(width < 0 ? 0 : width);
  auto rightAligned = [w](std::string text) {
    return w > text.size() ? std::string(w - text.size(), ' ') + text : text;
  };
  if (!value) return rightAligned("overflow");
  std::string text = FormatNumber(*value, width, true, mark);
  if (text.front() != '%') return text;
  text = FormatNumber(*value, width, false, mark);
  if (text.front() != '%') return text;
  return rightAligned(ExponentText(*value, width, DecimalChar(mark)));
}

void QuickSum(Canvas& c, int row, int col, DecimalMark mark) {
  const int fg = c.colors[kPositiveAmounts], bg = c.colors[kMainBarBg];
  auto drawBox = [&] {
    DrawBox(c, {.top = row - 1, .left = col - 2, .bottom = row + 3, .right = col + 15},
            {.fg = fg, .bg = bg, .style = LineStyle::Double, .shadow = true});
    PrintAt(c, row - 1, col + 1, "  QuickSum  ");
  };
  for (;;) {
    // A fresh calculation.
    drawBox();
    char op = '-';
    const Currency typed = AskAmount(c, row, col + 3, mark);
    if (typed == 0) return;
    std::optional<Currency> first = typed;
    while (first) {
      ChooseOperator(c, op, row, col, *first, mark);
      const Currency second = AskAmount(c, row + 1, col + 3, mark);
      if (second == 0) break;
      const std::optional<Currency> result = QuickSumResult(*first, op, second);
      PrintAt(c, row + 1, col, std::string(1, op));
      PrintAt(c, row + 1, col + 2, QuickSumMask(second, 12, mark));
      SetColor(c, c.colors[kNegativeAmounts], bg);
      PrintAt(c, row + 2, col, "= " + QuickSumMask(result, 12, mark));
      SetColor(c, fg, bg);
      PrintAt(c, row + 3, col, " Again? (y/N) ");
      const Key key = c.console.wait();
      if (key.extended || (key.code != 'y' && key.code != 'Y')) return;
      drawBox();
      // A result beyond the range of amounts cannot go on: a fresh start.
      first = result;
    }
  }
}

}  // namespace coinspring
