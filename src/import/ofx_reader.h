// OFX and QFX statements (version 1 SGML and version 2 XML), read with
// libofx: each bank or card transaction becomes a StatementRow with its
// posted date, its amount and its payee (NAME, else MEMO) as description.
#pragma once

#include <string>
#include <string_view>

#include "import/csv_rules.h"
#include "import/ofx_text.h"
#include "import/statement_csv.h"
#include "ledger/file_ops.h"

namespace coinspring {

// Reads the statement. libofx reads files only, so the text goes to a work
// file under the system's temporary directory (through `files`) for the
// parse and is removed afterwards. The date and the amount are read from
// the text itself (DTPOSTED's own day, before any time zone, whatever the
// machine's zone; TRNAMT with at most four decimals), each transaction
// paired with libofx's by its FITID and its place: a date that is no day,
// a zone offset out of range or an amount that is no number is a bad row.
// With `rules`, their if blocks see %description, %payee (%name) and
// %memo; the description, account2 and code they set are the row's.
// A statement of more than kMaxOfxTransactions is refused (libofx's time
// grows faster than the square of their number), and so is one libofx
// cannot read, or cannot be given (the temporary folder missing or full),
// and every statement when libofx cannot be loaded: one problem of the
// whole file (line 0) that says what to do.
StatementRead ReadStatementOfx(FileOps& files, std::string_view text, const std::string& name,
                               const CsvRules* rules);

inline constexpr std::size_t kMaxOfxTransactions = 10000;

// ReadStatementOfx with libofx loaded by the soname `library`.
StatementRead ReadStatementOfxWith(const std::string& library, FileOps& files,
                                   std::string_view text, const std::string& name,
                                   const CsvRules* rules);

}  // namespace coinspring
