/*
 * Checks the chart's figures for a range of months against the report's totals for the same
 * categories and months, and against sums worked out by hand. ComputeYearFigures gets its entries
 * in memory, while ReadYearFigures gets the path of a ledger, so the cases of a missing file and
 * of an error that names its file go through the latter. Amounts are whole numbers of
 * ten-thousandths, so sums are compared for equality, without a tolerance.
 */
#include "texts/month_figures.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

#include "ledger/record_file.h"
#include "ledger_generator.h"
#include "support/report_totals.h"
#include "support/temp_dir.h"
#include "support/test_session.h"

namespace coinspring {
namespace {

using test::Entry;

CategoryRecord Category(std::string code, std::string name) {
  CategoryRecord c;
  c.code = std::move(code);
  c.name = std::move(name);
  return c;
}

// The chart's figures and the report's totals of the same months and
// categories, on a generated year: every single month, a quarter, the whole
// year, for all categories and for a few picked ones (one of them twice, and
// two categories of the same code, as the category file may hold).
TEST(MonthFiguresTest, AgreeWithTheReportToTheCent) {
  const bench::GeneratedLedger year =
      bench::GenerateLedger({.records = 3000, .year = 2026, .categories = 40, .seed = 7});
  std::vector<CategoryRecord> picked = {year.categories[3], year.categories[0], year.categories[17],
                                        year.categories[3]};
  // A separate record with the code of the third picked category, so that two categories claim the
  // same entries.
  picked.push_back(Category(std::string(year.categories[17].code.view()), "Same code       "));
  for (const std::vector<CategoryRecord>& categories : {year.categories, picked}) {
    std::vector<std::pair<int, int>> ranges = {{1, 12}, {4, 6}};
    // With the whole year and the quarter this makes 14 ranges, each run for both lists of
    // categories.
    for (int m = 1; m <= 12; ++m) ranges.push_back({m, m});
    for (const auto& [first, last] : ranges) {
      SCOPED_TRACE("months " + std::to_string(first) + "-" + std::to_string(last) + ", " +
                   std::to_string(categories.size()) + " categories");
      const YearFigures f = ComputeYearFigures(categories, year.entries, 2026, first, last);
      const test::ReportTotals report =
          test::ReportTotalsFor(categories, year.entries, first, last);
      EXPECT_EQ(f.totalIn, report.totalIn);
      EXPECT_EQ(f.totalOut, report.totalOut);
      // Two empty results would agree as well, so each range must have some money out for the
      // comparison to mean anything.
      EXPECT_GT(f.totalOut, 0);
      Currency in = 0, out = 0;
      for (const MonthFigures& m : f.months) {
        in += m.in;
        out += m.out;
      }
      EXPECT_EQ(in, report.totalIn);
      EXPECT_EQ(out, report.totalOut);
      // The categories of money out: the report's lines, most first.
      ASSERT_EQ(f.outByCategory.size(), report.out.size());
      std::vector<test::ReportCategoryLine> sorted = report.out;
      // A stable sort leaves lines with equal subtotals, such as those of a category picked twice,
      // in the report's order, so the figures have to break ties the same way.
      std::stable_sort(sorted.begin(), sorted.end(),
                       [](const auto& a, const auto& b) { return a.subtotal > b.subtotal; });
      for (std::size_t i = 0; i < sorted.size(); ++i) {
        EXPECT_EQ(f.outByCategory[i].category.name.str(), sorted[i].name);
        EXPECT_EQ(f.outByCategory[i].out, sorted[i].subtotal);
        EXPECT_EQ(f.outByCategory[i].share, sorted[i].share);
      }
    }
  }
  // Each month of the year against the report of that month alone.
  const YearFigures whole = ComputeYearFigures(year.categories, year.entries, 2026, 1, 12);
  ASSERT_EQ(whole.months.size(), 12u);
  // The balance starts from zero before January and carries over from month to month, so each
  // month must show the sum of the nets so far.
  Currency balance = 0;
  for (const MonthFigures& m : whole.months) {
    const test::ReportTotals report =
        test::ReportTotalsFor(year.categories, year.entries, m.month, m.month);
    EXPECT_EQ(m.in, report.totalIn) << "month " << m.month;
    EXPECT_EQ(m.out, report.totalOut) << "month " << m.month;
    EXPECT_EQ(m.net, m.in - m.out);
    balance += m.net;
    EXPECT_EQ(m.balance, balance) << "month " << m.month;
    EXPECT_GE(whole.largestMonth, std::max(m.in, m.out));
  }
  EXPECT_EQ(whole.net, whole.totalIn - whole.totalOut);
}

// Which entries count, entry by entry, with the report's rules.
TEST(MonthFiguresTest, CountsWhatTheReportCounts) {
  const std::vector<CategoryRecord> categories = {Category("FO", "Food            "),
                                                  Category("SA", "Salary          ")};
  // Four of these seven count. The 12.50 and 0.50 for food make March's 13.00 out, the zero entry
  // is counted but adds nothing, and the salary is February's 1,000.00 in. The unknown code, the
  // lower-case code and month 13 are passed over.
  const std::vector<LedgerRecord> ledger = {
      Entry("03-31-26", "FO", -1250, "March food"),
      Entry(" 3-05-26", "FO", -50, "a blank before the month"),
      Entry("03-02-26", "SA", 0, "zero counts as money in"),
      Entry("03-01-26", "XX", -99999, "no such category"),
      Entry("03-01-26", "fo", -99999, "codes are compared exactly"),
      Entry("02-28-26", "SA", 100000, "February salary"),
      Entry("13-01-26", "FO", -777, "no month 13"),
  };
  const YearFigures f = ComputeYearFigures(categories, ledger, 2026, 2, 3);
  // The list starts at the first month asked for, so index 0 is February and index 1 is March.
  ASSERT_EQ(f.months.size(), 2u);
  EXPECT_EQ(f.months[0].month, 2);
  EXPECT_EQ(f.months[0].in, 1000 * kCurrencyScale);
  EXPECT_EQ(f.months[1].out, 13 * kCurrencyScale);
  EXPECT_EQ(f.months[1].in, 0);
  EXPECT_EQ(f.months[1].balance, (1000 - 13) * kCurrencyScale);
  EXPECT_EQ(f.entries, 4);
  ASSERT_EQ(f.outByCategory.size(), 1u);
  // A share is a percentage on the same scale as the amounts. Food is the only category with money
  // out, so it has the full 100.00.
  EXPECT_EQ(f.outByCategory[0].share, 100 * kCurrencyScale);
  const test::ReportTotals report = test::ReportTotalsFor(categories, ledger, 2, 3);
  EXPECT_EQ(f.totalIn, report.totalIn);
  EXPECT_EQ(f.totalOut, report.totalOut);
}

TEST(MonthFiguresTest, SumsOutOfRangeAreAnError) {
  const std::vector<CategoryRecord> categories = {Category("FO", "Food            ")};
  LedgerRecord smallest = Entry("01-01-26", "FO", 0);
  // The smallest value has no positive counterpart, so one entry of it is enough to put the money
  // out beyond the range. The largest value needs a second entry to do so.
  smallest.amount = std::numeric_limits<Currency>::min();
  EXPECT_THROW(ComputeYearFigures(categories, std::vector{smallest}, 2026, 1, 12),
               std::overflow_error);
  LedgerRecord big = Entry("01-01-26", "FO", 0);
  big.amount = std::numeric_limits<Currency>::max();
  EXPECT_THROW(ComputeYearFigures(categories, std::vector{big, big}, 2026, 1, 12),
               std::overflow_error);

  test::TempDir dir;
  const auto ledger = dir.path() / "2026CWL.DAT";
  ReplaceLedger(SystemFileOps(), ledger, std::vector{big, big}, "temp.$$$");
  // From a file, the same overflow arrives as a StoreError that carries the ledger's path, not as
  // a std::overflow_error. FAIL is reached only when nothing was thrown.
  try {
    ReadYearFigures(SystemFileOps(), ledger, categories, 2026, 1, 12);
    FAIL() << "no error";
  } catch (const StoreError& e) {
    EXPECT_EQ(e.path(), ledger);
    EXPECT_EQ(std::string(e.what()), kTotalOutOfRange);
  }
}

TEST(MonthFiguresTest, AMissingLedgerIsEmptyAndStaysMissing) {
  test::TempDir dir;
  const auto ledger = dir.path() / "2026CWL.DAT";
  const YearFigures f = ReadYearFigures(SystemFileOps(), ledger, {}, 2026, 1, 12);
  // All twelve months are listed even without entries, and reading must not create the file.
  EXPECT_EQ(f.months.size(), 12u);
  EXPECT_EQ(f.entries, 0);
  EXPECT_FALSE(std::filesystem::exists(ledger));
}

}  // namespace
}  // namespace coinspring
