#include "import/csv_rules.h"

#include <re2/re2.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <limits>

#include "import/text_encoding.h"
#include "ledger/record_file.h"
#include "platform/cp437.h"

namespace coinspring {

namespace {

// Bounds on include: how deep a chain of files may go, and how many files
// one rules file may bring in, all told.
constexpr std::size_t kMostIncludeDepth = 8;
constexpr int kMostIncludedFiles = 100;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (IsBlank(s.front()) || s.front() == '\r' || s.front() == '\n'))
    s.remove_prefix(1);
  while (!s.empty() && (IsBlank(s.back()) || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// A letter's small form, for the alphabets of Europe: Latin-1, Latin
// Extended-A, Greek and Cyrillic. Field names are told apart without case,
// as hledger does over all of Unicode.
char32_t LowerLetter(char32_t c) {
  if (c >= 'A' && c <= 'Z') return c + 0x20;
  if (c < 0xC0) return c;
  if (c <= 0xDE) return c == 0xD7 ? c : c + 0x20;
  if (c >= 0x100 && c <= 0x17F) {
    if (c == 0x130) return 'i';
    if (c == 0x178) return 0xFF;
    // Pairs begin on an even code point, but for 0139-0148 and 0179-017E.
    const bool oddPairs = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    if (c == 0x138 || c == 0x149 || c == 0x17F) return c;
    return (c % 2 == 1) == oddPairs ? c + 1 : c;
  }
  if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 0x20;
  if (c >= 0x410 && c <= 0x42F) return c + 0x20;
  if (c >= 0x400 && c <= 0x40F) return c + 0x50;
  return c;
}

// Whether a character may be part of a field name in a %reference: ASCII
// letters, digits, _ and -, and the letters beyond ASCII (roughly: what is
// not a symbol, a punctuation mark or a blank).
bool IsNameCharacter(char32_t c) {
  if (c < 0x80) return std::isalnum(static_cast<int>(c)) || c == '_' || c == '-';
  if (c < 0xC0) return c == 0xAA || c == 0xB5 || c == 0xBA;
  if (c == 0xD7 || c == 0xF7) return false;
  if (c >= 0x2000 && c <= 0x2BFF) return false;  // punctuation, currency signs, symbols
  if (c >= 0x3000 && c <= 0x303F) return false;
  return true;
}

// A field name in its small form; bytes that are not UTF-8 stay as they are.
std::string LowerName(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  while (!s.empty()) {
    const auto [cp, len] = DecodeUtf8(s);
    if (len == 0) {
      out += s.front();
      s.remove_prefix(1);
      continue;
    }
    AppendUtf8(out, LowerLetter(cp));
    s.remove_prefix(len);
  }
  return out;
}

// The standard field names a rule may assign.
bool IsHledgerField(const std::string& name) {
  static const char* const kPlain[] = {"date",        "date2",    "status",  "code",
                                       "description", "comment",  "amount",  "amount-in",
                                       "amount-out",  "currency", "balance", "account"};
  if (std::find(std::begin(kPlain), std::end(kPlain), name) != std::end(kPlain)) return true;
  for (const char* prefix : {"account", "amount", "comment", "currency", "balance"}) {
    const std::string p(prefix);
    if (name.size() <= p.size() || name.compare(0, p.size(), p) != 0) continue;
    std::string_view rest = std::string_view(name).substr(p.size());
    std::size_t digits = 0;
    while (digits < rest.size() && IsDigit(rest[digits])) ++digits;
    if (digits == 0 || digits > 2) continue;
    rest.remove_prefix(digits);
    if (rest.empty() || (p == "amount" && (rest == "-in" || rest == "-out"))) return true;
  }
  return false;
}

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0)) return 29;
  return kDays[month - 1];
}

// Reads up to `most` digits (at least one) at text[i].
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

constexpr std::array<const char*, 12> kMonths = {"january",   "february", "march",    "april",
                                                 "may",       "june",     "july",     "august",
                                                 "september", "october",  "november", "december"};

// An account written (name) or [name]: a virtual posting, which hledger
// leaves out of the transaction's balance.
bool IsVirtualAccount(std::string_view account) {
  return account.size() >= 2 && ((account.front() == '(' && account.back() == ')') ||
                                 (account.front() == '[' && account.back() == ']'));
}

