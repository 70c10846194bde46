// The rules parser with a pattern and a field: the input before its first
// zero byte is a rules file, the rest one field, given as the record's
// first and second column, as %description and as the whole record. The
// rules read (or their problems told) and applied, never a crash or a hang;
// a pattern's time is linear in the field.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "import_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace coinspring;
  using coinspring::fuzz::Require;
  const auto [rulesText, fieldText] = fuzz::SplitAtZero(fuzz::AsText(data, size));
  std::vector<StatementProblem> problems;
  const CsvRules rules = fuzz::ParseRules(rulesText, problems);
  fuzz::CheckProblems(problems, "r.rules", rulesText);
  const std::string field(fieldText);
  const std::vector<std::string> fields = {field, field};
  const CsvRules::Outcome outcome =
      rules.Apply(fields, {{"description", field}}, field + "," + field);
  Require(outcome.skip || outcome.skipRecords == 0, "a skip count only with a skip");
  for (std::size_t i = 0; i < outcome.values.size(); ++i)
    for (std::size_t j = i + 1; j < outcome.values.size(); ++j)
      Require(outcome.values[i].first != outcome.values[j].first, "each field is set once",
              outcome.values[i].first);
  // The same field grown past 50 KB: the patterns neither recurse nor
  // backtrack, so this stays quick and within the stack.
  if (!field.empty() && field.size() < 4096) {
    std::string big;
    while (big.size() < 50000) big += field;
    (void)rules.Apply({big, big}, {{"description", big}}, big);
  }
  std::string reason;
  if (!outcome.skip && !outcome.end && outcome.lacking.empty()) {
    std::vector<StatementRow> rows;
    if (RowsOfOutcome(outcome, rules, rows, reason)) {
      for (const StatementRow& r : rows)
        Require(ValidStatementDate({r.year, r.month, r.day}), "a row's date is a day");
    } else {
      Require(!reason.empty(), "a record that is no row says why");
    }
  }
  StatementRow row;
  row.line = 1;
  row.year = 2024;
  row.month = 1;
  row.day = 1;
  row.description = field;
  reason.clear();
  if (!ApplyRulesToRow(rules, {{"description", field}, {"payee", field}, {"memo", field}}, row,
                       reason))
    Require(reason.empty() || reason.find('\n') == std::string::npos, "a reason is one line",
            reason);
  return 0;
}
