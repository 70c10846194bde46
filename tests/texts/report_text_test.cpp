#include "texts/report_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "ledger_generator.h"
#include "reports/worked_example.h"
#include "support/ledger_report_text.h"
#include "support/test_session.h"

namespace coinspring {
namespace {

using test::Bars;
using test::Blanks;
using test::Entry;

constexpr Currency kCent = 100;

ReportOptions ExampleOptions() {
  ReportOptions o;
  o.userName = PadField("Tester", 28);
  o.currency = '$';
  o.today = "03-15-2026";
  o.twoDigitYear = "26";
  o.firstMonth = "01";
  o.lastMonth = "06";
  return o;
}

// The text a tally of the ledger writes in parts (in parts of whole lines),
// put together.
std::string WrittenInParts(const ReportOptions& o, const std::vector<CategoryRecord>& categories,
                           const std::vector<LedgerRecord>& ledger, int first, int last,
                           int* parts = nullptr) {
  ReportTally tally(categories, first, last, o.full);
  tally.Add(ledger);
  std::string text;
  tally.Write(o, [&](std::string_view part) {
    EXPECT_TRUE(part.ends_with(kLineEnd));
    text += part;
    if (parts != nullptr) ++*parts;
  });
  return text;
}

// The text a tally of the ledger's bytes writes, each record looked at in
// place (as cwl reads the file).
std::string TalliedFromBytes(const ReportOptions& o, const std::vector<CategoryRecord>& categories,
                             const std::vector<LedgerRecord>& ledger, int first, int last) {
  ReportTally tally(categories, first, last, o.full);
  tally.AddBytes(PackLedgerRecords(ledger));
  return tally.Text(o);
}

// The report through the sections, as the report screen makes it; the one
// made straight from the ledger (as cwl makes it), whole, in parts or from
// the file's bytes, must be the same text.
std::string Report(const std::vector<CategoryRecord>& categories,
                   const std::vector<LedgerRecord>& ledger, const ReportOptions& o) {
  const int first = std::stoi(o.firstMonth), last = std::stoi(o.lastMonth);
  std::string text = ReportText(o, categories, SplitReportEntries(categories, ledger, first, last));
  EXPECT_EQ(LedgerReportText(o, categories, ledger, first, last), text);
  EXPECT_EQ(WrittenInParts(o, categories, ledger, first, last), text);
  EXPECT_EQ(TalliedFromBytes(o, categories, ledger, first, last), text);
  return text;
}

// The lines of a report text; every line must end in CR LF.
std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find("\r\n", at);
    if (end == std::string::npos) {
      ADD_FAILURE() << "text after the last CR LF: " << text.substr(at);
      break;
    }
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

bool Has(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(ReportText, WorkedExampleByteForByte) {
  const std::string text =
      Report(test::ExampleCategories(), test::ExampleLedger(), ExampleOptions());
  EXPECT_EQ(LinesOf(text), test::ExampleReportLines(false, false));
  EXPECT_EQ(text, test::WithLineEnds(test::ExampleReportLines(false, false)));
  // The form feed is the last line.
  EXPECT_EQ(text.substr(text.size() - 3), "\x0C\r\n");
}

TEST(ReportText, WorkedExampleInFullAndForTheScreen) {
  ReportOptions o = ExampleOptions();
  o.full = true;
  EXPECT_EQ(Report(test::ExampleCategories(), test::ExampleLedger(), o),
            test::WithLineEnds(test::ExampleReportLines(true, false)));
  o.forScreen = true;
  const std::string screen = Report(test::ExampleCategories(), test::ExampleLedger(), o);
  EXPECT_EQ(screen, test::WithLineEnds(test::ExampleReportLines(true, true)));
  EXPECT_EQ(screen.find('\x0C'), std::string::npos);
  EXPECT_EQ(screen.find('|'), std::string::npos);
}

TEST(ReportText, WorkFilesOfTheWorkedExample) {
  const ReportSections s =
      SplitReportEntries(test::ExampleCategories(), test::ExampleLedger(), 1, 6);
  // Grouped by category in the order of the list; expenses made positive.
  EXPECT_EQ(s.expense, (std::vector<LedgerRecord>{Entry("03-12-26", "FO", 25000, "groceries"),
                                                  Entry("04-30-26", "RE", 50000, "April rent")}));
  EXPECT_EQ(s.income, std::vector<LedgerRecord>{Entry("02-01-26", "SA", 100000, "salary")});
}

TEST(ReportText, WithinACategoryTheLedgerOrderStays) {
  const std::vector<CategoryRecord> cats = {{"SA", "Salary"}, {"FO", "Food"}};
  const std::vector<LedgerRecord> ledger = {
      Entry("05-20-26", "FO", -100, "c"), Entry("05-10-26", "SA", 500, "b"),
      Entry("05-02-26", "FO", -200, "a"), Entry("04-01-26", "SA", 700, "z")};
  const ReportSections s = SplitReportEntries(cats, ledger, 1, 12);
  EXPECT_EQ(s.income, (std::vector<LedgerRecord>{ledger[1], ledger[3]}));
  ASSERT_EQ(s.expense.size(), 2u);
  EXPECT_EQ(s.expense[0].note.trimmed(), "c");
  EXPECT_EQ(s.expense[1].note.trimmed(), "a");
}

TEST(ReportText, AmountAndShareMasks) {
  struct Case {
    Currency share;
    const char* text;
  };
  for (const Case& c : {Case{3333 * kCent, " ( 33.33 %)"}, Case{10000 * kCent, " (100.00 %)"},
                        Case{5 * kCent, " (  0.05 %)"}, Case{0, " (  0.00 %)"},
                        Case{99999 * kCent, " (999.99 %)"}, Case{100000 * kCent, " (%1000.00 %)"}})
    EXPECT_EQ(FormatShare(c.share), c.text) << c.share;
  // The amount mask is the program's one: 1,234.5 is six blanks and 1,234.50.
  EXPECT_EQ(FormatAmount(123450 * kCent), " " + Blanks(5) + "1,234.50");
}

TEST(ReportText, SharesRoundToFourDecimalPlacesThenTimesAHundred) {
  struct Case {
    Currency part, whole, share;  // share in hundredths of a percent, as Currency
  };
  const Case cases[] = {
      {250, 750, 3333 * kCent},  // 0.33333 -> 0.3333
      {500, 750, 6667 * kCent},  // 0.66667 -> 0.6667
      {1, 8, 1250 * kCent},      // 0.125 exactly
      {7, 7, 10000 * kCent},     // 1
      {0, 7, 0},
      {1, 20000, 0},          // 0.00005: a half, to the even 0.0000
      {3, 20000, 2 * kCent},  // 0.00015 -> 0.0002
      {5, 20000, 2 * kCent},  // 0.00025 -> 0.0002
      {7, 20000, 4 * kCent},  // 0.00035 -> 0.0004
      {1, 0, 0},              // no division by zero
  };
  for (const Case& c : cases)
    EXPECT_EQ(ShareOf(c.part * kCurrencyScale, c.whole * kCurrencyScale), c.share)
        << c.part << "/" << c.whole;
  // Whole amounts near the top of the range do not overflow.
  const Currency big = std::numeric_limits<Currency>::max();
  EXPECT_EQ(ShareOf(big, big), 10000 * kCent);
  EXPECT_EQ(ShareOf(big / 2, big), 5000 * kCent);
}

TEST(ReportText, BarsRoundHalfToEven) {
  struct Case {
    Currency share, largest;
    int length;
  };
  const Case cases[] = {
      {3333 * kCent, 6667 * kCent, 17},  // 16.997 -> 17
      {6667 * kCent, 6667 * kCent, 34},
      {10000 * kCent, 10000 * kCent, 34},
      {500 * kCent, 6800 * kCent, 2},  // 2.5 -> 2
      {300 * kCent, 6800 * kCent, 2},  // 1.5 -> 2
      {100 * kCent, 6800 * kCent, 0},  // 0.5 -> 0
      {2400 * kCent, 6800 * kCent, 12},
      {1 * kCent, 10000 * kCent, 0},
      {5000 * kCent, 0, 0},  // no largest share: no bar
  };
  for (const Case& c : cases)
    EXPECT_EQ(BarLength(c.share, c.largest), c.length) << c.share << " of " << c.largest;
}

TEST(ReportText, BarsOfASectionWithHalves) {
  // Shares 68, 5, 3 and 24 percent: bars 34, 2.5 -> 2, 1.5 -> 2 and 12.
  const std::vector<CategoryRecord> cats = {
      {"AA", "Alpha"}, {"BB", "Bravo"}, {"CC", "Charlie"}, {"DD", "Delta"}};
  const std::vector<LedgerRecord> ledger = {
      Entry("02-01-26", "AA", -6800, ""), Entry("02-01-26", "BB", -500, ""),
      Entry("02-01-26", "CC", -300, ""), Entry("02-01-26", "DD", -2400, "")};
  const auto lines = LinesOf(Report(cats, ledger, ExampleOptions()));
  auto line = [](std::string name, std::string amount, std::string share, int bars) {
    return PadField(name, 16) + "$" + Blanks(14 - static_cast<int>(amount.size())) + amount + " (" +
           share + " %) " + Bars(bars);
  };
  EXPECT_TRUE(Has(lines, line("Alpha", "68.00", " 68.00", 34)));
  EXPECT_TRUE(Has(lines, line("Bravo", "5.00", "  5.00", 2)));
  EXPECT_TRUE(Has(lines, line("Charlie", "3.00", "  3.00", 2)));
  EXPECT_TRUE(Has(lines, line("Delta", "24.00", " 24.00", 12)));
}

TEST(ReportText, MonthsThreeToThreeTakeMarchOnly) {
  const std::vector<CategoryRecord> cats = {{"FO", "Food"}};
  const std::vector<LedgerRecord> ledger = {
      Entry("04-01-26", "FO", -100, "april"), Entry("03-31-26", "FO", -200, "march 31"),
      Entry("03-01-26", "FO", -400, "march 1"), Entry("02-28-26", "FO", -800, "february")};
  const ReportSections s = SplitReportEntries(cats, ledger, 3, 3);
  ASSERT_EQ(s.expense.size(), 2u);
  EXPECT_EQ(s.expense[0].note.trimmed(), "march 31");
  EXPECT_EQ(s.expense[1].note.trimmed(), "march 1");
  ReportOptions o = ExampleOptions();
  o.firstMonth = o.lastMonth = "03";
  const auto lines = LinesOf(Report(cats, ledger, o));
  EXPECT_EQ(lines[2], "For the period 03/26 through 03/26, inclusive.");
  EXPECT_TRUE(Has(lines, " Total Money OUT -> $" + Blanks(10) + "6.00"));
}

TEST(ReportText, EntryMonths) {
  auto month = [](const char* date) {
    LedgerRecord r;
    r.date = date;
    return EntryMonth(r);
  };
  EXPECT_EQ(month("03-15-26"), 3);
  EXPECT_EQ(month("12-01-26"), 12);
  EXPECT_EQ(month(" 7-01-26"), 7);
  EXPECT_EQ(month("1--01-26"), 1);
  EXPECT_EQ(month("ab-01-26"), 0);
  EXPECT_EQ(month("  -01-26"), 0);
  EXPECT_EQ(month(" a-01-26"), 0);
  EXPECT_EQ(month("7 -01-26"), 7);
  LedgerRecord zero = UnpackLedger(std::vector<std::uint8_t>(kLedgerRecordLength, 0).data());
  EXPECT_EQ(EntryMonth(zero), 0);
}

TEST(ReportText, EqualTotalsGiveNeitherSurplusNorDeficit) {
  const std::vector<CategoryRecord> cats = {{"FO", "Food"}, {"SA", "Salary"}};
  const auto even = LinesOf(
      Report(cats, {Entry("02-01-26", "FO", -12345, ""), Entry("02-02-26", "SA", 12345, "")},
             ExampleOptions()));
  for (const std::string& line : even) {
    EXPECT_EQ(line.find("SURPLUS"), std::string::npos);
    EXPECT_EQ(line.find("DEFICIT"), std::string::npos);
  }
  // The line after " Total Money IN ->" and its blank line is the end's.
  const auto in =
      std::find(even.begin(), even.end(), " Total Money IN ->  $" + Blanks(8) + "123.45");
  ASSERT_NE(in, even.end());
  EXPECT_EQ(*(in + 1), "");
  EXPECT_EQ(*(in + 2), "");
  EXPECT_EQ(*(in + 3), test::Rule());

  const auto deficit =
      LinesOf(Report(cats, {Entry("02-01-26", "FO", -20000, ""), Entry("02-02-26", "SA", 5050, "")},
                     ExampleOptions()));
  EXPECT_TRUE(Has(deficit, " a DEFICIT of    $" + Blanks(8) + "149.50"));
}

TEST(ReportText, AnAmountOfZeroCountsAsIncome) {
  const std::vector<CategoryRecord> cats = {{"FO", "Food"}, {"GI", "Gifts"}, {"SA", "Salary"}};
  const std::vector<LedgerRecord> ledger = {Entry("02-01-26", "GI", 0, "a zero gift"),
                                            Entry("02-02-26", "SA", 100000, "salary"),
                                            Entry("02-03-26", "SA", 0, "zero salary")};
  const ReportSections s = SplitReportEntries(cats, ledger, 1, 12);
  EXPECT_EQ(s.income.size(), 3u);
  EXPECT_TRUE(s.expense.empty());
  ReportOptions o = ExampleOptions();
  o.full = true;
  const auto lines = LinesOf(Report(cats, ledger, o));
  // No summary line for Gifts, Salary's subtotal unchanged, both listed.
  for (const std::string& line : lines) EXPECT_NE(line.rfind("Gifts           $", 0), 0u) << line;
  EXPECT_TRUE(
      Has(lines, "Salary" + Blanks(10) + "$" + Blanks(6) + "1,000.00 (100.00 %) " + Bars(34)));
  EXPECT_TRUE(Has(lines, " Category: Gifts           "));
  EXPECT_TRUE(Has(lines, " 02-01-26  $" + Blanks(10) + "0.00  " + PadField("a zero gift", 40)));
  EXPECT_TRUE(Has(lines, " 02-03-26  $" + Blanks(10) + "0.00  " + PadField("zero salary", 40)));
  // No expenses: the section has no lines and a total of 0.00.
  EXPECT_TRUE(Has(lines, " Total Money OUT -> $" + Blanks(10) + "0.00"));
  const auto out = std::find(lines.begin(), lines.end(), " --- Summary of money that went OUT ---");
  ASSERT_NE(out, lines.end());
  EXPECT_EQ(*(out + 4), "");
  EXPECT_EQ(*(out + 5), " Total Money OUT -> $" + Blanks(10) + "0.00");
  // Nor any heading in the OUT line items.
  const auto outItems =
      std::find(lines.begin(), lines.end(), Blanks(28) + "Line items - money OUT");
  ASSERT_NE(outItems, lines.end());
  EXPECT_EQ(*(outItems + 1), test::Rule());
  EXPECT_EQ(*(outItems + 2), "");
  EXPECT_EQ(*(outItems + 3), test::Rule());
}

TEST(ReportText, AnExpenseIsListedPositive) {
  ReportOptions o = ExampleOptions();
  o.full = true;
  const auto lines =
      LinesOf(Report({{"FO", "Food"}}, {Entry("02-01-26", "FO", -1250, "lunch")}, o));
  EXPECT_TRUE(Has(lines, " 02-01-26  $" + Blanks(9) + "12.50  " + PadField("lunch", 40)));
}

TEST(ReportText, TheNote) {
  const auto categories = test::ExampleCategories();
  const auto ledger = test::ExampleLedger();
  ReportOptions o = ExampleOptions();
  // A note of blanks is not written.
  o.note = "      ";
  EXPECT_EQ(LinesOf(Report(categories, ledger, o)), test::ExampleReportLines(false, false));
  // A note keeps its leading blanks and loses its trailing ones; a blank
  // line follows it.
  o.note = "   Q1 for the tax office   ";
  const auto lines = LinesOf(Report(categories, ledger, o));
  ASSERT_GT(lines.size(), 7u);
  EXPECT_EQ(lines[4], "");
  EXPECT_EQ(lines[5], "   Q1 for the tax office");
  EXPECT_EQ(lines[6], "");
  EXPECT_EQ(lines[7], " --- Summary of money that went OUT ---");
  EXPECT_EQ(lines.size(), test::ExampleReportLines(false, false).size() + 2);
}

TEST(ReportText, PrintedStandsInColumnSixtyWhateverTheName) {
  for (const std::string& name : {std::string(""), std::string("A"), PadField("Q", 28)}) {
    ReportOptions o = ExampleOptions();
    o.userName = name;
    const std::string first = LinesOf(Report({}, {}, o))[0];
    EXPECT_EQ(first.find("Printed: "), 59u) << name;
  }
  ReportOptions o = ExampleOptions();
  o.currency = 0x9C;  // the pound sign of the code page
  EXPECT_TRUE(Has(LinesOf(Report({}, {}, o)), " Total Money IN ->  \x9C" + Blanks(10) + "0.00"));
}

TEST(ReportText, EachEntryCountsOnceWhateverTheList) {
  // Two categories of the category file with one code, and the same
  // category picked twice: the entries go in once, under the first of them.
  const std::vector<CategoryRecord> cats = {
      {"FO", "Food"}, {"SA", "Salary"}, {"FO", "Groceries"}, {"SA", "Salary"}};
  const std::vector<LedgerRecord> ledger = {Entry("02-01-26", "FO", -30000, "market"),
                                            Entry("02-02-26", "SA", 100000, "pay")};
  const ReportSections s = SplitReportEntries(cats, ledger, 1, 12);
  EXPECT_EQ(s.expense.size(), 1u);
  EXPECT_EQ(s.income.size(), 1u);
  ReportOptions o = ExampleOptions();
  o.full = true;
  const auto lines = LinesOf(Report(cats, ledger, o));
  EXPECT_TRUE(Has(lines, " Total Money OUT -> $" + Blanks(8) + "300.00"));
  EXPECT_TRUE(Has(lines, " Total Money IN ->  $" + Blanks(6) + "1,000.00"));
  EXPECT_EQ(std::count(lines.begin(), lines.end(), " Category: Salary          "), 1);
  EXPECT_EQ(std::count(lines.begin(), lines.end(),
                       "Salary" + Blanks(10) + "$" + Blanks(6) + "1,000.00 (100.00 %) " + Bars(34)),
            1);
  for (const std::string& line : lines) EXPECT_EQ(line.find("Groceries"), std::string::npos);
}

// A large generated ledger in random order against the plain reading the
// report is defined by: for each category of the list (a repeated code
// collects nothing), every ledger entry in ledger order.
TEST(ReportText, ALargeLedgerGroupsAsTheCategoryByCategoryReading) {
  const bench::GeneratedLedger generated =
      bench::GenerateLedger({.records = 3000, .order = bench::LedgerOrder::Shuffled, .seed = 7});
  std::vector<CategoryRecord> cats = generated.categories;
  std::reverse(cats.begin(), cats.end());  // a picked list need not be in code order
  cats.push_back(cats[5]);                 // the same category picked twice
  cats.push_back({"@@", "Nothing"});       // a code without entries
  ReportSections expected;
  for (std::size_t i = 0; i < cats.size(); ++i) {
    if (std::any_of(cats.begin(), cats.begin() + static_cast<std::ptrdiff_t>(i),
                    [&](const CategoryRecord& c) { return c.code == cats[i].code; }))
      continue;
    for (const LedgerRecord& e : generated.entries) {
      const int month = std::stoi(e.date.str().substr(0, 2));
      if (e.code != cats[i].code || month < 3 || month > 9) continue;
      LedgerRecord copy = e;
      if (e.amount < 0) copy.amount = -e.amount;
      (e.amount < 0 ? expected.expense : expected.income).push_back(copy);
    }
  }
  const ReportSections got = SplitReportEntries(cats, generated.entries, 3, 9);
  ASSERT_GT(expected.expense.size(), 1000u);
  ASSERT_GT(expected.income.size(), 50u);
  EXPECT_TRUE(got.expense == expected.expense);
  EXPECT_TRUE(got.income == expected.income);

  // The line items of the full report follow the same order.
  ReportOptions o = ExampleOptions();
  o.full = true;
  std::vector<std::string> items;
  for (const auto* section : {&expected.expense, &expected.income})
    for (const LedgerRecord& r : *section)
      items.push_back(" " + r.date.str() + "  $" + FormatAmount(r.amount) + "  " + r.note.str());
  std::vector<std::string> printed;
  const std::string text = ReportText(o, cats, got);
  for (const std::string& line : LinesOf(text))
    if (line.size() == 1 + 8 + 2 + 1 + 14 + 2 + 40 && line.compare(0, 1, " ") == 0 &&
        line[3] == '-' && line[6] == '-')
      printed.push_back(line);
  EXPECT_EQ(printed, items);
  // Straight from the ledger, full and summary, whole or in parts, the text
  // is the same.
  EXPECT_EQ(LedgerReportText(o, cats, generated.entries, 3, 9), text);
  int parts = 0;
  EXPECT_EQ(WrittenInParts(o, cats, generated.entries, 3, 9, &parts), text);
  EXPECT_GT(parts, 1);
  o.full = false;
  EXPECT_EQ(LedgerReportText(o, cats, generated.entries, 3, 9), ReportText(o, cats, got));
}

// Sections handed in as they come (not grouped, a code of no category
// among them): the line items still go category by category in the list's
// order, in the sections' order within a category, and a code of no
// category is not listed. The text is made in a string of its own size.
TEST(ReportText, LineItemsOfUngroupedSectionsGoUnderTheirCategories) {
  const std::vector<CategoryRecord> cats = {{"SA", "Salary"}, {"FO", "Food"}, {"SA", "Pay"}};
  ReportSections sections;
  sections.expense = {Entry("01-05-26", "FO", 100, "b"), Entry("01-06-26", "XX", 200, "x"),
                      Entry("01-07-26", "FO", 300, "c")};
  sections.income = {Entry("01-08-26", "FO", 400, "f"), Entry("01-09-26", "SA", 500, "s"),
                     Entry("01-10-26", "FO", 600, "g")};
  ReportOptions o = ExampleOptions();
  o.full = true;
  const std::string text = ReportText(o, cats, sections);
  EXPECT_LE(text.capacity(), text.size() + 32);
  std::vector<std::string> printed;
  for (const std::string& line : LinesOf(text))
    if (line.starts_with(" Category: ") || line.starts_with(" 01-"))
      printed.push_back(line.substr(0, 20));
  EXPECT_EQ(printed, (std::vector<std::string>{" Category: Food     ", " 01-05-26  $        ",
                                               " 01-07-26  $        ", " Category: Salary   ",
                                               " 01-09-26  $        ", " Category: Food     ",
                                               " 01-08-26  $        ", " 01-10-26  $        "}));
}

TEST(ReportText, TotalsBeyondTheRangeAreRefused) {
  const Currency max = std::numeric_limits<Currency>::max();
  LedgerRecord a = Entry("02-01-26", "SA", 0, ""), b = a;
  a.amount = max;
  b.amount = 1;
  EXPECT_THROW(Report({{"SA", "Salary"}}, {a, b}, ExampleOptions()), std::overflow_error);
  LedgerRecord low = a;
  low.amount = std::numeric_limits<Currency>::min();
  EXPECT_THROW(SplitReportEntries(std::vector<CategoryRecord>{{"SA", "Salary"}},
                                  std::vector<LedgerRecord>{low}, 1, 12),
               std::overflow_error);
  // Straight from the ledger the same totals are refused, money out too.
  const std::vector<CategoryRecord> salary{{"SA", "Salary"}};
  ReportOptions full = ExampleOptions();
  full.full = true;
  for (const ReportOptions& o : {ExampleOptions(), full}) {
    EXPECT_THROW(LedgerReportText(o, salary, std::vector<LedgerRecord>{a, b}, 1, 12),
                 std::overflow_error);
    EXPECT_THROW(LedgerReportText(o, salary, std::vector<LedgerRecord>{low}, 1, 12),
                 std::overflow_error);
    LedgerRecord out = a, more = a;
    out.amount = -max;
    more.amount = -1;
    EXPECT_THROW(LedgerReportText(o, salary, std::vector<LedgerRecord>{out, more}, 1, 12),
                 std::overflow_error);
    for (const auto& refused : {std::vector<LedgerRecord>{a, b}, std::vector<LedgerRecord>{low},
                                std::vector<LedgerRecord>{out, more}})
      EXPECT_THROW(TalliedFromBytes(o, salary, refused, 1, 12), std::overflow_error);
  }
}

}  // namespace
}  // namespace coinspring