// Why a pattern could not be read, in a few words.
const char* PatternFault(re2::RE2::ErrorCode code) {
  switch (code) {
    case re2::RE2::ErrorBadEscape:
      return "an unknown escape";
    case re2::RE2::ErrorBadCharClass:
      return "an unknown character class";
    case re2::RE2::ErrorBadCharRange:
      return "a character range backwards";
    case re2::RE2::ErrorMissingBracket:
      return "a [ without its ]";
    case re2::RE2::ErrorMissingParen:
      return "a ( without its )";
    case re2::RE2::ErrorUnexpectedParen:
      return "a ) without its (";
    case re2::RE2::ErrorTrailingBackslash:
      return "a \\ at the end";
    case re2::RE2::ErrorRepeatArgument:
      return "a repetition of nothing";
    case re2::RE2::ErrorRepeatSize:
      return "a repetition count too large";
    case re2::RE2::ErrorRepeatOp:
      return "a repetition repeated";
    case re2::RE2::ErrorBadPerlOp:
      return "an unknown (? group";
    case re2::RE2::ErrorBadUTF8:
      return "bytes that are not UTF-8";
    case re2::RE2::ErrorPatternTooLarge:
      return "too large";
    default:
      return "not readable";
  }
}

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

SeparatedReader::SeparatedReader(std::string_view text, char separator, bool keepQuotedLineBreaks)
    : text_(text), separator_(separator), keepQuotedLineBreaks_(keepQuotedLineBreaks) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (text_.substr(0, kByteOrderMark.size()) == kByteOrderMark)
    text_.remove_prefix(kByteOrderMark.size());
}

