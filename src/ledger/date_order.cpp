#include "ledger/date_order.h"

#include <charconv>
#include <utility>

#include "ledger/record_file.h"

namespace coinspring {

namespace {

// Writes the decimal character code of c (no leading zeros) at p.
char* PutCode(char* p, char c) {
  const unsigned code = static_cast<unsigned char>(c);
  if (code >= 100) *p++ = static_cast<char>('0' + code / 100);
  if (code >= 10) *p++ = static_cast<char>('0' + code / 10 % 10);
  *p++ = static_cast<char>('0' + code % 10);
  return p;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The leading decimal number of [begin, end), 0 when there is none.
double LeadingNumber(const char* begin, const char* end) {
  const char* p = begin;
  while (p < end && *p == ' ') ++p;
  bool negative = false;
  if (p < end && (*p == '-' || *p == '+')) negative = *p++ == '-';
  const char* start = p;
  while (p < end && IsDigit(*p)) ++p;
  if (p < end && *p == '.') {
    ++p;
    while (p < end && IsDigit(*p)) ++p;
  }
  double value = 0;
  // Fails (leaving 0) when there are no digits, e.g. a lone ".".
  std::from_chars(start, p, value, std::chars_format::fixed);
  return negative ? -value : value;
}

}  // namespace

double LedgerSortKey(const LedgerRecord& record) {
  char text[12];
  char* p = text;
  for (std::size_t i : {6u, 7u, 0u, 1u, 3u, 4u}) *p++ = record.date[i];
  p = PutCode(p, record.code[0]);
  p = PutCode(p, record.code[1]);
  return LeadingNumber(text, p);
}

std::vector<double> SortKeys(std::span<const LedgerRecord> records) {
  std::vector<double> keys;
  keys.reserve(records.size());
  for (const LedgerRecord& record : records) keys.push_back(LedgerSortKey(record));
  return keys;
}

std::size_t InsertPosition(std::span<const LedgerRecord> records, const LedgerRecord& record) {
  const double key = LedgerSortKey(record);
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (LedgerSortKey(records[i]) <= key) return i;
  }
  return records.size();
}

std::size_t InsertRecord(std::vector<LedgerRecord>& records, const LedgerRecord& record) {
  const std::size_t at = InsertPosition(records, record);
  records.insert(records.begin() + static_cast<std::ptrdiff_t>(at), record);
  return at;
}

bool BubblePass(std::vector<LedgerRecord>& records, std::span<double> keys) {
  bool exchanged = false;
  for (std::size_t i = 0; i + 1 < records.size() && i + 1 < keys.size(); ++i) {
    if (keys[i] < keys[i + 1]) {
      std::swap(keys[i], keys[i + 1]);
      std::swap(records[i], records[i + 1]);
      exchanged = true;
    }
  }
  return exchanged;
}

ResortRun::ResortRun(std::vector<LedgerRecord> records)
    : records_(std::move(records)),
      keys_(SortKeys(records_)),
      order_(records_.size()),
      unsettled_(records_.empty() ? 0 : records_.size() - 1),
      settled_(unsettled_ == 0) {
  for (std::size_t i = 0; i < order_.size(); ++i) order_[i] = static_cast<std::int32_t>(i);
}

bool ResortRun::Pass() {
  ++passes_;
  if (settled_) return false;
  // The smaller key is carried towards the end, as a chain of exchanges
  // would move it. Everything behind the last exchange of a pass is in its
  // final place (no later pass exchanges there), so the next pass stops
  // before it; the result equals that of the full pass.
  double* keys = keys_.data();
  std::int32_t* order = order_.data();
  double carriedKey = keys[0];
  std::int32_t carried = order[0];
  std::size_t lastExchange = 0;
  bool exchanged = false;
  for (std::size_t i = 0; i < unsettled_; ++i) {
    const double nextKey = keys[i + 1];
    const std::int32_t next = order[i + 1];
    const bool exchange = carriedKey < nextKey;
    keys[i] = exchange ? nextKey : carriedKey;
    order[i] = exchange ? next : carried;
    carriedKey = exchange ? carriedKey : nextKey;
    carried = exchange ? carried : next;
    if (exchange) {
      lastExchange = i;
      exchanged = true;
    }
  }
  keys[unsettled_] = carriedKey;
  order[unsettled_] = carried;
  unsettled_ = exchanged ? lastExchange : 0;
  settled_ = !exchanged || unsettled_ == 0;
  changed_ = changed_ || exchanged;
  return exchanged;
}

std::vector<LedgerRecord> ResortRun::Records() const {
  std::vector<LedgerRecord> sorted;
  sorted.reserve(records_.size());
  for (const std::int32_t index : order_)
    sorted.push_back(records_[static_cast<std::size_t>(index)]);
  return sorted;
}

int InsertInOrderFile(FileOps& files, const std::filesystem::path& ledger,
                      const LedgerRecord& record) {
  std::vector<LedgerRecord> records = ReadLedger(files, ledger);
  const std::size_t at = InsertRecord(records, record);
  ReplaceLedger(files, ledger, records, kSortWorkFile);
  return static_cast<int>(at) + 1;
}

int ResortLedgerFile(FileOps& files, const std::filesystem::path& ledger,
                     const std::function<bool(int pass, int passes)>& beforePass) {
  // The rewrite would refuse at the end; refuse before the user waits for
  // the passes.
  if (InspectRecordFile(files, ledger, kLedgerRecordLength).tooManyRecords)
    throw StoreError(ledger, std::string(kTooManyRecords));
  ResortRun run(ReadLedger(files, ledger));
  const int passes = run.RecordCount();
  for (int p = 1; p <= passes; ++p) {
    if (!beforePass(p, passes)) break;
    run.Pass();
  }
  if (run.Changed()) ReplaceLedger(files, ledger, run.Records(), kSortWorkFile);
  return run.PassesDone();
}

}  // namespace coinspring
