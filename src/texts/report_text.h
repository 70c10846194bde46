// The cash-flow report as text, without a console: which entries go into it
// (the records of the income and expense work files) and every line of the
// report. BuildReport draws its boxes around these; a batch tool calls them
// directly:
//
//   ReportSections sections = SplitReportEntries(categories, ledger, 1, 6);
//   std::string text = ReportText(options, categories, sections);
//
// or, without the sections, LedgerReportText(options, categories, ledger, 1, 6).
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ledger/conventions.h"
#include "ledger/currency.h"
#include "ledger/records.h"
#include "texts/report_rules.h"

namespace coinspring {

// The records of the two work files: "ic_file.$$$" (income, amounts of zero
// and more, as in the ledger) and "ex_file.$$$" (expenses, amounts made
// positive). Grouped by category in the order of the category list, in
// ledger order within a category.
struct ReportSections {
  std::vector<LedgerRecord> income;
  std::vector<LedgerRecord> expense;
};

// The entries of the ledger whose code is one of the categories' and whose
// month (the number the first two characters of the date begin with) lies
// between firstMonth and lastMonth, both included. Every entry goes in at
// most once: a category whose code an earlier category of the list already
// had collects nothing. Throws TotalOutOfRange for an
// expense that cannot be made positive.
ReportSections SplitReportEntries(std::span<const CategoryRecord> categories,
                                  std::span<const LedgerRecord> ledger, int firstMonth,
                                  int lastMonth);

// Everything of a report that is not a record.
struct ReportOptions {
  std::string userName;                             // all 28 characters of the setting
  std::uint8_t currency = '$';                      // the currency character
  std::string today;                                // "MM-DD-YYYY"
  std::string twoDigitYear;                         // of the year in use, "26"
  std::string firstMonth = "01", lastMonth = "12";  // two digits each
  bool full = false;       // a full report lists every entry as a line item
  bool forScreen = false;  // shaded bars (177) and no form feed at the end
  std::string note;        // the one-line note for the top, as typed
  // The books' conventions: today and the line items' dates in their order,
  // the amounts and shares with their decimal mark (the widths stay).
  DateOrder dates = DateOrder::MDY;
  DecimalMark decimalMark = DecimalMark::Point;
};

inline constexpr std::string_view kLineEnd = "\r\n";
inline constexpr char kFormFeed = '\x0C';
inline constexpr std::uint8_t kScreenBar = 177, kPrinterBar = '|';
// The longest bar: the category with the largest share gets it.
inline constexpr int kBarWidth = 34;

// The percentage mask " (###.## %)": the share right-aligned in six
// characters with two decimals ("%" and the whole number when too wide);
// " (###,## %)" with the decimal comma.
std::string FormatShare(Currency share, DecimalMark mark = DecimalMark::Point);

// The bar of a share: share x 34 / largest share characters, rounded to the
// nearest whole number, a half to the even one; none when largest is zero.
int BarLength(Currency share, Currency largest);

// Every line of the report, each ended by CR LF: the header, the summaries
// of money out and in with their totals, the surplus or deficit, for a full
// report the line items, the end, and (not for the screen) a form feed line.
// Throws TotalOutOfRange when a total leaves the
// Currency range.
std::string ReportText(const ReportOptions& options, std::span<const CategoryRecord> categories,
                       const ReportSections& sections);

// A report's figures gathered from the ledger's entries as they come, a
// part at a time, without copying them into sections: the subtotals and
// totals of both sections, and for a full report the entries that go into
// it (for the line items). Text gives the same text as ReportText of
// SplitReportEntries(categories, ledger, firstMonth, lastMonth) for all the
// entries added (full or summary as the tally was made, whatever the
// options say); Add throws TotalOutOfRange where
// those two would.
class ReportTally {
 public:
  ReportTally(std::span<const CategoryRecord> categories, int firstMonth, int lastMonth, bool full);
  void Add(std::span<const LedgerRecord> entries);
  // The same for records as the ledger file holds them, looked at in place.
  void AddBytes(std::span<const std::uint8_t> records);
  std::string Text(const ReportOptions& options) const;
  // The same text handed to `each` a part at a time (about 64 KiB each),
  // never whole in memory.
  void Write(const ReportOptions& options, const std::function<void(std::string_view)>& each) const;

 private:
  template <typename Writer>
  auto WithSections(const ReportOptions& options, Writer write) const;
  // Adds a collected entry's amount; whether it is money in.
  bool Count(std::size_t category, Currency amount);

  std::vector<CategoryRecord> categories_;
  CategoryOfCode categoryOf_;  // by CodeIndex
  int firstMonth_, lastMonth_;
  bool full_;
  // Per category of the list, money in and money out (made positive).
  std::vector<Currency> subtotalIn_, subtotalOut_;
  Currency totalIn_ = 0, totalOut_ = 0;
  // Full reports: per category of the list the entries of money in and of
  // money out, in ledger order (grouped, so that the line items read them
  // in the order they are kept).
  std::vector<std::vector<LedgerRecord>> keptIn_, keptOut_;
};

// ReportTally of the whole ledger at once.
std::string LedgerReportText(const ReportOptions& options,
                             std::span<const CategoryRecord> categories,
                             std::span<const LedgerRecord> ledger, int firstMonth, int lastMonth);

}  // namespace coinspring
