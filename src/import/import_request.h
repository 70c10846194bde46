// What an import is asked to do and what it did, year by year.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "import/csv_rules.h"
#include "import/formats.h"
#include "import/matching.h"
#include "ledger/records.h"
#include "platform/cp437.h"

namespace coinspring {

// The work file through which a year's categories are written.
inline constexpr std::string_view kImportCategoriesWorkFile = "tempyear.$$$";

struct ImportRequest {
  std::filesystem::path dataDir;
  int year = 0;                    // the year given: its categories go to new years
  std::vector<std::string> files;  // "-" is standard input
  StatementFormat format = StatementFormat::Detect;
  std::optional<std::string> rulesFile;
  bool newCategories = false;   // a missing category is added
  std::string defaultCategory;  // the category of a transaction no rule places
  bool dryRun = false;
  // A statement's row with no equal entry is the entry typed by hand of the
  // same category and amount dated at most this many days from it (0: none).
  int matchDays = 3;
  // A note with a character the code page lacks is a bad row; otherwise the
  // character is spelt with the nearest letters the code page has, or "?".
  bool strictText = false;
  // A row that no rule places (it would get the default category) gets the
  // category that the entries of the year given and the year before with
  // the most similar notes have, when there is evidence for one.
  bool guess = false;
  CodePage page = CodePageOfEnvironment();  // of the notes, codes and names stored
};

// A note of a row that the code page could not hold as it was.
struct NoteChange {
  std::string file;      // the statement, as the request names it
  int line = 0;          // the row's
  std::string original;  // UTF-8, as the statement has it
  LedgerRecord entry;    // with the note as it is written
};

// A row whose category was guessed from the notes of earlier entries.
struct GuessedRow {
  std::string file;  // the statement, as the request names it
  int line = 0;      // the row's
  std::string note;  // UTF-8, as the statement has it
  CategoryRecord category;
  double score = 0;  // the guess's confidence, 0 to 1
};

struct YearImport {
  int year = 0;
  int added = 0;                              // entries new to the ledger
  int skipped = 0;                            // entries it held already
  bool newFiles = false;                      // the year had no categories
  int copiedCategories = 0;                   // copied from the year given
  int categoriesFrom = 0;                     // that year
  std::vector<CategoryRecord> newCategories;  // added for its entries
  std::vector<LedgerRecord> entries;          // those added, in the order they go in
  std::vector<TypedMatch> matches;            // rows that are typed entries, in their order
  std::vector<NoteChange> changedNotes;       // of the entries added, spelt otherwise
  int cutNotes = 0;                           // of the entries added, cut to 40 characters
  std::vector<GuessedRow> guesses;            // of the year's rows, in statement order
};

struct ImportOutcome {
  // Every bad row, and what refuses the import as a whole (a year that would
  // hold too many entries: line 0); nothing written when any.
  std::vector<StatementProblem> problems;
  std::vector<YearImport> years;  // ascending
  bool written = false;
};

// A statement's entry made for a year: the record as it will be stored.
struct IncomingEntry {
  int year = 0;
  LedgerRecord record;
};

}  // namespace coinspring
