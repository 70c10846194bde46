#include "ledger/date_order.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstring>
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

// A key as a number whose unsigned order is the keys' descending order:
// the greater key gives the smaller number, equal keys (0 and -0 too) the
// same one.
std::uint64_t DescendingBits(double key) {
  const auto bits = std::bit_cast<std::uint64_t>(key == 0 ? 0.0 : key);
  constexpr std::uint64_t kSign = std::uint64_t{1} << 63;
  const std::uint64_t ascending = (bits & kSign) != 0 ? ~bits : bits | kSign;
  return ~ascending;
}

// The digits of DescendingBits that FinalOrder sorts by, lowest first.
constexpr int kDigitBits = 11, kDigits = (64 + kDigitBits - 1) / kDigitBits;
constexpr std::size_t kDigitValues = std::size_t{1} << kDigitBits;

std::size_t Digit(std::uint64_t bits, int digit) {
  return static_cast<std::size_t>(bits >> (digit * kDigitBits)) & (kDigitValues - 1);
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
  // A stable radix sort of the indices by DescendingBits, eleven bits a
  // round from the lowest: equal keys keep the order they stand in. A round
  // whose digit is the same for every key changes nothing and is left out
  // (the low bits of whole-number keys, the sign and exponent of keys of
  // one size).
  const std::size_t n = keys.size();
  std::vector<std::uint64_t> bits(n);
  std::vector<std::array<std::uint32_t, kDigitValues>> counts(kDigits);
  for (auto& c : counts) c.fill(0);
  for (std::size_t i = 0; i < n; ++i) {
    bits[i] = DescendingBits(keys[i]);
    for (int r = 0; r < kDigits; ++r) ++counts[static_cast<std::size_t>(r)][Digit(bits[i], r)];
  }
  std::vector<std::int32_t> order = Identity(n), next(n);
  for (int r = 0; r < kDigits; ++r) {
    auto& at = counts[static_cast<std::size_t>(r)];
    if (n == 0 || at[Digit(bits[0], r)] == n) continue;
    std::uint32_t start = 0;
    for (std::uint32_t& c : at) start += std::exchange(c, start);
    for (const std::int32_t i : order) next[at[Digit(bits[static_cast<std::size_t>(i)], r)]++] = i;
    order.swap(next);
  }
  return order;
}

int ExchangingPasses(std::span<const double> keys) { return ExchangingPasses(FinalOrder(keys)); }

ResortRun::ResortRun(std::vector<LedgerRecord> records)
    : records_(std::move(records)),
      keys_(SortKeys(records_)),
      final_(FinalOrder(keys_)),
      exchanging_(ExchangingPasses(final_)) {}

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
  // The records stay bytes, as in ResortRun but without unpacking them: the
  // keys come from the bytes, and the new file is the records' bytes in
  // their new order, exactly what ReplaceLedger would write.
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

}  // namespace coinspring
