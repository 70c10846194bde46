// The descending date order of the ledger: the sort key of an entry, the
// place a new entry goes, the merge of many new entries, and the passes of
// the full re-sort. The pure functions work on records in memory; the two
// file operations at the end read the ledger once and rewrite it once
// through the atomic helper.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <vector>

#include "ledger/file_ops.h"
#include "ledger/records.h"

namespace coinspring {

// The number read from the text made of date characters 7-8, 1-2 and 4-5
// (1-based) followed by the decimal character codes of code[0] and code[1].
// "03-07-97" with "FO" gives 9703077079. The text is read as far as it forms
// a decimal number (optional blanks, sign, digits, point, digits), so a
// damaged date gives the number of its leading digits, or 0 when there are
// none.
double LedgerSortKey(const LedgerRecord& record);

// LedgerSortKey of each record, in order.
std::vector<double> SortKeys(std::span<const LedgerRecord> records);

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

// The order that `passes` passes of BubblePass leave, computed without
// running them: element i of the result is the index into `keys` of the
// record that then stands at place i. A pass carries the record that belongs
// furthest back of those seen so far towards the end, and lets every other
// one move up a place; `passes` passes together therefore act like a queue
// that holds back the `passes` records belonging furthest back and lets the
// others out in order. That queue is a heap here: O(n log passes).
std::vector<std::int32_t> OrderAfterPasses(std::span<const double> keys, int passes);

// The finished order, which enough passes reach: the greater key first,
// equal keys in the order they stand.
std::vector<std::int32_t> FinalOrder(std::span<const double> keys);

// How many passes exchange anything: the most records standing in front of
// one record that belong behind it. After that many passes the order is
// final; every pass up to it exchanges something, none after it does.
int ExchangingPasses(std::span<const double> keys);

// The re-sort run pass by pass. A pass costs nothing: the order after the
// passes so far is computed when Records() asks for it, exactly the order
// that as many passes of BubblePass give. Once a pass exchanged nothing,
// Settled() is true and later passes cannot change anything.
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

// Inserts `record` into the ledger file at its place in date order: reads
// the file, inserts in memory and rewrites it atomically through the work
// file kSortWorkFile. Returns the new entry's record number (1-based).
// Throws StoreError (a ledger longer than kMaxRecordCount records, or one
// that is full, is not rewritten).
int InsertInOrderFile(FileOps& files, const std::filesystem::path& ledger,
                      const LedgerRecord& record);

// The full re-sort of a ledger file: n passes for n records. Before pass p
// (1 .. n) `beforePass(p, n)` is called; returning false stops the re-sort
// there (the Esc key). The passes themselves cost nothing (see ResortRun):
// the order they reach is computed once at the end, and the file is then
// rewritten once, atomically through kSortWorkFile, if any record moved. Returns the number
// of passes run. A ledger longer than kMaxRecordCount records is refused
// before the first pass (StoreError kTooManyRecords).
int ResortLedgerFile(FileOps& files, const std::filesystem::path& ledger,
                     const std::function<bool(int pass, int passes)>& beforePass);

// The ledger with `additions` put in as if each were inserted at its place
// in date order (InsertPosition), the last one first: so additions with
// equal keys keep their order, in front of equal entries already there.
std::vector<LedgerRecord> MergeInDateOrder(std::span<const LedgerRecord> ledger,
                                           std::span<const LedgerRecord> additions);

}  // namespace coinspring
