// Writes a generated ledger into a folder, for trying the program on a
// large ledger by hand:
//
//   build/coinspring_make_ledger ~/big 32767 shuffled 2026
//   cd ~/big && /path/to/build/coinspring
//
// Arguments: the folder (made when missing), the number of records (1,000
// by default, at most 32,767), the order (sorted, shuffled or reversed;
// sorted by default), the year (the current one by default).
#include <cstdio>
#include <ctime>
#include <exception>
#include <filesystem>
#include <string>

#include "ledger/file_ops.h"
#include "ledger_generator.h"

namespace {

int Usage() {
  std::fprintf(
      stderr, "usage: coinspring_make_ledger FOLDER [RECORDS] [sorted|shuffled|reversed] [YEAR]\n");
  return 2;
}

int ThisYear() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local.tm_year + 1900;
}

}  // namespace

int main(int argc, char** argv) {
  using coinspring::bench::LedgerOrder;
  if (argc < 2 || argc > 5) return Usage();
  // An option (--help and the like) is no folder name.
  if (argv[1][0] == '-') return Usage();
  coinspring::bench::LedgerOptions options;
  options.year = ThisYear();
  try {
    if (argc > 2) options.records = std::stoi(argv[2]);
    if (argc > 3) {
      const std::string order = argv[3];
      if (order == "sorted")
        options.order = LedgerOrder::Sorted;
      else if (order == "shuffled")
        options.order = LedgerOrder::Shuffled;
      else if (order == "reversed")
        options.order = LedgerOrder::Reversed;
      else
        return Usage();
    }
    if (argc > 4) options.year = std::stoi(argv[4]);
    if (options.year < 1000 || options.year > 9999) return Usage();
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);
    coinspring::bench::WriteGeneratedLedger(coinspring::SystemFileOps(), dir,
                                            coinspring::bench::GenerateLedger(options));
    std::printf("%d records of %d written to %s\n", options.records, options.year, dir.c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "coinspring_make_ledger: %s\n", e.what());
    return 1;
  }
  return 0;
}
