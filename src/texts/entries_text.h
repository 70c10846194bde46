// A year's entries as text for other programs: the one-line listing, CSV
// (RFC 4180; import/entries_csv.h reads it back) and a plain-text
// accounting journal, all UTF-8 (the records hold bytes of the user's code
// page: `page`, COINSPRING_CODEPAGE unless given). No console, no files.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ledger/conventions.h"
#include "ledger/records.h"
#include "platform/cp437.h"

namespace coinspring {

// One line of the listing, without its end: the date, the code, the signed
// amount right-aligned, the note; UTF-8. The date and the amount are shown
// in the books' conventions ("DD.MM.YY", "-1234,50" in a DMY book with the
// decimal comma), the text read in their code page.
std::string ListLine(const LedgerRecord& entry, const Conventions& conventions);
// The same in the default conventions but for the code page.
std::string ListLine(const LedgerRecord& entry, CodePage page = CodePageOfEnvironment());

// An entry that cannot be written out: its record number (1-based) and why.
struct ExportError {
  int record = 0;
  std::string reason;
};

// CSV with CR LF line ends: the header "date,code,category,amount,note",
// then one row per entry in ledger order. Fields are quoted when they hold a
// comma, a quote, CR or LF (quotes doubled). An entry whose date is not a
// day of `year` (02-30, 02-29 of a common year) has no row: it is added to
// `errors` instead, in ledger order, and the other entries are written.
std::string EntriesCsv(std::span<const CategoryRecord> categories,
                       std::span<const LedgerRecord> ledger, int year,
                       std::vector<ExportError>& errors, CodePage page = CodePageOfEnvironment());

// A journal that ledger and hledger read: one transaction per entry, oldest
// first (the ledger order reversed), the note as its description (see
// JournalDescription), an expense as a posting to "expenses:<category name>"
// and an income as one to "income:<category name>", the other side
// "assets:cash". A code that names no category gives "expenses:code XX" (or
// income). The amounts carry the currency character (code page 437) as their
// commodity (see JournalCommodity), declared at the top with two decimals.
// Dates as for EntriesCsv.
std::string EntriesJournal(std::span<const CategoryRecord> categories,
                           std::span<const LedgerRecord> ledger, int year, std::uint8_t currency,
                           std::vector<ExportError>& errors,
                           CodePage page = CodePageOfEnvironment());

// A note (UTF-8, as NoteText gives it) as a journal transaction's
// description. Where the journal would read the text otherwise, a character
// that a note never holds (none of them is in code page 437) stands in: a
// semicolon anywhere, which would start a comment, becomes U+FF1B; at the
// start, "*" and "!" (a status), "(" (a code) and "|" become their full-width
// forms U+FF0A, U+FF01, U+FF08 and U+FF5C, and each blank becomes U+2423, as
// the journal would drop it.
std::string JournalDescription(std::string_view note);

// The note back from such a description: each stand-in as the character it
// stands for.
std::string NoteOfJournalDescription(std::string_view description);

// The currency character as a journal's commodity symbol, UTF-8: "$", a
// letter or a character beyond ASCII as it is; other ASCII characters in
// double quotes; a semicolon, a double quote and a backslash, which neither
// journal takes even quoted, and h, m and s, which ledger takes for units of
// time, as their full-width forms (U+FF1B, U+FF02, U+FF3C, U+FF48, U+FF4D,
// U+FF53); empty for a blank or code 0 (no commodity).
std::string JournalCommodity(std::uint8_t currency, CodePage page = CodePageOfEnvironment());

}  // namespace coinspring
