// Entries added to a year's ledger from outside the program (cwl import, a
// bank statement): each put at its place in date order, in one atomic
// rewrite of the ledger. No console.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "ledger/file_ops.h"
#include "ledger/records.h"
#include "store/books.h"
#include "store/entries_text.h"

namespace coinspring {

// What an import did, or would do.
struct ImportSummary {
  std::size_t added = 0;        // the entries put in (or that would be)
  std::size_t ledgerCount = 0;  // the ledger's entries afterwards (or that it would hold)
  // The ledger would hold more than kMaxRecordCount entries: nothing is written.
  bool tooMany = false;
};

// Adds `incoming` to the ledger of `books` as MergeInDateOrder puts them (as
// if each were inserted at its place in date order, so entries of equal
// dates keep their order, in front of equal entries already there), with one
// rewrite through kSortWorkFile. With `dryRun`, or when the ledger would
// become too long, nothing is written. A pending category change is
// completed first (SettlePendingChange), so the caller must hold the data
// directory's lock. The ledger is read without creating it; nothing is
// written when there is nothing to add. Throws StoreError.
ImportSummary ImportEntries(FileOps& files, const Books& books,
                            std::span<const LedgerRecord> incoming, bool dryRun);

// The CSV of ReadEntriesCsv checked against the year's categories and, when
// every row is good, imported with ImportEntries. The rows' errors come back
// in `rows.errors` (and then nothing is written).
struct CsvImportResult {
  std::vector<CsvRowError> errors;
  ImportSummary summary;
};
CsvImportResult ImportEntriesCsv(FileOps& files, const Books& books, std::string_view csv,
                                 bool dryRun);

}  // namespace coinspring
