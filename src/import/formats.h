// The kinds of statement the import reads, in one table: each with the
// names --format gives it, how a statement of it is told from its text, and
// its reader. Every reader takes a statement's text and gives rows (or, for
// cwl's own CSV, entries already placed) and the bad records.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "import/csv_rules.h"
#include "ledger/file_ops.h"
#include "ledger/records.h"
#include "platform/cp437.h"

namespace coinspring {

enum class StatementFormat { Detect, Csv, BankCsv, Ofx, Qif };

// What a reader is given: the statement and what it is read with.
struct StatementInput {
  FileOps& files;
  std::string_view text;
  const std::string& name;  // as the user named the statement
  const CsvRules* rules;    // the --rules file, or null
  std::string_view defaultCategory;
  std::span<const CategoryRecord> categories;  // of the year given
  int year = 0;                                // the year given
  CodePage page = CodePage::Cp437;
};

// What a reader makes of a statement.
struct StatementContents {
  std::vector<StatementRow> rows;          // to be placed in categories, in statement order
  std::vector<LedgerRecord> entries;       // entries of the year given, placed already
  std::vector<int> entryLines;             // the line of each entry's row
  std::vector<StatementProblem> problems;  // every bad record
};

struct StatementFormatInfo {
  StatementFormat format;
  std::string_view name;   // as --format names it
  std::string_view alias;  // another name --format takes, or empty
  // Whether a statement's text is of this kind (`withRules`: a rules file is
  // given). The table is asked in its order; the last says yes to all.
  bool (*detect)(std::string_view text, bool withRules);
  StatementContents (*read)(const StatementInput& input);
};

// Every kind, in the order detection asks them.
std::span<const StatementFormatInfo> StatementFormats();

// "csv", "bank-csv", "ofx" (also "qfx") or "qif"; nothing for another word.
std::optional<StatementFormat> StatementFormatNamed(std::string_view word);

// The kind `format` names, or for Detect the first whose detection says yes.
const StatementFormatInfo& StatementFormatOf(StatementFormat format, std::string_view text,
                                             bool withRules);

}  // namespace coinspring
