/*
 * Finds the bank transactions in the raw text of an OFX statement and turns their written dates
 * and amounts into checked values. The scan lists the tags in one pass, then walks that list and
 * keeps each transaction's line and value strings just as they are written. Parsing is a separate
 * step on those strings, so a transaction with a bad date is still found and can be reported with
 * its line. The parsers return an empty optional for bad input and put the cause, with the text
 * shown, in the caller's reason string.
 */
#include "import/ofx_text.h"

#include <algorithm>

#include "platform/case_fold.h"
#include "platform/text_basics.h"

namespace coinspring {

namespace {

// One tag of the text: `<NAME>` or `</NAME>`, blanks allowed around the
// name and any case; what follows a start tag up to the next tag is its
// value (OFX 1 writes leaf values without an end tag).
struct Tag {
  std::string name;  // lower case
  bool end = false;
  std::size_t at = 0;     // where '<' is
  std::size_t after = 0;  // just past '>'
};

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool NameChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '_' || c == '-';
}

// Lists start and end tags in text order without checking that they nest or match, since OFX 1
// leaves end tags out.
std::vector<Tag> ScanTags(std::string_view text) {
  std::vector<Tag> tags;
  std::size_t pos = 0;
  while ((pos = text.find('<', pos)) != std::string_view::npos) {
    if (text.substr(pos, 4) == "<!--") {
      const std::size_t close = text.find("-->", pos + 4);
      // A comment that is not closed swallows the rest of the text, so the tags found before it
      // are all there are.
      if (close == std::string_view::npos) break;
      pos = close + 3;
      continue;
    }
    Tag tag;
    tag.at = pos;
    std::size_t i = pos + 1;
    while (i < text.size() && Blank(text[i])) ++i;
    if (i < text.size() && text[i] == '/') {
      tag.end = true;
      ++i;
      while (i < text.size() && Blank(text[i])) ++i;
    }
    const std::size_t nameBegin = i;
    while (i < text.size() && NameChar(text[i])) ++i;
    tag.name = ToLowerAscii(text.substr(nameBegin, i - nameBegin));
    while (i < text.size() && Blank(text[i])) ++i;
    if (tag.name.empty() || i >= text.size() || text[i] != '>') {
      // "<?xml ...?>", "<!DOCTYPE ...>" or a stray '<': no tag of ours.
      pos = nameBegin;
      continue;
    }
    tag.after = i + 1;
    tags.push_back(std::move(tag));
    pos = i + 1;
  }
  return tags;
}

}  // namespace

std::vector<OfxWrittenTransaction> ScanOfxTransactions(std::string_view text) {
  const std::vector<Tag> tags = ScanTags(text);
  std::vector<OfxWrittenTransaction> found;
  // Lines end with LF, CR LF or a lone CR, as in the other statements.
  int line = 1;
  std::size_t counted = 0;  // lines are counted up to here
  // Counting resumes where the last call stopped, which keeps the whole scan linear but needs
  // calls with rising positions; the tags come in text order. The CR of a CR LF is passed over and
  // its LF counted, so the pair is one line end.
  auto lineAt = [&](std::size_t at) {
    for (; counted < at; ++counted)
      line += text[counted] == '\n' ||
              (text[counted] == '\r' && (counted + 1 == text.size() || text[counted + 1] != '\n'));
    return line;
  };
  // The value runs to the next listed tag of either kind, so "<TRNAMT>-5.00<FITID>7" gives "-5.00"
  // and "7".
  auto valueOf = [&](std::size_t k) {
    const std::size_t begin = tags[k].after;
    const std::size_t end = k + 1 < tags.size() ? tags[k + 1].at : text.size();
    return std::string(Trimmed(text.substr(begin, end - begin), kWhiteSpace));
  };
  // The values are taken from the first DTPOSTED, TRNAMT and FITID of each
  // STMTTRN: none of the aggregates inside one (PAYEE, CURRENCY,
  // BANKACCTTO) has them.
  OfxWrittenTransaction* open = nullptr;
  for (std::size_t k = 0; k < tags.size(); ++k) {
    const Tag& tag = tags[k];
    if (tag.name == "stmttrn") {
      if (tag.end) {
        open = nullptr;
      } else {
        found.push_back({});
        // The push may move the vector's elements, so the pointer is taken afresh after each one.
        // A new start tag also ends a transaction whose end tag is missing.
        open = &found.back();
        open->line = lineAt(tag.at);
      }
      continue;
    }
    if (open == nullptr || tag.end) continue;
    std::optional<std::string>* slot = tag.name == "dtposted" ? &open->posted
                                       : tag.name == "trnamt" ? &open->amount
                                       : tag.name == "fitid"  ? &open->fitid
                                                              : nullptr;
    // An empty value fills the slot too, so a later tag of the same name does not replace it.
    if (slot != nullptr && !*slot) *slot = valueOf(k);
  }
  return found;
}

