// The QIF reader: every record becomes rows with existing days (one per
// split) or a bad row with its line and reason. With rules too when the
// input has a zero byte: the part before it is the rules file.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "import/qif_reader.h"
#include "import_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace coinspring;
  const std::string_view input = fuzz::AsText(data, size);
  fuzz::CheckRows(ReadStatementQif(input, "s.qif", nullptr), "s.qif", input);
  if (input.find('\0') == std::string_view::npos) return 0;
  const auto [rulesText, qif] = fuzz::SplitAtZero(input);
  std::vector<StatementProblem> problems;
  const CsvRules rules = fuzz::ParseRules(rulesText, problems);
  fuzz::CheckRows(ReadStatementQif(qif, "s.qif", &rules), "s.qif", qif);
  return 0;
}
