#include "texts/report_text.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <stdexcept>

#include "ledger/record_file.h"
#include "platform/text_basics.h"

namespace coinspring {

namespace {

const std::string kRule(78, '-');
const std::string kColumns = " Category              Sub Total             Graph";

// The place of the category that collects the entry into a report of these
// months, or -1 when the report leaves it out. An amount that cannot be
// made positive is refused.
// Out of line, so that the loops over every entry stay small.
[[noreturn, gnu::cold, gnu::noinline]] void ThrowTotalOutOfRange() { throw TotalOutOfRange(); }

// (The entry given by its CodeIndex, its month and its amount, for a record
// looked at in place.)
inline int CollectingCategory(const CategoryOfCode& categoryOf, std::size_t code, int month,
                              Currency amount, int firstMonth, int lastMonth) {
  const int category = categoryOf[code];
  if (category < 0) return -1;
  if (month < firstMonth || month > lastMonth) return -1;
  if (amount == std::numeric_limits<Currency>::min()) ThrowTotalOutOfRange();
  return category;
}
int CollectingCategory(const CategoryOfCode& categoryOf, const LedgerRecord& entry, int firstMonth,
                       int lastMonth) {
  return CollectingCategory(categoryOf, CodeIndex(entry.code), EntryMonth(entry), entry.amount,
                            firstMonth, lastMonth);
}

Currency Total(std::span<const LedgerRecord> records) {
  Currency total = 0;
  for (const LedgerRecord& r : records) {
    const std::optional<Currency> sum = AddCurrency(total, r.amount);
    if (!sum) throw TotalOutOfRange();
    total = *sum;
  }
  return total;
}

// One section's records by category, worked out once for both passes
// over the text: per category of the list (the first of its code; a
// repeat gets nothing) its subtotal, summed in record order (a sum that
// would leave the range keeps its last value), and, for the line items,
// the records of category i as indexes order[at[i]..at[i + 1]) in record
// order. A record of a code no category has is left out.
struct SectionIndex {
  std::vector<Currency> subtotals;
  std::vector<std::uint32_t> at, order;
};

SectionIndex IndexSection(const CategoryOfCode& categoryOf, std::size_t categoryCount,
                          std::span<const LedgerRecord> records, bool withOrder) {
  SectionIndex index;
  index.subtotals.assign(categoryCount, 0);
  index.at.assign(categoryCount + 1, 0);
  for (const LedgerRecord& r : records) {
    const int category = categoryOf[CodeIndex(r.code)];
    if (category < 0) continue;
    Currency& total = index.subtotals[static_cast<std::size_t>(category)];
    total = AddCurrency(total, r.amount).value_or(total);
    ++index.at[static_cast<std::size_t>(category) + 1];
  }
  for (std::size_t i = 0; i < categoryCount; ++i) index.at[i + 1] += index.at[i];
  if (!withOrder) return index;
  index.order.resize(index.at.back());
  std::vector<std::uint32_t> next(index.at.begin(), index.at.end() - 1);
  for (std::size_t k = 0; k < records.size(); ++k) {
    const int category = categoryOf[CodeIndex(records[k].code)];
    if (category >= 0)
      index.order[next[static_cast<std::size_t>(category)]++] = static_cast<std::uint32_t>(k);
  }
  return index;
}

// The report's text, written twice: a first pass only counts the bytes so
// the second writes them into a string of exactly that size (a growing
// string of a large full report would hold up to twice its size). Or
// written once, a part at a time, to a sink (`each`): then the text is
// never whole in memory.
class Lines {
 public:
  explicit Lines(bool counting) : counting_(counting) {}
  explicit Lines(const std::function<void(std::string_view)>& each)
      : counting_(false), each_(&each) {
    text_.reserve(kPart);
  }
  // One line of the pieces, in order.
  template <typename... Pieces>
  void add(const Pieces&... pieces) {
    if (counting_) {
      size_ += (std::string_view(pieces).size() + ... + kLineEnd.size());
      return;
    }
    (text_.append(std::string_view(pieces)), ...);
    text_ += kLineEnd;
    if (each_ != nullptr && text_.size() >= kPart - 512) flush();
  }
  // Hands what is written so far to the sink.
  void flush() {
    if (each_ == nullptr || text_.empty()) return;
    (*each_)(text_);
    text_.clear();
  }
  // A line of `bytes` bytes (without its end) that only needs counting.
  bool counting() const { return counting_; }
  void addCounted(std::size_t bytes) { size_ += bytes + kLineEnd.size(); }
  std::size_t size() const { return size_; }
  void reserve(std::size_t bytes) { text_.reserve(bytes); }
  std::string take() { return std::move(text_); }

