/*
 * Reads QIF text in two passes. ReadStatementQif first gathers the lines into records by their
 * leading letter, then settles how the dates are read before it makes rows, because a date such as
 * 3/4 cannot tell its month from its day by itself. A record that fails a check becomes a problem
 * with its line number, and the others go on. Rules, when given, can fix the date format and the
 * decimal mark, and they see each row before it is kept.
 */
#include "import/qif_reader.h"

#include <algorithm>
#include <optional>

#include "ledger/currency.h"
#include "platform/case_fold.h"
#include "platform/text_basics.h"

namespace coinspring {

namespace {

// A date as three numbers, before it is known which is the month.
struct DateParts {
  int first = 0, second = 0, year = 0;
};

// Blanks are dropped first, so "1/ 2/2024" is read like "1/2/2024". The whole text must fit: two
// numbers of one or two digits, each followed by a separator, then the year. Whether the numbers
// make a day is left to the caller, which tries them in both orders.
std::optional<DateParts> SplitDate(std::string_view text) {
  std::string t;
  for (char c : text)
    if (c != ' ') t += c;
  DateParts p;
  std::size_t i = 0;
  // Stops after `most` digits, so "123/4/2024" fails: 12 is read, and the 3 is no separator.
  auto number = [&](std::size_t most) -> std::optional<int> {
    std::size_t n = 0;
    int v = 0;
    while (i < t.size() && n < most && IsDigit(t[i])) {
      v = v * 10 + (t[i++] - '0');
      ++n;
    }
    if (n == 0) return std::nullopt;
    return v;
  };
  // Returns the separator it stepped over, or '\0', which the callers test as false. The
  // apostrophe is accepted only before the year.
  auto sep = [&](bool apostropheToo) {
    if (i < t.size() &&
        (t[i] == '/' || t[i] == '-' || t[i] == '.' || (apostropheToo && t[i] == '\''))) {
      return t[i++];
    }
    return '\0';
  };
  const std::optional<int> a = number(2);
  if (!a || !sep(false)) return std::nullopt;
  const std::optional<int> b = number(2);
  if (!b) return std::nullopt;
  const char s = sep(true);
  if (!s) return std::nullopt;
  const std::size_t yearStart = i;
  const std::optional<int> y = number(4);
  if (!y || i != t.size()) return std::nullopt;
  // The count of digits and the separator choose the century: 1/2'75 is 2075, 1/2/75 is 1975 and
  // 1/2/68 is 2068. A year of one or three digits is refused.
  const std::size_t digits = i - yearStart;
  p.first = *a;
  p.second = *b;
  if (digits == 4)
    p.year = *y;
  else if (digits == 2 && s == '\'')
    p.year = 2000 + *y;  // Quicken's M/D'YY
  else if (digits == 2)
    p.year = *y < 69 ? 2000 + *y : 1900 + *y;
  else
    return std::nullopt;
  return p;
}

// One part of a split transaction: S category, E memo, $ amount.
struct Split {
  int line = 0;
  std::string category, memo, amount;
  bool hasAmount = false;
};

// One transaction as written, its values still text. `line` is where it begins, and hasAmount
// tells that an amount line came even if its value was empty, so that a missing amount and an
// empty one get different reasons.
struct Record {
  int line = 0;
  std::string date, amount, payee, memo, category;
  bool hasAmount = false;
  std::vector<Split> splits;
};

}  // namespace

// Any !Type: passes here, even one whose records cannot be read; ReadStatementQif reports that
// with its line. Sixteen characters are enough for the longest prefix compared.
bool LooksLikeQif(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  text = TrimmedLeft(text, kWhiteSpace);
  const std::string head = ToLowerAscii(text.substr(0, 16));
  return head.rfind("!type:", 0) == 0 || head.rfind("!account", 0) == 0 ||
         head.rfind("!option:", 0) == 0;
}

StatementRead ReadStatementQif(std::string_view text, const std::string& name,
                               const CsvRules* rules) {
  StatementRead read;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::vector<Record> records;
  // None lasts until a header sets the section or a stray record is reported; Skipped passes over
  // lines until a header of a readable type.
  enum class Section { None, Transactions, Skipped } section = Section::None;
  Record current;
  bool open = false;
  int line = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view raw = text.substr(start, end - start);
    ++line;
    // CR LF is one line end, and a lone CR or LF is one too. Empty lines are counted before they
    // are passed over, so the numbers match the file.
    start = end;
    if (start < text.size() && text[start] == '\r' && start + 1 < text.size() &&
        text[start + 1] == '\n')
      ++start;
    if (start < text.size()) ++start;
    const std::string_view l = Trimmed(raw, kWhiteSpace);
    if (l.empty()) continue;
    if (l[0] == '!') {
      const std::string header = ToLowerAscii(l);
      if (header.rfind("!type:", 0) == 0) {
        const std::string type(Trimmed(std::string_view(header).substr(6), kWhiteSpace));
        if (type == "bank" || type == "cash" || type == "ccard") {
          section = Section::Transactions;
        } else {
          // The problem is given once, at the header; the records under it are then passed over
          // without more.
          section = Section::Skipped;
          read.problems.push_back({name, line,
                                   "\"" + ShownText(l) +
                                       "\" is not a list of bank, cash or card "
                                       "transactions (!Type:Bank, Cash, CCard)"});
        }
      } else if (header.rfind("!account", 0) == 0) {
        section = Section::Skipped;  // an account's description, then its list
      }
      // Reached for every header. One that is neither a type nor an account, such as !Option:,
      // leaves the section as it was.
      open = false;
      current = Record{};
      continue;
    }
    if (section != Section::Transactions) {
      if (section == Section::None) {
        // Moving to Skipped keeps this to one problem, however many lines follow.
        read.problems.push_back({name, line, "a record before any !Type: line"});
        section = Section::Skipped;
      }
      continue;
    }
    if (!open) {
      current = Record{};
      current.line = line;
      open = true;
    }
    const std::string_view value = l.substr(1);
    switch (l[0]) {
      case '^':
        records.push_back(current);
        open = false;
        break;
      case 'D':
        current.date = std::string(Trimmed(value, kWhiteSpace));
        break;
      case 'T':
        current.amount = std::string(Trimmed(value, kWhiteSpace));
        current.hasAmount = true;
        break;
      case 'U':
        // U only fills in for a missing T. T overwrites whatever is there, so T wins in either
        // order.
        if (!current.hasAmount) {
          current.amount = std::string(Trimmed(value, kWhiteSpace));
          current.hasAmount = true;
        }
        break;
      case 'P':
        current.payee = std::string(Trimmed(value, kWhiteSpace));
        break;
      case 'M':
        current.memo = std::string(Trimmed(value, kWhiteSpace));
        break;
      case 'L':
        current.category = std::string(Trimmed(value, kWhiteSpace));
        break;
      case 'S':
        // Each S begins a new split, and the E and $ lines after it belong to the latest one.
        // Before any S they have no split to go to and are ignored.
        current.splits.push_back({line, std::string(Trimmed(value, kWhiteSpace)), {}, {}, false});
        break;
      case 'E':
        if (!current.splits.empty())
          current.splits.back().memo = std::string(Trimmed(value, kWhiteSpace));
        break;
      case '$':
        if (!current.splits.empty()) {
          current.splits.back().amount = std::string(Trimmed(value, kWhiteSpace));
          current.splits.back().hasAmount = true;
        }
        break;
      default:
        break;  // number, cleared, address, a split's percentage: nothing an entry keeps
    }
  }
  // The last record counts even when its closing ^ is missing.
  if (open) records.push_back(current);

