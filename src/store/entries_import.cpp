/*
 * Merges outside entries into a year's ledger. The CSV route checks the rows against the
 * categories and hands them on only if all are good; the plain route then counts, applies the
 * limit and writes.
 */
#include "store/entries_import.h"

#include "ledger/export.h"
#include "ledger/record_file.h"
#include "store/books_reader.h"

namespace coinspring {

ImportSummary ImportEntries(FileOps& files, const Books& books,
                            std::span<const LedgerRecord> incoming, bool dryRun) {
  // Comes before the read: settling can change codes in the ledger, and a copy read earlier would
  // write the old ones back.
  SettlePendingChange(files, books.dataDir);
  const std::vector<LedgerRecord> ledger =
      LedgerFromBytes(ReadFileBytes(files, books.ledgerPath()));
  ImportSummary summary;
  summary.added = incoming.size();
  summary.ledgerCount = ledger.size() + incoming.size();
  // Exactly kMaxRecordCount entries still fit; one more refuses the whole batch, though `added`
  // keeps its size.
  summary.tooMany = summary.ledgerCount > static_cast<std::size_t>(kMaxRecordCount);
  if (dryRun || summary.tooMany || incoming.empty()) return summary;
  ReplaceLedger(files, books.ledgerPath(), MergeInDateOrder(ledger, incoming), kSortWorkFile);
  return summary;
}

CsvImportResult ImportEntriesCsv(FileOps& files, const Books& books, std::string_view csv,
                                 bool dryRun) {
  // The codes are checked against the categories as the change leaves them.
  SettlePendingChange(files, books.dataDir);
  const std::vector<CategoryRecord> categories =
      CategoriesFromBytes(ReadFileBytes(files, books.categoryPath()));
  CsvImport rows = ReadEntriesCsv(csv, categories, books.year);
  CsvImportResult result;
  result.errors = std::move(rows.errors);
  // The summary stays at zero here, in a dry run too.
  if (!result.errors.empty()) return result;
  result.summary = ImportEntries(files, books, rows.entries, dryRun);
  return result;
}

}  // namespace coinspring
