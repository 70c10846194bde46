// The steps of an import and what they hand on: the statements read into
// rows, the rows placed in their years' categories, each year's entries
// matched against its ledger, and the years written.
#pragma once

#include <filesystem>
#include <istream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "import/import_request.h"

namespace coinspring {

// Where an incoming entry comes from: the statement as the user named it
// and the line of its row.
struct RowSource {
  const std::string* file = nullptr;
  int line = 0;
};

// What one year's books hold and gain.
struct YearBooks {
  std::vector<CategoryRecord> categories;  // ascending code order
  std::vector<LedgerRecord> ledger;
  std::vector<LedgerRecord> incoming;          // in statement order
  std::vector<int> incomingStatement;          // the statement of each, by its place in the call
  std::vector<std::uint8_t> incomingMayMatch;  // a bank's row may be a typed entry
  std::vector<RowSource> incomingSource;       // the row of each
  std::vector<NoteChange> changedNotes;        // of incoming entries, in their order
  std::vector<LedgerRecord> cutNotes;          // incoming entries whose note was cut
  std::vector<LedgerRecord> merged;
  std::vector<FixedText<kCodeWidth>> carried;  // the codes the ledger's entries carry
  YearImport import;
  // The first category of each name, the name in capitals: rows are many,
  // categories few.
  std::unordered_map<std::string, FixedText<kCodeWidth>> byName;
  // The category each account already placed went to: the same account
  // always comes to the same category, and a statement repeats a few.
  std::unordered_map<std::string, FixedText<kCodeWidth>> byAccount;
  void Index(const CategoryRecord& c, CodePage page);
  void AddIncoming(const LedgerRecord& entry, int statement, bool mayMatch, RowSource source);
};

// The years an import touches, each read when a row first names it: a year
// no row names is never read or made.
class ImportBooks {
 public:
  ImportBooks(FileOps& files, const ImportRequest& request);
  YearBooks& Of(int year);
  std::map<int, YearBooks>& years() { return years_; }
  const std::vector<CategoryRecord>& givenCategories() const { return given_; }
  // The entries of the year given and of the year before, what a guess of a
  // category learns from; a year not otherwise read is read for it alone.
  std::vector<LedgerRecord> History();

 private:
  FileOps& files_;
  const ImportRequest& request_;
  std::vector<CategoryRecord> given_;  // of the year given
  std::map<int, YearBooks> years_;
};

// The request's rules file read (it must be there), its problems added to
// `problems`; nothing when the request names none.
std::optional<CsvRules> ReadRules(FileOps& files, const ImportRequest& request,
                                  std::vector<StatementProblem>& problems);

// A statement's row not yet placed in a year.
struct PendingRow {
  const std::string* file;  // as the request names it
  int statement;            // its place among the files named
  StatementRow row;
};

// Reads every statement of the request, in the order given: cwl's own
// entries go to the year given at once, the other rows are handed back.
// A statement with more rows of one year than a year holds is refused.
std::vector<PendingRow> ReadStatements(FileOps& files, const ImportRequest& request,
                                       std::istream& standardInput, const CsvRules* rules,
                                       ImportBooks& books, std::vector<StatementProblem>& problems);

// Each row an entry of its year's ledger: its category found (or made, with
// newCategories), its note in the code page.
void PlaceRows(const std::vector<PendingRow>& rows, const ImportRequest& request,
               ImportBooks& books, std::vector<StatementProblem>& problems);

// The year's incoming entries matched against its ledger (AddOnce): what
// goes in, what was there, the typed entries taken, the notes changed or
// cut; a year that would hold too many entries, and an entry that would
// take the year's money in or out past the Currency range, are problems.
void MatchYear(int year, YearBooks& books, const ImportRequest& request,
               std::vector<StatementProblem>& problems);

// Writes each year that gains entries: its categories (when new or grown)
// and then its ledger. A failure throws StoreError naming the data file,
// never the work file it was written through. True when anything was
// written.
bool WriteImport(FileOps& files, const std::filesystem::path& dataDir,
                 const std::map<int, YearBooks>& years);

}  // namespace coinspring
