// The amount parser and the amount texts. The whole input is parsed as a
// typed amount and checked against the rule worked out in 128-bit
// arithmetic; its first bytes are also read as two amounts and a field
// width, whose texts must read back as the amounts they show.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "ledger/currency.h"
#include "ledger/export.h"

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
