// The rewrites of the data files, each with a file before and after it:
// the table that the fault and safety tests run every check on.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "ledger/date_order.h"
#include "ledger/record_file.h"

namespace coinspring::test {

// The day has to be a single digit, since the month and a leading zero are fixed text: Dated(7,
// "seven") is dated "03-07-97" with the amount -70000, while a day of 10 would give "03-010-97".
inline LedgerRecord Dated(int day, std::string note) {
  return {"03-0" + std::to_string(day) + "-97", "FO", -10000 * day, std::move(note)};
}

inline std::vector<std::uint8_t> PackedLedger(const std::vector<LedgerRecord>& records) {
  return PackLedgerRecords(records);
}

inline std::vector<std::uint8_t> PackedCategories(const std::vector<CategoryRecord>& records) {
  return PackCategoryRecords(records);
}

// One way a data file is rewritten: the file before and after, and the call.
struct RewriteCase {
  // Becomes the last part of the googletest name, so it must be unique in the table and hold only
  // letters, digits and underscores.
  std::string name;
  std::string file;
  // Must be the name under which run makes its work file: the fault tests aim their faults at this
  // path and look for it in the trace of calls.
  std::string workFile;
  std::vector<std::uint8_t> before, after;
  std::function<void(FileOps&, const std::filesystem::path& file)> run;
};

// googletest finds this by argument-dependent lookup and prints the name in place of the raw bytes
// of the struct.
inline void PrintTo(const RewriteCase& c, std::ostream* out) { *out << c.name; }

inline std::vector<RewriteCase> RewriteCases() {
  // The tables below list ledger records from the latest date to the earliest, so d7 belongs
  // between d9 and d5.
  const LedgerRecord d1 = Dated(1, "one"), d5 = Dated(5, "five"), d7 = Dated(7, "seven"),
                     d9 = Dated(9, "nine");
  const CategoryRecord au{"AU", "Auto"}, fo{"FO", "Food"}, in{"IN", "Income"};
  // The two contents have the same length but differ in each byte, so a file that mixed old and
  // new bytes would match neither.
  const std::vector<std::uint8_t> settingsBefore(300, 0x11), settingsAfter(300, 0x22);
  return {
      {"ReplaceLedger", "1997CWL.DAT", "tempsort.$$$", PackedLedger({d9, d5}),
       PackedLedger({d9, d7, d5, d1}),
       [=](FileOps& f, const std::filesystem::path& p) {
         // The records are captured by value because run is called long after this function and
         // its locals are gone.
         ReplaceLedger(f, p, std::vector<LedgerRecord>{d9, d7, d5, d1}, kSortWorkFile);
       }},
      {"InsertInOrderFile", "1997CWL.DAT", "tempsort.$$$", PackedLedger({d9, d5, d1}),
       PackedLedger({d9, d7, d5, d1}),
       [=](FileOps& f, const std::filesystem::path& p) { InsertInOrderFile(f, p, d7); }},
      {"ResortLedgerFile", "1997CWL.DAT", "tempsort.$$$", PackedLedger({d1, d5, d9}),
       PackedLedger({d9, d5, d1}),
       [](FileOps& f, const std::filesystem::path& p) {
         ResortLedgerFile(f, p, [](int, int) { return true; });
       }},
      {"EntryDeletion", "1997CWL.DAT", "temp.$$$", PackedLedger({d9, d5, d1}),
       PackedLedger({d9, d1}),
       [=](FileOps& f, const std::filesystem::path& p) {
         ReplaceLedger(f, p, std::vector<LedgerRecord>{d9, d1}, kEntryDeletionWorkFile);
       }},
      {"CategoryRemoval", "1997CATS.DAT", "tempkeys.$$$", PackedCategories({au, fo, in}),
       PackedCategories({au, in}),
       [=](FileOps& f, const std::filesystem::path& p) {
         ReplaceCategories(f, p, std::vector<CategoryRecord>{au, in}, kCategoryRemovalWorkFile);
       }},
      {"SettingsFile", "PERSONAL.DAT", "tempset.$$$", settingsBefore, settingsAfter,
       [=](FileOps& f, const std::filesystem::path& p) {
         ReplaceFileAtomically(f, p, settingsAfter, "tempset.$$$");
       }},
  };
}

}  // namespace coinspring::test
