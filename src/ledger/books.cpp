/*
 * Turns a date into the year in use and that year into file names, built anew on each call so they
 * follow a changed year.
 */
#include "ledger/books.h"

#include <algorithm>

#include "ledger/books_files.h"
#include "ledger/conventions_file.h"
#include "ledger/personal_record.h"
#include "ledger/records.h"

namespace coinspring {

// Takes up to four characters from index 6, so "03-15-2026" gives 2026; the min keeps substr from
// throwing on shorter text.
int YearOfDate(std::string_view today) {
  int year = 0;
  for (char ch : today.substr(std::min<std::size_t>(6, today.size()), 4)) {
    if (ch < '0' || ch > '9') return kFirstYear;
    year = year * 10 + (ch - '0');
  }
  // Text without year digits leaves 0, which is raised to kFirstYear.
  return std::clamp(year, kFirstYear, kLastYear);
}

std::string Books::ledgerFile() const { return BooksFileName(BooksFileKind::Ledger, year); }

std::string Books::categoryFile() const { return BooksFileName(BooksFileKind::Categories, year); }

std::string Books::yearText() const { return std::to_string(year); }

// Needs a four-digit year: the default 0 makes substr throw std::out_of_range.
std::string Books::twoDigitYear() const { return yearText().substr(2, 2); }

std::filesystem::path Books::personalPath() const {
  return dataPath(BooksFileName(BooksFileKind::Personal));
}

std::filesystem::path Books::conventionsPath() const {
  return dataPath(BooksFileName(BooksFileKind::Conventions));
}

Conventions LoadConventions(FileOps& files, const std::filesystem::path& dataDir,
                            const Environment& env) {
  const ConventionsSettings file =
      ReadConventionsFile(files, dataDir / std::string(kConventionsFileName));
  return ResolveConventions(file, env);
}

}  // namespace coinspring
