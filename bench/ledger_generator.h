// Realistic ledgers for benchmarks and tests: a year of entries spread over
// every month, a list of categories (a few of them income), notes of every
// length from none to the full 40 characters, amounts of both signs. The
// same options always give the same ledger.
//
//   GeneratedLedger ledger = GenerateLedger({.records = 32767, .order = LedgerOrder::Shuffled});
//   WriteGeneratedLedger(SystemFileOps(), dir, ledger);
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include "ledger/file_ops.h"
#include "ledger/records.h"

namespace coinspring::bench {

// The order of the ledger file: Sorted as the program keeps it (descending
// date order), Reversed its exact reverse (the re-sort's worst case),
// Shuffled a random permutation.
enum class LedgerOrder { Sorted, Shuffled, Reversed };

struct LedgerOptions {
  int records = 1000;
  int year = 2026;
  int categories = 100;  // at most 26 x 26; one in ten is an income category
  LedgerOrder order = LedgerOrder::Sorted;
  std::uint32_t seed = 1;
  // When above zero: the category of index featuredCategory gets exactly
  // this many entries (at most `records`), and no others.
  int featuredEntries = 0;
  int featuredCategory = 0;
};

struct GeneratedLedger {
  int year = 2026;
  std::vector<CategoryRecord> categories;  // ascending code order
  std::vector<LedgerRecord> entries;       // in the order asked for
};

GeneratedLedger GenerateLedger(const LedgerOptions& options);

// Whether the category of index i is an income category (its entries are
// positive, the others' negative).
bool IsIncomeCategory(int i);

// A word that no generated note contains, for searches without a hit.
inline constexpr std::string_view kAbsentWord = "QUIXOTIC";

// Writes the year's ledger and category files into dataDir (through the
// store's atomic rewrite), replacing whatever they held.
void WriteGeneratedLedger(FileOps& files, const std::filesystem::path& dataDir,
                          const GeneratedLedger& ledger);

}  // namespace coinspring::bench
