#include "ledger/date_order.h"

#include <algorithm>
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

namespace {

// The key from the date's and the code's characters.
template <typename Date, typename Code>
double SortKeyOf(const Date& date, const Code& code) {
  char text[12];
  char* p = text;
  for (std::size_t i : {6u, 7u, 0u, 1u, 3u, 4u}) *p++ = static_cast<char>(date[i]);
  p = PutCode(p, static_cast<char>(code[0]));
  p = PutCode(p, static_cast<char>(code[1]));
  return LeadingNumber(text, p);
}

// The key of a record as the file holds it.
double SortKeyOfBytes(const std::uint8_t* record) {
  return SortKeyOf(record + kDateOffset, record + kCodeOffset);
}

}  // namespace

double LedgerSortKey(const LedgerRecord& record) { return SortKeyOf(record.date, record.code); }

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

namespace {

// Whether record a belongs in front of record b in the finished order: the
// greater key first, equal keys in the order they stand (BubblePass never
// exchanges them, so they keep it through every pass).
struct Before {
  std::span<const double> keys;
  bool operator()(std::int32_t a, std::int32_t b) const {
    const double ka = keys[static_cast<std::size_t>(a)], kb = keys[static_cast<std::size_t>(b)];
    return ka > kb || (ka == kb && a < b);
  }
};

std::vector<std::int32_t> Identity(std::size_t n) {
  std::vector<std::int32_t> order(n);
  for (std::size_t i = 0; i < n; ++i) order[i] = static_cast<std::int32_t>(i);
  return order;
}

// ExchangingPasses, given the finished order: for each record, the records
// in front of it that belong behind it, counted with a Fenwick tree over
// the places of the finished order.
int ExchangingPasses(std::span<const double> keys, std::span<const std::int32_t> finalOrder) {
  const std::size_t n = keys.size();
  std::vector<std::size_t> place(n);
  for (std::size_t r = 0; r < n; ++r) place[static_cast<std::size_t>(finalOrder[r])] = r;
  std::vector<std::int32_t> tree(n + 1, 0);  // counts of places seen, 1-based
  int most = 0;
  for (std::size_t j = 0; j < n; ++j) {
    int inFront = 0;  // records before j that belong in front of it
    for (std::size_t i = place[j]; i > 0; i &= i - 1) inFront += tree[i];
    most = std::max(most, static_cast<int>(j) - inFront);
    for (std::size_t i = place[j] + 1; i <= n; i += i & (~i + 1)) ++tree[i];
  }
  return most;
}

}  // namespace

std::vector<std::int32_t> OrderAfterPasses(std::span<const double> keys, int passes) {
  const std::size_t n = keys.size();
  if (passes <= 0) return Identity(n);
  const std::size_t held = std::min(n, static_cast<std::size_t>(passes));
  // The heap's top is the held record that belongs furthest forward.
  const auto after = [before = Before{keys}](std::int32_t a, std::int32_t b) {
    return before(b, a);
  };
  std::vector<std::int32_t> order;
  order.reserve(n);
  std::vector<std::int32_t> heap;
  heap.reserve(held + 1);
  for (std::size_t i = 0; i < n; ++i) {
    heap.push_back(static_cast<std::int32_t>(i));
    std::push_heap(heap.begin(), heap.end(), after);
    if (heap.size() > held) {
      std::pop_heap(heap.begin(), heap.end(), after);
      order.push_back(heap.back());
      heap.pop_back();
    }
  }
  // The held records end the order, in their finished order.
  std::sort(heap.begin(), heap.end(), Before{keys});
  order.insert(order.end(), heap.begin(), heap.end());
  return order;
}

std::vector<std::int32_t> FinalOrder(std::span<const double> keys) {
  // Sorted as (key, index) pairs side by side, which is faster than
  // indices that look their keys up.
  std::vector<std::pair<double, std::int32_t>> keyed(keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) keyed[i] = {keys[i], static_cast<std::int32_t>(i)};
  std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
    return a.first > b.first || (a.first == b.first && a.second < b.second);
  });
  std::vector<std::int32_t> order(keys.size());
  for (std::size_t i = 0; i < keyed.size(); ++i) order[i] = keyed[i].second;
  return order;
}

