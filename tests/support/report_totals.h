// What the cash-flow report says about a range of months, read from the
// report's own text (the report code itself builds it): the totals of money
// in and out, and each category line of the money-out section with its
// subtotal and share. For comparing other views of the ledger with the
// report.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "ledger/currency.h"
#include "ledger/records.h"

namespace coinspring::test {

struct ReportCategoryLine {
  std::string name;  // the 16 characters of the report line
  Currency subtotal = 0;
  Currency share = 0;  // the percentage as printed, two decimals
};

struct ReportTotals {
  Currency totalIn = 0, totalOut = 0;
  std::vector<ReportCategoryLine> out;  // in the report's order
};

// Builds the summary report of these months and categories with the
// report code (SplitReportEntries, ReportText) and reads its figures back.
ReportTotals ReportTotalsFor(std::span<const CategoryRecord> categories,
                             std::span<const LedgerRecord> ledger, int firstMonth, int lastMonth);

}  // namespace coinspring::test
