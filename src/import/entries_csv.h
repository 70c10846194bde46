// cwl's own CSV read back into entries: the columns EntriesCsv writes, each
// row checked, every bad row with its reason. No console, no files.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ledger/records.h"
#include "platform/cp437.h"

namespace coinspring {

// A bad row of a CSV file: its line number (1-based, where the row begins)
// and the reason.
struct CsvRowError {
  int line = 0;
  std::string reason;
};

struct CsvImport {
  std::vector<LedgerRecord> entries;  // in the order of the file
  std::vector<int> lines;             // the line of each entry's row
  std::vector<CsvRowError> errors;    // every bad row; entries is empty when any
};

// Why a text read for a record (`what`: "the code", "the note") cannot be
// stored, from its fault: not UTF-8, a control character, or a character
// the code page lacks (named with its U+ code point). Empty without a fault.
std::string TextFaultReason(const std::string& what, const StrictCp437& text, CodePage page);

// Reads the CSV EntriesCsv writes: a header row naming the columns "date",
// "code", "amount" and "note" in any order and any case (others, such as
// "category", are ignored), then one entry per row: an ISO date of `year`,
// the code of one of the categories, a signed decimal amount (at most four
// decimals) and a note of at most 40 characters of code page 437. A code or
// note that is not valid UTF-8, holds a control character (a line break in a
// quoted field included) or a character the code page lacks makes its row
// bad. Line ends CR LF, LF or CR; a last row without one is fine; empty
// lines are skipped; a UTF-8 byte order mark at the start is skipped.
// Every row is an entry of `year`: a file with more rows than a year holds
// entries is refused at the first row too many, unread beyond it.
CsvImport ReadEntriesCsv(std::string_view csv, std::span<const CategoryRecord> categories, int year,
                         CodePage page = CodePageOfEnvironment());

}  // namespace coinspring
