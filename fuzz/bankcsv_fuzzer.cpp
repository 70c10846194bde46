// A bank's CSV statement read with rules: the input before its first zero
// byte is the rules file, the rest the statement. Every record becomes a
// row with an existing day or a bad row with its line and reason.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "import_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace coinspring;
  const auto [rulesText, csv] = fuzz::SplitAtZero(fuzz::AsText(data, size));
  std::vector<StatementProblem> problems;
  const CsvRules rules = fuzz::ParseRules(rulesText, problems);
  fuzz::CheckProblems(problems, "r.rules", rulesText);
  const StatementRead read = ReadStatementCsv(csv, "s.csv", rules, "");
  fuzz::CheckRows(read, "s.csv", csv);
  for (const StatementRow& row : read.rows)
    fuzz::Require(!row.account.empty(), "a row has its account2 (or the unknown one)");
  return 0;
}
