/*
 * Turns an import request into changed year files. ImportStatements reads the rules and statements
 * into ImportBooks, places and matches the rows there, and gathers what is wrong in one problem
 * list shared by these steps. Only with that list empty and no dry run does WriteImport hand the
 * changed years to a single commit.
 */
#include "import/statement_import.h"

#include <stdexcept>

#include "import/import_books.h"
#include "import/import_commit.h"
#include "import/undo_record.h"
#include "ledger/record_file.h"

namespace coinspring {

namespace fs = std::filesystem;

// Gives false, with no file touched, when no year gained an entry; years with nothing added are
// passed over in both loops.
bool WriteImport(FileOps& files, const fs::path& dataDir, const std::map<int, YearBooks>& years) {
  // Every year's files at once: all of them are written, or none.
  std::vector<ImportFileVersion> versions;
  for (const auto& [year, books] : years) {
    if (books.import.added == 0) continue;
    // A year whose files exist and that gains no category has only its ledger rewritten.
    const bool categoriesChange =
        (books.import.newFiles && !books.categories.empty()) || !books.import.newCategories.empty();
    // The categories first: no entry stands without its category.
    if (categoriesChange)
      versions.push_back(
          {CategoryFileName(year), PackCategoryRecords(books.categories), kCategoryRecordLength});
    versions.push_back(
        {LedgerFileName(year), PackLedgerRecords(books.merged), kLedgerRecordLength});
  }
  if (versions.empty()) return false;
  // Both files of every year written, so that an undo puts each year back
  // whole.
  std::vector<UndoableChange::File> touched;
  std::size_t added = 0;
  for (const auto& [year, books] : years) {
    if (books.import.added == 0) continue;
    added += static_cast<std::size_t>(books.import.added);
    touched.push_back({CategoryFileName(year), kCategoryRecordLength});
    touched.push_back({LedgerFileName(year), kLedgerRecordLength});
  }
  UndoableChange change(files, dataDir, std::move(touched));
  // The undo entry is recorded only after the commit returns: when CommitImport throws, Record is
  // not reached.
  CommitImport(files, dataDir, versions);
  change.Record("import of " + std::to_string(added) + (added == 1 ? " entry" : " entries"));
  return true;
}

ImportOutcome ImportStatements(FileOps& files, const DataDirectoryLock& lock,
                               const ImportRequest& request, std::istream& standardInput) {
  // A dry run may go without the lock because it returns before WriteImport.
  if (!request.dryRun && !lock.held())
    throw std::logic_error("ImportStatements writes only under the data directory's lock");
  ImportOutcome outcome;
  std::vector<StatementProblem>& problems = outcome.problems;

  const std::optional<CsvRules> rules = ReadRules(files, request, problems);

  ImportBooks books(files, request);
  const std::vector<PendingRow> rows =
      ReadStatements(files, request, standardInput, rules ? &*rules : nullptr, books, problems);
  PlaceRows(rows, request, books, problems);
  for (auto& [year, yearBooks] : books.years()) MatchYear(year, yearBooks, request, problems);
  // Matching can add problems too, so the check comes after every year is matched; the outcome
  // then carries problems but no years.
  if (!problems.empty()) return outcome;
  for (const auto& [year, yearBooks] : books.years()) outcome.years.push_back(yearBooks.import);
  if (request.dryRun) return outcome;
  outcome.written = WriteImport(files, request.dataDir, books.years());
  return outcome;
}

}  // namespace coinspring