  // The form of the dates: from the rules, else the one the file's dates
  // allow when only one does.
  const std::optional<std::string> format = rules ? rules->dateFormat() : std::nullopt;
  // A date tells the form when it is a day read one way only; a date that is
  // no day either way tells nothing and is its own bad row.
  const Record* dayFirstSeen = nullptr;
  const Record* monthFirstSeen = nullptr;
  if (!format) {
    for (const Record& r : records) {
      if (const std::optional<DateParts> p = SplitDate(r.date)) {
        // 13/2/2024 is a day only as D/M and 2/13/2024 only as M/D, so each settles the order;
        // 3/4/2024 is a day both ways and settles nothing. The pointers kept here point into
        // `records`, which must not grow from now on.
        const bool dayFirst = ValidStatementDate({p->year, p->second, p->first});
        const bool monthFirst = ValidStatementDate({p->year, p->first, p->second});
        if (dayFirst && !monthFirst && !dayFirstSeen) dayFirstSeen = &r;
        if (monthFirst && !dayFirst && !monthFirstSeen) monthFirstSeen = &r;
      }
    }
  }
  for (const Record& r : records) {
    auto bad = [&](std::string reason) {
      read.problems.push_back({name, r.line, std::move(reason)});
    };
    StatementDate date;
    // A format from the rules decides alone; what the file's other dates suggest is not looked at.
    if (format) {
      std::string t;
      for (char c : r.date)
        if (c != ' ') t += c;
      const std::optional<StatementDate> d = ParseStatementDate(t, format);
      if (!d) {
        bad("date \"" + ShownText(r.date) + "\" does not fit the date-format " + *format);
        continue;
      }
      date = *d;
    } else {
      const std::optional<DateParts> p = SplitDate(r.date);
      if (!p) {
        bad("date \"" + ShownText(r.date) + "\" is not written M/D/Y, M/D'YY or D/M/Y");
        continue;
      }
      if (!ValidStatementDate({p->year, p->second, p->first}) &&
          !ValidStatementDate({p->year, p->first, p->second})) {
        bad("date \"" + ShownText(r.date) + "\" is no day, read M/D or D/M");
        continue;
      }
      // When the file contradicts itself no order can be relied on, so even a date with only one
      // reading is refused here.
      if (dayFirstSeen && monthFirstSeen) {
        bad("the file's dates are written both M/D (\"" + ShownText(monthFirstSeen->date) +
            "\", line " + std::to_string(monthFirstSeen->line) + ") and D/M (\"" +
            ShownText(dayFirstSeen->date) + "\", line " + std::to_string(dayFirstSeen->line) +
            "); give a date-format in the rules");
        continue;
      }
      const bool dayFirst = dayFirstSeen != nullptr;
      // 3/3/2024 is the same day in both orders, so it is kept even when no date of the file
      // settles the question.
      if (!dayFirstSeen && !monthFirstSeen && p->first != p->second) {
        bad("date \"" + ShownText(r.date) +
            "\" may be M/D or D/M and no date of the file tells; give a date-format in the rules");
        continue;
      }
      date = dayFirst ? StatementDate{p->year, p->second, p->first}
                      : StatementDate{p->year, p->first, p->second};
      if (!ValidStatementDate(date)) {
        bad("date \"" + ShownText(r.date) + "\" is no day");
        continue;
      }
    }
    if (!r.hasAmount) {
      bad("a transaction without an amount (T)");
      continue;
    }
    std::string reason;
    const std::optional<Currency> amount =
        ParseStatementAmount(r.amount, rules ? rules->decimalMark() : std::nullopt, reason);
    std::vector<Currency> partAmounts;
    if (!amount) {
      bad(reason.empty() ? "the amount is empty" : reason);
      continue;
    }
    const std::optional<char> mark = rules ? rules->decimalMark() : std::nullopt;
    // A split transaction is one row per split; else the whole is one.
    std::vector<Split> parts = r.splits;
    // A whole transaction is treated as a single part, so that the loop below serves both kinds.
    // partAmounts stays empty for it, which is why the row's amount is chosen by r.splits.
    if (parts.empty()) {
      parts.push_back({r.line, r.category, {}, {}, false});
    } else {
      Currency sum = 0;
      bool readable = true;
      for (std::size_t i = 0; i < parts.size(); ++i) {
        const Split& split = parts[i];
        const std::string which =
            "split " + std::to_string(i + 1) + " (line " + std::to_string(split.line) + ")";
        if (!split.hasAmount) {
          bad(which + " has no amount ($)");
          readable = false;
          break;
        }
        std::string splitReason;
        const std::optional<Currency> part = ParseStatementAmount(split.amount, mark, splitReason);
        if (!part) {
          bad(which + ": " + (splitReason.empty() ? "the amount is empty" : splitReason));
          readable = false;
          break;
        }
        // The sum is checked at each step, because a total past the range of Currency could not be
        // compared with T.
        const std::optional<Currency> more = AddCurrency(sum, *part);
        if (!more) {
          bad("the splits add up to more than an amount can be");
          readable = false;
          break;
        }
        sum = *more;
        partAmounts.push_back(*part);
      }
      // One unreadable split refuses the whole record, so no rows are written for only a part of
      // it. The breaks above leave just the inner loop, hence the flag.
      if (!readable) continue;
      // The parts must match the total exactly: T-50.00 with $-30.00 and $-20.00 passes, with
      // $-30.00 and $-15.00 it does not.
      if (sum != *amount) {
        bad("the splits add up to " + PrintedNumber(sum) + ", not to the total " +
            PrintedNumber(*amount));
        continue;
      }
    }
    // The memo stands in only when there is no payee; beside a payee, the record's memo reaches
    // the rules as %memo but is not in the note.
    const std::string description = !r.payee.empty() ? r.payee : r.memo;
    for (std::size_t i = 0; i < parts.size(); ++i) {
      const Split& split = parts[i];
      StatementRow row;
      row.line = split.line;
      row.year = date.year;
      row.month = date.month;
      row.day = date.day;
      row.amount = r.splits.empty() ? *amount : partAmounts[i];
      row.description = description;
      // "Food:Groceries/Class": the class is no part of the category.
      const std::string category = split.category.substr(0, split.category.find('/'));
      // "[Savings]" names another account, not a category. The row's account is left empty so that
      // a rule can supply it, and the check after the rules catches a row that got none.
      const bool transfer = !category.empty() && category.front() == '[';
      if (!transfer) row.account = category;
      // The rules run before the split's memo is joined to the description, so %description holds
      // "Market" where the finished row says "Market Bread". %memo is the split's own memo, else
      // the record's.
      std::string refused;
      if (rules != nullptr && !ApplyRulesToRow(*rules,
                                               {{"description", row.description},
                                                {"payee", r.payee},
                                                {"memo", !split.memo.empty() ? split.memo : r.memo},
                                                {"category", split.category}},
                                               row, refused)) {
        // A skip rule drops the row; a virtual account2 makes it a bad row.
        if (!refused.empty()) read.problems.push_back({name, split.line, std::move(refused)});
        continue;
      }
      if (transfer && row.account.empty() && row.code.empty()) {
        read.problems.push_back({name, split.line,
                                 "\"" + ShownText(split.category) +
                                     "\" is a transfer between accounts, which no rule gives a "
                                     "category"});
        continue;
      }
      // A split's memo tells its part of the whole.
      if (!split.memo.empty())
        row.description += row.description.empty() ? split.memo : " " + split.memo;
      read.rows.push_back(std::move(row));
    }
  }
  return read;
}

}  // namespace coinspring
