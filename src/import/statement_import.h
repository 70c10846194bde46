// Statements into the books: cwl's own CSV, a bank's CSV with a rules file,
// OFX/QFX and QIF, each entry into the ledger of its own date's year, each
// entry once. Everything is read and checked first; one bad row anywhere
// means nothing is written in any year. Then each year's category file (when
// it is new or gains categories) and ledger are rewritten once, durably and
// all together (import_commit.h), the new entries at their places in date
// order. No console.
#pragma once

#include <cstdint>
#include <filesystem>
#include <istream>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "import/csv_rules.h"
#include "ledger/data_lock.h"
#include "ledger/file_ops.h"
#include "ledger/records.h"
#include "platform/cp437.h"

namespace coinspring {

enum class StatementFormat { Detect, Csv, BankCsv, Ofx, Qif };

// "csv", "bank-csv", "ofx" (also "qfx") or "qif"; nothing for another word.
std::optional<StatementFormat> StatementFormatNamed(std::string_view word);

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
  CodePage page = CodePageOfEnvironment();  // of the notes, codes and names stored
};

// A statement's row taken for an entry of the ledger typed by hand: the
// entry stays as it is, the row is not added.
struct TypedMatch {
  LedgerRecord entry;  // the ledger's
  LedgerRecord row;    // the statement's, as it would have gone in
};

// A note of a row that the code page could not hold as it was.
struct NoteChange {
  std::string file;      // the statement, as the request names it
  int line = 0;          // the row's
  std::string original;  // UTF-8, as the statement has it
  LedgerRecord entry;    // with the note as it is written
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
};

struct ImportOutcome {
  std::vector<StatementProblem> problems;  // every bad row; nothing written when any
  std::vector<YearImport> years;           // ascending
  bool written = false;
};

// A statement's entry made for a year: the record as it will be stored.
struct IncomingEntry {
  int year = 0;
  LedgerRecord record;
};

// The import itself. The caller holds the data directory's lock (`lock`,
// taken for the whole import). `standardInput` is read for "-". A file or
// the rules that cannot be read throw StoreError; a write that fails throws
// ImportWriteError (import_commit.h): no year is written, or, once its note
// is written, every year is at the next start.
ImportOutcome ImportStatements(FileOps& files, const DataDirectoryLock& lock,
                               const ImportRequest& request, std::istream& standardInput);

// The lines that tell an outcome: per year what was (or would be) added,
// what was there already, new files and new categories; or the bad rows. A
// dry run lists each entry it would add, with its year, in the order they
// would go in.
// The names of new categories are shown from code page `page`.
std::vector<std::string> ImportSummaryLines(const ImportOutcome& outcome, bool dryRun,
                                            CodePage page = CodePageOfEnvironment());

// The ledger with `incoming` added where it holds no equal entry (same date,
// code, amount and note, counted with multiplicity): those go in at their
// places in date order, equal keys in their order. `statementOf` gives the
// statement of each incoming entry (its place among the files of the call;
// empty: all of one): a statement's entry is there already when the ledger
// or an earlier statement of the call holds it, so a statement named twice,
// or two that overlap, add each entry once, while equal entries of one
// statement all go in. `skipped` counts the others; `fresh`, when given,
// gets the entries added, statement by statement in their order.
//
// With `typed`, a row of a statement that no equal entry takes is an entry
// of the ledger typed by hand when that entry has its code and amount, is
// dated at most `typed->days` days from it and is taken by no other row of
// the call (neither equal nor so matched): it is not added, and the pair
// goes to `typed->matches`. The nearest date wins (the earlier of two at
// one distance, the earlier row of two); the rows of each statement equal
// to entries are taken first. A matched row counts for the later
// statements as if added, so a statement named twice matches once.
struct TypedMatching {
  int year = 0;                            // of the ledger: the dates' year
  int days = 0;                            // the window; 0: no matching
  std::span<const std::uint8_t> mayMatch;  // per incoming entry (empty: all may)
  std::vector<TypedMatch>* matches = nullptr;
};
std::vector<LedgerRecord> AddOnce(std::span<const LedgerRecord> ledger,
                                  std::span<const LedgerRecord> incoming,
                                  std::span<const int> statementOf, int& added, int& skipped,
                                  std::vector<LedgerRecord>* fresh = nullptr,
                                  const TypedMatching* typed = nullptr);

// A free code for a new category named `name` (code page bytes): the first
// two letters of the name in capitals, else the first letter with a later
// one, else any two letters, else two characters that are free. A code in
// `carried` (the codes the year's entries carry) is not free either: those
// entries would join the new category.
std::string FreeCategoryCode(std::string_view name, std::span<const CategoryRecord> taken,
                             std::span<const FixedText<kCodeWidth>> carried = {});

}  // namespace coinspring
