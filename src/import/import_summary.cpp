/*
 * Turns the outcome of an import into lines of UTF-8 text for the user. Problems end the report
 * early: they are listed with a closing count and no year is described. Otherwise each year gets a
 * line of totals, followed by details of its categories, guesses, entries and notes. A dry run
 * takes the same path with "would be" wording and also lists the entries themselves.
 */
#include <algorithm>

#include "import/statement_import.h"
#include "ledger/record_file.h"
#include "texts/entries_text.h"

namespace coinspring {

// Stored codes, names and notes are in the code page of the conventions and go through ToUtf8
// here; file names and the statement's own note texts are joined in as they are.
std::vector<std::string> ImportSummaryLines(const ImportOutcome& outcome, bool dryRun,
                                            const Conventions& conventions) {
  const CodePage page = conventions.codePage;
  std::vector<std::string> lines;
  if (!outcome.problems.empty()) {
    for (const StatementProblem& p : outcome.problems)
      lines.push_back(p.file + (p.line > 0 ? " line " + std::to_string(p.line) : std::string()) +
                      ": " + p.reason);
    // A problem of no line is the import's as a whole (a year too full),
    // no bad row.
    const auto n = static_cast<std::size_t>(
        std::count_if(outcome.problems.begin(), outcome.problems.end(),
                      [](const StatementProblem& p) { return p.line > 0; }));
    lines.push_back(n == 0 ? std::string("nothing was written")
                           : std::to_string(n) + (n == 1 ? " bad row" : " bad rows") +
                                 "; nothing was written");
    return lines;
  }
  for (const YearImport& y : outcome.years) {
    const std::string ledger = LedgerFileName(y.year), categories = CategoryFileName(y.year);
    // With 2 added, 1 skipped and 1 match the line reads "2 entries added to", the ledger's name,
    // then ", 1 already there, 1 matched an entry typed by hand". A year that gained nothing still
    // gets its line, starting "0 entries".
    std::string line = std::to_string(y.added) + (y.added == 1 ? " entry" : " entries") +
                       (dryRun ? " would be added to " : " added to ") + ledger;
    if (y.skipped > 0) line += ", " + std::to_string(y.skipped) + " already there";
    if (!y.matches.empty())
      line += ", " + std::to_string(y.matches.size()) +
              (y.matches.size() == 1 ? " matched an entry typed by hand"
                                     : " matched entries typed by hand");
    // The line about the category file comes next, and only for a year with new files that gains
    // entries. For a year other than the given one, 12 copied categories give "made with the 12
    // categories of" and the given year.
    lines.push_back(line);
    // A year's own new files, or a given year with no categories, have
    // nothing to copy.
    if (y.newFiles && y.added > 0 && (y.categoriesFrom == y.year || y.copiedCategories == 0))
      lines.push_back(categories + (dryRun ? " would be made" : " made"));
    else if (y.newFiles && y.added > 0)
      lines.push_back(categories + (dryRun ? " would be made with the " : " made with the ") +
                      std::to_string(y.copiedCategories) +
                      (y.copiedCategories == 1 ? " category of " : " categories of ") +
                      std::to_string(y.categoriesFrom));
    for (const CategoryRecord& c : y.newCategories)
      lines.push_back("new category " + ToUtf8(page, c.code.view()) + " " +
                      ToUtf8(page, c.name.trimmed()) +
                      (dryRun ? " would be added to " : " added to ") + categories);
    // The guess's note is UTF-8 already, so converting it like the category's code and name would
    // garble its accented letters.
    for (const GuessedRow& g : y.guesses)
      lines.push_back("  guessed " + ToUtf8(page, g.category.code.view()) + " " +
                      ToUtf8(page, g.category.name.trimmed()) + " for \"" + g.note + "\" (" +
                      g.file + " line " + std::to_string(g.line) + ")");
    // A dry run shows the entries it would add after the categories they
    // need, with the year the short date leaves out.
    if (dryRun)
      for (const LedgerRecord& r : y.entries)
        lines.push_back("  " + std::to_string(y.year) + "  " + ListLine(r, conventions));
    if (y.cutNotes > 0)
      lines.push_back("  " + std::to_string(y.cutNotes) +
                      (y.cutNotes == 1 ? " note longer than " : " notes longer than ") +
                      std::to_string(kNoteWidth) + " characters" +
                      (dryRun ? " would be cut" : (y.cutNotes == 1 ? " was cut" : " were cut")));
    // The original is shown as the statement has it, while the stored note is converted back from
    // the code page, so the user can compare the two spellings.
    for (const NoteChange& c : y.changedNotes)
      lines.push_back("  " + c.file + " line " + std::to_string(c.line) + ": the note \"" +
                      c.original + "\"" + (dryRun ? " would be written \"" : " is written \"") +
                      ToUtf8(page, c.entry.note.trimmed()) + "\"");
    // Each typed entry a row was taken for, with the row's date and note.
    for (const TypedMatch& m : y.matches)
      lines.push_back("  " + std::to_string(y.year) + "  " + ListLine(m.entry, conventions) +
                      "  is the row of " + ShownDate(m.row.date.view(), conventions.dates) + " \"" +
                      ToUtf8(page, m.row.note.trimmed()) + "\"");
  }
  // Reached only without problems, and true only when no year was touched at all.
  if (outcome.years.empty())
    lines.push_back(dryRun ? "no entries would be added" : "no entries added");
  return lines;
}

// For callers that have only a code page: the other conventions, such as the date style, keep
// their defaults.
std::vector<std::string> ImportSummaryLines(const ImportOutcome& outcome, bool dryRun,
                                            CodePage page) {
  Conventions conventions;
  conventions.codePage = page;
  return ImportSummaryLines(outcome, dryRun, conventions);
}

}  // namespace coinspring
