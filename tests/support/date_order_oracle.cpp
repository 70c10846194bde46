/*
 * Plain reference versions of an order with the largest key first: a linear search for the
 * insertion place, one bubble pass, and a re-sort that only counts its passes until the records
 * are asked for.
 */
#include "support/date_order_oracle.h"

#include <utility>

namespace coinspring {

// With keys 9, 5, 5, 2 a new key 5 gives index 1.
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

// Keys 1, 3, 2 become 3, 2, 1 in one pass: the smallest key travels to the end.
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
      final_(FinalOrder(keys_)),
      exchanging_(ExchangingPasses(keys_)) {}

// With exchanging_ at 2, two calls return true and the third false.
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

}  // namespace coinspring
