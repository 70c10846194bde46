// Questions asked of a ledger's records as a whole: where a record went
// after a rewrite, what its amounts sum to, what a category code is called.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "ledger/currency.h"
#include "ledger/file_ops.h"

namespace coinspring {

// Where record n (1-based) of the ledger bytes `before` stands in `after`,
// once a command rewrote the ledger: `at` is its position there, 0 when it is
// gone; `next` is where what followed it stands (`at` itself when it is
// there). Two rewrites are recognised: re-coding (the same number of
// records, each unchanged or changed in its code only; every record keeps
// its position) and removal (`after` holds records of `before` in their
// order; records that are alike take the places of their twins, which
// changes no byte). Any other change finds the record by its bytes, at the
// nearest position to n.
struct FollowedRecord {
  int at = 0;
  int next = 0;
};
FollowedRecord FollowLedgerRecord(std::span<const std::uint8_t> before,
                                  std::span<const std::uint8_t> after, int n);

// `total` plus the amount of every record of a ledger-format file (the
// records CountRecords counts); a missing file adds nothing. Throws
// StoreError(kTotalOutOfRange, StoreFailure::Damaged) when the sum leaves the
// Currency range.
Currency SumAmounts(FileOps& files, const std::filesystem::path& ledgerFormatFile,
                    Currency total = 0);

// Finds the first category whose code equals `code` padded with blanks to two
// characters (exact bytes, case-sensitive) and sets `name` to its 16-byte
// name, trailing blanks included. Without a match `name` is left unchanged;
// a code longer than two characters matches nothing.
void LookUpCategoryName(FileOps& files, const std::filesystem::path& categoryFile,
                        std::string_view code, std::string& name);

}  // namespace coinspring
