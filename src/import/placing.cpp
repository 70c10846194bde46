/*
 * Turns statement rows into ledger entries in the books of each row's year. PlaceRows takes the
 * rows in order: it checks the year, converts the note to the code page, settles a category code
 * and hands the entry to the books; a row that fails a step becomes a problem and the others go
 * on. The code comes from a guess on the note where no rule placed the row, else from the
 * account's name, else from a new category coded by FreeCategoryCode. The year's books carry
 * categories made for one row over to later rows, so the order of rows can decide the codes.
 */
#include <algorithm>

#include "import/category_guess.h"
#include "import/entries_csv.h"
#include "import/import_books.h"
#include "import/statement_import.h"
#include "ledger/record_file.h"
#include "platform/case_fold.h"
#include "platform/text_basics.h"
#include "platform/transliteration.h"

namespace coinspring {

namespace {

// The category of a row's account (or of the default category): the
// account's last part matched against the year's category names, else made
// with newCategories. Nothing, with `reason`, when there is none.
std::optional<FixedText<kCodeWidth>> CategoryOfRow(const StatementRow& row,
                                                   const ImportRequest& request, YearBooks& books,
                                                   std::string& reason) {
  const std::string& account = !row.account.empty() ? row.account : request.defaultCategory;
  if (account.empty()) {
    reason = "no rule gives it a category (account2), and no default category is given";
    return std::nullopt;
  }
  // Only accounts that found a code are kept here, under their whole text; one that failed is
  // tried again for each row, so each gets its own reason.
  if (const auto known = books.byAccount.find(account); known != books.byAccount.end())
    return known->second;
  // "expenses:food: bread " gives "bread", and an account without a colon is taken whole.
  // "expenses:" leaves nothing, which is refused below.
  const std::size_t colon = account.rfind(':');
  const std::string part(Trimmed(colon == std::string::npos
                                     ? std::string_view(account)
                                     : std::string_view(account).substr(colon + 1),
                                 kWhiteSpace));
  const StrictCp437 name = FromUtf8Strict(request.page, part);
  if (name.fault != TextFault::None) {
    reason = TextFaultReason("the category of the account \"" + ShownText(account) + "\"", name,
                             request.page);
    return std::nullopt;
  }
  if (name.text.empty()) {
    reason = "the account \"" + ShownText(account) + "\" names no category";
    return std::nullopt;
  }
  std::optional<FixedText<kCodeWidth>> code;
  // Cut to the stored width before the search, so that a long name meets the category an earlier
  // row made from it. Two long names that differ only after the cut share one category.
  const std::string wanted = name.text.substr(0, kCategoryNameWidth);
  if (const auto it = books.byName.find(ToUpperCase(request.page, wanted));
      it != books.byName.end())
    code = it->second;
  if (!code && request.newCategories) {
    // An empty result means no code is left; the row then fails below like one whose name is
    // unknown.
    const std::string free = FreeCategoryCode(wanted, books.categories, books.carried);
    if (!free.empty()) {
      CategoryRecord added{free, wanted};
      // The insertion keeps the list in order of code, and upper_bound needs it to be in that
      // order already.
      books.categories.insert(
          std::upper_bound(books.categories.begin(), books.categories.end(), added,
                           [](const CategoryRecord& a, const CategoryRecord& b) {
                             return a.code.view() < b.code.view();
                           }),
          added);
      books.import.newCategories.push_back(added);
      books.Index(added, request.page);
      code = added.code;
    }
  }
  if (!code) {
    reason = "no category of " + std::to_string(row.year) + " is named \"" + ShownText(part) +
             "\" (the account " + ShownText(account) + ")";
    return std::nullopt;
  }
  books.byAccount.emplace(account, *code);
  return code;
}

// Whether no rule placed the row: it has no account, or the one a row gets
// when no rule gives it one (the default category, else hledger's unknown).
bool PlacedByNoRule(const StatementRow& row) { return row.account.empty() || row.byDefault; }

// The category guessed for the row's note, when its year has one of that code.
std::optional<FixedText<kCodeWidth>> GuessedCategory(const CategoryGuesser& guesser,
                                                     const PendingRow& pending,
                                                     std::string_view description,
                                                     YearBooks& books) {
  double score = 0;
  const std::optional<FixedText<kCodeWidth>> code = guesser.Guess(description, &score);
  if (!code) return std::nullopt;
  const auto category = std::find_if(books.categories.begin(), books.categories.end(),
                                     [&](const CategoryRecord& c) { return c.code == *code; });
  // The guesser learns from the history, so its code may be missing in this year. The row then
  // falls back to its account in PlaceRows.
  if (category == books.categories.end()) return std::nullopt;
  books.import.guesses.push_back(
      {*pending.file, pending.row.line, std::string(description), *category, score});
  return code;
}

}  // namespace

// Every row's `file` must point to a name: it is dereferenced for problems and handed on as a
// pointer with the entry.
void PlaceRows(const std::vector<PendingRow>& rows, const ImportRequest& request,
               ImportBooks& years, std::vector<StatementProblem>& problems) {
  // Learnt once, from the books as they are before this import.
  std::optional<CategoryGuesser> guesser;
  if (request.guess && !rows.empty()) guesser.emplace(years.History(), request.page);
  for (const PendingRow& pending : rows) {
    const StatementRow& row = pending.row;
    auto bad = [&](std::string reason) {
      problems.push_back({*pending.file, row.line, std::move(reason)});
    };
    // Checked before the year's books are asked for, so a year out of range never reaches them.
    if (row.year < kFirstYear || row.year > kLastYear) {
      bad("the year " + std::to_string(row.year) + " has no data files (1000 to 9999)");
      continue;
    }
    YearBooks& books = years.Of(row.year);

    const std::string_view description = Trimmed(row.description, kWhiteSpace);
    bool spelt = false;
    // With strictText a note converts exactly or the row is refused. Otherwise it may be respelt,
    // and `spelt` then lists the entry under changedNotes.
    const StrictCp437 note = request.strictText ? FromUtf8Strict(request.page, description)
                                                : FromUtf8Nearest(request.page, description, spelt);
    if (note.fault != TextFault::None) {
      bad(TextFaultReason("the note", note, request.page));
      continue;
    }
    std::string reason;
    std::optional<FixedText<kCodeWidth>> code;
    // The guess goes before the default category, which serves only when no guess is found. A row
    // that a rule placed is never guessed.
    if (guesser && PlacedByNoRule(row))
      code = GuessedCategory(*guesser, pending, description, books);
    if (!code) code = CategoryOfRow(row, request, books, reason);
    if (!code) {
      bad(std::move(reason));
      continue;
    }
    LedgerRecord entry;
    // Written MM-DD-YY: 7 March 2024 becomes "03-07-24". The century is not in the entry; only the
    // choice of books keeps it.
    entry.date = TwoDigits(row.month) + "-" + TwoDigits(row.day) + "-" + TwoDigits(row.year % 100);
    entry.code = *code;
    entry.amount = row.amount;
    entry.note = note.text;  // cut to 40 characters
    if (spelt)
      books.changedNotes.push_back({*pending.file, row.line, std::string(description), entry});
    // Measured on the converted text, since entry.note is already cut.
    if (note.text.size() > kNoteWidth) books.cutNotes.push_back(entry);
    books.AddIncoming(entry, pending.statement, true, {pending.file, row.line});
  }
}

// Tries codes from the most telling to the least: pairs from the name, its first letter with A to
// Z, then AA to ZZ and 00 to 99. A code counts as taken when a category has it or it is among the
// carried ones.
std::string FreeCategoryCode(std::string_view name, std::span<const CategoryRecord> taken,
                             std::span<const FixedText<kCodeWidth>> carried) {
  auto isFree = [&](const std::string& code) {
    const FixedText<kCodeWidth> fixed(code);
    return std::none_of(taken.begin(), taken.end(),
                        [&](const CategoryRecord& c) { return c.code == fixed; }) &&
           std::find(carried.begin(), carried.end(), fixed) == carried.end();
  };
  std::string letters;
  for (char c : name) {
    const char u = AsciiUpper(c);
    if ((u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9')) letters += u;
  }
  // For "Food" the order is FO, OO, FD, OD: a pair keeps the order of the name, and early letters
  // come first.
  for (std::size_t j = 1; j < letters.size(); ++j)
    for (std::size_t i = 0; i < j; ++i) {
      const std::string code{letters[i], letters[j]};
      if (isFree(code)) return code;
    }
  // A name with no ASCII letter or digit starts from A; a name of one letter has no pairs and
  // begins here.
  const std::string first = letters.empty() ? std::string("A") : letters.substr(0, 1);
  for (char second = 'A'; second <= 'Z'; ++second)
    if (isFree(first + second)) return first + second;
  for (char a = 'A'; a <= 'Z'; ++a)
    for (char b = 'A'; b <= 'Z'; ++b)
      if (isFree(std::string{a, b})) return std::string{a, b};
  for (char a = '0'; a <= '9'; ++a)
    for (char b = '0'; b <= '9'; ++b)
      if (isFree(std::string{a, b})) return std::string{a, b};
  return {};
}

}  // namespace coinspring
