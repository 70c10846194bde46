// The date order done the plain way, on records in memory, as the store's
// byte-wise insertion and re-sort must give it: the place of a new entry,
// one bubble pass of the re-sort, and the re-sort run pass by pass. The
// tests and fuzz targets compare InsertInOrderFile, OrderAfterPasses and
// ResortLedgerFile with these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "ledger/date_order.h"
#include "ledger/records.h"

namespace coinspring {

// 0-based index of the first record whose key is <= the key of `record`, or
// records.size() when there is none. Inserting there puts a new entry in
// front of all entries with an equal key.
std::size_t InsertPosition(std::span<const LedgerRecord> records, const LedgerRecord& record);

// Inserts `record` at InsertPosition; returns that index.
std::size_t InsertRecord(std::vector<LedgerRecord>& records, const LedgerRecord& record);

// One pass of the re-sort: for i = 1 .. n-1 records i and i+1 (and their
// keys) are exchanged when key i < key i+1. Equal keys are never exchanged.
// Returns whether anything was exchanged. `keys` are SortKeys(records).
bool BubblePass(std::vector<LedgerRecord>& records, std::span<double> keys);

// The re-sort run pass by pass. A pass costs nothing: the order after the
// passes so far is computed when Records() asks for it (OrderAfterPasses),
// which must be exactly the order that as many passes of BubblePass give.
// Once a pass exchanged nothing, Settled() is true and later passes cannot
// change anything.
class ResortRun {
 public:
  explicit ResortRun(std::vector<LedgerRecord> records);

  int RecordCount() const { return static_cast<int>(records_.size()); }
  int PassesDone() const { return passes_; }
  // Without two records no pass compares anything.
  bool Settled() const { return records_.size() < 2 || passes_ > exchanging_; }
  bool Changed() const { return passes_ > 0 && exchanging_ > 0; }  // any exchange so far

  // One pass; returns whether it exchanged anything.
  bool Pass();
  // The records in the order reached so far.
  std::vector<LedgerRecord> Records() const;

 private:
  std::vector<LedgerRecord> records_;
  std::vector<double> keys_;
  std::vector<std::int32_t> final_;  // FinalOrder(keys_)
  int exchanging_;                   // ExchangingPasses(keys_)
  int passes_ = 0;
};

}  // namespace coinspring
