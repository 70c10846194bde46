// The books of one data directory and one year: the only holder of where
// each of their files lives, used by the screens' Session and by cwl alike.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

#include "ledger/conventions.h"
#include "ledger/file_ops.h"
#include "platform/drives.h"  // Environment

namespace coinspring {

// The year of a date "MM-DD-YYYY", kept within the years a data file name
// can hold.
int YearOfDate(std::string_view today);

struct Books {
  Books() = default;
  Books(std::filesystem::path dir, int yearInUse, Conventions c = {})
      : dataDir(std::move(dir)), year(yearInUse), conventions(c) {}

  std::filesystem::path dataDir;
  int year = 0;  // the year in use, 1000 to 9999; the data file names derive from it
  // How the books' dates and amounts are typed and shown, and the code page
  // of their text (LoadConventions); the defaults until they are loaded.
  Conventions conventions;

  std::string ledgerFile() const;    // "2026CWL.DAT"
  std::string categoryFile() const;  // "2026CATS.DAT"
  std::string yearText() const;      // "2026"
  std::string twoDigitYear() const;  // "26", as in the entries' dates

  std::filesystem::path dataPath(const std::string& name) const { return dataDir / name; }
  std::filesystem::path ledgerPath() const { return dataPath(ledgerFile()); }
  std::filesystem::path categoryPath() const { return dataPath(categoryFile()); }
  std::filesystem::path personalPath() const;     // "PERSONAL.DAT"
  std::filesystem::path conventionsPath() const;  // "COINSPRING.INI"
};

// The conventions of the books in `dataDir` for one run: what their
// COINSPRING.INI sets (a missing file sets nothing), overridden by
// COINSPRING_CODEPAGE, COINSPRING_DATES and COINSPRING_DECIMAL_MARK of
// `env`, the defaults filling the rest. Throws ConventionsError for an
// unknown key or value (naming the file and line, or the variable), and
// StoreError naming the file when it cannot be read.
Conventions LoadConventions(FileOps& files, const std::filesystem::path& dataDir,
                            const Environment& env);

}  // namespace coinspring
