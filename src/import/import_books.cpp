/*
 * Keeps the books of each year an import touches, loaded from the data directory on first request
 * and then held in memory. The constructor reads the given year's categories; Of loads a year's
 * categories and ledger and indexes the names, and AddIncoming queues entries beside them. History
 * gathers ledger entries without adding a year to that set.
 */
#include "import/import_books.h"

#include "ledger/record_file.h"
#include "platform/case_fold.h"
#include "platform/text_basics.h"

namespace coinspring {

namespace fs = std::filesystem;

namespace {

// The categories of a year, read without making its file.
std::vector<CategoryRecord> CategoriesOf(FileOps& files, const fs::path& dir, int year) {
  const fs::path file = dir / CategoryFileName(year);
  if (!Exists(files, file)) return {};
  return ReadCategories(files, file);
}

}  // namespace

// emplace leaves an existing key alone, so of two categories with one name the first indexed keeps
// it. A lookup must trim and capitalise its name the same way.
void YearBooks::Index(const CategoryRecord& c, CodePage page) {
  byName.emplace(ToUpperCase(page, Trimmed(c.name.trimmed(), kWhiteSpace)), c.code);
}

void YearBooks::AddIncoming(const LedgerRecord& entry, int statement, bool mayMatch,
                            RowSource source) {
  // Index i in each of these four lists describes the same entry, so they must grow together.
  incoming.push_back(entry);
  incomingStatement.push_back(statement);
  incomingMayMatch.push_back(mayMatch ? 1 : 0);
  incomingSource.push_back(source);
}

ImportBooks::ImportBooks(FileOps& files, const ImportRequest& request)
    : files_(files),
      request_(request),
      given_(CategoriesOf(files, request.dataDir, request.year)) {}

std::vector<LedgerRecord> ImportBooks::History() {
  std::vector<LedgerRecord> history;
  for (const int year : {request_.year, request_.year - 1}) {
    if (year < kFirstYear || year > kLastYear) continue;
    // Looked up with find, not Of, which would enter the year among those the import touches.
    if (const auto read = years_.find(year); read != years_.end()) {
      history.insert(history.end(), read->second.ledger.begin(), read->second.ledger.end());
      continue;
    }
    const fs::path ledger = request_.dataDir / LedgerFileName(year);
    if (!Exists(files_, ledger)) continue;
    const std::vector<LedgerRecord> entries = ReadLedger(files_, ledger);
    history.insert(history.end(), entries.begin(), entries.end());
  }
  return history;
}

YearBooks& ImportBooks::Of(int year) {
  const auto found = years_.find(year);
  if (found != years_.end()) return found->second;
  YearBooks& books = years_[year];
  books.import.year = year;
  books.import.categoriesFrom = request_.year;
  const fs::path categories = request_.dataDir / CategoryFileName(year);
  FileInfo info;
  // A category file of length zero counts as missing, so the year is treated as new.
  if (files_.LStat(categories, info) == 0 &&
      InspectRecordFile(files_, categories, kCategoryRecordLength).length != 0) {
    books.categories = ReadCategories(files_, categories);
  } else {
    // As choosing a new year does: the categories of the year in use.
    books.import.newFiles = true;
    if (year != request_.year) books.categories = given_;
    books.import.copiedCategories = static_cast<int>(books.categories.size());
  }
  for (const CategoryRecord& c : books.categories) books.Index(c, request_.page);
  const fs::path ledger = request_.dataDir / LedgerFileName(year);
  if (Exists(files_, ledger)) books.ledger = ReadLedger(files_, ledger);
  std::vector<std::uint8_t> seen(1 << 16, 0);  // by the code's two bytes
  for (const LedgerRecord& r : books.ledger) {
    const std::string_view c = r.code.view();
    // The two bytes form an index from 0 to 65535: "AB" gives 65 * 256 + 66 = 16706. The casts
    // keep bytes above 127 from turning negative.
    const std::size_t at = static_cast<std::uint8_t>(c[0]) * 256u + static_cast<std::uint8_t>(c[1]);
    if (!seen[at]) books.carried.push_back(r.code);
    seen[at] = 1;
  }
  return books;
}

}  // namespace coinspring
