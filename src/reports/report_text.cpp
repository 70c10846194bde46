#include "reports/report_text.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <stdexcept>
#include <unordered_map>

#include "ledger/record_file.h"

namespace coinspring {

namespace {

__extension__ typedef __int128 Wide;

// num / den rounded to the nearest whole number, a half to the even one.
// den > 0.
Wide DivideHalfEven(Wide num, Wide den) {
  const bool negative = num < 0;
  const Wide magnitude = negative ? -num : num;
  Wide q = magnitude / den;
  const Wide r = magnitude % den;
  if (2 * r > den || (2 * r == den && q % 2 != 0)) ++q;
  return negative ? -q : q;
}

const std::string kRule(78, '-');
const std::string kColumns = " Category              Sub Total             Graph";

Currency Total(std::span<const LedgerRecord> records) {
  Currency total = 0;
  for (const LedgerRecord& r : records) {
    const std::optional<Currency> sum = AddCurrency(total, r.amount);
    if (!sum) throw std::overflow_error(std::string(kTotalOutOfRange));
    total = *sum;
  }
  return total;
}

// The two bytes of a code as one number, for grouping.
std::uint16_t CodeKey(const FixedText<kCodeWidth>& code) {
  const std::string_view v = code.view();
  return static_cast<std::uint16_t>(static_cast<unsigned char>(v[0]) << 8 |
                                    static_cast<unsigned char>(v[1]));
}

// The indices of the records of each code, in record order: one pass over
// the records serves every category of the list.
class ByCode {
 public:
  explicit ByCode(std::span<const LedgerRecord> records) {
    for (std::size_t i = 0; i < records.size(); ++i) groups_[CodeKey(records[i].code)].push_back(i);
  }
  const std::vector<std::size_t>& of(const FixedText<kCodeWidth>& code) const {
    static const std::vector<std::size_t> kNone;
    const auto it = groups_.find(CodeKey(code));
    return it == groups_.end() ? kNone : it->second;
  }

 private:
  std::unordered_map<std::uint16_t, std::vector<std::size_t>> groups_;
};

// The sum of the amounts of the records of one code, in record order; an
// addition that would leave the Currency range is left out.
Currency Subtotal(std::span<const LedgerRecord> records, const std::vector<std::size_t>& group) {
  Currency total = 0;
  for (const std::size_t i : group) total = AddCurrency(total, records[i].amount).value_or(total);
  return total;
}

// Whether an earlier category of the list has this one's code: such a
// category collects nothing and gets no line.
bool RepeatsEarlierCode(std::span<const CategoryRecord> categories, std::size_t i) {
  for (std::size_t j = 0; j < i; ++j)
    if (categories[j].code == categories[i].code) return true;
  return false;
}

class Lines {
 public:
  explicit Lines(std::size_t expectedSize) { text_.reserve(expectedSize); }
  void add(std::string_view line) {
    text_ += line;
    text_ += kLineEnd;
  }
  std::string take() { return std::move(text_); }

