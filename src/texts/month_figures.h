// The year at a glance: for a range of months and a list of categories,
// each month's money in, money out and net, the running balance, the totals
// and the categories with the most money out. The entries counted are
// exactly those the cash-flow report counts for the same months and
// categories, so the chart and the report agree to the cent.
//
//   YearFigures f = ReadYearFigures(files, ledger, categories, 2026, 1, 12);
//   f.months[2].out   // March's expenses, a positive amount
#pragma once

#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

#include "ledger/currency.h"
#include "ledger/file_ops.h"
#include "ledger/records.h"

namespace coinspring {

struct MonthFigures {
  int month = 0;         // 1 to 12
  Currency in = 0;       // entries of zero and more
  Currency out = 0;      // expenses, made positive
  Currency net = 0;      // in - out
  Currency balance = 0;  // the nets from the first month of the range through this one
};

struct CategoryOut {
  CategoryRecord category;
  Currency out = 0;    // its expenses over the range, positive
  Currency share = 0;  // of the total out, a percentage with two decimals
};

struct YearFigures {
  int year = 0;
  int firstMonth = 1, lastMonth = 12;
  std::vector<MonthFigures> months;  // firstMonth..lastMonth, one each
  Currency totalIn = 0, totalOut = 0, net = 0;
  // The largest money in or out of one month: what a full bar stands for.
  Currency largestMonth = 0;
  // The categories with money out, most first (a tie in the list's order).
  std::vector<CategoryOut> outByCategory;
  int entries = 0;  // the entries that count
};

// An entry counts when its code is one of the categories' (the first
// category of a code collects it, a later one of the same code nothing) and
// its month (the number the first two characters of its date begin with,
// blanks before it skipped) lies in firstMonth..lastMonth. One pass over the
// ledger. Throws TotalOutOfRange when a sum leaves
// the Currency range or an expense cannot be made positive.
YearFigures ComputeYearFigures(std::span<const CategoryRecord> categories,
                               std::span<const LedgerRecord> ledger, int year, int firstMonth,
                               int lastMonth);

// The same for a ledger file, read once through the record file (a missing
// file is an empty ledger; it is not created). Throws StoreError, also
// (kTotalOutOfRange, naming the ledger) for a sum out of range.
YearFigures ReadYearFigures(FileOps& files, const std::filesystem::path& ledgerFile,
                            std::span<const CategoryRecord> categories, int year, int firstMonth,
                            int lastMonth);

// "January" to "December"; "" for any other number.
std::string_view MonthName(int month);

}  // namespace coinspring
