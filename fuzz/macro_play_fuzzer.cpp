// A short macro file played on the in-memory console into a small ledger:
// the groups it posts (every group but a last one of a code line alone
// after other groups, up to a failing amount; none when an amount is
// refused) stand in the ledger at their places, and the work file is gone.
// The input is the macro file's bytes; macro_fuzzer checks the reader.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "ledger/date_order.h"
#include "ledger/macro_file.h"
#include "ledger/record_file.h"
#include "ledger/records.h"
#include "platform/clock.h"
#include "platform/memory_console.h"
#include "session.h"
#include "tools/macros.h"

namespace {

using coinspring::kMacroLineWidth;
using coinspring::fuzz::Require;

// The entries a play posts, in order: the group of line 1, then each group
// whose first line is before the last line, up to one whose amount does
// not fit.
std::vector<coinspring::LedgerRecord> PostedEntries(std::string_view records, std::size_t count,
                                                    std::string_view date) {
  std::vector<coinspring::LedgerRecord> posted;
  auto line = [&](std::size_t i) -> std::optional<std::string_view> {
    if (i >= count) return std::nullopt;
    return records.substr(i * kMacroLineWidth, kMacroLineWidth);
  };
  for (std::size_t first = 0; first < count; first += 3) {
    if (first > 0 && first + 1 >= count) break;
    try {
      posted.push_back(
          coinspring::MacroEntry(date, *line(first), line(first + 1), line(first + 2)));
    } catch (const std::overflow_error&) {
      break;
    }
  }
  return posted;
}

void CheckPlay(std::string_view text, const std::string& records, std::size_t count, bool refused) {
  namespace cs = coinspring;
  static cs::fuzz::UnsyncedFileOps files;
  const std::filesystem::path& dir = cs::fuzz::Scratch();
  const std::filesystem::path macro = dir / "played.mcr";
  cs::fuzz::WriteFile(macro, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
  cs::FixedClock clock("03-15-2026");
  cs::MemoryConsole console;
  cs::Session s(console, clock, files, dir, 2026);
  const std::vector<cs::LedgerRecord> before = {
      cs::LedgerRecord{.date = "04-01-26", .code = "RE", .amount = -8500000, .note = "rent"},
      cs::LedgerRecord{.date = "03-15-26", .code = "FO", .amount = -125000, .note = "food"},
      cs::LedgerRecord{.date = "01-02-26", .code = "SA", .amount = 24500000, .note = "salary"}};
  cs::ReplaceLedger(files, s.ledgerPath(), before, "fuzzled.$$$");

  // The date shown (today's, in the year in use) is taken; the play goes on.
  console.press(cs::Key::Char(cs::keys::Enter)).type("Y");
  try {
    cs::PlayMacro(s, macro);
  } catch (const cs::ScriptExhausted&) {
    Require(false, "the play asks for the date and the answer only");
  }
  std::vector<cs::LedgerRecord> expected = before;
  if (!refused)
    for (const cs::LedgerRecord& entry : PostedEntries(records, count, "03-15-26"))
      cs::InsertRecord(expected, entry);
  Require(cs::ReadLedger(files, s.ledgerPath()) == expected,
          "the ledger holds the posted entries at their places");
  Require(!std::filesystem::exists(dir / cs::kMacroWorkFile), "the play's work file is gone");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = coinspring::fuzz::AsText(data, size);
  coinspring::MacroLineReader reader;
  reader.Feed(text);
  reader.Finish();
  // Each entry rewrites the ledger: only short macros are played.
  if (reader.count() <= 30)
    CheckPlay(text, reader.records(), reader.count(), reader.refused().has_value());
  return 0;
}