std::optional<StatementDate> ParseOfxDate(std::string_view text, std::string& reason) {
  const std::string shown = "DTPOSTED \"" + ShownText(text) + "\"";
  std::size_t i = 0;
  while (i < text.size() && IsDigit(text[i])) ++i;
  const std::string_view digits = text.substr(0, i);
  if (digits.size() != 8 && digits.size() != 12 && digits.size() != 14) {
    reason = shown + " is no date (YYYYMMDD, then the time)";
    return std::nullopt;
  }
  const StatementDate date{DigitsValue(digits.substr(0, 4)), DigitsValue(digits.substr(4, 2)),
                           DigitsValue(digits.substr(6, 2))};
  if (!ValidStatementDate(date)) {
    reason = shown + " is no day";
    return std::nullopt;
  }
  // The time is checked but not returned; neither it nor the zone shifts the day.
  if (digits.size() > 8) {
    const int hour = DigitsValue(digits.substr(8, 2));
    const int minute = DigitsValue(digits.substr(10, 2));
    const int second = digits.size() == 14 ? DigitsValue(digits.substr(12, 2)) : 0;
    // Second 60 is let through for a leap second.
    if (hour > 23 || minute > 59 || second > 60) {
      reason = shown + " is no time of day";
      return std::nullopt;
    }
    if (digits.size() == 14 && i < text.size() && text[i] == '.') {
      const std::size_t begin = ++i;
      while (i < text.size() && IsDigit(text[i])) ++i;
      if (i == begin) {
        reason = shown + " has a point without the fraction of a second";
        return std::nullopt;
      }
    }
  }
  while (i < text.size() && Blank(text[i])) ++i;
  // From here on there is a character at i, which the zone check reads.
  if (i == text.size()) return date;
  // The zone: an offset of hours from UTC within the ones in use
  // (-12 to +14), then an optional name.
  const std::size_t close = text.find(']', i);
  if (text[i] != '[' || close == std::string_view::npos || close + 1 != text.size()) {
    reason = shown + " has more than a date, a time and a zone";
    return std::nullopt;
  }
  std::string_view zone = text.substr(i + 1, close - i - 1);
  const std::size_t colon = zone.find(':');
  std::string_view offset = zone.substr(0, colon);
  if (colon != std::string_view::npos) {
    const std::string_view zoneName = zone.substr(colon + 1);
    if (!std::all_of(zoneName.begin(), zoneName.end(), [](char c) {
          return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '/';
        })) {
      reason = shown + " names its zone with more than letters";
      return std::nullopt;
    }
  }
  const bool negative = !offset.empty() && offset[0] == '-';
  if (!offset.empty() && (offset[0] == '-' || offset[0] == '+')) offset.remove_prefix(1);
  const std::size_t point = offset.find('.');
  const std::string_view hours = offset.substr(0, point);
  const std::string_view fraction =
      point == std::string_view::npos ? std::string_view("0") : offset.substr(point + 1);
  if (!AllDigits(hours) || hours.size() > 2 || !AllDigits(fraction) || fraction.size() > 2) {
    reason = shown + " has a zone offset that is no number of hours";
    return std::nullopt;
  }
  // One decimal counts tenths of an hour, two count hundredths: "5.5" is 300 + 30 = 330 minutes,
  // "5.75" is 300 + 45 = 345.
  const int minutes =
      DigitsValue(hours) * 60 +
      (fraction.size() == 1 ? DigitsValue(fraction) * 6 : DigitsValue(fraction) * 60 / 100);
  if (minutes > (negative ? 12 : 14) * 60) {
    reason = shown + " has a zone offset out of range (-12 to +14 hours)";
    return std::nullopt;
  }
  return date;
}

