// The OFX reader's own scan of the text, without libofx: the transactions
// in the order of the text, each value trimmed, and each transaction's
// values read as an existing day and an amount in range, or a reason. The
// whole input is also read as a DTPOSTED and a TRNAMT.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "import/ofx_text.h"
#include "import_support.h"

namespace {

using coinspring::fuzz::Require;

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

void CheckTrimmed(const std::optional<std::string>& value) {
  if (!value || value->empty()) return;
  Require(!Blank(value->front()) && !Blank(value->back()), "a value is trimmed", *value);
}

void CheckValue(const std::optional<coinspring::StatementDate>& date,
                const std::optional<coinspring::Currency>& amount) {
  if (date) Require(coinspring::ValidStatementDate(*date), "a date read is a day");
  if (amount)
    Require(*amount < 100000000000000000 && *amount > -100000000000000000,
            "an amount has at most 13 digits before the point");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace coinspring;
  const std::string_view text = fuzz::AsText(data, size);
  const std::vector<OfxWrittenTransaction> found = ScanOfxTransactions(text);
  const int lines = fuzz::LinesOf(text);
  int last = 1;
  for (const OfxWrittenTransaction& t : found) {
    Require(t.line >= last && t.line <= lines, "transactions are in the order of the text");
    last = t.line;
    CheckTrimmed(t.posted);
    CheckTrimmed(t.amount);
    CheckTrimmed(t.fitid);
    const OfxValues values = ReadOfxValues(t);
    Require(values.date.has_value() == values.reason.empty(),
            "a transaction has its values or a reason", values.reason);
    Require(values.reason.find('\n') == std::string::npos, "a reason is one line", values.reason);
    CheckValue(values.date, values.date ? std::optional<Currency>(values.amount) : std::nullopt);
  }
  std::string reason;
  const std::optional<StatementDate> date = ParseOfxDate(text, reason);
  Require(date.has_value() == reason.empty(), "a date or a reason", reason);
  reason.clear();
  const std::optional<Currency> amount = ParseOfxAmount(text, reason);
  Require(amount.has_value() == reason.empty(), "an amount or a reason", reason);
  CheckValue(date, amount);
  // The same value written otherwise reads the same: an amount with a
  // plus sign or the other decimal mark, a date with the UTC zone.
  if (amount && !text.empty() && text[0] != '-' && text[0] != '+') {
    std::string other = "+" + std::string(text);
    for (char& c : other) c = c == '.' ? ',' : c == ',' ? '.' : c;
    reason.clear();
    Require(ParseOfxAmount(other, reason) == amount, "an amount reads the same written otherwise",
            other);
  }
  if (date && text.find('[') == std::string_view::npos) {
    reason.clear();
    const std::optional<StatementDate> zoned = ParseOfxDate(std::string(text) + "[0:UTC]", reason);
    Require(zoned && zoned->year == date->year && zoned->month == date->month &&
                zoned->day == date->day,
            "a date reads the same with the UTC zone", reason);
  }
  (void)LooksLikeOfx(text);
  return 0;
}
