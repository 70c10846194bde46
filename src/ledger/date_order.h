// The descending date order of the ledger: the sort key of an entry, the
// order the passes of the full re-sort reach, the merge of many new entries,
// and the two file operations, which read the ledger once as bytes, put the
// records in their place and rewrite it once through the atomic helper.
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

// The order that `passes` passes of the re-sort leave (a pass: for i = 1 ..
// n-1 records i and i+1 are exchanged when key i < key i+1, equal keys
// never), computed without running them: element i of the result is the
// index into `keys` of the record that then stands at place i. A pass carries the record that
// belongs furthest back of those seen so far towards the end, and lets every other one move up a
// place; `passes` passes together therefore act like a queue that holds back the `passes` records
// belonging furthest back and lets the others out in order. That queue is a heap here: O(n log
// passes).
std::vector<std::int32_t> OrderAfterPasses(std::span<const double> keys, int passes);

// The finished order, which enough passes reach: the greater key first,
// equal keys in the order they stand.
std::vector<std::int32_t> FinalOrder(std::span<const double> keys);

// How many passes exchange anything: the most records standing in front of
// one record that belong behind it. After that many passes the order is
// final; every pass up to it exchanges something, none after it does.
int ExchangingPasses(std::span<const double> keys);

// Inserts `record` into the ledger file at its place in date order, in
// front of the first entry whose key is not greater: reads the file,
// inserts in memory and rewrites it atomically through the work
// file kSortWorkFile. Returns the new entry's record number (1-based).
// Throws StoreError (a ledger longer than kMaxRecordCount records, or one
// that is full, is not rewritten).
int InsertInOrderFile(FileOps& files, const std::filesystem::path& ledger,
                      const LedgerRecord& record);

// The full re-sort of a ledger file: n passes for n records. Before pass p
// (1 .. n) `beforePass(p, n)` is called; returning false stops the re-sort
// there (the Esc key). The passes themselves cost nothing: the order they
// reach is computed once at the end (FinalOrder, or OrderAfterPasses when
// stopped), since running n passes over n records would take seconds
// on the benchmark's largest ledger (ResortLedger/reversed/32767,
// target 50 ms). The file is then rewritten once, atomically through
// kSortWorkFile, if any record moved. Returns the number of passes run. A
// ledger longer than kMaxRecordCount records is refused before the first
// pass (StoreError kTooManyRecords).
int ResortLedgerFile(FileOps& files, const std::filesystem::path& ledger,
                     const std::function<bool(int pass, int passes)>& beforePass);

// The ledger with `additions` put in as if each were inserted at its place
// in date order (as InsertInOrderFile does), the last one first: so
// additions with equal keys keep their order, in front of equal entries
// already there.
std::vector<LedgerRecord> MergeInDateOrder(std::span<const LedgerRecord> ledger,
                                           std::span<const LedgerRecord> additions);

}  // namespace coinspring
