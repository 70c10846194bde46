/*
 * Prepares one bank or cwl statement for review and later writes the rows the user kept.
 * PrepareReview reads the statement through the import's own reader, gives rows a category by
 * rule, code or guess, lets FindStates compare them with the ledgers, and sorts them by date.
 * WriteReview builds its books anew, puts the rows back in statement order and runs the import's
 * matching and writing again. The place kept in each row links the two orders, so it must survive
 * whatever is edited in between.
 */
#include "import/statement_review.h"

#include <algorithm>
#include <map>
#include <sstream>
#include <tuple>

#include "import/category_guess.h"
#include "import/entries_csv.h"
#include "import/import_books.h"
#include "ledger/record_file.h"
#include "platform/text_basics.h"
#include "platform/transliteration.h"

namespace coinspring {

namespace fs = std::filesystem;

namespace {

// Both PrepareReview and WriteReview build their request here, so the two read and match under the
// same settings. The statement is the only file, which is why files.front() names it later.
ImportRequest ImportRequestOf(const ReviewRequest& review) {
  ImportRequest request;
  request.dataDir = review.dataDir;
  request.year = review.year;
  request.files = {review.statement.string()};
  if (review.rulesFile) request.rulesFile = review.rulesFile->string();
  request.matchDays = review.matchDays;
  request.page = review.page;
  return request;
}

// The number two digits write; 0 for anything else.
int TwoDigitsOf(std::string_view digits) {
  return digits.size() == 2 && AllDigits(digits) ? DigitsValue(digits) : 0;
}

bool HasCategory(const YearBooks& books, const FixedText<kCodeWidth>& code) {
  return std::any_of(books.categories.begin(), books.categories.end(),
                     [&](const CategoryRecord& c) { return c.code == code; });
}

// Each row's state, as the import's matching would find it: rows with a
// category are matched against their year's ledger in statement order; a
// row without one is new.
void FindStates(ImportBooks& books, std::vector<ReviewRow>& rows, int matchDays) {
  // Holds indices into rows for each year. The k used below counts within one year's list, and
  // places[k] leads back to the row.
  std::map<int, std::vector<std::size_t>> ofYear;
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (rows[i].hasCategory()) ofYear[rows[i].year].push_back(i);
  for (const auto& [year, places] : ofYear) {
    YearBooks& year_books = books.Of(year);
    std::vector<LedgerRecord> incoming;
    std::vector<std::uint8_t> mayMatch;
    for (const std::size_t i : places) {
      incoming.push_back(rows[i].entry);
      // Rows of cwl's own CSV may not match a typed entry: they are in the ledger exactly or they
      // are new.
      mayMatch.push_back(rows[i].bank ? 1 : 0);
    }
    std::vector<TypedMatch> matches;
    const TypedMatching typed{year, matchDays, mayMatch, &matches};
    int added = 0, skipped = 0;
    std::vector<LedgerRecord> fresh;
    std::vector<std::size_t> freshRows;
    // Only the lists of fresh rows and matches are used; the merged ledger AddOnce returns is
    // dropped, so nothing in the books changes here.
    AddOnce(year_books.ledger, incoming, {}, added, skipped, &fresh, &typed, &freshRows);
    std::vector<std::uint8_t> isFresh(places.size(), 0);
    for (const std::size_t f : freshRows) isFresh[f] = 1;
    std::vector<std::uint8_t> assigned(places.size(), 0);
    for (std::size_t k = 0; k < places.size(); ++k)
      if (!isFresh[k]) rows[places[k]].state = ReviewState::There;
    // Equal rows are alike: each match goes to the first such row not
    // already given one.
    for (const TypedMatch& m : matches)
      for (std::size_t k = 0; k < places.size(); ++k) {
        // With two equal rows that are not fresh and two matches, the first match takes the first
        // row and marks it assigned, so the second match passes on to the second row. Without the
        // mark both would land on one row.
        if (isFresh[k] || assigned[k] || !(incoming[k] == m.row)) continue;
        assigned[k] = 1;
        rows[places[k]].state = ReviewState::Matched;
        rows[places[k]].typed = m.entry;
        break;
      }
  }
  // Rows without a category were not matched and are still New, so they start out taken and count
  // as needing a category.
  for (ReviewRow& row : rows) row.taken = row.state == ReviewState::New;
}

}  // namespace

// "REWE 12 MARKT" gives "REWE", while "1234 REWE" gives "1234": a first word with a digit is kept,
// but ends the payee. Runs of spaces or tabs between words become one space.
std::string PayeeOf(std::string_view description) {
  description = Trimmed(description, kWhiteSpace);
  std::string payee;
  std::size_t at = 0;
  while (at < description.size()) {
    // After the last word find_first_of gives npos; the cut to size() keeps the word's length
    // right and lets at = end + 1 end the loop.
    const std::size_t end = std::min(description.find_first_of(" \t", at), description.size());
    const std::string_view word = description.substr(at, end - at);
    if (!word.empty()) {
      const bool digit =
          std::any_of(word.begin(), word.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
      if (digit && !payee.empty()) break;
      if (!payee.empty()) payee += ' ';
      payee += word;
      if (digit) break;
    }
    at = end + 1;
  }
  return payee;
}

std::optional<fs::path> RulesBeside(FileOps& files, const fs::path& statement) {
  fs::path rules = statement;
  // Appended to the whole name, not put in place of the extension: "may.csv" looks for
  // "may.csv.rules".
  rules += ".rules";
  FileInfo info;
  if (files.Stat(rules, info) == 0 && info.regular()) return rules;
  return std::nullopt;
}

// A folder that cannot be opened gives an empty list, not an exception; an error on the way ends
// the listing with what was found so far.
std::vector<fs::path> RulesFilesIn(const fs::path& folder) {
  std::vector<fs::path> found;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& p = it->path();
    std::error_code kind;
    if (p.extension() == ".rules" && it->is_regular_file(kind)) found.push_back(p);
  }
  // Directory iteration has no set order, so the paths are sorted.
  std::sort(found.begin(), found.end());
  return found;
}

// Stops at the first stage that leaves problems: the rules, the reading, then the placing of rows.
// A review with problems has no rows.
StatementReview PrepareReview(FileOps& files, const ReviewRequest& request) {
  StatementReview review;
  std::vector<StatementProblem>& problems = review.problems;
  const ImportRequest import = ImportRequestOf(request);
  const std::optional<CsvRules> rules = ReadRules(files, import, problems);
  if (!problems.empty()) return review;

  ImportBooks books(files, import);
  // Stands in for standard input, which a review does not read: a statement named "-" would come
  // out as empty text.
  std::istringstream noInput;
  const std::vector<PendingRow> pending =
      ReadStatements(files, import, noInput, rules ? &*rules : nullptr, books, problems);
  if (!problems.empty()) return review;

  // Each row with the date it sorts by.
  std::vector<std::tuple<int, int, int>> dates;
  // cwl's own CSV: entries of the year in use, placed by their codes.
  if (books.years().count(import.year) != 0) {
    const YearBooks& given = books.Of(import.year);
    for (std::size_t i = 0; i < given.incoming.size(); ++i) {
      ReviewRow row;
      row.year = import.year;
      row.line = given.incomingSource[i].line;
      row.entry = given.incoming[i];
      row.source = CategorySource::Rule;
      row.payee = PayeeOf(ToUtf8(request.page, row.entry.note.trimmed()));
      row.bank = false;
      const std::string_view date = row.entry.date.view();
      // The entry's date is text with the month first: "03-15-24" gives month 3 and day 15. The
      // year comes from the request, since the text holds only two digits of it.
      dates.emplace_back(import.year, TwoDigitsOf(date.substr(0, 2)),
                         TwoDigitsOf(date.substr(3, 2)));
      review.rows.push_back(std::move(row));
    }
  }

  const std::vector<LedgerRecord> history = books.History();
  const CategoryGuesser guesser(history, request.page);
  for (const PendingRow& p : pending) {
    const StatementRow& statementRow = p.row;
    ReviewRow row;
    row.year = statementRow.year;
    row.line = statementRow.line;
    const std::string_view description = Trimmed(statementRow.description, kWhiteSpace);
    row.payee = PayeeOf(description);
    if (!statementRow.account.empty()) {
      // The rules place it as the import does; an account that names no
      // category leaves the row for the user.
      std::vector<StatementProblem> unplaced;
      // Whether PlaceRows took the row is seen by the year's incoming list growing. Its problems
      // go to a list that is dropped, as a row it cannot place is still shown for the user to
      // place.
      YearBooks* yearBooks = nullptr;
      std::size_t before = 0;
      // Books are asked for only within the valid years; a row outside them keeps the source None
      // and is reported below.
      if (row.year >= kFirstYear && row.year <= kLastYear) {
        yearBooks = &books.Of(row.year);
        before = yearBooks->incoming.size();
      }
      PlaceRows({p}, import, books, unplaced);
      if (yearBooks != nullptr && yearBooks->incoming.size() > before) {
        row.entry = yearBooks->incoming.back();
        row.source = CategorySource::Rule;
      }
    }
    // Reached by rows without an account and by those whose account could not be placed, so the
    // entry is built here from the statement's own fields.
    if (row.source == CategorySource::None) {
      if (row.year < kFirstYear || row.year > kLastYear) {
        problems.push_back(
            {*p.file, row.line,
             "the year " + std::to_string(row.year) + " has no data files (1000 to 9999)"});
        continue;
      }
      bool spelt = false;
      const StrictCp437 note = FromUtf8Nearest(request.page, description, spelt);
      if (note.fault != TextFault::None) {
        problems.push_back({*p.file, row.line, TextFaultReason("the note", note, request.page)});
        continue;
      }
      row.entry.date = TwoDigits(statementRow.month) + "-" + TwoDigits(statementRow.day) + "-" +
                       TwoDigits(statementRow.year % 100);
      row.entry.amount = statementRow.amount;
      row.entry.note = note.text;  // cut to 40 characters
      // The guess comes from past entries, whose code the row's own year may lack; such a guess is
      // dropped and the code stays blank.
      if (const auto guess = guesser.Guess(description);
          guess && HasCategory(books.Of(row.year), *guess)) {
        row.entry.code = *guess;
        row.source = CategorySource::Guess;
      }
    }
    // Pushed together with the row, after every continue above, so that dates[i] belongs to
    // review.rows[i]; the sort below relies on it.
    dates.emplace_back(statementRow.year, statementRow.month, statementRow.day);
    review.rows.push_back(std::move(row));
  }
  if (!problems.empty()) {
    review.rows.clear();
    return review;
  }

  std::vector<std::size_t> order(review.rows.size());
  // At this point a row's index is its statement order, so it is kept as place before the sort
  // changes it. FindStates also needs that order and has to run before the rows are moved.
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = review.rows[i].place = i;
  FindStates(books, review.rows, request.matchDays);
  // Sorts indices, not rows, since dates is indexed by the old positions. Being stable, it leaves
  // rows of one day in statement order.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return dates[a] < dates[b]; });
  std::vector<ReviewRow> sorted;
  sorted.reserve(order.size());
  for (const std::size_t i : order) sorted.push_back(std::move(review.rows[i]));
  review.rows = std::move(sorted);
  return review;
}

// Rows that are already there or matched are not taken, so they do not count even when their
// category is blank.
int RowsNeedingCategory(const StatementReview& review) {
  return static_cast<int>(
      std::count_if(review.rows.begin(), review.rows.end(),
                    [](const ReviewRow& r) { return r.taken && !r.hasCategory(); }));
}

// The index is into the date-sorted rows, as the review shows them.
std::optional<std::size_t> FirstRowNeedingCategory(const StatementReview& review) {
  for (std::size_t i = 0; i < review.rows.size(); ++i)
    if (review.rows[i].taken && !review.rows[i].hasCategory()) return i;
  return std::nullopt;
}

// The states found by PrepareReview only choose which rows go along; MatchYear decides again what
// is added. Problems of all chosen rows are gathered before the first return, so the user sees
// them together.
ImportOutcome WriteReview(FileOps& files, const ReviewRequest& request,
                          const StatementReview& review) {
  ImportOutcome outcome;
  std::vector<StatementProblem>& problems = outcome.problems;
  const ImportRequest import = ImportRequestOf(request);
  const std::string& name = import.files.front();
  ImportBooks books(files, import);
  // The rows in statement order, as the import matches them: the rows
  // already there go with the rest, so that a statement's equal rows are
  // counted as the import counts them.
  std::vector<const ReviewRow*> rows;
  // A New row the user did not take is left out here and so is never added.
  for (const ReviewRow& row : review.rows)
    if (row.taken || row.state != ReviewState::New) rows.push_back(&row);
  std::stable_sort(rows.begin(), rows.end(),
                   [](const ReviewRow* a, const ReviewRow* b) { return a->place < b->place; });
  for (const ReviewRow* row : rows) {
    if (!row->hasCategory()) {
      problems.push_back({name, row->line, "no category is chosen for the row"});
      continue;
    }
    YearBooks& year = books.Of(row->year);
    // Checked before AddIncoming, so that no entry goes in under a code its year does not list.
    if (!HasCategory(year, row->entry.code)) {
      // A category chosen from another year's list that this year lacks.
      problems.push_back({name, row->line,
                          std::to_string(row->year) + " has no category " + row->entry.code.str()});
      continue;
    }
    // The row's bank flag again decides whether it may match a typed entry, as in FindStates; 0 is
    // the number of the only statement.
    year.AddIncoming(row->entry, 0, row->bank, {&name, row->line});
  }
  if (!problems.empty()) return outcome;
  for (auto& [year, yearBooks] : books.years()) MatchYear(year, yearBooks, import, problems);
  if (!problems.empty()) return outcome;
  for (const auto& [year, yearBooks] : books.years()) outcome.years.push_back(yearBooks.import);
  outcome.written = WriteImport(files, import.dataDir, books.years());
  return outcome;
}

}  // namespace coinspring
