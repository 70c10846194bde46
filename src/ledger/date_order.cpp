#include "ledger/date_order.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "ledger/record_file.h"
#include "platform/text_basics.h"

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
  // The usual date of six digits: the text is all digits (the codes' decimal
  // codes are), at most twelve, so its number is a whole one a double holds
  // exactly, which is what reading the text gives.
  std::int64_t whole = 0;
  bool digits = true;
  for (std::size_t i : {6u, 7u, 0u, 1u, 3u, 4u}) {
    const char c = static_cast<char>(date[i]);
    digits = digits && IsDigit(c);
    whole = whole * 10 + (c - '0');
  }
  if (digits) {
    for (std::size_t i : {0u, 1u}) {
      const unsigned c = static_cast<unsigned char>(code[i]);
      whole = whole * (c >= 100 ? 1000 : c >= 10 ? 100 : 10) + c;
    }
    return static_cast<double>(whole);
  }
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

// Puts the records of `bytes` in `order` (element i: the index of the
// record that goes to place i) without a second copy of them: each cycle of
// the order is walked with one record set aside. `order` is used up.
void PermuteRecords(std::vector<std::uint8_t>& bytes, std::vector<std::int32_t>& order) {
  constexpr std::size_t L = kLedgerRecordLength;
  const auto at = [&](std::size_t i) { return bytes.data() + i * L; };
  for (std::size_t start = 0; start < order.size(); ++start) {
    if (static_cast<std::size_t>(order[start]) == start) continue;
    LedgerBytes setAside;
    std::memcpy(setAside.data(), at(start), L);
    std::size_t place = start;
    for (;;) {
      const auto from = static_cast<std::size_t>(order[place]);
      order[place] = static_cast<std::int32_t>(place);  // filled
      if (from == start) break;
      std::memcpy(at(place), at(from), L);
      place = from;
    }
    std::memcpy(at(place), setAside.data(), L);
  }
}

}  // namespace

double LedgerSortKey(const LedgerRecord& record) { return SortKeyOf(record.date, record.code); }

std::vector<double> SortKeys(std::span<const LedgerRecord> records) {
  std::vector<double> keys;
  keys.reserve(records.size());
  for (const LedgerRecord& record : records) keys.push_back(LedgerSortKey(record));
  return keys;
}

namespace {

// Whether record a belongs in front of record b in the finished order: the
// greater key first, equal keys in the order they stand (a pass never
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

// ExchangingPasses, given the finished order. A pass moves a record one
// place forward exactly when a record in front of it belongs behind it, so
// the record with the most of those in front never has one behind it that
// belongs in front (that one would have even more): it goes forward by
// exactly its count, and no other record goes forward further than its own
// count. The most passes are therefore the furthest any record goes forward.
int ExchangingPasses(std::span<const std::int32_t> finalOrder) {
  std::int32_t most = 0;
  for (std::size_t place = 0; place < finalOrder.size(); ++place)
    most = std::max(most, finalOrder[place] - static_cast<std::int32_t>(place));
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
  // A plain comparison sort: with it F5 on the largest ledger stays far
  // inside its target (the benchmark lines ResortLedger/shuffled/32767 and
  // ResortLedger/reversed/32767, and the ratio to StableSortAndWrite).
  std::vector<std::int32_t> order = Identity(keys.size());
  std::sort(order.begin(), order.end(), Before{keys});
  return order;
}

int ExchangingPasses(std::span<const double> keys) { return ExchangingPasses(FinalOrder(keys)); }

int InsertInOrderFile(FileOps& files, const std::filesystem::path& ledger,
                      const LedgerRecord& record) {
  // The records stay bytes: the new one goes in front of the first record
  // whose key is not greater, so before the entries of its own date and code.
  std::vector<std::uint8_t> bytes = ReadRecordBytes(files, ledger, kLedgerRecordLength);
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
  // The records stay bytes, never unpacked: the keys come from the bytes,
  // and the new file is the records' bytes in their new order, exactly what
  // ReplaceLedger would write.
  constexpr std::size_t L = kLedgerRecordLength;
  std::vector<std::uint8_t> bytes = ReadRecordBytes(files, ledger, L);
  const std::size_t count = bytes.size() / L;
  std::vector<double> keys(count);
  for (std::size_t i = 0; i < count; ++i) keys[i] = SortKeyOfBytes(bytes.data() + i * L);
  std::vector<std::int32_t> order = FinalOrder(keys);
  const int exchanging = ExchangingPasses(order);
  const int passes = static_cast<int>(count);
  int done = 0;
  for (int p = 1; p <= passes; ++p) {
    if (!beforePass(p, passes)) break;
    ++done;
  }
  if (done == 0 || exchanging == 0) return done;  // nothing moved
  if (done < exchanging) order = OrderAfterPasses(keys, done);
  std::vector<double>().swap(keys);
  PermuteRecords(bytes, order);
  ReplaceRecordFile(files, ledger, bytes, L, kSortWorkFile);
  return done;
}

std::vector<LedgerRecord> MergeInDateOrder(std::span<const LedgerRecord> ledger,
                                           std::span<const LedgerRecord> additions) {
  // Inserting the additions one by one, the last first, at the first entry
  // whose key is not greater: an addition goes in front of the entry of the
  // old ledger where InsertInOrderFile puts it, and additions meeting at one
  // place stand by key, highest first, equal ones in their order. So the
  // place in the old ledger is found once per addition, by binary search on
  // the running minimum of its keys (the first key <= k is the first place
  // where that minimum is <= k).
  const std::vector<double> keys = SortKeys(ledger);
  std::vector<double> runningMin(keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i)
    runningMin[i] = i == 0 ? keys[i] : std::min(runningMin[i - 1], keys[i]);

  struct Addition {
    double key;
    std::size_t index;
  };
  std::vector<Addition> order;
  order.reserve(additions.size());
  for (std::size_t i = 0; i < additions.size(); ++i)
    order.push_back({LedgerSortKey(additions[i]), i});
  std::stable_sort(order.begin(), order.end(),
                   [](const Addition& a, const Addition& b) { return a.key > b.key; });

  std::vector<LedgerRecord> merged;
  merged.reserve(ledger.size() + additions.size());
  std::size_t next = 0;
  for (const Addition& a : order) {
    const auto place = std::partition_point(runningMin.begin(), runningMin.end(),
                                            [&](double m) { return m > a.key; });
    const auto at = static_cast<std::size_t>(place - runningMin.begin());
    while (next < at) merged.push_back(ledger[next++]);
    merged.push_back(additions[a.index]);
  }
  while (next < ledger.size()) merged.push_back(ledger[next++]);
  return merged;
}

}  // namespace coinspring