 private:
  std::string text_;
};

// One summary section: a line per category with a subtotal above zero.
void Summary(Lines& out, const ReportOptions& o, std::span<const CategoryRecord> categories,
             std::span<const LedgerRecord> records, Currency total) {
  const ByCode byCode(records);
  std::vector<Currency> subtotals;
  subtotals.reserve(categories.size());
  for (const CategoryRecord& cat : categories)
    subtotals.push_back(Subtotal(records, byCode.of(cat.code)));
  // The largest share, from the largest subtotal; none for a zero total.
  Currency largestSubtotal = 0;
  for (const Currency subtotal : subtotals) largestSubtotal = std::max(largestSubtotal, subtotal);
  const Currency largest = total == 0 ? 0 : ShareOf(largestSubtotal, total);

  const std::uint8_t bar = o.forScreen ? kScreenBar : kPrinterBar;
  for (std::size_t i = 0; i < categories.size(); ++i) {
    if (RepeatsEarlierCode(categories, i)) continue;
    const Currency subtotal = subtotals[i];
    if (subtotal == 0) continue;
    const Currency share = ShareOf(subtotal, total);
    std::string line = categories[i].name.str();
    line += static_cast<char>(o.currency);
    line += FormatAmount(subtotal);
    line += FormatShare(share);
    line += ' ';
    line.append(static_cast<std::size_t>(BarLength(share, largest)), static_cast<char>(bar));
    out.add(line);
  }
}

// The line items of one section, under a heading per category.
void LineItems(Lines& out, const ReportOptions& o, std::span<const CategoryRecord> categories,
               std::span<const LedgerRecord> records, std::string_view title) {
  out.add("");
  out.add(kRule);
  out.add(std::string(28, ' ') + std::string(title));
  out.add(kRule);
  const ByCode byCode(records);
  for (std::size_t i = 0; i < categories.size(); ++i) {
    if (RepeatsEarlierCode(categories, i)) continue;
    bool headed = false;
    for (const std::size_t at : byCode.of(categories[i].code)) {
      const LedgerRecord& r = records[at];
      if (!headed) {
        out.add("");
        out.add(" Category: " + categories[i].name.str());
        out.add("");
        headed = true;
      }
      out.add(" " + r.date.str() + "  " + static_cast<char>(o.currency) + FormatAmount(r.amount) +
              "  " + r.note.str());
    }
  }
}

}  // namespace

int EntryMonth(const LedgerRecord& entry) {
  const std::string_view head = entry.date.view().substr(0, 2);
  std::size_t i = 0;
  while (i < head.size() && head[i] == ' ') ++i;
  int month = 0;
  for (; i < head.size() && head[i] >= '0' && head[i] <= '9'; ++i)
    month = month * 10 + (head[i] - '0');
  return month;
}

ReportSections SplitReportEntries(std::span<const CategoryRecord> categories,
                                  std::span<const LedgerRecord> ledger, int firstMonth,
                                  int lastMonth) {
  ReportSections sections;
  const ByCode byCode(ledger);
  for (std::size_t i = 0; i < categories.size(); ++i) {
    if (RepeatsEarlierCode(categories, i)) continue;
    for (const std::size_t at : byCode.of(categories[i].code)) {
      const LedgerRecord& entry = ledger[at];
      const int month = EntryMonth(entry);
      if (month < firstMonth || month > lastMonth) continue;
      if (entry.amount >= 0) {
        sections.income.push_back(entry);
        continue;
      }
      if (entry.amount == std::numeric_limits<Currency>::min())
        throw std::overflow_error(std::string(kTotalOutOfRange));
      LedgerRecord expense = entry;
      expense.amount = -entry.amount;
      sections.expense.push_back(expense);
    }
  }
  return sections;
}

std::string FormatShare(Currency share) { return " (" + FormatNumber(share, 6, false) + " %)"; }

Currency ShareOf(Currency part, Currency whole) {
  if (whole == 0) return 0;
  Wide num = static_cast<Wide>(part) * kCurrencyScale, den = whole;
  if (den < 0) {
    num = -num;
    den = -den;
  }
  const Wide share = DivideHalfEven(num, den) * 100;
  // A share beyond the Currency range is not computed.
  if (share > std::numeric_limits<Currency>::max() || share < std::numeric_limits<Currency>::min())
    return 0;
  return static_cast<Currency>(share);
}

int BarLength(Currency share, Currency largest) {
  if (largest <= 0 || share <= 0) return 0;
  const Wide length = DivideHalfEven(static_cast<Wide>(share) * kBarWidth, largest);
  return static_cast<int>(std::min<Wide>(length, kBarWidth));
}

std::string ReportText(const ReportOptions& o, std::span<const CategoryRecord> categories,
                       const ReportSections& sections) {
  const Currency totalIn = Total(sections.income);
  const Currency totalOut = Total(sections.expense);
  const std::string currency(1, static_cast<char>(o.currency));
  std::string userName = o.userName;
  userName.resize(28, ' ');

  // Room for the lines around the records, a summary line per category and
  // an item line per record (one of each made now and then is no harm).
  const std::size_t records = sections.income.size() + sections.expense.size();
  Lines out(4096 + 2 * 80 * categories.size() + (o.full ? records * 72 : 0));
  out.add("Cashflow Record for " + userName + "           Printed: " + o.today);
  out.add(kRule);
  out.add("For the period " + o.firstMonth + "/" + o.twoDigitYear + " through " + o.lastMonth +
          "/" + o.twoDigitYear + ", inclusive.");
  out.add(kRule);
  out.add("");
  std::string note = o.note;
  while (!note.empty() && note.back() == ' ') note.pop_back();
  if (note.find_first_not_of(' ') != std::string::npos) {
    out.add(note);
    out.add("");
  }

  out.add(" --- Summary of money that went OUT ---");
  out.add("");
  out.add(kColumns);
  out.add("");
  Summary(out, o, categories, sections.expense, totalOut);
  out.add("");
  out.add(" Total Money OUT -> " + currency + FormatAmount(totalOut));
  out.add("");

  out.add(" --- Summary of money that came IN ---");
  out.add("");
  out.add(kColumns);
  out.add("");
  Summary(out, o, categories, sections.income, totalIn);
  out.add("");
  out.add(" Total Money IN ->  " + currency + FormatAmount(totalIn));
  out.add("");

  // Both totals are zero or more, so the difference fits.
  if (totalIn > totalOut)
    out.add(" a SURPLUS of    " + currency + FormatAmount(totalIn - totalOut));
  else if (totalOut > totalIn)
    out.add(" a DEFICIT of    " + currency + FormatAmount(totalOut - totalIn));

  if (o.full) {
    LineItems(out, o, categories, sections.expense, "Line items - money OUT");
    LineItems(out, o, categories, sections.income, "Line items - money IN");
  }

  out.add("");
  out.add(kRule);
  out.add("  END");
  if (!o.forScreen) out.add(std::string(1, kFormFeed));
  return out.take();
}

}  // namespace coinspring
