// Several statements in one import: each entry goes in once, whether the
// statements overlap, one is named twice or the ledger holds it already,
// while equal entries of one statement all go in.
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

// Two of these are equal when date and note are, as category and amount are fixed. That makes
// duplicates easy to write in the cases below.
LedgerRecord Coffee(const char* date, const char* note = "Coffee") {
  return {date, "FO", -320, note};
}

TEST(AddOnceAcrossStatements, EachStatementCountsWithItsOwnMultiplicity) {
  struct Case {
    const char* what;
    std::vector<LedgerRecord> ledger, incoming;
    std::vector<int> statementOf;
    int added, skipped;
  };
  const LedgerRecord a = Coffee("01-15-24"), b = Coffee("01-16-24"), c = Coffee("01-17-24");
  // The number wanted of an entry is the largest that the ledger or a single statement has of it,
  // not the sum. With one `a` in the ledger, two in statement 0 and one in statement 1 that is
  // two: one is added and the other two rows are skipped. Rows with the same number in statementOf
  // belong to one statement; an empty list makes all rows one statement.
  const std::vector<Case> cases = {
      {"one statement's equal rows all go in", {}, {a, a, b}, {0, 0, 0}, 3, 0},
      {"a statement named twice adds once", {}, {a, a, b, a, a, b}, {0, 0, 0, 1, 1, 1}, 3, 3},
      {"overlapping statements add the overlap once", {}, {a, b, b, c}, {0, 0, 1, 1}, 3, 1},
      {"a later statement with more equal rows adds the difference",
       {},
       {a, a, a, a, a},
       {0, 0, 1, 1, 1},
       3,
       2},
      {"the ledger's entry and an earlier statement's are not added up",
       {a},
       {a, a, a},
       {0, 0, 1},
       1,
       2},
      {"the statements' rows need not come in their order", {}, {a, b, a, b}, {1, 0, 0, 1}, 2, 2},
      {"without statements all are one", {}, {a, a}, {}, 2, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Start at -1, a count no case expects, so that a value AddOnce left unset would show.
    int added = -1, skipped = -1;
    std::vector<LedgerRecord> fresh;
    const std::vector<LedgerRecord> merged =
        AddOnce(k.ledger, k.incoming, k.statementOf, added, skipped, &fresh);
    EXPECT_EQ(added, k.added);
    EXPECT_EQ(skipped, k.skipped);
    EXPECT_EQ(fresh.size(), static_cast<std::size_t>(k.added));
    // merged holds the ledger together with the additions, fresh the additions alone, so their
    // sizes differ by the ledger's.
    EXPECT_EQ(merged.size(), k.ledger.size() + static_cast<std::size_t>(k.added));
  }
}

TEST(AddOnceAcrossStatements, TheEntriesAddedComeStatementByStatement) {
  const LedgerRecord first = Coffee("01-15-24", "first"), second = Coffee("01-15-24", "second"),
                     third = Coffee("01-14-24", "third");
  int added = 0, skipped = 0;
  std::vector<LedgerRecord> fresh;
  // The rows come in mixed: statement 1 gives third and first, statement 0 first and second.
  // Statement 0 goes before statement 1, so fresh is first, second, third, and statement 1's own
  // first is skipped because statement 0 has brought it.
  AddOnce({}, std::vector<LedgerRecord>{third, first, second, first}, std::vector<int>{1, 0, 0, 1},
          added, skipped, &fresh);
  ASSERT_EQ(fresh.size(), 3u);
  EXPECT_EQ(fresh[0].note.trimmed(), "first");
  EXPECT_EQ(fresh[1].note.trimmed(), "second");
  EXPECT_EQ(fresh[2].note.trimmed(), "third");
}

class ImportOnceTest : public ::testing::Test {
 protected:
  ImportOnceTest() {
    ReplaceCategories(SystemFileOps(), dir / "2024CATS.DAT",
                      std::vector<CategoryRecord>{{"FO", "Food"}, {"SA", "Salary"}}, "t.$$$");
    lock = DataDirectoryLock::Acquire(SystemFileOps(), dir.path());
    // The rules read a German export: a header to skip, semicolons, the day first, a decimal
    // comma. Rows go to Food unless salary is found in them, whatever the case of its letters.
    Write("bank.rules",
          "skip 1\nseparator ;\nfields date, payee, amount\ndate-format %d.%m.%Y\n"
          "decimal-mark ,\ndescription %payee\naccount1 assets:bank\n"
          "account2 expenses:food\nif salary\n account2 income:Salary\n");
  }

  void Write(const std::string& name, const std::string& text) {
    ReplaceFileAtomically(SystemFileOps(), dir / name,
                          std::vector<std::uint8_t>(text.begin(), text.end()), "w.$$$");
  }

  ImportOutcome Import(const std::vector<std::string>& names, bool dryRun = false) {
    ImportRequest request;
    request.dataDir = dir.path();
    request.year = 2024;
    for (const std::string& n : names) request.files.push_back((dir / n).string());
    request.rulesFile = (dir / "bank.rules").string();
    request.page = CodePage::Cp437;
    request.dryRun = dryRun;
    std::istringstream none;
    return ImportStatements(SystemFileOps(), lock, request, none);
  }

  std::vector<std::string> List(int year) const {
    std::vector<std::string> lines;
    for (const LedgerRecord& r : ReadLedger(SystemFileOps(), dir / LedgerFileName(year)))
      lines.push_back(ListLine(r));
    return lines;
  }

  TempDir dir;
  DataDirectoryLock lock;
};

// The dot in 2.000,00 groups thousands, so the salary is 2000.00. The two equal coffees are two
// purchases and must both survive.
const std::string kJanuary =
    "Datum;Empfänger;Betrag\n"
    "15.01.2024;Coffee;-3,20\n"
    "15.01.2024;Coffee;-3,20\n"
    "16.01.2024;Salary;2.000,00\n";

TEST_F(ImportOnceTest, AStatementNamedTwiceInOneCallAddsItsEntriesOnce) {
  Write("jan.csv", kJanuary);
  const ImportOutcome o = Import({"jan.csv", "jan.csv"});
  ASSERT_TRUE(o.problems.empty()) << o.problems[0].reason;
  ASSERT_EQ(o.years.size(), 1u);
  // Six rows come in. The first reading wants three entries and the second wants the same three,
  // so those are skipped; the two equal coffees still give two lines.
  EXPECT_EQ(o.years[0].added, 3);
  EXPECT_EQ(o.years[0].skipped, 3);
  EXPECT_EQ(List(2024), (std::vector<std::string>{
                            "01-16-24  SA         2000.00  Salary",
                            "01-15-24  FO           -3.20  Coffee",
                            "01-15-24  FO           -3.20  Coffee",
                        }));
}

TEST_F(ImportOnceTest, OverlappingStatementsInOneCallAddTheOverlapOnce) {
  Write("jan.csv", kJanuary);
  // The next statement repeats the 16th and one coffee of the 15th, and
  // brings a third coffee (three were bought that day) and the 17th.
  Write("later.csv",
        "Datum;Empfänger;Betrag\n"
        "15.01.2024;Coffee;-3,20\n"
        "15.01.2024;Coffee;-3,20\n"
        "15.01.2024;Coffee;-3,20\n"
        "16.01.2024;Salary;2.000,00\n"
        "17.01.2024;Coffee;-3,20\n");
  const ImportOutcome o = Import({"jan.csv", "later.csv"});
  ASSERT_TRUE(o.problems.empty()) << o.problems[0].reason;
  ASSERT_EQ(o.years.size(), 1u);
  // Eight rows come in: two coffees and a salary from the first statement, four coffees and a
  // salary from the second. The 15th needs the larger of 2 and 3 coffees, and with the 16th and
  // the 17th that makes 5 added and 3 skipped.
  EXPECT_EQ(o.years[0].added, 5);
  EXPECT_EQ(o.years[0].skipped, 3);
  EXPECT_EQ(List(2024), (std::vector<std::string>{
                            "01-17-24  FO           -3.20  Coffee",
                            "01-16-24  SA         2000.00  Salary",
                            "01-15-24  FO           -3.20  Coffee",
                            "01-15-24  FO           -3.20  Coffee",
                            "01-15-24  FO           -3.20  Coffee",
                        }));
  // The same two again, in either order, add nothing.
  for (const auto& names : {std::vector<std::string>{"jan.csv", "later.csv"},
                            std::vector<std::string>{"later.csv", "jan.csv", "later.csv"}}) {
    // The ledger holds three coffees of the 15th, as many as the larger statement, so naming
    // later.csv twice still adds none. With nothing to add, nothing is written.
    const ImportOutcome again = Import(names);
    ASSERT_EQ(again.years.size(), 1u);
    EXPECT_EQ(again.years[0].added, 0);
    EXPECT_FALSE(again.written);
  }
  EXPECT_EQ(List(2024).size(), 5u);
}

TEST_F(ImportOnceTest, ADryRunListsEachEntryItWouldAddOnceInTheOrderTheyGoIn) {
  Write("jan.csv", kJanuary);
  Write("dec.csv",
        "Datum;Empfänger;Betrag\n"
        "31.12.2023;Coffee;-3,20\n"
        "16.01.2024;Salary;2.000,00\n"
        "17.01.2024;Coffee;-3,20\n");
  const ImportOutcome dry = Import({"jan.csv", "dec.csv", "jan.csv"}, true);
  ASSERT_TRUE(dry.problems.empty()) << dry.problems[0].reason;
  // Nine rows are read, one of 2023 and eight of 2024. Those eight want four entries: two coffees,
  // the salary and the coffee of the 17th; the other four count as already there though no ledger
  // exists yet. The years come in ascending order, the entries in the statements' order, not
  // newest first as in the ledger.
  EXPECT_EQ(ImportSummaryLines(dry, true, CodePage::Cp437),
            (std::vector<std::string>{
                "1 entry would be added to 2023CWL.DAT",
                "2023CATS.DAT would be made with the 2 categories of 2024",
                "  2023  12-31-23  FO           -3.20  Coffee",
                "4 entries would be added to 2024CWL.DAT, 4 already there",
                "  2024  01-15-24  FO           -3.20  Coffee",
                "  2024  01-15-24  FO           -3.20  Coffee",
                "  2024  01-16-24  SA         2000.00  Salary",
                "  2024  01-17-24  FO           -3.20  Coffee",
            }));
  EXPECT_FALSE(fs::exists(dir / "2024CWL.DAT"));
  EXPECT_FALSE(fs::exists(dir / "2023CATS.DAT"));
}

// A new year's categories copied from a given year that has none: the file
// is made, and no copy of "0 categories" is told.
TEST(ImportSummary, NewFilesOfAYearWhoseGivenYearHasNoCategoriesAreJustMade) {
  ImportOutcome o;
  YearImport y;
  y.year = 2025;
  y.added = 1;
  y.newFiles = true;
  y.categoriesFrom = 2026;
  y.copiedCategories = 0;
  o.years.push_back(y);
  EXPECT_EQ(ImportSummaryLines(o, false, CodePage::Cp437),
            (std::vector<std::string>{"1 entry added to 2025CWL.DAT", "2025CATS.DAT made"}));
  // One copied category brings the line back, with the singular and, as this is a dry run, with
  // "would be made".
  o.years[0].copiedCategories = 1;
  EXPECT_EQ(ImportSummaryLines(o, true, CodePage::Cp437)[1],
            "2025CATS.DAT would be made with the 1 category of 2026");
}

}  // namespace
}  // namespace coinspring::test
