#include <unordered_map>

#include "import/import_books.h"
#include "import/statement_csv.h"
#include "import/text_encoding.h"
#include "ledger/record_file.h"

namespace coinspring {

namespace {

// A file that must be there, as text.
std::string ReadExistingText(FileOps& files, const std::filesystem::path& file) {
  const std::vector<std::uint8_t> bytes = ReadExistingFileBytes(files, file);
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace

std::optional<CsvRules> ReadRules(FileOps& files, const ImportRequest& request,
                                  std::vector<StatementProblem>& problems) {
  if (!request.rulesFile) return std::nullopt;
  const std::filesystem::path file = *request.rulesFile;
  return CsvRules::Parse(files, ReadExistingText(files, file), *request.rulesFile,
                         file.parent_path(), problems);
}

std::vector<PendingRow> ReadStatements(FileOps& files, const ImportRequest& request,
                                       std::istream& standardInput, const CsvRules* rules,
                                       ImportBooks& books,
                                       std::vector<StatementProblem>& problems) {
  std::vector<PendingRow> rows;
  std::string input;
  bool inputRead = false;
  for (std::size_t named = 0; named < request.files.size(); ++named) {
    const std::string& name = request.files[named];
    const int statement = static_cast<int>(named);
    std::string text;
    if (name == "-") {
      if (!inputRead) {
        char buffer[65536];
        while (standardInput.read(buffer, sizeof buffer) || standardInput.gcount() > 0)
          input.append(buffer, static_cast<std::size_t>(standardInput.gcount()));
        inputRead = true;
      }
      text = input;
    } else {
      text = ReadExistingText(files, name);
    }
    const StatementFormatInfo& format = StatementFormatOf(request.format, text, rules != nullptr);
    // Read as UTF-8, from the rules' encoding when they name one; a text
    // that is not UTF-8 otherwise is told once. OFX names its own.
    if (format.format != StatementFormat::Ofx) {
      std::vector<TextProblem> faults;
      std::optional<std::string> utf8 = StatementTextAsUtf8(
          std::move(text), rules ? rules->encoding() : std::nullopt,
          format.format == StatementFormat::Csv
              ? "cwl's CSV is read as UTF-8: convert it first, e.g. iconv -f windows-1252 -t utf-8"
          : format.format == StatementFormat::Qif
              ? "name its character set in a rules file (--rules), e.g. \"encoding windows-1252\""
              : "name its character set in the rules, e.g. \"encoding windows-1252\"",
          faults);
      for (TextProblem& f : faults) problems.push_back({name, f.line, std::move(f.reason)});
      if (!utf8) continue;
      text = std::move(*utf8);
    }
    const StatementContents contents =
        format.read({files, text, name, rules, request.defaultCategory, books.givenCategories(),
                     request.year, request.page});
    problems.insert(problems.end(), contents.problems.begin(), contents.problems.end());
    if (format.format == StatementFormat::Csv) {
      // cwl's own entries are the books' entries as they were: each is
      // there exactly or is new.
      YearBooks& year = books.Of(request.year);
      for (std::size_t i = 0; i < contents.entries.size(); ++i)
        year.AddIncoming(contents.entries[i], statement, false,
                         {&name, i < contents.entryLines.size() ? contents.entryLines[i] : 0});
    }
    // Each row of one statement is an entry of its year's ledger, a new one
    // or one the ledger holds: no year takes more of them than it holds
    // entries, whatever it holds already.
    std::unordered_map<int, int> rowsOfYear;
    for (const StatementRow& row : contents.rows)
      if (++rowsOfYear[row.year] > kMaxRecordCount) {
        problems.push_back({name, row.line, TooManyRowsReason(row.year)});
        break;
      }
    rows.reserve(rows.size() + contents.rows.size());
    for (const StatementRow& row : contents.rows) rows.push_back({&name, statement, row});
  }
  return rows;
}

}  // namespace coinspring
