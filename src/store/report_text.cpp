#include "store/report_text.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>

#include "ledger/record_file.h"

namespace coinspring {

namespace {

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

// The subtotal of every code among the records, each summed in record
// order (a sum that would leave the range keeps its last value), in one
// pass over the records.
std::vector<Currency> Subtotals(std::span<const LedgerRecord> records) {
  std::vector<Currency> totals(kCodeIndexes, 0);
  for (const LedgerRecord& r : records) {
    Currency& total = totals[CodeIndex(r.code)];
    total = AddCurrency(total, r.amount).value_or(total);
  }
  return totals;
}

// Whether an earlier category of the list has this one's code: such a
// category collects nothing and gets no line.
bool RepeatsEarlierCode(std::span<const CategoryRecord> categories, std::size_t i) {
  for (std::size_t j = 0; j < i; ++j)
    if (categories[j].code == categories[i].code) return true;
  return false;
}

// The report's text, written twice: a first pass only counts the bytes so
// the second writes them into a string of exactly that size (a growing
// string of a large full report would hold up to twice its size).
class Lines {
 public:
  explicit Lines(bool counting) : counting_(counting) {}
  // One line of the pieces, in order.
  template <typename... Pieces>
  void add(const Pieces&... pieces) {
    if (counting_) {
      size_ += (std::string_view(pieces).size() + ... + kLineEnd.size());
      return;
    }
    (text_.append(std::string_view(pieces)), ...);
    text_ += kLineEnd;
  }
  std::size_t size() const { return size_; }
  void reserve(std::size_t bytes) { text_.reserve(bytes); }
  std::string take() { return std::move(text_); }

