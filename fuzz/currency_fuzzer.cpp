// The amount parser and the amount texts. The whole input is parsed as a
// typed amount and checked against the rule worked out in 128-bit
// arithmetic, and in books of either decimal mark against the grouping
// rule; its first bytes are also read as two amounts and a field width,
// whose texts must read back as the amounts they show.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "fuzz_support.h"
#include "ledger/currency.h"

namespace {

using coinspring::Currency;
using coinspring::fuzz::Require;
using Wide = __int128;

constexpr Wide kMax = std::numeric_limits<Currency>::max();
constexpr Wide kMin = std::numeric_limits<Currency>::min();

// The typed amount by its rule: blanks, a sign, digits, a point, digits;
// the value rounded to 1/10,000, halves away from zero; nothing when it does
// not fit. The magnitude is capped once it is far beyond any Currency.
std::optional<Currency> ReferenceParse(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  constexpr Wide kCap = Wide{1} << 100;
  Wide whole = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    whole = std::min<Wide>(whole * 10 + (text[i] - '0'), kCap);
  Wide fraction = 0;  // ten-thousandths
  int fifth = 0;
  if (i < text.size() && text[i] == '.') {
    ++i;
    for (int place = 0; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++place) {
      if (place < 4)
        fraction += (text[i] - '0') * (place == 0 ? 1000 : place == 1 ? 100 : place == 2 ? 10 : 1);
      if (place == 4) fifth = text[i] - '0';
    }
  }
  Wide value = whole * 10000 + fraction + (fifth >= 5 ? 1 : 0);
  if (negative) value = -value;
  if (value > kMax || value < kMin) return std::nullopt;
  return static_cast<Currency>(value);
}

// The rule of the two marks, told another way: the longest run of digits
// and marks after the blanks and the sign must be a plain or grouped whole
// part (a first group of 1-3 digits not starting with 0, then groups of
// exactly 3), an optional point and digits; no mark may follow it. What is
// taken is ReferenceParse of the run with its group marks taken out and
// the point as ".".
coinspring::ParsedAmount ReferenceAmount(std::string_view text, char point, char group) {
  using coinspring::AmountFault;
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  auto isDigit = [](char ch) { return ch >= '0' && ch <= '9'; };
  std::size_t end = i;
  while (end < text.size() && (isDigit(text[end]) || text[end] == point || text[end] == group))
    ++end;
  const std::string_view run = text.substr(i, end - i);
  const std::size_t pointAt = std::min(run.find(point), run.size());
  const std::string_view whole = run.substr(0, pointAt);
  const std::string_view decimals = run.substr(std::min(pointAt + 1, run.size()));
  bool fits = std::all_of(decimals.begin(), decimals.end(), isDigit);
  if (whole.find(group) != std::string_view::npos) {
    // Split at the group marks: 1-3 digits not starting with 0, then threes.
    std::size_t start = 0;
    for (bool first = true; fits; first = false) {
      const std::size_t cut = std::min(whole.find(group, start), whole.size());
      const std::string_view part = whole.substr(start, cut - start);
      fits = first ? !part.empty() && part.size() <= 3 && part[0] != '0' : part.size() == 3;
      if (cut == whole.size()) break;
      start = cut + 1;
    }
  }
  if (!fits || text.find_first_of(std::string{point, group}, end) != std::string_view::npos)
    return {0, AmountFault::Marks};
  std::string plain(text.substr(0, i));
  for (const char ch : run)
    if (ch != group) plain += ch == point ? '.' : ch;
  const std::optional<Currency> value = ReferenceParse(plain);
  if (!value) return {0, AmountFault::Range};
  return {*value, AmountFault::None};
}

// A number text with its points and commas traded.
std::string Traded(std::string text) {
  for (char& ch : text) ch = ch == '.' ? ',' : ch == ',' ? '.' : ch;
  return text;
}

Wide Magnitude(Currency x) { return x < 0 ? -Wide{x} : Wide{x}; }

// |x| rounded to hundredths (in ten-thousandths), halves away from zero.
Wide RoundedMagnitude(Currency x) { return (Magnitude(x) + 50) / 100 * 100; }

// A number text with its thousands commas taken out.
std::string WithoutCommas(std::string_view text) {
  std::string out;
  for (char ch : text)
    if (ch != ',') out += ch;
  return out;
}

std::string Show(Currency x) { return coinspring::PrintedNumber(x); }

void CheckTexts(Currency x, int width) {
  // The amount mask: a blank and 13 characters, or " %" and the number.
  const std::string amount = coinspring::FormatAmount(x);
  const bool wide = amount.size() > 1 && amount[1] == '%';
  Require(wide || amount.size() == 14, "FormatAmount is 14 characters wide", amount);
  Require(amount[0] == ' ', "FormatAmount starts with a blank", amount);
  Require(amount.find('-') == std::string::npos, "FormatAmount shows no sign", amount);
  const std::string amountDigits = WithoutCommas(amount.substr(wide ? 2 : 0));
  const std::optional<Currency> shown = coinspring::ParseCurrency(amountDigits);
  Require(shown && Wide{*shown} == RoundedMagnitude(x), "FormatAmount shows |x| to the cent",
          Show(x) + " -> " + amount);

  for (const bool commas : {false, true}) {
    const std::string number = coinspring::FormatNumber(x, width, commas);
    const bool over = number.find('%') != std::string::npos;
    Require(over ? number.front() == '%' : number.size() == static_cast<std::size_t>(width),
            "FormatNumber fills the width or starts with %", number);
    Require(commas || number.find(',') == std::string::npos, "no commas unless asked", number);
    const std::optional<Currency> back =
        coinspring::ParseCurrency(WithoutCommas(over ? number.substr(1) : number));
    const Wide rounded = RoundedMagnitude(x);
    Require(back && Wide{*back} == (x < 0 ? -rounded : rounded),
            "FormatNumber reads back as the amount to the cent", Show(x) + " -> " + number);
    Require(rounded != 0 || number.find('-') == std::string::npos,
            "an amount shown as zero has no minus sign", number);
  }

  // A comma book shows the same texts with the marks traded, and reads
  // them back.
  using coinspring::DecimalMark;
  Require(coinspring::FormatAmount(x, DecimalMark::Comma) == Traded(amount),
          "the comma mask is the point mask traded", amount);
  for (const bool commas : {false, true}) {
    const std::string number = coinspring::FormatNumber(x, width, commas);
    const std::string traded = coinspring::FormatNumber(x, width, commas, DecimalMark::Comma);
    Require(traded == Traded(number), "FormatNumber of a comma book trades the marks", traded);
    if (number.find('%') != std::string::npos) continue;
    for (const DecimalMark mark : {DecimalMark::Point, DecimalMark::Comma}) {
      const std::string& text = mark == DecimalMark::Point ? number : traded;
      const coinspring::ParsedAmount back = coinspring::ParseAmount(text, mark);
      const Wide rounded = RoundedMagnitude(x);
      Require(back && Wide{back.value} == (x < 0 ? -rounded : rounded),
              "a book reads back what it shows, to the cent", Show(x) + " -> " + text);
    }
  }
  Require(
      coinspring::ParseAmount(coinspring::PrintedNumber(x, DecimalMark::Comma), DecimalMark::Comma)
              .value == x,
      "PrintedNumber of a comma book reads back exactly", Show(x));

  // The running-text number and the export number keep every digit.
  Require(coinspring::ParseCurrency(coinspring::PrintedNumber(x)) == x,
          "PrintedNumber reads back exactly", Show(x));
  const std::string plain = coinspring::PlainAmount(x);
  Require(coinspring::ParseCurrency(plain) == x, "PlainAmount reads back exactly",
          Show(x) + " -> " + plain);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = coinspring::fuzz::AsText(data, size);
  const std::optional<Currency> parsed = coinspring::ParseCurrency(text);
  const std::optional<Currency> expected = ReferenceParse(text);
  Require(parsed == expected, "ParseCurrency follows the rounding and overflow rule",
          std::string(text.substr(0, 200)) + " -> " + (parsed ? Show(*parsed) : "nullopt") +
              ", expected " + (expected ? Show(*expected) : "nullopt"));
  if (parsed) CheckTexts(*parsed, 20);
  for (const auto& [mark, point, group] : {std::tuple{coinspring::DecimalMark::Point, '.', ','},
                                           std::tuple{coinspring::DecimalMark::Comma, ',', '.'}}) {
    const coinspring::ParsedAmount got = coinspring::ParseAmount(text, mark);
    const coinspring::ParsedAmount want = ReferenceAmount(text, point, group);
    Require(got.fault == want.fault && got.value == want.value,
            "ParseAmount follows the rule of the two marks",
            std::string(text.substr(0, 200)) + " with '" + point + "' -> " +
                std::to_string(static_cast<int>(got.fault)) + " " + Show(got.value) +
                ", expected " + std::to_string(static_cast<int>(want.fault)) + " " +
                Show(want.value));
  }

  std::uint8_t head[17] = {};
  std::memcpy(head, data, std::min(size, sizeof head));
  Currency x = 0, y = 0;
  std::memcpy(&x, head, 8);
  std::memcpy(&y, head + 8, 8);
  CheckTexts(x, head[16] % 40);

  const std::optional<Currency> sum = coinspring::AddCurrency(x, y);
  const Wide exact = Wide{x} + Wide{y};
  if (exact > kMax || exact < kMin)
    Require(!sum, "AddCurrency refuses an overflowing sum", Show(x) + " + " + Show(y));
  else
    Require(sum && Wide{*sum} == exact, "AddCurrency adds", Show(x) + " + " + Show(y));
  return 0;
}
