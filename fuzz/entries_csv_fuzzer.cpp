// cwl's own CSV read back: either every row is an entry of the year with a
// known code and a note the code page holds, or there are bad rows, each
// with its line and reason, and no entries. The entries read are written
// as cwl writes them and read back unchanged.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_support.h"
#include "import/entries_csv.h"
#include "ledger/dates.h"
#include "texts/entries_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace coinspring;
  using coinspring::fuzz::Require;
  static const std::vector<CategoryRecord> categories = {
      {"FO", "Food"}, {"RE", "Rent"}, {"1", "One letter"}};
  const std::string_view text = fuzz::AsText(data, size);
  for (const CodePage page : {CodePage::Cp437, CodePage::Cp858}) {
    const CsvImport read = ReadEntriesCsv(text, categories, 2024, page);
    Require(read.errors.empty() || read.entries.empty(), "no entries beside bad rows");
    for (const CsvRowError& e : read.errors) {
      Require(e.line >= 1, "a bad row has its line", e.reason);
      Require(!e.reason.empty(), "a bad row has a reason");
    }
    for (const LedgerRecord& r : read.entries) {
      Require(IsoDate(r, 2024).has_value(), "an entry is dated in its year", r.date.str());
      bool known = false;
      for (const CategoryRecord& c : categories) known = known || c.code == r.code;
      Require(known, "an entry has a category's code", r.code.str());
    }
    if (read.entries.empty()) continue;
    std::vector<ExportError> unwritten;
    const std::string written = EntriesCsv(categories, read.entries, 2024, unwritten, page);
    Require(unwritten.empty(), "every entry read can be written",
            unwritten.empty() ? "" : unwritten[0].reason);
    const CsvImport again = ReadEntriesCsv(written, categories, 2024, page);
    Require(again.errors.empty(), "what is written reads back",
            again.errors.empty() ? "" : again.errors[0].reason);
    Require(again.entries == read.entries, "entries read back as they were written", written);
  }
  return 0;
}
