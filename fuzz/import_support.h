// What the import's fuzz targets share: the input split in two at its first
// zero byte (rules text, then the text they are applied to), and the
// properties every reader's outcome keeps: each problem names the file, a
// line and a reason; each row has a line and an existing day.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz_support.h"
#include "import/csv_rules.h"
#include "import/statement_csv.h"

namespace coinspring::fuzz {

inline std::pair<std::string_view, std::string_view> SplitAtZero(std::string_view input) {
  const std::size_t zero = input.find('\0');
  if (zero == std::string_view::npos) return {input, {}};
  return {input.substr(0, zero), input.substr(zero + 1)};
}

// How many lines the text has, whichever line ends it uses (CR LF, LF, CR).
inline int LinesOf(std::string_view text) {
  int lines = 1;
  for (std::size_t i = 0; i < text.size(); ++i)
    lines += text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'));
  return lines;
}

inline void CheckProblems(const std::vector<StatementProblem>& problems, const std::string& file,
                          std::string_view text) {
  const int lines = LinesOf(text);
  for (const StatementProblem& p : problems) {
    Require(p.file == file, "a problem names the file", p.file);
    Require(p.line >= 1 && p.line <= lines, "a problem has its line in the file",
            std::to_string(p.line) + " of " + std::to_string(lines) + ": " + p.reason);
    Require(!p.reason.empty(), "a problem has a reason");
    Require(p.reason.find('\n') == std::string::npos, "a reason is one line", p.reason);
  }
}

inline void CheckRows(const StatementRead& read, const std::string& file, std::string_view text) {
  CheckProblems(read.problems, file, text);
  const int lines = LinesOf(text);
  for (const StatementRow& row : read.rows) {
    Require(row.line >= 1 && row.line <= lines, "a row has its line in the file",
            std::to_string(row.line) + " of " + std::to_string(lines));
    Require(
        ValidStatementDate({row.year, row.month, row.day}), "a row's date is a day",
        std::to_string(row.year) + "-" + std::to_string(row.month) + "-" + std::to_string(row.day));
  }
}

// A rules file read from text, include names taken from an empty folder.
inline CsvRules ParseRules(std::string_view text, std::vector<StatementProblem>& problems) {
  static UnsyncedFileOps files;
  return CsvRules::Parse(files, text, "r.rules", Scratch(), problems);
}

}  // namespace coinspring::fuzz
