// A bank's CSV statement read with a rules file (see csv_rules.h): each
// record the rules do not skip becomes a StatementRow, in the order of the
// file. No console, no files.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "import/csv_rules.h"

namespace coinspring {

struct StatementRead {
  std::vector<StatementRow> rows;          // in the order of the statement
  std::vector<StatementProblem> problems;  // every bad record
};

// `name` is how problems name the statement. A record with a quote that is
// not closed, a date or an amount the rules cannot read, or postings that
// do not balance is a problem. A record of several postings gives one row
// for each posting after account1 (see RowsOfOutcome). A row whose account
// no rule sets gets `defaultCategory` when it is given, else hledger's
// "expenses:unknown" (money out) or "income:unknown".
//
// Each row of a statement is an entry of its year's ledger (a new one or
// one the ledger holds), so a statement with more rows of one year than a
// year holds entries cannot go in: the reading stops at the first such row,
// which is a problem (TooManyRowsReason).
StatementRead ReadStatementCsv(std::string_view text, const std::string& name,
                               const CsvRules& rules, const std::string& defaultCategory);

// Why a statement with more rows of `year` than a year holds is refused.
std::string TooManyRowsReason(int year);

}  // namespace coinspring
