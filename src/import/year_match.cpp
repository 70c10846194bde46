#include <limits>
#include <map>

#include "import/import_books.h"
#include "ledger/record_file.h"

namespace coinspring {

namespace {

// The money in (the sum of the amounts above zero) and out (below zero) of
// a year's entries. Every total the year's reports and charts make -- the
// year's, a month's, a category's, in, out or net -- lies between the two,
// so while both stay in the Currency range, so does every total.
class MoneyInAndOut {
 public:
  // Adds `amount`; false, adding nothing, when a sum would leave the range
  // (the money out must stay negatable).
  bool Add(Currency amount) {
    Currency& sum = amount > 0 ? in_ : out_;
    const std::optional<Currency> next = AddCurrency(sum, amount);
    if (!next || *next == std::numeric_limits<Currency>::min()) return false;
    sum = *next;
    return true;
  }

 private:
  Currency in_ = 0, out_ = 0;
};

}  // namespace

void MatchYear(int year, YearBooks& books, const ImportRequest& request,
               std::vector<StatementProblem>& problems) {
  const TypedMatching typed{year, request.matchDays, books.incomingMayMatch, &books.import.matches};
  std::vector<std::size_t> freshRows;
  books.merged = AddOnce(books.ledger, books.incoming, books.incomingStatement, books.import.added,
                         books.import.skipped, &books.import.entries, &typed, &freshRows);
  // Only the entries that go in are told as changed or cut: a row already
  // there was told when it went in.
  if (!books.changedNotes.empty() || !books.cutNotes.empty()) {
    std::map<LedgerBytes, int> fresh;
    const auto refill = [&] {
      fresh.clear();
      for (const LedgerRecord& r : books.import.entries) ++fresh[PackLedger(r)];
    };
    const auto takeFresh = [&](const LedgerRecord& r) {
      const auto found = fresh.find(PackLedger(r));
      if (found == fresh.end() || found->second == 0) return false;
      --found->second;
      return true;
    };
    refill();
    for (const NoteChange& change : books.changedNotes)
      if (takeFresh(change.entry)) books.import.changedNotes.push_back(change);
    refill();
    for (const LedgerRecord& r : books.cutNotes)
      if (takeFresh(r)) ++books.import.cutNotes;
  }
  if (books.merged.size() > static_cast<std::size_t>(kMaxRecordCount)) {
    // The year as a whole, no row of it: line 0.
    problems.push_back({LedgerFileName(year), 0,
                        std::to_string(year) + " would hold " +
                            std::to_string(books.merged.size()) + " entries, more than the " +
                            std::to_string(kMaxRecordCount) + " a year holds"});
    return;
  }
  MoneyInAndOut money;
  for (const LedgerRecord& r : books.ledger) money.Add(r.amount);
  for (std::size_t i = 0; i < books.import.entries.size(); ++i) {
    const Currency amount = books.import.entries[i].amount;
    if (money.Add(amount)) continue;
    const RowSource& source = books.incomingSource[freshRows[i]];
    problems.push_back({source.file != nullptr ? *source.file : LedgerFileName(year), source.line,
                        std::string("the amount would take the money ") +
                            (amount > 0 ? "in" : "out") + " of " + std::to_string(year) +
                            " beyond the largest total an amount can hold"});
  }
}

}  // namespace coinspring