 private:
  static constexpr std::size_t kPart = std::size_t{1} << 16;
  bool counting_;
  std::size_t size_ = 0;
  std::string text_;
  const std::function<void(std::string_view)>* each_ = nullptr;
};

// One summary section: a line per category with a subtotal above zero.
void Summary(Lines& out, const ReportOptions& o, std::span<const CategoryRecord> categories,
             const SectionIndex& index, Currency total) {
  // The largest share, from the largest subtotal; none for a zero total.
  Currency largestSubtotal = 0;
  for (const Currency subtotal : index.subtotals)
    largestSubtotal = std::max(largestSubtotal, subtotal);
  const Currency largest = total == 0 ? 0 : ShareOf(largestSubtotal, total);

  const std::uint8_t bar = o.forScreen ? kScreenBar : kPrinterBar;
  for (std::size_t i = 0; i < categories.size(); ++i) {
    const Currency subtotal = index.subtotals[i];
    if (subtotal == 0) continue;
    const Currency share = ShareOf(subtotal, total);
    std::string line = categories[i].name.str();
    line += static_cast<char>(o.currency);
    line += FormatAmount(subtotal, o.decimalMark);
    line += FormatShare(share, o.decimalMark);
    line += ' ';
    line.append(static_cast<std::size_t>(BarLength(share, largest)), static_cast<char>(bar));
    out.add(line);
  }
}

// How many characters FormatAmount gives for `value`: 14 for any value up
// to ten million; beyond it the text is made to count it.
std::size_t AmountLength(Currency value) {
  const std::uint64_t magnitude =
      value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  if (magnitude < std::uint64_t{100'000'000'000}) return 14;
  char text[kFormattedNumberRoom + 1];
  return FormatAmountTo(text, value);
}

// One section of the report as it is written: its records, the index and
// the total. The line items of category i are grouped[i] when the records
// come grouped by category, else
// records[index.order[index.at[i]..index.at[i + 1])]. (An amount is printed
// without its sign, so money out needs no negating.)
struct Section {
  std::span<const LedgerRecord> records;
  SectionIndex index;
  Currency total = 0;
  std::span<const std::vector<LedgerRecord>> grouped;
};

// The line items of one section, under a heading per category.
void LineItems(Lines& out, const ReportOptions& o, std::span<const CategoryRecord> categories,
               const Section& section, std::string_view title) {
  out.add("");
  out.add(kRule);
  out.add(std::string(28, ' ') + std::string(title));
  out.add(kRule);
  // Each item line is made in one buffer: " date  $amount  note".
  char line[1 + kDateWidth + 2 + 1 + kFormattedNumberRoom + 1 + 2 + kNoteWidth];
  line[0] = ' ';
  line[1 + kDateWidth] = line[2 + kDateWidth] = ' ';
  line[3 + kDateWidth] = static_cast<char>(o.currency);
  constexpr std::size_t kAmountAt = 4 + kDateWidth;
  const auto item = [&](const LedgerRecord& r) {
    if (out.counting()) return out.addCounted(kAmountAt + AmountLength(r.amount) + 2 + kNoteWidth);
    if (o.dates == DateOrder::MDY)
      std::copy_n(r.date.view().data(), kDateWidth, line + 1);
    else
      ShownDate(r.date.view(), o.dates).copy(line + 1, kDateWidth);
    char* end = line + kAmountAt + FormatAmountTo(line + kAmountAt, r.amount, o.decimalMark);
    *end++ = ' ';
    *end++ = ' ';
    end = std::copy_n(r.note.view().data(), kNoteWidth, end);
    out.add(std::string_view(line, static_cast<std::size_t>(end - line)));
  };
  const SectionIndex& index = section.index;
  for (std::size_t i = 0; i < categories.size(); ++i) {
    const bool grouped = !section.grouped.empty();
    if (grouped ? section.grouped[i].empty() : index.at[i] == index.at[i + 1]) continue;
    out.add("");
    out.add(" Category: ", categories[i].name.view());
    out.add("");
    if (grouped) {
      for (const LedgerRecord& r : section.grouped[i]) item(r);
    } else {
      for (std::uint32_t j = index.at[i]; j < index.at[i + 1]; ++j)
        item(section.records[index.order[j]]);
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
  const CategoryOfCode categoryOf = FirstCategoryOfCode(categories);
  const std::size_t n = categories.size();
  // Per category: where its income and its expense entries start.
  std::vector<std::size_t> incomeAt(n + 1, 0), expenseAt(n + 1, 0);
  // Per entry: its category, or -1 when it is left out.
  std::vector<std::int32_t> slot(ledger.size(), -1);
  for (std::size_t e = 0; e < ledger.size(); ++e) {
    const LedgerRecord& entry = ledger[e];
    const int category = CollectingCategory(categoryOf, entry, firstMonth, lastMonth);
    if (category < 0) continue;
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

std::string FormatShare(Currency share, DecimalMark mark) {
  return " (" + FormatNumber(share, 6, false, mark) + " %)";
}

int BarLength(Currency share, Currency largest) {
  if (largest <= 0 || share <= 0) return 0;
  const WideAmount length = DivideHalfEven(static_cast<WideAmount>(share) * kBarWidth, largest);
  return static_cast<int>(std::min<WideAmount>(length, kBarWidth));
}

namespace {

void WriteReport(Lines& out, const ReportOptions& o, std::span<const CategoryRecord> categories,
                 const Section& moneyIn, const Section& moneyOut) {
  const Currency totalIn = moneyIn.total, totalOut = moneyOut.total;
  const std::string currency(1, static_cast<char>(o.currency));
  std::string userName = o.userName;
  userName.resize(28, ' ');

  out.add("Cashflow Record for " + userName + "           Printed: " + ShownDate(o.today, o.dates));
  out.add(kRule);
  out.add("For the period " + o.firstMonth + "/" + o.twoDigitYear + " through " + o.lastMonth +
          "/" + o.twoDigitYear + ", inclusive.");
  out.add(kRule);
  out.add("");
  const std::string note = TrimRight(o.note);
  if (!note.empty()) {
    out.add(note);
    out.add("");
  }

  out.add(" --- Summary of money that went OUT ---");
  out.add("");
  out.add(kColumns);
  out.add("");
  Summary(out, o, categories, moneyOut.index, totalOut);
  out.add("");
  out.add(" Total Money OUT -> " + currency + FormatAmount(totalOut, o.decimalMark));
  out.add("");

  out.add(" --- Summary of money that came IN ---");
  out.add("");
  out.add(kColumns);
  out.add("");
  Summary(out, o, categories, moneyIn.index, totalIn);
  out.add("");
  out.add(" Total Money IN ->  " + currency + FormatAmount(totalIn, o.decimalMark));
  out.add("");

  // Both totals are zero or more, so the difference fits.
  if (totalIn > totalOut)
    out.add(" a SURPLUS of    " + currency + FormatAmount(totalIn - totalOut, o.decimalMark));
  else if (totalOut > totalIn)
    out.add(" a DEFICIT of    " + currency + FormatAmount(totalOut - totalIn, o.decimalMark));

  if (o.full) {
    LineItems(out, o, categories, moneyOut, "Line items - money OUT");
    LineItems(out, o, categories, moneyIn, "Line items - money IN");
  }

  out.add("");
  out.add(kRule);
  out.add("  END");
  if (!o.forScreen) out.add(std::string(1, kFormFeed));
}

// The text of the two sections, counted first and then written into a
// string of exactly its size.
std::string TextOf(const ReportOptions& o, std::span<const CategoryRecord> categories,
                   const Section& moneyIn, const Section& moneyOut) {
  Lines count(true);
  WriteReport(count, o, categories, moneyIn, moneyOut);
  Lines text(false);
  text.reserve(count.size());
  WriteReport(text, o, categories, moneyIn, moneyOut);
  return text.take();
}

}  // namespace

std::string ReportText(const ReportOptions& o, std::span<const CategoryRecord> categories,
                       const ReportSections& sections) {
  Section in{sections.income, {}, Total(sections.income), {}};
  Section out{sections.expense, {}, Total(sections.expense), {}};
  {
    const CategoryOfCode categoryOf = FirstCategoryOfCode(categories);
    in.index = IndexSection(categoryOf, categories.size(), sections.income, o.full);
    out.index = IndexSection(categoryOf, categories.size(), sections.expense, o.full);
  }
  return TextOf(o, categories, in, out);
}

ReportTally::ReportTally(std::span<const CategoryRecord> categories, int firstMonth, int lastMonth,
                         bool full)
    : categories_(categories.begin(), categories.end()),
      categoryOf_(FirstCategoryOfCode(categories)),
      firstMonth_(firstMonth),
      lastMonth_(lastMonth),
      full_(full),
      subtotalIn_(categories.size(), 0),
      subtotalOut_(categories.size(), 0),
      keptIn_(full ? categories.size() : 0),
      keptOut_(full ? categories.size() : 0) {}

inline bool ReportTally::Count(std::size_t category, Currency amount) {
  const bool in = amount >= 0;
  const Currency magnitude = in ? amount : -amount;
  Currency& total = in ? totalIn_ : totalOut_;
  const std::optional<Currency> sum = AddCurrency(total, magnitude);
  if (!sum) ThrowTotalOutOfRange();
  total = *sum;
  // A subtotal that would leave the range keeps its last value.
  Currency& subtotal = (in ? subtotalIn_ : subtotalOut_)[category];
  subtotal = AddCurrency(subtotal, magnitude).value_or(subtotal);
  return in;
}

void ReportTally::Add(std::span<const LedgerRecord> entries) {
  for (const LedgerRecord& entry : entries) {
    const int category = CollectingCategory(categoryOf_, entry, firstMonth_, lastMonth_);
    if (category < 0) continue;
    const auto c = static_cast<std::size_t>(category);
    const bool in = Count(c, entry.amount);
    if (full_) (in ? keptIn_ : keptOut_)[c].push_back(entry);
  }
}

void ReportTally::AddBytes(std::span<const std::uint8_t> records) {
  for (std::size_t at = 0; at + kLedgerRecordLength <= records.size(); at += kLedgerRecordLength) {
    const std::uint8_t* r = records.data() + at;
    const Currency amount = GetLE64(r + kAmountOffset);
    const int category = CollectingCategory(
        categoryOf_, CodeIndex(r + kCodeOffset),
        MonthOfDate(static_cast<char>(r[kDateOffset]), static_cast<char>(r[kDateOffset + 1])),
        amount, firstMonth_, lastMonth_);
    if (category < 0) continue;
    const auto c = static_cast<std::size_t>(category);
    const bool in = Count(c, amount);
    // Only an entry that is kept is unpacked.
    if (full_) (in ? keptIn_ : keptOut_)[c].push_back(UnpackLedger(r));
  }
}

template <typename Writer>
auto ReportTally::WithSections(const ReportOptions& o, Writer write) const {
  // Only the subtotals and the grouped entries are read: the line items of
  // a full report come from the groups.
  const Section in{{}, {subtotalIn_, {}, {}}, totalIn_, keptIn_};
  const Section out{{}, {subtotalOut_, {}, {}}, totalOut_, keptOut_};
  ReportOptions options = o;
  options.full = full_;
  return write(options, in, out);
}

std::string ReportTally::Text(const ReportOptions& o) const {
  return WithSections(o, [&](const ReportOptions& options, const Section& in, const Section& out) {
    return TextOf(options, categories_, in, out);
  });
}

void ReportTally::Write(const ReportOptions& o,
                        const std::function<void(std::string_view)>& each) const {
  WithSections(o, [&](const ReportOptions& options, const Section& in, const Section& out) {
    Lines text(each);
    WriteReport(text, options, categories_, in, out);
    text.flush();
  });
}

}  // namespace coinspring