bool SeparatedReader::Next(SeparatedRecord& record) {
  const std::string_view text = text_;
  std::size_t& i = at_;
  // Steps over one line end at text[i] (CR LF, LF or CR) and counts it.
  auto lineEnd = [&]() {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    ++i;
    ++line_;
  };
  while (i < text.size() && (text[i] == '\r' || text[i] == '\n')) lineEnd();  // empty lines
  if (i >= text.size()) return false;
  record.line = line_;
  record.unterminatedQuote = false;
  std::size_t count = 0;
  bool done = false;
  while (!done) {
    if (count == record.fields.size()) record.fields.emplace_back();
    std::string& field = record.fields[count++];
    field.clear();
    if (i < text.size() && text[i] == '"') {
      ++i;
      for (;;) {
        if (i >= text.size()) {
          record.unterminatedQuote = true;
          break;
        }
        if (text[i] == '"') {
          if (i + 1 < text.size() && text[i + 1] == '"') {
            field += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        if (text[i] == '\r' || text[i] == '\n') {
          if (keepQuotedLineBreaks_) {
            const std::size_t start = i;
            lineEnd();
            field.append(text.data() + start, i - start);
            continue;
          }
          // As hledger has it: a run of blanks and line breaks becomes one
          // blank, however many lines it spans.
          while (!field.empty() && IsBlank(field.back())) field.pop_back();
          while (i < text.size() && (IsBlank(text[i]) || text[i] == '\r' || text[i] == '\n')) {
            if (IsBlank(text[i]))
              ++i;
            else
              lineEnd();
          }
          field += ' ';
          continue;
        }
        field += text[i++];
      }
    }
    std::size_t end = i;
    while (end < text.size() && text[end] != separator_ && text[end] != '\r' && text[end] != '\n')
      ++end;
    field.append(text.data() + i, end - i);
    i = end;
    if (i < text.size() && text[i] == separator_) {
      ++i;
    } else {
      if (i < text.size()) lineEnd();
      done = true;
    }
  }
  record.fields.resize(count);
  return true;
}

std::vector<SeparatedRecord> SplitSeparated(std::string_view text, char separator) {
  std::vector<SeparatedRecord> records;
  SeparatedReader reader(text, separator);
  SeparatedRecord record;
  while (reader.Next(record)) records.push_back(record);
  return records;
}

bool ValidStatementDate(const StatementDate& d) {
  return d.year >= 1 && d.month >= 1 && d.month <= 12 && d.day >= 1 &&
         d.day <= DaysInMonth(d.year, d.month);
}

std::optional<StatementDate> ParseStatementDate(std::string_view text,
                                                const std::optional<std::string>& format) {
  text = Trim(text);
  StatementDate date;
  if (!format) {
    std::size_t i = 0;
    const std::optional<int> y = Digits(text, i, 4);
    if (!y || i != 4 || i >= text.size()) return std::nullopt;
    const char sep = text[i];
    if (sep != '-' && sep != '/' && sep != '.') return std::nullopt;
    ++i;
    const std::optional<int> m = Digits(text, i, 2);
    if (!m || i >= text.size() || text[i] != sep) return std::nullopt;
    ++i;
    const std::optional<int> d = Digits(text, i, 2);
    if (!d || i != text.size()) return std::nullopt;
    date = {*y, *m, *d};
    return ValidStatementDate(date) ? std::optional(date) : std::nullopt;
  }
  const std::string& f = *format;
  std::size_t i = 0;
  bool pm = false, twelveHour = false;
  std::optional<int> hour;
  for (std::size_t k = 0; k < f.size(); ++k) {
    if (f[k] != '%') {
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
        n = Digits(text, i, 4);
        if (!n) return std::nullopt;
        date.year = *n;
        break;
      case 'y':
        n = Digits(text, i, 2);
        if (!n) return std::nullopt;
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
        const std::string rest = Lower(text.substr(i));
        bool found = false;
        for (std::size_t m = 0; m < kMonths.size() && !found; ++m) {
          const std::string full = kMonths[m];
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
        hour = Digits(text, i, 2);
        if (!hour) return std::nullopt;
        twelveHour = c == 'I' || c == 'l';
        break;
      case 'M':
      case 'S':
        if (!Digits(text, i, 2)) return std::nullopt;
        break;
      case 'p':
      case 'P': {
        const std::string ampm = Lower(text.substr(i, 2));
        if (ampm != "am" && ampm != "pm") return std::nullopt;
        pm = ampm == "pm";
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
  (void)pm;
  (void)twelveHour;
  if (i != text.size()) return std::nullopt;
  return ValidStatementDate(date) ? std::optional(date) : std::nullopt;
}

std::optional<Currency> ParseStatementAmount(std::string_view text, std::optional<char> mark,
                                             std::string& reason) {
  reason.clear();
  // How the reasons quote the text, made only for a reason.
  const auto shown = [text] { return "amount \"" + ShownText(Trim(text)) + "\""; };
  int minus = 0;
  bool parens = false;
  std::string number;  // digits and the marks '.' and ','
  bool digitsSeen = false, afterDigits = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (IsDigit(c)) {
      if (afterDigits) {
        reason = shown() + " is not a number";
        return std::nullopt;
      }
      number += c;
      digitsSeen = true;
    } else if (c == '.' || c == ',') {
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
    if (!Trim(text).empty() && Trim(text).find_first_not_of("+-() ") != std::string_view::npos)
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
    const std::size_t firstDigit = text.find_first_of("0123456789");
    std::size_t before = firstDigit, after = text.find_last_of("0123456789") + 1;
    if (before > 0 && isMark(text[before - 1])) --before;
    while (after < text.size() && isMark(text[after])) ++after;
    const auto small = [](char c) { return c >= 'a' && c <= 'z'; };
    const std::size_t opens = static_cast<std::size_t>(std::count(text.begin(), text.end(), '('));
    const std::size_t closes = static_cast<std::size_t>(std::count(text.begin(), text.end(), ')'));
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
  if (mark) {
    decimal = *mark;
  } else {
    const std::size_t lastDot = number.rfind('.'), lastComma = number.rfind(',');
    if (lastDot != std::string::npos && lastComma != std::string::npos) {
      decimal = lastDot > lastComma ? '.' : ',';
    } else if (lastDot != std::string::npos || lastComma != std::string::npos) {
      const char m = lastDot != std::string::npos ? '.' : ',';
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
  if (fraction.size() > 4) {
    reason = shown() + " has more than four decimals";
    return std::nullopt;
  }
  fraction.resize(4, '0');
  std::uint64_t value = 0;
  for (char c : whole + fraction) {
    const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    if (value > (static_cast<std::uint64_t>(std::numeric_limits<Currency>::max()) - digit) / 10) {
      reason = shown() + " is too large";
      return std::nullopt;
    }
    value = value * 10 + digit;
  }
  const bool negative = ((minus + (parens ? 1 : 0)) % 2) == 1;
  const Currency amount = static_cast<Currency>(value);
  return negative ? -amount : amount;
}

CsvRules CsvRules::Parse(FileOps& files, std::string_view text, const std::string& name,
                         const std::filesystem::path& baseDir,
                         std::vector<StatementProblem>& problems) {
  CsvRules rules;
  IncludeState state;
  std::error_code error;
  state.chain.push_back(std::filesystem::absolute(name, error).lexically_normal());
  const std::size_t first = problems.size();
  rules.ParseInto(files, text, name, baseDir, problems, state);
  // A file included from several places tells its problems once.
  std::vector<StatementProblem> told;
  for (std::size_t i = first; i < problems.size(); ++i) {
    const StatementProblem& p = problems[i];
    const bool again = std::any_of(told.begin(), told.end(), [&](const StatementProblem& t) {
      return t.file == p.file && t.line == p.line && t.reason == p.reason;
    });
    if (!again) told.push_back(std::move(problems[i]));
  }
  problems.resize(first);
  problems.insert(problems.end(), std::make_move_iterator(told.begin()),
                  std::make_move_iterator(told.end()));
  rules.Prepare();
  return rules;
}

void CsvRules::ParseInto(FileOps& files, std::string_view text, const std::string& name,
                         const std::filesystem::path& baseDir,
                         std::vector<StatementProblem>& problems, IncludeState& state) {
  std::vector<std::string> lines;
  {
    std::size_t start = 0;
    while (start <= text.size()) {
      std::size_t end = text.find('\n', start);
      if (end == std::string_view::npos) end = text.size();
      std::string_view l = text.substr(start, end - start);
      if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
      lines.emplace_back(l);
      start = end + 1;
    }
  }
  if (!lines.empty() && lines[0].compare(0, 3, "\xEF\xBB\xBF") == 0) lines[0].erase(0, 3);
  auto problem = [&](std::size_t at, std::string reason) {
    problems.push_back({name, static_cast<int>(at + 1), std::move(reason)});
  };
  auto isComment = [](std::string_view t) {
    return t.empty() || t[0] == '#' || t[0] == ';' || t[0] == '*';
  };
  // "NAME VALUE" split at the first run of blanks.
  auto split = [](std::string_view t) {
    std::size_t sp = 0;
    while (sp < t.size() && !IsBlank(t[sp])) ++sp;
    std::string_view value = t.substr(sp);
    while (!value.empty() && IsBlank(value.front())) value.remove_prefix(1);
    while (!value.empty() && IsBlank(value.back())) value.remove_suffix(1);
    return std::pair<std::string, std::string>(std::string(t.substr(0, sp)), std::string(value));
  };
  // Patterns are read as RE2 reads them, which takes the extended POSIX
  // syntax hledger documents (and Perl's \\w, \\s, \\d, \\b besides); its
  // automata never backtrack nor recurse, so a pattern costs time linear in
  // the text it is matched against, whatever its shape.
  auto compile = [&](std::size_t at, std::string_view pattern) -> std::shared_ptr<const re2::RE2> {
    re2::RE2::Options options;
    options.set_encoding(re2::RE2::Options::EncodingUTF8);
    options.set_case_sensitive(false);  // with Unicode's case folding: é is É
    options.set_log_errors(false);
    auto re =
        std::make_shared<const re2::RE2>(re2::StringPiece(pattern.data(), pattern.size()), options);
    if (re->ok()) return re;
    problem(at, "the pattern \"" + ShownText(pattern) + "\" is not a regular expression (" +
                    PatternFault(re->error_code()) + ")");
    return nullptr;
  };
  auto matcherOf = [&](std::size_t at, std::string_view t) {
    Matcher m;
    if (!t.empty() && t[0] == '&') {
      m.andWithPrevious = true;
      t.remove_prefix(1);
      t = Trim(t);
    }
    if (!t.empty() && t[0] == '%') {
      std::size_t e = 1;
      while (e < t.size() && !IsBlank(t[e])) ++e;
      m.field = std::string(t.substr(1, e - 1));
      t = Trim(t.substr(e));
    }
    m.pattern = compile(at, t);
    m.patternText = std::string(t);
    return m;
  };

  // A table of if rules from lines[at] ("if,account2,comment"): each row
  // until a blank line is a pattern (up to the first separator, %field
  // before it for a field) and the values of those fields, an if block of
  // its own, so the last matching row wins. As hledger reads it, a pattern
  // runs on over line ends until it meets a separator: a line without one
  // (a comment too) joins the line after it. Gives the table's last line.
  auto parseTable = [&](std::size_t at) -> std::size_t {
    const std::string_view header = Trim(lines[at]);
    const char sep = header[2];
    std::vector<std::string> names;
    bool good = true;
    for (std::string_view rest = header.substr(3);;) {
      const std::size_t cut = rest.find(sep);
      const std::string field(rest.substr(0, cut));
      if (!IsHledgerField(field)) {
        problem(at, "\"" + ShownText(field) + "\" is not a field that a rule can set");
        good = false;
      }
      names.push_back(field);
      if (cut == std::string_view::npos) break;
      rest.remove_prefix(cut + 1);
    }
    std::size_t k = at + 1;
    std::size_t rows = 0;
    while (k < lines.size() && !lines[k].empty()) {
      const std::size_t first = k;
      if (IsBlank(lines[k][0])) {
        problem(k, "an indented line in a table of if rules");
        return k;
      }
      std::string pattern;
      std::size_t cut = lines[k].find(sep);
      while (cut == std::string::npos) {
        pattern += lines[k];
        pattern += '\n';
        if (++k >= lines.size()) {
          problem(first, std::string("a line of a table of if rules without its ") + sep);
          return k - 1;
        }
        cut = lines[k].find(sep);
      }
      pattern.append(lines[k], 0, cut);
      std::vector<std::string> values;
      for (std::string_view rest = std::string_view(lines[k]).substr(cut + 1);;) {
        const std::size_t c = rest.find(sep);
        values.emplace_back(rest.substr(0, c));
        if (c == std::string_view::npos) break;
        rest.remove_prefix(c + 1);
      }
      if (values.size() != names.size()) {
        problem(first, "a line of a table of if rules has " + std::to_string(values.size()) +
                           (values.size() == 1 ? " value" : " values") +
                           " where its first line names " + std::to_string(names.size()));
        return k;
      }
      Block block;
      Matcher m;
      std::string_view p = pattern;
      if (!p.empty() && p[0] == '%') {
        std::size_t e = 1;
        while (e < p.size() && !IsBlank(p[e])) ++e;
        m.field = std::string(p.substr(1, e - 1));
        p.remove_prefix(e);
        while (!p.empty() && IsBlank(p.front())) p.remove_prefix(1);
      }
      m.pattern = compile(first, p);
      m.patternText = std::string(p);
      block.matchers.push_back(std::move(m));
      for (std::size_t i = 0; i < names.size(); ++i)
        block.assignments.push_back({names[i], std::move(values[i])});
      if (good) blocks_.push_back(std::move(block));
      ++rows;
      ++k;
    }
    if (rows == 0) problem(at, "a table of if rules without a line of patterns and values");
    return k - 1;
  };

  Block top;  // the top-level assignments gathered so far
  auto flushTop = [&]() {
    if (!top.assignments.empty()) blocks_.push_back(std::move(top));
    top = Block{};
  };

  for (std::size_t n = 0; n < lines.size(); ++n) {
    const std::string& raw = lines[n];
    const std::string_view t = Trim(raw);
    if (isComment(t)) continue;
    if (IsBlank(raw[0])) {
      problem(n, "an indented rule outside an if block");
      continue;
    }
    // A table of if rules: "if" and a separator, then the fields it sets.
    if (t.size() > 2 && t.compare(0, 2, "if") == 0 &&
        std::ispunct(static_cast<unsigned char>(t[2]))) {
      flushTop();
      n = parseTable(n);
      continue;
    }
    const auto [word, value] = split(t);
    if (word == "if") {
      flushTop();
      Block block;
      if (!value.empty()) block.matchers.push_back(matcherOf(n, value));
      std::size_t k = n + 1;
      // Further matchers: non-indented lines before the first indented rule.
      for (; k < lines.size(); ++k) {
        const std::string_view mt = Trim(lines[k]);
        if (lines[k].empty() || IsBlank(lines[k][0])) break;
        if (isComment(mt)) continue;
        block.matchers.push_back(matcherOf(k, mt));
      }
      for (; k < lines.size(); ++k) {
        const std::string& rl = lines[k];
        const std::string_view rt = Trim(rl);
        if (rl.empty() || !IsBlank(rl[0])) break;
        if (isComment(rt)) continue;
        const auto [f, v] = split(rt);
        if (f == "skip") {
          // "skip N" takes this record and the N-1 after it (0 is 1, as
          // hledger has it).
          std::size_t i = 0;
          const std::optional<int> count = v.empty() ? std::optional(1) : Digits(v, i, 6);
          if (!count || (!v.empty() && i != v.size()))
            problem(k, "skip takes a number of records");
          else
            block.skip = std::max(1, *count);
        } else if (f == "end") {
          block.end = true;
        } else if (IsHledgerField(f)) {
          block.assignments.push_back({f, v});
        } else {
          problem(k, "\"" + ShownText(f) + "\" is not a field that a rule can set");
        }
      }
      if (block.matchers.empty()) problem(n, "an if block without a pattern");
      blocks_.push_back(std::move(block));
      n = k - 1;
      continue;
    }
    if (word == "skip") {
      if (value.empty()) {
        skip_ = 1;
      } else {
        std::size_t i = 0;
        const std::optional<int> s = Digits(value, i, 6);
        if (!s || i != value.size())
          problem(n, "skip takes a number of lines");
        else
          skip_ = *s;
      }
    } else if (word == "separator") {
      const std::string v = Lower(value);
      if (v == "tab" || value == "\\t")
        separator_ = '\t';
      else if (v == "space")
        separator_ = ' ';
      else if (value.size() == 1)
        separator_ = value[0];
      else
        problem(n, "separator takes one character, TAB or SPACE");
    } else if (word == "fields") {
      fieldNames_.clear();
      std::string_view rest = value;
      for (;;) {
        const std::size_t comma = rest.find(',');
        fieldNames_.emplace_back(Trim(rest.substr(0, comma)));
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
      }
    } else if (word == "date-format") {
      dateFormat_ = value;
    } else if (word == "decimal-mark") {
      if (value != "." && value != ",")
        problem(n, "decimal-mark is . or ,");
      else
        decimalMark_ = value[0];
    } else if (word == "newest-first") {
      newestFirst_ = true;
    } else if (word == "include") {
      // Includes are bounded in depth and in number, and an include that
      // loops back to a file being read is refused: each of these is told
      // once, however many include lines meet it.
      auto once = [&](const std::string& key, std::string reason) {
        if (std::find(state.told.begin(), state.told.end(), key) != state.told.end()) return;
        state.told.push_back(key);
        problem(n, std::move(reason));
      };
      const std::filesystem::path file = std::filesystem::path(value).is_absolute()
                                             ? std::filesystem::path(value)
                                             : baseDir / value;
      std::error_code error;
      const std::filesystem::path whole = std::filesystem::absolute(file, error).lexically_normal();
      if (std::find(state.chain.begin(), state.chain.end(), whole) != state.chain.end()) {
        once("loop " + whole.string(), "the included file \"" + ShownText(value) +
                                           "\" includes itself, directly or through others");
        continue;
      }
      if (state.chain.size() > kMostIncludeDepth) {
        once("depth", "include goes deeper than " + std::to_string(kMostIncludeDepth) + " files");
        continue;
      }
      if (state.included >= kMostIncludedFiles) {
        once("number", "more than " + std::to_string(kMostIncludedFiles) + " included files");
        continue;
      }
      FileInfo info;
      if (files.Stat(file, info) < 0 || !info.regular()) {
        problem(n, "cannot read the included file \"" + ShownText(value) + "\"");
        continue;
      }
      ++state.included;
      const std::vector<std::uint8_t> bytes = ReadFileBytes(files, file);
      flushTop();
      state.chain.push_back(whole);
      ParseInto(files, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                file.string(), file.parent_path(), problems, state);
      state.chain.pop_back();
    } else if (word == "encoding") {
      if (value.empty())
        problem(n, "encoding takes the name of a character set, e.g. windows-1252");
      else if (!KnownEncoding(value))
        problem(n, "unknown encoding \"" + ShownText(value) + "\"");
      else
        encoding_ = value;
    } else if (word == "balance-type" || word == "timezone" || word == "decimal" ||
               word == "intra-day-reversed") {
      // Settings that change nothing an entry holds.
    } else if (IsHledgerField(word)) {
      top.assignments.push_back({word, value});
    } else {
      problem(n, "unknown rule \"" + ShownText(word) + "\"");
    }
  }
  flushTop();
}

void CsvRules::Prepare() {
  lowerFieldNames_.clear();
  columnAssignments_.clear();
  for (std::size_t i = 0; i < fieldNames_.size(); ++i) {
    std::string f = LowerName(fieldNames_[i]);
    if (IsHledgerField(f)) columnAssignments_.push_back({f, "%" + std::to_string(i + 1)});
    lowerFieldNames_.push_back(std::move(f));
  }
  wholeRecordPatterns_ = false;
  for (const Block& block : blocks_)
    for (const Matcher& m : block.matchers)
      if (m.pattern && m.field.empty()) wholeRecordPatterns_ = true;
}

namespace {

// The fields an entry is made of; what the others hold is read nowhere.
bool MakesTheEntry(const std::string& field) {
  static const char* const kFields[] = {"date",    "description", "account2",
                                        "amount",  "amount-in",   "amount-out",
                                        "amount1", "amount1-in",  "amount1-out"};
  return std::find(std::begin(kFields), std::end(kFields), field) != std::end(kFields);
}

// `ref` equals `lower` (already lowered) when its capitals are lowered.
bool EqualsLowered(std::string_view ref, std::string_view lower) {
  if (std::any_of(ref.begin(), ref.end(), [](char c) { return (c & 0x80) != 0; }))
    return LowerName(ref) == lower;
  if (ref.size() != lower.size()) return false;
  for (std::size_t i = 0; i < ref.size(); ++i) {
    const char c = ref[i] >= 'A' && ref[i] <= 'Z' ? static_cast<char>(ref[i] - 'A' + 'a') : ref[i];
    if (c != lower[i]) return false;
  }
  return true;
}

}  // namespace

CsvRules::Outcome CsvRules::Apply(const std::vector<std::string>& fields,
                                  const std::map<std::string, std::string>& named,
                                  std::string_view recordText) const {
  // The value of a field reference (a name of the fields list, a name given
  // by the reader, or a 1-based column), blanks around it stripped.
  // A record with columns that lacks the one a reference names leaves its
  // number in `lacking`.
  std::size_t lacking = 0;
  auto fieldValue = [&](std::string_view ref) -> std::optional<std::string_view> {
    if (!ref.empty() && std::all_of(ref.begin(), ref.end(), IsDigit)) {
      std::size_t n = 0;
      for (std::size_t k = 0; k < ref.size() && k < 6; ++k)
        n = n * 10 + static_cast<std::size_t>(ref[k] - '0');
      if (n >= 1 && n <= fields.size()) return Trim(fields[n - 1]);
      if (n >= 1 && !fields.empty() && lacking == 0) lacking = n;
      return std::nullopt;
    }
    for (std::size_t i = 0; i < lowerFieldNames_.size(); ++i)
      if (!lowerFieldNames_[i].empty() && EqualsLowered(ref, lowerFieldNames_[i])) {
        if (i < fields.size()) return Trim(fields[i]);
        if (!fields.empty() && lacking == 0) lacking = i + 1;
        return std::string_view();
      }
    if (named.empty()) return std::nullopt;
    if (const auto it = named.find(LowerName(ref)); it != named.end()) return Trim(it->second);
    return std::nullopt;
  };
  auto interpolate = [&](std::string_view value) {
    std::string out;
    out.reserve(value.size() + 16);
    for (std::size_t i = 0; i < value.size();) {
      if (value[i] == '%') {
        std::size_t e = i + 1;
        while (e < value.size()) {
          const auto [cp, len] = DecodeUtf8(value.substr(e));
          if (len == 0 || !IsNameCharacter(cp)) break;
          e += len;
        }
        if (e > i + 1) {
          if (const std::optional<std::string_view> v =
                  fieldValue(value.substr(i + 1, e - i - 1))) {
            out += *v;
            i = e;
            continue;
          }
        }
      }
      out += value[i++];
    }
    return out;
  };
  auto matches = [&](const Matcher& m) {
    if (!m.pattern) return false;
    const std::string_view text =
        m.field.empty() ? recordText : fieldValue(m.field).value_or(std::string_view());
    return re2::RE2::PartialMatch(re2::StringPiece(text.data(), text.size()), *m.pattern);
  };

  // The assignments before interpolation, the last of each field winning.
  std::vector<std::pair<const std::string*, const std::string*>> raw;
  raw.reserve(columnAssignments_.size() + 8);
  auto assign = [&](const Assignment& a) {
    for (auto& [field, value] : raw)
      if (*field == a.field) {
        value = &a.value;
        return;
      }
    raw.emplace_back(&a.field, &a.value);
  };
  for (const Assignment& a : columnAssignments_) assign(a);
  Outcome outcome;
  for (const Block& block : blocks_) {
    if (!block.matchers.empty()) {
      // Matchers are OR'd; one starting with & is AND'ed with the one before.
      bool any = false, group = false;
      for (std::size_t i = 0; i < block.matchers.size(); ++i) {
        const Matcher& m = block.matchers[i];
        if (i == 0 || !m.andWithPrevious) {
          any = any || group;
          group = matches(m);
        } else {
          group = group && matches(m);
        }
      }
      if (!(any || group)) continue;
      if (block.end) outcome.end = true;
      if (block.skip > 0) outcome.skipRecords = block.skip;  // the last one wins
    }
    for (const Assignment& a : block.assignments) assign(a);
  }
  outcome.skip = outcome.skipRecords > 0;
  outcome.values.reserve(raw.size());
  for (const auto& [field, value] : raw) {
    lacking = 0;
    outcome.values.emplace_back(*field, interpolate(*value));
    if (lacking > 0 && outcome.lacking.empty() && MakesTheEntry(*field))
      outcome.lacking = "the row has " + std::to_string(fields.size()) +
                        (fields.size() == 1 ? " field" : " fields") + " where " + *field +
                        " takes field " + std::to_string(lacking);
  }
  return outcome;
}

namespace {

std::string VirtualPostingReason(std::string_view account) {
  return "account2 \"" + ShownText(account) +
         "\" is a virtual posting: it does not balance the transaction and names no category";
}

}  // namespace

std::optional<StatementRow> RowOfOutcome(const CsvRules::Outcome& o, const CsvRules& rules,
                                         std::string& reason) {
  StatementRow row;
  if (!o.lacking.empty()) {
    reason = o.lacking;
    return std::nullopt;
  }
  const std::string_view dateText = o.view("date");
  const std::optional<StatementDate> date = ParseStatementDate(dateText, rules.dateFormat());
  if (!date) {
    reason = "date \"" + ShownText(dateText) + "\" does not fit " +
             (rules.dateFormat() ? "the date-format " + *rules.dateFormat()
                                 : std::string("YYYY-MM-DD (give a date-format)"));
    return std::nullopt;
  }
  row.year = date->year;
  row.month = date->month;
  row.day = date->day;

  // The amount of posting 1: amount1 (or amount1-in/-out) before the
  // numberless forms, as hledger takes them.
  auto amountOf = [&](const std::string& single, const std::string& in,
                      const std::string& out) -> std::optional<std::optional<Currency>> {
    if (o.has(single)) {
      std::optional<Currency> a = ParseStatementAmount(o.view(single), rules.decimalMark(), reason);
      if (!a) {
        if (reason.empty()) reason = "the amount is empty";
        return std::optional<Currency>();
      }
      return a;
    }
    if (!o.has(in) && !o.has(out)) return std::nullopt;
    std::string inReason, outReason;
    const std::optional<Currency> a =
        ParseStatementAmount(o.view(in), rules.decimalMark(), inReason);
    const std::optional<Currency> b =
        ParseStatementAmount(o.view(out), rules.decimalMark(), outReason);
    if (!inReason.empty() || !outReason.empty()) {
      reason = !inReason.empty() ? inReason : outReason;
      return std::optional<Currency>();
    }
    const bool aSet = a && *a != 0, bSet = b && *b != 0;
    if (aSet && bSet) {
      reason = "both " + in + " and " + out + " have an amount";
      return std::optional<Currency>();
    }
    if (aSet) return a;
    if (bSet) return std::optional<Currency>(-*b);
    if (a || b) return std::optional<Currency>(0);
    reason = "neither " + in + " nor " + out + " has an amount";
    return std::optional<Currency>();
  };
  std::optional<std::optional<Currency>> amount = amountOf("amount1", "amount1-in", "amount1-out");
  if (!amount) amount = amountOf("amount", "amount-in", "amount-out");
  if (!amount) {
    reason = "the rules give no amount (fields amount, or amount-in and amount-out)";
    return std::nullopt;
  }
  if (!*amount) return std::nullopt;
  row.amount = **amount;
  row.description = o.get("description");
  // Only account2 names the category: code, comment, status, date2,
  // balance and the other journal fields mean to hledger what they mean in
  // a journal (code is a cheque or reference number), and no entry holds
  // them.
  row.account = std::string(Trim(o.view("account2")));
  if (IsVirtualAccount(row.account)) {
    reason = VirtualPostingReason(row.account);
    return std::nullopt;
  }
  return row;
}

}  // namespace coinspring

namespace coinspring {

bool ApplyRulesToRow(const CsvRules& rules,
                     const std::vector<std::pair<std::string, std::string>>& named,
                     StatementRow& row, std::string& reason) {
  reason.clear();
  std::map<std::string, std::string> byName;
  std::string record;
  for (const auto& [n, v] : named) {
    byName[n] = v;
    if (n != "description") record += (record.empty() ? "" : ",") + v;
  }
  const CsvRules::Outcome o = rules.Apply({}, byName, record);
  if (o.skip || o.end) return false;
  if (o.has("account2")) {
    const std::string_view account = Trim(o.view("account2"));
    if (IsVirtualAccount(account)) {
      reason = VirtualPostingReason(account);
      return false;
    }
    row.account = std::string(account);
  }
  if (o.has("description")) row.description = o.get("description");
  return true;
}

}  // namespace coinspring