 private:
  bool counting_;
  std::size_t size_ = 0;
  std::string text_;
};

// One summary section: a line per category with a subtotal above zero.
void Summary(Lines& out, const ReportOptions& o, std::span<const CategoryRecord> categories,
             std::span<const LedgerRecord> records, Currency total) {
  // The largest share, from the largest subtotal; none for a zero total.
  const std::vector<Currency> subtotals = Subtotals(records);
  Currency largestSubtotal = 0;
  for (const CategoryRecord& cat : categories)
    largestSubtotal = std::max(largestSubtotal, subtotals[CodeIndex(cat.code)]);
  const Currency largest = total == 0 ? 0 : ShareOf(largestSubtotal, total);

  const std::uint8_t bar = o.forScreen ? kScreenBar : kPrinterBar;
  for (std::size_t i = 0; i < categories.size(); ++i) {
    if (RepeatsEarlierCode(categories, i)) continue;
    const Currency subtotal = subtotals[CodeIndex(categories[i].code)];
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
  // The records of each category in their order, as indexes sorted by
  // counting: the records of category i are order[at[i]..at[i + 1]). A
  // record of a code no category has is left out.
  const std::vector<int> categoryOf = FirstCategoryOfCode(categories);
  std::vector<std::uint32_t> at(categories.size() + 1, 0);
  for (const LedgerRecord& r : records) {
    const int category = categoryOf[CodeIndex(r.code)];
    if (category >= 0) ++at[static_cast<std::size_t>(category) + 1];
  }
  for (std::size_t i = 0; i < categories.size(); ++i) at[i + 1] += at[i];
  std::vector<std::uint32_t> order(at.back());
  {
    std::vector<std::uint32_t> next(at.begin(), at.end() - 1);
    for (std::size_t k = 0; k < records.size(); ++k) {
      const int category = categoryOf[CodeIndex(records[k].code)];
      if (category >= 0)
        order[next[static_cast<std::size_t>(category)]++] = static_cast<std::uint32_t>(k);
    }
  }
  const std::string currency(1, static_cast<char>(o.currency));
  for (std::size_t i = 0; i < categories.size(); ++i) {
    if (at[i] == at[i + 1]) continue;
    out.add("");
    out.add(" Category: ", categories[i].name.view());
    out.add("");
    for (std::uint32_t j = at[i]; j < at[i + 1]; ++j) {
      const LedgerRecord& r = records[order[j]];
      out.add(" ", r.date.view(), "  ", currency, FormatAmount(r.amount), "  ", r.note.view());
    }
  }
}

}  // namespace

ReportSections SplitReportEntries(std::span<const CategoryRecord> categories,
                                  std::span<const LedgerRecord> ledger, int firstMonth,
                                  int lastMonth) {
  // Two passes over the ledger: the first finds each entry's category and
  // counts the entries of every category, the second copies the entries
  // straight to their places, category by category in the list's order.
  const std::vector<int> categoryOf = FirstCategoryOfCode(categories);
  const std::size_t n = categories.size();
  // Per category: where its income and its expense entries start.
  std::vector<std::size_t> incomeAt(n + 1, 0), expenseAt(n + 1, 0);
  // Per entry: its category, or -1 when it is left out.
  std::vector<std::int32_t> slot(ledger.size(), -1);
  for (std::size_t e = 0; e < ledger.size(); ++e) {
    const LedgerRecord& entry = ledger[e];
    const int category = categoryOf[CodeIndex(entry.code)];
    if (category < 0) continue;
    const int month = EntryMonth(entry);
    if (month < firstMonth || month > lastMonth) continue;
    if (entry.amount == std::numeric_limits<Currency>::min())
      throw std::overflow_error(std::string(kTotalOutOfRange));
    slot[e] = category;
    ++(entry.amount >= 0 ? incomeAt : expenseAt)[static_cast<std::size_t>(category) + 1];
  }
  for (std::size_t i = 0; i < n; ++i) {
    incomeAt[i + 1] += incomeAt[i];
    expenseAt[i + 1] += expenseAt[i];
  }
  // The entries in their order, as indexes into the ledger.
  std::vector<std::uint32_t> incomeOrder(incomeAt[n]), expenseOrder(expenseAt[n]);
  for (std::size_t e = 0; e < ledger.size(); ++e) {
    if (slot[e] < 0) continue;
    const auto category = static_cast<std::size_t>(slot[e]);
    if (ledger[e].amount >= 0)
      incomeOrder[incomeAt[category]++] = static_cast<std::uint32_t>(e);
    else
      expenseOrder[expenseAt[category]++] = static_cast<std::uint32_t>(e);
  }
  ReportSections sections;
  sections.income.reserve(incomeOrder.size());
  for (const std::uint32_t e : incomeOrder) sections.income.push_back(ledger[e]);
  sections.expense.reserve(expenseOrder.size());
  for (const std::uint32_t e : expenseOrder) {
    sections.expense.push_back(ledger[e]);
    sections.expense.back().amount = -ledger[e].amount;
  }
  return sections;
}

std::string FormatShare(Currency share) { return " (" + FormatNumber(share, 6, false) + " %)"; }

int BarLength(Currency share, Currency largest) {
  if (largest <= 0 || share <= 0) return 0;
  const WideAmount length = DivideHalfEven(static_cast<WideAmount>(share) * kBarWidth, largest);
  return static_cast<int>(std::min<WideAmount>(length, kBarWidth));
}

namespace {

void WriteReport(Lines& out, const ReportOptions& o, std::span<const CategoryRecord> categories,
                 const ReportSections& sections, Currency totalIn, Currency totalOut) {
  const std::string currency(1, static_cast<char>(o.currency));
  std::string userName = o.userName;
  userName.resize(28, ' ');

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
}

}  // namespace

std::string ReportText(const ReportOptions& o, std::span<const CategoryRecord> categories,
                       const ReportSections& sections) {
  const Currency totalIn = Total(sections.income);
  const Currency totalOut = Total(sections.expense);
  Lines count(true);
  WriteReport(count, o, categories, sections, totalIn, totalOut);
  Lines out(false);
  out.reserve(count.size());
  WriteReport(out, o, categories, sections, totalIn, totalOut);
  return out.take();
}

}  // namespace coinspring
