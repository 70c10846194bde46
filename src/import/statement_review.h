// One statement read for the user to review row by row before it goes in:
// each row with what the import would make of it (new, already there, or
// an entry typed by hand), its category and where that came from. The rows
// the user takes are then written through the import's own steps: each
// entry once, each into its own year, all or nothing. No console.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "import/csv_rules.h"
#include "import/formats.h"
#include "import/import_request.h"
#include "ledger/file_ops.h"
#include "ledger/records.h"
#include "platform/cp437.h"

namespace coinspring {

// What the import makes of a row.
enum class ReviewState {
  New,      // not in the ledger: it goes in
  There,    // the ledger (or an earlier row) holds it already
  Matched,  // it is an entry the user typed by hand
};

// Where a row's category came from.
enum class CategorySource { None, Rule, Guess, User };

struct ReviewRow {
  ReviewState state = ReviewState::New;
  int year = 0;
  int line = 0;                                  // of the row in the statement
  std::size_t place = 0;                         // among the statement's rows
  LedgerRecord entry;                            // the code is blank while there is none
  CategorySource source = CategorySource::None;  // of entry.code
  std::string payee;                             // UTF-8, as the statement has it
  std::optional<LedgerRecord> typed;             // the typed entry a Matched row is
  bool bank = true;                              // false: a row of cwl's own CSV
  bool taken = true;                             // to be written (New rows only)
  bool hasCategory() const { return !entry.code.trimmed().empty(); }
};

struct ReviewRequest {
  std::filesystem::path dataDir;
  int year = 0;  // in use: its categories go to new years, it and the year before are guessed from
  std::filesystem::path statement;
  std::optional<std::filesystem::path> rulesFile;  // for a bank's CSV (and a QIF's encoding)
  int matchDays = 3;
  CodePage page = CodePageOfEnvironment();
};

struct StatementReview {
  // Every bad row and rule: the statement cannot be reviewed when any.
  std::vector<StatementProblem> problems;
  std::vector<ReviewRow> rows;  // in date order, rows of one date in statement order
};

// Who a description names, as a rule learned from it matches it: its words
// up to the first that holds a digit (a reference, a date, a card number),
// at least the first word, e.g. "REWE SAGT DANKE" of "REWE SAGT DANKE 1234".
std::string PayeeOf(std::string_view description);

// The rules file a statement uses by itself: NAME.EXT.rules beside it, when
// there is one.
std::optional<std::filesystem::path> RulesBeside(FileOps& files,
                                                 const std::filesystem::path& statement);

// The .rules files of a folder, by name.
std::vector<std::filesystem::path> RulesFilesIn(const std::filesystem::path& folder);

// Reads the statement and places each row: by the rules (or by cwl's own
// CSV's code), else by a guess from the notes of the year in use and the
// year before, else none. A file or rules that cannot be read throw
// StoreError; bad rows are problems.
StatementReview PrepareReview(FileOps& files, const ReviewRequest& request);

// The rows that are taken and still lack a category, and the first of them.
int RowsNeedingCategory(const StatementReview& review);
std::optional<std::size_t> FirstRowNeedingCategory(const StatementReview& review);

// Writes the rows taken (each with its category) through the import: the
// outcome as cwl's would be. Nothing is written when a taken row lacks a
// category (a problem names it) or a year would overflow. A failed write
// throws (ImportWriteError, StoreError) with nothing written.
ImportOutcome WriteReview(FileOps& files, const ReviewRequest& request,
                          const StatementReview& review);

}  // namespace coinspring
