// A bank's row that the ledger does not hold is the entry typed by hand of
// its category and amount dated nearest to it within the window: nothing is
// added, the typed note stays, and the summary names the pair.
#include <gtest/gtest.h>

#include <sstream>

#include "import/statement_import.h"
#include "ledger/data_lock.h"
#include "ledger/record_file.h"
#include "support/temp_dir.h"
#include "texts/entries_text.h"

namespace coinspring::test {
namespace {

namespace fs = std::filesystem;

// Amounts count ten-thousandths, so -8500000 is -850.00. Category and amount must agree for a
// match, so most cases need to vary just the date and the note.
LedgerRecord Rent(const char* date, const char* note, Currency amount = -8500000) {
  return {date, "HO", amount, note};
}

// Runs AddOnce on small ledgers. An incoming row ends in one of three ways: skipped as equal to an
// entry, matched to a typed entry, or added.
TEST(AddOnceTypedEntries, ARowIsTheNearestUntakenTypedEntryWithinTheWindow) {
  struct Case {
    const char* what;
    std::vector<LedgerRecord> ledger, incoming;
    // statementOf gives, by index, the statement an incoming row came from; cases with a single
    // statement leave it empty. With {0, 1} the same row twice counts as one, giving one match and
    // one skip.
    std::vector<int> statementOf;
    // The window is inclusive and reaches both ways: 03-01 to 03-05 is 4 days, too far for 3 but
    // taken by 4. At 0 even an entry of the same day is not matched.
    int days;
    // A matched row is in neither count, so a case with one row and one match expects 0 and 0.
    int added, skipped;
    // Per match: the typed entry's date and the row's date.
    std::vector<std::pair<std::string, std::string>> matches;
  };
  // These lie three days apart, so a row between them is in both windows: 03-03 is 2 days from the
  // first and 1 from the second, which wins.
  const LedgerRecord typed1 = Rent("03-01-24", "Rent"), typed4 = Rent("03-04-24", "Rent too");
  // Being nearer counts before being listed first: of rows on 03-04 and 03-02 the later-listed one
  // gets typed1, 1 day against 3, and the other is added. An equal row comes before both, wherever
  // it stands. Distances are calendar days: 2024 is a leap year, so 02-28 to 03-01 is 2.
  const std::vector<Case> cases = {
      {"two days later",
       {typed1},
       {Rent("03-03-24", "MIETE")},
       {},
       3,
       0,
       0,
       {{"03-01-24", "03-03-24"}}},
      {"two days earlier",
       {typed4},
       {Rent("03-02-24", "MIETE")},
       {},
       3,
       0,
       0,
       {{"03-04-24", "03-02-24"}}},
      {"the same day",
       {typed1},
       {Rent("03-01-24", "MIETE")},
       {},
       3,
       0,
       0,
       {{"03-01-24", "03-01-24"}}},
      {"four days is beyond three", {typed1}, {Rent("03-05-24", "MIETE")}, {}, 3, 1, 0, {}},
      {"a wider window takes it",
       {typed1},
       {Rent("03-05-24", "MIETE")},
       {},
       4,
       0,
       0,
       {{"03-01-24", "03-05-24"}}},
      {"0 days turns matching off", {typed1}, {Rent("03-01-24", "MIETE")}, {}, 0, 1, 0, {}},
      {"another amount is another entry",
       {typed1},
       {Rent("03-02-24", "MIETE", -8600000)},
       {},
       3,
       1,
       0,
       {}},
      {"another category is another entry",
       {typed1},
       {{"03-02-24", "FO", -8500000, "MIETE"}},
       {},
       3,
       1,
       0,
       {}},
      {"the nearer of two entries",
       {typed1, typed4},
       {Rent("03-03-24", "MIETE")},
       {},
       3,
       0,
       0,
       {{"03-04-24", "03-03-24"}}},
      {"at one distance the earlier entry",
       {typed1, Rent("03-05-24", "Rent late")},
       {Rent("03-03-24", "MIETE")},
       {},
       3,
       0,
       0,
       {{"03-01-24", "03-03-24"}}},
      {"an entry matches one row, the nearer",
       {typed1},
       {Rent("03-04-24", "MIETE A"), Rent("03-02-24", "MIETE B")},
       {},
       3,
       1,
       0,
       {{"03-01-24", "03-02-24"}}},
      {"two entries, two rows",
       {typed1, typed4},
       {Rent("03-02-24", "A"), Rent("03-05-24", "B")},
       {},
       3,
       0,
       0,
       {{"03-01-24", "03-02-24"}, {"03-04-24", "03-05-24"}}},
      {"an equal row takes its entry before a near one can",
       {typed1},
       {Rent("03-02-24", "MIETE"), typed1},
       {},
       3,
       1,
       1,
       {}},
      {"the window reaches across a month",
       {Rent("02-28-24", "Rent")},
       {Rent("03-01-24", "MIETE")},
       {},
       3,
       0,
       0,
       {{"02-28-24", "03-01-24"}}},
      {"a statement named twice matches once",
       {typed1},
       {Rent("03-02-24", "MIETE"), Rent("03-02-24", "MIETE")},
       {0, 1},
       3,
       0,
       1,
       {{"03-01-24", "03-02-24"}}},
      {"an entry taken by one statement is not another's",
       {typed1},
       {Rent("03-02-24", "MIETE"), Rent("03-03-24", "OTHER")},
       {0, 1},
       3,
       1,
       0,
       {{"03-01-24", "03-02-24"}}},
      {"an entry dated on no day is never matched",
       {Rent("02-30-24", "Rent")},
       {Rent("03-01-24", "MIETE")},
       {},
       3,
       1,
       0,
       {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    std::vector<TypedMatch> matches;
    // The empty third field bars no row from matching. The pairs come back through the pointer to
    // matches, which is new for each case so that none carry over.
    const TypedMatching typed{2024, k.days, {}, &matches};
    // No count can be -1, so a counter that AddOnce left unset would fail the checks.
    int added = -1, skipped = -1;
    std::vector<LedgerRecord> fresh;
    const std::vector<LedgerRecord> merged =
        AddOnce(k.ledger, k.incoming, k.statementOf, added, skipped, &fresh, &typed);
    EXPECT_EQ(added, k.added);
    EXPECT_EQ(skipped, k.skipped);
    EXPECT_EQ(merged.size(), k.ledger.size() + static_cast<std::size_t>(k.added));
    std::vector<std::pair<std::string, std::string>> seen;
    for (const TypedMatch& m : matches) seen.emplace_back(m.entry.date.str(), m.row.date.str());
    EXPECT_EQ(seen, k.matches);
    // The typed entries stay as they were.
    for (const LedgerRecord& r : k.ledger)
      EXPECT_NE(std::find(merged.begin(), merged.end(), r), merged.end());
  }
}

// Both rows are one day from the entry with its category and amount, so the flag in mayMatch,
// looked up by the row's index, is what tells them apart. The barred row comes first and must not
// use up the entry.
TEST(AddOnceTypedEntries, ARowThatMayNotMatchIsAdded) {
  const std::vector<LedgerRecord> ledger{Rent("03-01-24", "Rent")};
  const std::vector<LedgerRecord> incoming{Rent("03-02-24", "own"), Rent("03-02-24", "bank")};
  const std::vector<std::uint8_t> mayMatch{0, 1};
  std::vector<TypedMatch> matches;
  const TypedMatching typed{2024, 3, mayMatch, &matches};
  int added = 0, skipped = 0;
  std::vector<LedgerRecord> fresh;
  AddOnce(ledger, incoming, {}, added, skipped, &fresh, &typed);
  ASSERT_EQ(fresh.size(), 1u);
  EXPECT_EQ(fresh[0].note.trimmed(), "own");
  ASSERT_EQ(matches.size(), 1u);
  EXPECT_EQ(matches[0].row.note.trimmed(), "bank");
}

class ImportTypedTest : public ::testing::Test {
 protected:
  ImportTypedTest() {
    ReplaceCategories(SystemFileOps(), dir / "2024CATS.DAT",
                      std::vector<CategoryRecord>{{"FO", "Food"}, {"HO", "Housing"}}, "t.$$$");
    ReplaceLedger(SystemFileOps(), dir / "2024CWL.DAT",
                  std::vector<LedgerRecord>{Rent("03-01-24", "Rent March, typed")}, "t.$$$");
    lock = DataDirectoryLock::Acquire(SystemFileOps(), dir.path());
    // The if rule finds miete in MIETE despite the case and moves that row to housing. Left in
    // food, it would differ in category from the typed HO entry and be added instead of matched.
    Write("bank.rules",
          "separator ;\nfields date, payee, amount\ndate-format %d.%m.%Y\ndecimal-mark ,\n"
          "description %payee\naccount1 assets:bank\naccount2 expenses:food\n"
          "if miete\n account2 expenses:housing\n");
    // 02.03.2024 is 2 March, one day after the typed rent. Read month first it would be 3
    // February, far outside a window of 3 days.
    Write("march.csv",
          "02.03.2024;DAUERAUFTRAG MIETE;-850,00\n"
          "03.03.2024;Coffee;-3,20\n");
  }

  void Write(const std::string& name, const std::string& text) {
    ReplaceFileAtomically(SystemFileOps(), dir / name,
                          std::vector<std::uint8_t>(text.begin(), text.end()), "w.$$$");
  }

  ImportOutcome Import(bool dryRun, int matchDays = 3) {
    ImportRequest request;
    request.dataDir = dir.path();
    request.year = 2024;
    request.files = {(dir / "march.csv").string()};
    request.rulesFile = (dir / "bank.rules").string();
    request.page = CodePage::Cp437;
    request.dryRun = dryRun;
    request.matchDays = matchDays;
    std::istringstream none;
    return ImportStatements(SystemFileOps(), lock, request, none);
  }

  // Reads the ledger back from disk, so the tests compare what was stored and not what the import
  // reported.
  std::vector<std::string> List() const {
    std::vector<std::string> lines;
    for (const LedgerRecord& r : ReadLedger(SystemFileOps(), dir / "2024CWL.DAT"))
      lines.push_back(ListLine(r));
    return lines;
  }

  TempDir dir;
  DataDirectoryLock lock;
};

TEST_F(ImportTypedTest, TheBanksRentIsTheTypedRentAndTheSummaryNamesBoth) {
  // The last line serves again as told[2] for the real import, whose summary leaves out the added
  // entries but still names the pair.
  const std::vector<std::string> told = {
      "1 entry would be added to 2024CWL.DAT, 1 matched an entry typed by hand",
      "  2024  03-03-24  FO           -3.20  Coffee",
      "  2024  03-01-24  HO         -850.00  Rent March, typed  is the row of 03-02-24 "
      "\"DAUERAUFTRAG MIETE\"",
  };
  const ImportOutcome dry = Import(true);
  ASSERT_TRUE(dry.problems.empty()) << dry.problems[0].reason;
  EXPECT_EQ(ImportSummaryLines(dry, true, CodePage::Cp437), told);

  const ImportOutcome done = Import(false);
  ASSERT_TRUE(done.problems.empty()) << done.problems[0].reason;
  EXPECT_EQ(ImportSummaryLines(done, false, CodePage::Cp437),
            (std::vector<std::string>{
                "1 entry added to 2024CWL.DAT, 1 matched an entry typed by hand",
                told[2],
            }));
  // The typed entry keeps its own date and note; the bank's 03-02-24 and its text are not stored.
  EXPECT_EQ(List(), (std::vector<std::string>{
                        "03-03-24  FO           -3.20  Coffee",
                        "03-01-24  HO         -850.00  Rent March, typed",
                    }));
  // The same statement again adds nothing and matches the same entry.
  const ImportOutcome again = Import(false);
  // Coffee now equals a stored entry and is the 1 skipped. The rent is matched afresh, since the
  // first match left no mark on the typed entry, and a match alone causes no write.
  ASSERT_EQ(again.years.size(), 1u);
  EXPECT_EQ(again.years[0].added, 0);
  EXPECT_EQ(again.years[0].skipped, 1);
  EXPECT_EQ(again.years[0].matches.size(), 1u);
  EXPECT_FALSE(again.written);
}

// With a window of 0 the rent stands in the ledger twice, once per note and date: the two are not
// equal records, so it is the window alone that pairs them in the test above.
TEST_F(ImportTypedTest, WithoutMatchingTheBanksRentIsAddedBesideTheTypedOne) {
  const ImportOutcome done = Import(false, 0);
  ASSERT_TRUE(done.problems.empty()) << done.problems[0].reason;
  EXPECT_EQ(List(), (std::vector<std::string>{
                        "03-03-24  FO           -3.20  Coffee",
                        "03-02-24  HO         -850.00  DAUERAUFTRAG MIETE",
                        "03-01-24  HO         -850.00  Rent March, typed",
                    }));
}

}  // namespace
}  // namespace coinspring::test