std::optional<Currency> ParseOfxAmount(std::string_view text, std::string& reason) {
  const std::string shown = "TRNAMT \"" + ShownText(text) + "\"";
  std::string_view s = text;
  const bool negative = !s.empty() && s[0] == '-';
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) s.remove_prefix(1);
  // Point and comma both mark decimals, not thousands: "1,234.56" splits at the comma, and
  // "234.56" then fails as digits.
  const std::size_t point = s.find_first_of(".,");
  const std::string_view whole = s.substr(0, point);
  const std::string_view decimals =
      point == std::string_view::npos ? std::string_view() : s.substr(point + 1);
  const bool wholeOk = whole.empty() || AllDigits(whole);
  const bool decimalsOk = decimals.empty() || AllDigits(decimals);
  // Either side of the point may be empty, as in ".5" or "5.", but not both.
  if (!wholeOk || !decimalsOk || (whole.empty() && decimals.empty())) {
    reason = text.empty() ? "TRNAMT is empty" : shown + " is no amount";
    return std::nullopt;
  }
  if (decimals.size() > 4) {
    reason = shown + " has more than four decimals";
    return std::nullopt;
  }
  // Leading zeros do not count towards the size limit. Thirteen digits and four decimals make at
  // most 17, which a 64-bit integer holds.
  std::size_t first = whole.find_first_not_of('0');
  if (first == std::string_view::npos) first = whole.size();
  if (whole.size() - first > 13) {
    reason = shown + " is too large";
    return std::nullopt;
  }
  Currency value = 0;
  for (const char c : whole.substr(first)) value = value * 10 + (c - '0');
  // Missing decimals are filled with zeros, so the result counts ten-thousandths: "-12.5" becomes
  // 125000, then -125000.
  for (std::size_t d = 0; d < 4; ++d)
    value = value * 10 + (d < decimals.size() ? decimals[d] - '0' : 0);
  return negative ? -value : value;
}

OfxValues ReadOfxValues(const OfxWrittenTransaction& transaction) {
  OfxValues values;
  if (!transaction.posted) {
    values.reason = "a transaction without a posted date (DTPOSTED)";
    return values;
  }
  if (!transaction.amount) {
    values.reason = "a transaction without an amount (TRNAMT)";
    return values;
  }
  std::optional<StatementDate> date = ParseOfxDate(*transaction.posted, values.reason);
  if (!date) return values;
  const std::optional<Currency> amount = ParseOfxAmount(*transaction.amount, values.reason);
  if (!amount) return values;
  // The date is set only once the amount has parsed too, so callers can test it alone to know that
  // both values hold; otherwise the reason is filled.
  values.date = date;
  values.amount = *amount;
  return values;
}

bool LooksLikeOfx(std::string_view text) {
  // Only the first 4096 bytes are looked at, in lower case, so the cost does not grow with the
  // file; a shorter text is taken whole.
  const std::string head = ToLowerAscii(text.substr(0, 4096));
  if (head.find("ofxheader") != std::string::npos) return true;
  // An XML declaration alone would fit other formats, so the root tag must be there as well.
  return head.find("<?xml") != std::string::npos && head.find("<ofx>") != std::string::npos;
}

}  // namespace coinspring