int ExchangingPasses(std::span<const double> keys) {
  return ExchangingPasses(keys, FinalOrder(keys));
}

ResortRun::ResortRun(std::vector<LedgerRecord> records)
    : records_(std::move(records)),
      keys_(SortKeys(records_)),
      final_(FinalOrder(keys_)),
      exchanging_(ExchangingPasses(keys_, final_)) {}

bool ResortRun::Pass() {
  ++passes_;
  return passes_ <= exchanging_;
}

std::vector<LedgerRecord> ResortRun::Records() const {
  const std::vector<std::int32_t> order =
      passes_ >= exchanging_ ? final_ : OrderAfterPasses(keys_, passes_);
  std::vector<LedgerRecord> sorted;
  sorted.reserve(records_.size());
  for (const std::int32_t index : order)
    sorted.push_back(records_[static_cast<std::size_t>(index)]);
  return sorted;
}

int InsertInOrderFile(FileOps& files, const std::filesystem::path& ledger,
                      const LedgerRecord& record) {
  // The records stay bytes: the new one is put in between, and the file
  // gets exactly the bytes InsertRecord and ReplaceLedger would give it.
  std::vector<std::uint8_t> bytes = ReadRecordFileBytes(files, ledger, kLedgerRecordLength);
  const std::size_t count = bytes.size() / kLedgerRecordLength;
  const double key = LedgerSortKey(record);
  std::size_t at = 0;
  while (at < count && SortKeyOfBytes(bytes.data() + at * kLedgerRecordLength) > key) ++at;
  const LedgerBytes packed = PackLedger(record);
  bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at * kLedgerRecordLength),
               packed.begin(), packed.end());
  ReplaceRecordFile(files, ledger, bytes, kLedgerRecordLength, kSortWorkFile);
  return static_cast<int>(at) + 1;
}

int ResortLedgerFile(FileOps& files, const std::filesystem::path& ledger,
                     const std::function<bool(int pass, int passes)>& beforePass) {
  // The rewrite would refuse at the end; refuse before the user waits for
  // the passes.
  if (InspectRecordFile(files, ledger, kLedgerRecordLength).tooManyRecords)
    throw StoreError(ledger, std::string(kTooManyRecords), StoreFailure::Damaged);
  // The records stay bytes, as in ResortRun but without unpacking them: the
  // keys come from the bytes, and the new file is the records' bytes in
  // their new order, exactly what ReplaceLedger would write.
  constexpr std::size_t L = kLedgerRecordLength;
  const std::vector<std::uint8_t> bytes = ReadRecordFileBytes(files, ledger, L);
  const std::size_t count = bytes.size() / L;
  std::vector<double> keys(count);
  for (std::size_t i = 0; i < count; ++i) keys[i] = SortKeyOfBytes(bytes.data() + i * L);
  const std::vector<std::int32_t> finalOrder = FinalOrder(keys);
  const int exchanging = ExchangingPasses(keys, finalOrder);
  const int passes = static_cast<int>(count);
  int done = 0;
  for (int p = 1; p <= passes; ++p) {
    if (!beforePass(p, passes)) break;
    ++done;
  }
  if (done == 0 || exchanging == 0) return done;  // nothing moved
  const std::vector<std::int32_t> order =
      done >= exchanging ? finalOrder : OrderAfterPasses(keys, done);
  std::vector<std::uint8_t> sorted;
  sorted.reserve(bytes.size());
  for (const std::int32_t index : order) {
    const auto* record = bytes.data() + static_cast<std::size_t>(index) * L;
    sorted.insert(sorted.end(), record, record + L);
  }
  ReplaceRecordFile(files, ledger, sorted, L, kSortWorkFile);
  return done;
}

}  // namespace coinspring
