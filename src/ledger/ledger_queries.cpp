/*
 * Works on packed ledger and category records as raw bytes. The position search compares two byte
 * images already in memory and touches no file, while the sum and the name lookup take whole
 * records from the readers of record_file and so inherit how those treat missing files and partial
 * last records.
 */
#include "ledger/ledger_queries.h"

#include <algorithm>

#include "ledger/little_endian.h"
#include "ledger/record_file.h"

namespace coinspring {

namespace fs = std::filesystem;

FollowedRecord FollowLedgerRecord(std::span<const std::uint8_t> before,
                                  std::span<const std::uint8_t> after, int n) {
  constexpr std::size_t L = kLedgerRecordLength;
  const std::size_t oldCount = before.size() / L, newCount = after.size() / L;
  if (n < 1 || static_cast<std::size_t>(n) > oldCount) return {};
  const auto oldRecord = [&](std::size_t i) { return before.subspan(i * L, L); };
  const auto newRecord = [&](std::size_t j) { return after.subspan(j * L, L); };
  const auto same = [](std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  };
  const auto sameButCode = [&](std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
    return same(a.first(kCodeOffset), b.first(kCodeOffset)) &&
           same(a.subspan(kCodeOffset + kCodeWidth), b.subspan(kCodeOffset + kCodeWidth));
  };
  const auto index = static_cast<std::size_t>(n - 1);

  // Re-coding: every record where it was.
  if (oldCount == newCount) {
    bool recoded = true;
    for (std::size_t i = 0; i < oldCount && recoded; ++i)
      recoded = sameButCode(oldRecord(i), newRecord(i));
    if (recoded) return {n, n};
  }

  // Removal: each record of `after` matched with the first record of
  // `before` from where the last match left off.
  if (newCount < oldCount) {
    // j counts the records of `after` matched so far. With before A B C, after A C and n = 2, A is
    // matched and j becomes 1; B differs from C, so at = 0 and next = 2, where C now stands.
    std::size_t j = 0;
    FollowedRecord found;
    for (std::size_t i = 0; i < oldCount; ++i) {
      const bool kept = j < newCount && same(oldRecord(i), newRecord(j));
      if (i == index) {
        found.next = static_cast<int>(j) + 1;
        found.at = kept ? found.next : 0;
      }
      if (kept) ++j;
    }
    // Unless every record of `after` was matched, this was no pure removal, and `found` is dropped
    // in favour of the search by bytes.
    if (j == newCount) return found;
  }

  // Anything else: the same bytes nearest to n.
  const std::span<const std::uint8_t> wanted = oldRecord(index);
  for (std::size_t d = 0; d < std::max(oldCount, newCount); ++d) {
    for (const std::size_t j : {index - d, index + d}) {  // index - d wraps when d > index
      // The lower position is tried first and so wins a tie; a wrapped one is too large to pass j
      // < newCount.
      if (j < newCount && same(newRecord(j), wanted)) {
        const int at = static_cast<int>(j) + 1;
        return {at, at};
      }
    }
  }
  // `next` may be one past the last record: n = 5 with two records left gives min(4, 2) + 1 = 3.
  return {0, static_cast<int>(std::min(index, newCount)) + 1};
}

Currency SumAmounts(FileOps& files, const fs::path& ledgerFormatFile, Currency total) {
  ForEachRecordBytesPart(
      files, ledgerFormatFile, kLedgerRecordLength, [&](std::span<const std::uint8_t> bytes) {
        for (std::size_t at = 0; at < bytes.size(); at += kLedgerRecordLength) {
          // Checked at each addition, so a running total that leaves the range throws even if
          // later amounts would bring it back.
          const auto sum = AddCurrency(total, GetLE64(bytes.data() + at + kAmountOffset));
          if (!sum)
            throw StoreError(ledgerFormatFile, std::string(kTotalOutOfRange),
                             StoreFailure::Damaged);
          total = *sum;
        }
      });
  return total;
}

void LookUpCategoryName(FileOps& files, const fs::path& categoryFile, std::string_view code,
                        std::string& name) {
  if (code.size() > kCodeWidth) return;
  const FixedText<kCodeWidth> wanted(code);
  const std::vector<std::uint8_t> bytes =
      ReadRecordBytes(files, categoryFile, kCategoryRecordLength);
  // ReadRecordBytes returns whole records, so each unpack stays inside the vector.
  for (std::size_t at = 0; at < bytes.size(); at += kCategoryRecordLength) {
    const CategoryRecord record = UnpackCategory(bytes.data() + at);
    if (record.code == wanted) {
      name = record.name.str();
      return;
    }
  }
}

}  // namespace coinspring
