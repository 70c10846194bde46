// The report's worked example: Rent 500.00 and Food 250.00 out, Salary
// 1,000.00 in, categories in the order FO, RE, SA, currency "$", months 01 to
// 06 of the year (2026 unless told), printed today (03-15-2026 unless told)
// for "Tester"; and its report, line by line as the documents spell it out.
#pragma once

#include <string>
#include <vector>

#include "ledger/records.h"
#include "ledger/text.h"

namespace coinspring::test {

inline std::vector<CategoryRecord> ExampleCategories() {
  return {{"FO", "Food"}, {"RE", "Rent"}, {"SA", "Salary"}};
}

// The ledger of the year yy, latest date first; the first and the last
// entry are outside the report: July, and a code of no listed category.
inline std::vector<LedgerRecord> ExampleLedger(const std::string& yy = "26") {
  auto entry = [&](const char* monthDay, const char* code, long long cents, const char* note) {
    LedgerRecord r;
    r.date = std::string(monthDay) + "-" + yy;
    r.code = code;
    r.amount = cents * 100;
    r.note = note;
    return r;
  };
  return {entry("07-01", "FO", -9900, "july, not in the range"),
          entry("04-30", "RE", -50000, "April rent"), entry("03-12", "FO", -25000, "groceries"),
          entry("02-01", "SA", 100000, "salary"), entry("01-05", "XX", -1000, "no such category")};
}

inline std::string Rule() { return std::string(78, '-'); }
inline std::string Blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }
inline std::string Bars(int n, char bar = '|') {
  return std::string(static_cast<std::size_t>(n), bar);
}

// The report's lines without their line ends.
inline std::vector<std::string> ExampleReportLines(bool full, bool screen,
                                                   const std::string& yy = "26",
                                                   const std::string& today = "03-15-2026") {
  const char bar = screen ? '\xB1' : '|';
  std::vector<std::string> lines = {
      "Cashflow Record for Tester" + Blanks(22) + Blanks(11) + "Printed: " + today,
      Rule(),
      "For the period 01/" + yy + " through 06/" + yy + ", inclusive.",
      Rule(),
      "",
      " --- Summary of money that went OUT ---",
      "",
      " Category              Sub Total             Graph",
      "",
      "Food" + Blanks(12) + "$" + Blanks(8) + "250.00" + " ( 33.33 %)" + " " + Bars(17, bar),
      "Rent" + Blanks(12) + "$" + Blanks(8) + "500.00" + " ( 66.67 %)" + " " + Bars(34, bar),
      "",
      " Total Money OUT -> $" + Blanks(8) + "750.00",
      "",
      " --- Summary of money that came IN ---",
      "",
      " Category              Sub Total             Graph",
      "",
      "Salary" + Blanks(10) + "$" + Blanks(6) + "1,000.00" + " (100.00 %)" + " " + Bars(34, bar),
      "",
      " Total Money IN ->  $" + Blanks(6) + "1,000.00",
      "",
      " a SURPLUS of    $" + Blanks(8) + "250.00",
  };
  if (full) {
    const std::vector<std::string> items = {
        "",
        Rule(),
        Blanks(28) + "Line items - money OUT",
        Rule(),
        "",
        " Category: Food            ",
        "",
        " 03-12-" + yy + "  $" + Blanks(8) + "250.00  " + PadField("groceries", 40),
        "",
        " Category: Rent            ",
        "",
        " 04-30-" + yy + "  $" + Blanks(8) + "500.00  " + PadField("April rent", 40),
        "",
        Rule(),
        Blanks(28) + "Line items - money IN",
        Rule(),
        "",
        " Category: Salary          ",
        "",
        " 02-01-" + yy + "  $" + Blanks(6) + "1,000.00  " + PadField("salary", 40),
    };
    lines.insert(lines.end(), items.begin(), items.end());
  }
  lines.push_back("");
  lines.push_back(Rule());
  lines.push_back("  END");
  if (!screen) lines.push_back("\x0C");
  return lines;
}

// Lines joined, each ended by CR LF.
inline std::string WithLineEnds(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

}  // namespace coinspring::test
