// The OFX reader's own reading of the statement's text, apart from libofx:
// the STMTTRN transactions with the values they write (DTPOSTED, TRNAMT,
// FITID) and where each begins, and the checks of those values. libofx
// normalises an impossible date into another one and reads "12abc" as 12;
// here the values are read as written. Linear in the text; no files.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "import/csv_rules.h"
#include "ledger/currency.h"

namespace coinspring {

// What the text says of one STMTTRN: the line where it begins and the
// first DTPOSTED, TRNAMT and FITID inside it, each trimmed of blanks.
struct OfxWrittenTransaction {
  int line = 0;
  std::optional<std::string> posted, amount, fitid;
};

// Whether the text looks like an OFX file: an OFXHEADER, or XML with an
// OFX element.
bool LooksLikeOfx(std::string_view text);

// The STMTTRN transactions in the order of the text. Tags are `<NAME>` or
// `</NAME>` with blanks allowed around the name, in any case; a leaf value
// (OFX 1 writes no end tag for one) runs to the next tag; comments are
// passed over.
std::vector<OfxWrittenTransaction> ScanOfxTransactions(std::string_view text);

// DTPOSTED as OFX writes it: YYYYMMDD, then HHMM or HHMMSS with an optional
// fraction of a second, then an optional zone "[-5:EST]", "[+5.5]", "[0]"
// with an offset of -12 to +14 hours. The day is the one written, whatever
// the zone. Nothing, and the reason, when it is no date.
std::optional<StatementDate> ParseOfxDate(std::string_view text, std::string& reason);

// TRNAMT as OFX writes it: an optional sign, digits, and a point or comma
// with at most four decimals; nothing else (no blanks, no thousands
// separators, no exponent). Nothing, and the reason, when it is no amount.
std::optional<Currency> ParseOfxAmount(std::string_view text, std::string& reason);

// The date and the amount of a transaction as written, or why it has none
// (no DTPOSTED, no TRNAMT, or one of them not read).
struct OfxValues {
  std::optional<StatementDate> date;
  Currency amount = 0;
  std::string reason;  // empty when the date is there
};
OfxValues ReadOfxValues(const OfxWrittenTransaction& transaction);

}  // namespace coinspring
