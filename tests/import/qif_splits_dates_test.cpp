// QIF records the import meets in real files: split transactions, one entry
// per split, and a date that is no day among good ones.
#include <gtest/gtest.h>

#include <array>

#include "import/csv_rules.h"
#include "import/qif_reader.h"
#include "ledger/file_ops.h"

namespace coinspring::test {
namespace {

// Feeds short QIF texts to ReadStatementQif and checks which records become rows and which become
// problems. A record with splits gives one row per split or, when the splits do not fit the total,
// a single problem, and the reading goes on with the next record. Rules parsed by CsvRules are
// passed as a pointer, nullptr standing for none, and can decide the account of a row. The date
// tests build their text with QifOfDates, where the dates of the whole file settle whether day or
// month comes first. Reasons joins the line and reason of each problem, so one comparison covers
// both.
std::vector<std::string> Reasons(const StatementRead& read) {
  std::vector<std::string> reasons;
  for (const StatementProblem& p : read.problems)
    reasons.push_back(std::to_string(p.line) + ": " + p.reason);
  return reasons;
}

TEST(QifSplits, EachSplitIsARowWithItsCategoryAmountAndMemo) {
  // The first record's splits, -18.40 and -5.00, add up to its total of -23.40, as they must to be
  // accepted.
  const std::string qif =
      "!Type:Bank\n"
      "D01/15/2026\nT-23.40\nPRewe\nLGroceries\n"
      "SGroceries\n$-18.40\n"
      "SHousehold\nEcandles\n$-5.00\n^\n"
      "D01/16/2026\nT-2.00\nPBakery\nLFood\n^\n";
  const StatementRead read = ReadStatementQif(qif, "s.qif", nullptr);
  ASSERT_TRUE(read.problems.empty()) << Reasons(read)[0];
  // Two splits and one plain record make three rows; the L category of the split record gives no
  // row of its own.
  ASSERT_EQ(read.rows.size(), 3u);
  struct Want {
    const char* account;
    Currency amount;
    const char* note;
    int line;
  };
  // A split's row is named by its S line, 6 or 8, but a record without splits by its D line, 12.
  // The note is the payee, followed by the split's own memo if it has one.
  const std::array<Want, 3> want = {{{"Groceries", -184000, "Rewe", 6},
                                     {"Household", -50000, "Rewe candles", 8},
                                     {"Food", -20000, "Bakery", 12}}};
  for (std::size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(read.rows[i].account, want[i].account);
    EXPECT_EQ(read.rows[i].amount, want[i].amount);
    EXPECT_EQ(read.rows[i].description, want[i].note);
    EXPECT_EQ(read.rows[i].line, want[i].line);
    EXPECT_EQ((std::array{read.rows[i].year, read.rows[i].month, read.rows[i].day}),
              (std::array{2026, 1, i < 2 ? 15 : 16}));
  }
}

TEST(QifSplits, SplitsThatAreNotTheWholeAreABadRow) {
  struct Case {
    const char* splits;
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"SGroceries\n$-18.40\nSHousehold\n$-4.00\n",
       "2: the splits add up to -22.4, not to the total -23.4"},
      {"SGroceries\n$-18.40\nSHousehold\nEno amount\n", "2: split 2 (line 6) has no amount ($)"},
      {"SGroceries\n$x\nSHousehold\n$-5.00\n", "2: split 1 (line 4): amount \"x\" is not a number"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.splits);
    const StatementRead read =
        ReadStatementQif(std::string("!Type:Bank\nD01/15/2026\nT-23.40\n") + k.splits +
                             "^\nD01/16/2026\nT-2.00\nPBakery\nLFood\n^\n",
                         "s.qif", nullptr);
    EXPECT_EQ(Reasons(read), std::vector<std::string>{k.reason});
    // One row means that no split of the bad record was kept, not even one that was good by
    // itself.
    ASSERT_EQ(read.rows.size(), 1u);  // the next record is read
    EXPECT_EQ(read.rows[0].description, "Bakery");
  }
}

TEST(QifSplits, RulesSeeEachSplitsCategoryAndMemo) {
  std::vector<StatementProblem> problems;
  // The brackets are escaped because the condition is a pattern, in which bare ones would be a set
  // of characters. Parse reports what it refuses through problems, which is therefore checked
  // before the rules are used.
  const CsvRules rules = CsvRules::Parse(SystemFileOps(),
                                         "date-format %m/%d/%Y\n"
                                         "if %category \\[Savings\\]\n account2 assets:Savings\n"
                                         "if %memo candles\n account2 expenses:Home\n",
                                         "r.rules", {}, problems);
  ASSERT_TRUE(problems.empty()) << problems[0].reason;
  const std::string qif =
      "!Type:Bank\nD01/15/2026\nT-105.00\nPRewe\n"
      "S[Savings]\n$-100.00\nSHousehold\nEcandles\n$-5.00\n^\n";
  StatementRead read = ReadStatementQif(qif, "s.qif", &rules);
  ASSERT_TRUE(read.problems.empty()) << Reasons(read)[0];
  ASSERT_EQ(read.rows.size(), 2u);
  EXPECT_EQ(read.rows[0].account, "assets:Savings");
  // The split names the category Household, but the rule matching its memo wins over it.
  EXPECT_EQ(read.rows[1].account, "expenses:Home");
  // Without the rules the transfer split is the bad row, named by its line.
  read = ReadStatementQif(qif, "s.qif", nullptr);
  EXPECT_EQ(Reasons(read),
            std::vector<std::string>{
                "5: \"[Savings]\" is a transfer between accounts, which no rule gives a category"});
}

// A rule that names a virtual account2 for a QIF row makes it a bad row, as
// in a CSV; the reader's own category does not stand in for it silently.
TEST(QifSplits, AVirtualAccountFromTheRulesIsABadRow) {
  std::vector<StatementProblem> problems;
  // The square brackets around assets:Savings are what makes the account virtual. The rule matches
  // only the payee Rewe, so the second record is left to its own category.
  const CsvRules rules = CsvRules::Parse(SystemFileOps(),
                                         "date-format %m/%d/%Y\n"
                                         "if %payee Rewe\n account2 [assets:Savings]\n",
                                         "r.rules", {}, problems);
  ASSERT_TRUE(problems.empty()) << problems[0].reason;
  const std::string qif =
      "!Type:Bank\nD01/15/2026\nT-5.00\nPRewe\nLGroceries\n^\n"
      "D01/16/2026\nT-2.00\nPBakery\nLFood\n^\n";
  const StatementRead read = ReadStatementQif(qif, "s.qif", &rules);
  ASSERT_EQ(read.problems.size(), 1u);
  // The first record has the category Groceries, which would make a good row without the rule.
  EXPECT_EQ(read.problems[0].line, 2);
  EXPECT_NE(read.problems[0].reason.find("virtual"), std::string::npos) << read.problems[0].reason;
  ASSERT_EQ(read.rows.size(), 1u);
  EXPECT_EQ(read.rows[0].account, "Food");
}

// Records of one date each, "!Type:Bank" first: record i begins on line
// 2 + 3 * i.
std::string QifOfDates(const std::vector<std::string>& dates) {
  // The records have no payee and no category, so the date is the only thing in them that can make
  // a row bad.
  std::string qif = "!Type:Bank\n";
  for (const std::string& d : dates) qif += "D" + d + "\nT-1.00\n^\n";
  return qif;
}

TEST(QifDates, AnImpossibleDateIsItsOwnBadRowAndTheOthersRead) {
  struct Case {
    std::vector<std::string> dates;
    std::vector<std::string> reasons;
    std::vector<std::array<int, 3>> read;  // year, month, day of the rows read
  };
  // One date that fits only one form settles the form for the file: 25/1 makes 2/3 the 2nd of
  // March, and 1/25 makes it February 3. 31/13 is no day in either form, so it settles nothing and
  // does not clash with the others. 4/4 is the same day both ways and needs no other date to
  // settle it.
  const std::vector<Case> cases = {
      {{"25/1/2026", "31/13/2026", "2/3/2026"},
       {"5: date \"31/13/2026\" is no day, read M/D or D/M"},
       {{2026, 1, 25}, {2026, 3, 2}}},
      {{"1/25/2026", "31/13/2026", "2/3/2026"},
       {"5: date \"31/13/2026\" is no day, read M/D or D/M"},
       {{2026, 1, 25}, {2026, 2, 3}}},
      {{"31/13/2026", "4/4/2026"},
       {"2: date \"31/13/2026\" is no day, read M/D or D/M"},
       {{2026, 4, 4}}},
      {{"2/30/2026", "1/25/2026"},
       {"2: date \"2/30/2026\" is no day, read M/D or D/M"},
       {{2026, 1, 25}}},
      // Both forms in one file: every row is bad, and the message names a
      // date of each form.
      {{"25/1/2026", "1/25/2026", "31/13/2026"},
       {"2: the file's dates are written both M/D (\"1/25/2026\", line 5) and D/M "
        "(\"25/1/2026\", line 2); give a date-format in the rules",
        "5: the file's dates are written both M/D (\"1/25/2026\", line 5) and D/M "
        "(\"25/1/2026\", line 2); give a date-format in the rules",
        "8: date \"31/13/2026\" is no day, read M/D or D/M"},
       {}},
  };
  for (const Case& k : cases) {
    // Uses the first two dates as the label, so each case needs at least two.
    SCOPED_TRACE(k.dates[0] + " " + k.dates[1]);
    const StatementRead read = ReadStatementQif(QifOfDates(k.dates), "d.qif", nullptr);
    EXPECT_EQ(Reasons(read), k.reasons);
    std::vector<std::array<int, 3>> days;
    for (const StatementRow& r : read.rows) days.push_back({r.year, r.month, r.day});
    // Compares the whole list, so an extra row, a missing one or a changed order fails too.
    EXPECT_EQ(days, k.read);
  }
}

}  // namespace
}  // namespace coinspring::test
