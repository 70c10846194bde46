#include "import/statement_csv.h"

#include <algorithm>
#include <unordered_map>

#include "ledger/record_file.h"

namespace coinspring {

std::string TooManyRowsReason(int year) {
  return "more than " + std::to_string(kMaxRecordCount) + " rows of " + std::to_string(year) +
         ", which holds at most " + std::to_string(kMaxRecordCount) +
         " entries; the statement is not read further";
}

StatementRead ReadStatementCsv(std::string_view text, const std::string& name,
                               const CsvRules& rules, const std::string& defaultCategory) {
  StatementRead read;
  SeparatedReader reader(text, rules.separator());
  const bool wholeRecords = rules.matchesWholeRecords();
  const std::map<std::string, std::string> noNames;
  std::string joined;
  SeparatedRecord record;
  std::vector<StatementRow> rows;  // of one record
  std::string reason;
  int skipping = 0;  // records a skip rule still takes, unread
  std::unordered_map<int, int> rowsOfYear;
  for (std::size_t r = 0; reader.Next(record); ++r) {
    if (r < static_cast<std::size_t>(rules.skip())) continue;
    if (skipping > 0) {
      --skipping;
      continue;
    }
    if (record.unterminatedQuote) {
      read.problems.push_back({name, record.line, "a quoted field is not closed"});
      continue;
    }
    // Whole-record patterns see the fields without their quotes, joined by
    // commas whatever the separator; built only when there are such.
    joined.clear();
    if (wholeRecords)
      for (std::size_t i = 0; i < record.fields.size(); ++i) {
        if (i > 0) joined += ',';
        joined += record.fields[i];
      }
    const CsvRules::Outcome outcome = rules.Apply(record.fields, noNames, joined);
    if (outcome.end) break;
    if (outcome.skip) {
      skipping = outcome.skipRecords - 1;
      continue;
    }
    if (!RowsOfOutcome(outcome, rules, rows, reason)) {
      read.problems.push_back({name, record.line, reason});
      continue;
    }
    bool full = false;
    for (StatementRow& row : rows) {
      row.line = record.line;
      if (++rowsOfYear[row.year] > kMaxRecordCount) {
        read.problems.push_back({name, record.line, TooManyRowsReason(row.year)});
        full = true;
        break;
      }
      if (row.account.empty()) {
        row.account = !defaultCategory.empty() ? defaultCategory
                      : row.amount < 0         ? "expenses:unknown"
                                               : "income:unknown";
        row.byDefault = true;
      }
      read.rows.push_back(std::move(row));
    }
    if (full) break;
  }
  // Rows written newest first are taken oldest first, the whole file
  // reversed as hledger does, so that rows of one day keep their order of
  // time.
  // The rows of one record (its postings) keep their order.
  if (rules.newestFirst()) {
    std::reverse(read.rows.begin(), read.rows.end());
    for (auto run = read.rows.begin(); run != read.rows.end();) {
      const auto end = std::find_if(run, read.rows.end(),
                                    [&](const StatementRow& r) { return r.line != run->line; });
      std::reverse(run, end);
      run = end;
    }
  }
  return read;
}

}  // namespace coinspring
