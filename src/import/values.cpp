/*
 * Reads the date and amount cells of bank statements, and makes text fit to quote in a message.
 * ParseStatementDate moves an index through the text with Digits, either by a fixed year-first
 * form or along a strptime-like format, and must use up the whole text. ParseStatementAmount
 * collects the number, decides which mark is the decimal one and returns a count of
 * ten-thousandths. Failure is an empty result; for amounts a reason goes with it, quoted through
 * ShownText, unless the cell holds no amount at all.
 */
#include "import/values.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

#include "platform/case_fold.h"
#include "platform/cp437.h"
#include "platform/text_basics.h"

namespace coinspring {

// Moves i past the digits taken and leaves it alone when there are none. Digits beyond the limit
// stay for the next call: with 4, "20260227" gives 2026 and reading goes on at "0227". The limit
// has to stay below 10 for the value to fit an int.
std::optional<int> Digits(std::string_view text, std::size_t& i, std::size_t most) {
  std::size_t n = 0;
  int value = 0;
  while (i < text.size() && n < most && IsDigit(text[i])) {
    value = value * 10 + (text[i++] - '0');
    ++n;
  }
  if (n == 0) return std::nullopt;
  return value;
}

namespace {

constexpr std::array<const char*, 12> kMonths = {"january",   "february", "march",    "april",
                                                 "may",       "june",     "july",     "august",
                                                 "september", "october",  "november", "december"};

}  // namespace

std::string ShownText(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  while (!text.empty()) {
    const auto [cp, len] = DecodeUtf8(text);
    if (len > 0 && !IsControlCharacter(cp)) {
      out.append(text.substr(0, len));
      text.remove_prefix(len);
      continue;
    }
    // A byte that does not decode has len 0; counting it as one keeps the loop moving.
    const std::size_t n = len == 0 ? 1 : len;
    if (cp == '\r' && len == 1) {
      out += "\\r";
    } else if (cp == '\n' && len == 1) {
      out += "\\n";
    } else if (cp == '\t' && len == 1) {
      out += "\\t";
    } else {
      for (std::size_t k = 0; k < n; ++k) {
        const auto byte = static_cast<std::uint8_t>(text[k]);
        out += "\\x";
        out += kHex[byte >> 4];
        out += kHex[byte & 0xF];
      }
    }
    text.remove_prefix(n);
  }
  return out;
}

bool ValidStatementDate(const StatementDate& d) {
  return d.year >= 1 && IsDay(d.year, d.month, d.day);
}

std::optional<StatementDate> ParseStatementDate(std::string_view text,
                                                const std::optional<std::string>& format) {
  text = Trimmed(text, kWhiteSpace);
  StatementDate date;
  if (!format) {
    std::size_t i = 0;
    const std::optional<int> y = Digits(text, i, 4);
    if (!y || i != 4 || i >= text.size()) return std::nullopt;
    const char sep = text[i];
    if (sep != '-' && sep != '/' && sep != '.') return std::nullopt;
    ++i;
    const std::optional<int> m = Digits(text, i, 2);
    // The second mark must equal the first. Digits stops after two, so a three-digit month fails
    // here too, on its third digit.
    if (!m || i >= text.size() || text[i] != sep) return std::nullopt;
    ++i;
    const std::optional<int> d = Digits(text, i, 2);
    if (!d || i != text.size()) return std::nullopt;
    date = {*y, *m, *d};
    return ValidStatementDate(date) ? std::optional(date) : std::nullopt;
  }
  const std::string& f = *format;
  std::size_t i = 0;
  for (std::size_t k = 0; k < f.size(); ++k) {
    if (f[k] != '%') {
      // A blank in the format matches a run of blanks in the text, or none: "%d %b" takes "27Feb"
      // too.
      if (IsBlank(f[k])) {
        while (i < text.size() && IsBlank(text[i])) ++i;
        continue;
      }
      if (i >= text.size() || text[i] != f[k]) return std::nullopt;
      ++i;
      continue;
    }
    if (++k >= f.size()) return std::nullopt;
    // Padding flags: the digits are taken with or without leading zeros.
    while (k < f.size() && (f[k] == '-' || f[k] == '_' || f[k] == '0')) ++k;
    if (k >= f.size()) return std::nullopt;
    const char c = f[k];
    std::optional<int> n;
    switch (c) {
      case 'Y':
        while (i < text.size() && text[i] == ' ') ++i;
        // Up to four digits, taken as they stand: "26" is the year 26 here, as only %y adds a
        // century.
        n = Digits(text, i, 4);
        if (!n) return std::nullopt;
        date.year = *n;
        break;
      case 'y':
        n = Digits(text, i, 2);
        if (!n) return std::nullopt;
        // The POSIX pivot: 68 becomes 2068 and 69 becomes 1969.
        date.year = *n < 69 ? 2000 + *n : 1900 + *n;
        break;
      case 'm':
        while (i < text.size() && text[i] == ' ') ++i;
        n = Digits(text, i, 2);
        if (!n) return std::nullopt;
        date.month = *n;
        break;
      case 'd':
      case 'e':
        while (i < text.size() && text[i] == ' ') ++i;
        n = Digits(text, i, 2);
        if (!n) return std::nullopt;
        date.day = *n;
        break;
      case 'b':
      case 'h':
      case 'B': {
        const std::string rest = ToLowerAscii(text.substr(i));
        bool found = false;
        for (std::size_t m = 0; m < kMonths.size() && !found; ++m) {
          const std::string full = kMonths[m];
          // %B needs the full name. %b and %h use up three letters, so "February" leaves "ruary"
          // for the rest of the format to match.
          if (c == 'B' ? rest.compare(0, full.size(), full) == 0
                       : rest.compare(0, 3, full.substr(0, 3)) == 0) {
            i += c == 'B' ? full.size() : 3;
            date.month = static_cast<int>(m) + 1;
            found = true;
          }
        }
        if (!found) return std::nullopt;
        break;
      }
      case 'H':
      case 'k':
      case 'I':
      case 'l':
        while (i < text.size() && text[i] == ' ') ++i;
        // The hour is read only to get past it; its value is neither kept nor checked for range.
        if (!Digits(text, i, 2)) return std::nullopt;
        break;
      case 'M':
      case 'S':
        if (!Digits(text, i, 2)) return std::nullopt;
        break;
      case 'p':
      case 'P': {
        const std::string ampm = ToLowerAscii(text.substr(i, 2));
        if (ampm != "am" && ampm != "pm") return std::nullopt;
        i += 2;
        break;
      }
      case '%':
        if (i >= text.size() || text[i] != '%') return std::nullopt;
        ++i;
        break;
      default:
        return std::nullopt;
    }
  }
  // Text left over refuses the date: "2026-02-27 10:00" does not match "%Y-%m-%d".
  if (i != text.size()) return std::nullopt;
  return ValidStatementDate(date) ? std::optional(date) : std::nullopt;
}

// Example: "-1.234,50" counts one minus and collects "1.234,50"; the comma comes last and so is
// the decimal mark; whole "1234" and fraction "5000" make 12345000, returned as -12345000.
std::optional<Currency> ParseStatementAmount(std::string_view text, std::optional<char> mark,
                                             std::string& reason) {
  // Left empty beside an empty result, it tells the caller that the cell holds no amount, only
  // blanks, signs or parentheses.
  reason.clear();
  // How the reasons quote the text, made only for a reason.
  const auto shown = [text] { return "amount \"" + ShownText(Trimmed(text, kWhiteSpace)) + "\""; };
  int minus = 0;
  bool parens = false;
  std::string number;  // digits and the marks '.' and ','
  bool digitsSeen = false, afterDigits = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (IsDigit(c)) {
      // A digit after something has ended the number would start a second one, as in "12-05" or
      // "12 EUR 5".
      if (afterDigits) {
        reason = shown() + " is not a number";
        return std::nullopt;
      }
      number += c;
      digitsSeen = true;
    } else if (c == '.' || c == ',') {
      // Marks after the number has ended are dropped ("12 kr."), and so is a mark before it with
      // no digit right behind ("Fr. 12").
      if (digitsSeen && !afterDigits)
        number += c;
      else if (!digitsSeen && i + 1 < text.size() && IsDigit(text[i + 1]))
        number += c;  // ".50"
    } else if ((c == ' ' || c == '\'') && digitsSeen && !afterDigits && i + 1 < text.size() &&
               IsDigit(text[i + 1])) {
      // A blank or an apostrophe between digits groups them.
    } else if (c == '-') {
      ++minus;
      if (digitsSeen) afterDigits = true;
    } else if (c == '+') {
      if (digitsSeen) afterDigits = true;
    } else if (c == '(' || c == ')') {
      parens = true;
      if (digitsSeen) afterDigits = true;
    } else if (digitsSeen) {
      afterDigits = true;  // a currency name or symbol after the number
    }
  }
  if (!digitsSeen) {
    if (!Trimmed(text, kWhiteSpace).empty() &&
        Trimmed(text, kWhiteSpace).find_first_not_of("+-() ") != std::string_view::npos)
      reason = shown() + " is not a number";
    return std::nullopt;
  }
  // The number is digits with single marks between them (a mark may end
  // it, "12.", or begin it, ".50"); a word glued to it in small letters
  // ("12abc", "-18.4x") reads as a mistake, where "12 kr" or "12EUR" name a
  // currency; parentheses come in a pair around it.
  const auto isMark = [](char c) { return c == '.' || c == ','; };
  // A mark that ends the number is its decimal mark, and so its only one.
  bool badMarks =
      isMark(number.back()) && std::count(number.begin(), number.end(), number.back()) > 1;
  for (std::size_t k = 1; k < number.size(); ++k)
    if (isMark(number[k]) && isMark(number[k - 1])) badMarks = true;
  if (badMarks) {
    reason = shown() + " is not a number";
    return std::nullopt;
  }
  {
    // Finds the characters that touch the number, stepping over marks at its ends so that in
    // "x.50" the x is the neighbour. Both searches succeed, since digitsSeen is true.
    const std::size_t firstDigit = text.find_first_of("0123456789");
    std::size_t before = firstDigit, after = text.find_last_of("0123456789") + 1;
    if (before > 0 && isMark(text[before - 1])) --before;
    while (after < text.size() && isMark(text[after])) ++after;
    const auto small = [](char c) { return c >= 'a' && c <= 'z'; };
    const std::size_t opens = static_cast<std::size_t>(std::count(text.begin(), text.end(), '('));
    const std::size_t closes = static_cast<std::size_t>(std::count(text.begin(), text.end(), ')'));
    // No parentheses, or one pair outside the number: "(12.50)" passes, while "(12.50" lacks its
    // closing one and is refused.
    const bool parensPaired =
        opens == closes && opens <= 1 &&
        (opens == 0 || (text.find('(') < firstDigit && text.find(')') >= after));
    if ((before > 0 && small(text[before - 1])) || (after < text.size() && small(text[after])) ||
        !parensPaired) {
      reason = shown() + " is not a number";
      return std::nullopt;
    }
  }
  // Which mark is the decimal one.
  char decimal = 0;
  // A given mark settles it: with ',' the text "1.234" is 1234 and gives 12340000; without one the
  // lone dot is taken as decimal and gives 12340.
  if (mark) {
    decimal = *mark;
  } else {
    const std::size_t lastDot = number.rfind('.'), lastComma = number.rfind(',');
    if (lastDot != std::string::npos && lastComma != std::string::npos) {
      decimal = lastDot > lastComma ? '.' : ',';
    } else if (lastDot != std::string::npos || lastComma != std::string::npos) {
      const char m = lastDot != std::string::npos ? '.' : ',';
      // A lone kind of mark that appears more than once groups: "1.234.567" leaves decimal at 0
      // and its digits all go to whole.
      if (std::count(number.begin(), number.end(), m) == 1) decimal = m;
    }
  }
  if (decimal != 0 && std::count(number.begin(), number.end(), decimal) > 1) {
    reason = shown() + " is not a number";
    return std::nullopt;
  }
  std::string whole, fraction;
  bool inFraction = false;
  for (char c : number) {
    if (c == decimal) {
      inFraction = true;
    } else if (IsDigit(c)) {
      (inFraction ? fraction : whole) += c;
    } else if (inFraction) {
      reason = shown() + " is not a number";  // a thousands mark after the decimal one
      return std::nullopt;
    }
  }
  // Refused, not rounded, and zeros count as well: "1.50000" has five.
  if (fraction.size() > 4) {
    reason = shown() + " has more than four decimals";
    return std::nullopt;
  }
  // Padding to four places is what scales the value: "12.5" becomes "12" and "5000", so 125000.
  fraction.resize(4, '0');
  std::uint64_t value = 0;
  for (char c : whole + fraction) {
    const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    // Tested before multiplying: with value at most (max - digit) / 10, the next step stays within
    // max and cannot wrap.
    if (value > (static_cast<std::uint64_t>(std::numeric_limits<Currency>::max()) - digit) / 10) {
      reason = shown() + " is too large";
      return std::nullopt;
    }
    value = value * 10 + digit;
  }
  // Each minus flips the sign and parentheses flip it once more, so "5-" is negative and "(-5)"
  // positive.
  const bool negative = ((minus + (parens ? 1 : 0)) % 2) == 1;
  const Currency amount = static_cast<Currency>(value);
  return negative ? -amount : amount;
}

}  // namespace coinspring
