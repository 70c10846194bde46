// How the matchers of an if block combine: & at a line's start ANDs with
// the matcher above, "&&" joins matchers on one line, ! negates one, in if
// blocks and in tables of if rules. (hledger 1.25 reads ! and an inner "&&"
// as letters of the pattern; later versions read them as here, so these
// are not checked against hledger.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "import/csv_rules.h"
#include "import/statement_csv.h"
#include "ledger/record_file.h"

namespace coinspring::test {
namespace {

const char* const kHeader =
    "fields date, description, amount\n"
    "account1 assets:bank\n"
    "account2 expenses:Misc\n";

const char* const kStatement =
    "2024-01-02,market,-9.00\n"
    "2024-01-03,market,9.00\n"
    "2024-01-04,kiosk,-1.00\n"
    "2024-01-05,bookshop,-2.00\n";

// Which of kStatement's four rows the block placed in expenses:Hit, as
// "H" and "-" in the order of the rows.
std::string Hits(const std::string& block, std::vector<StatementProblem>& problems) {
  const CsvRules rules =
      CsvRules::Parse(SystemFileOps(), kHeader + block, "bank.rules", ".", problems);
  const StatementRead read = ReadStatementCsv(kStatement, "bank.csv", rules, "");
  EXPECT_TRUE(read.problems.empty()) << read.problems[0].reason;
  std::string hits;
  for (const StatementRow& row : read.rows) hits += row.account == "expenses:Hit" ? "H" : "-";
  return hits;
}

TEST(RulesMatchers, NegationAndJoinsCombineAsNewerHledgerReadsThem) {
  struct Case {
    const char* block;
    const char* hits;
  };
  const Case cases[] = {
      {"if !market\n account2 expenses:Hit\n", "--HH"},
      {"if ! market\n account2 expenses:Hit\n", "--HH"},
      {"if market\n& !%amount ^-\n account2 expenses:Hit\n", "-H--"},
      {"if market\n& ! %amount ^-\n account2 expenses:Hit\n", "-H--"},
      {"if market && %amount ^-\n account2 expenses:Hit\n", "H---"},
      {"if market&&%amount ^-\n account2 expenses:Hit\n", "H---"},
      {"if market && ! %amount ^-\n account2 expenses:Hit\n", "-H--"},
      {"if shop && %amount ^- && !^2024-01-04\n account2 expenses:Hit\n", "---H"},
      // A negated matcher of its own line is OR'd like any other.
      {"if kiosk\n! %amount ^-\n account2 expenses:Hit\n", "-HH-"},
      // "&&" at a line's start is "&".
      {"if bookshop\n&& %amount -2\n account2 expenses:Hit\n", "---H"},
      {"if kiosk\n&& %amount -2\n account2 expenses:Hit\n", "----"},
      // One & inside a line is a letter of the pattern.
      {"if market & kiosk\n account2 expenses:Hit\n", "----"},
      // Tables of if rules take the same matchers.
      {"if,account2\n!%description market,expenses:Hit\n", "--HH"},
      {"if,account2\n%description market && %amount ^-,expenses:Hit\n", "H---"},
      {"if|account2\nmarket && !%amount ^-|expenses:Hit\n", "-H--"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.block);
    std::vector<StatementProblem> problems;
    EXPECT_EQ(Hits(c.block, problems), c.hits);
    EXPECT_TRUE(problems.empty()) << problems[0].reason;
  }
}

// hledger refuses a lone & and never matches a field without a pattern: a
// matcher without a pattern is a problem of the rules, and matches nothing.
TEST(RulesMatchers, AMatcherWithoutAPatternIsAProblem) {
  struct Case {
    const char* block;
    int line;
    const char* reason;
  };
  const Case cases[] = {
      {"if market\n&\n account2 expenses:Hit\n", 5, "a matcher without a pattern"},
      {"if %description\n account2 expenses:Hit\n", 4, "the matcher %description has no pattern"},
      {"if market &&\n account2 expenses:Hit\n", 4, "a matcher without a pattern"},
      {"if !\n account2 expenses:Hit\n", 4, "a matcher without a pattern"},
      {"if,account2\n%amount && kiosk,expenses:Hit\n", 5, "the matcher %amount has no pattern"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.block);
    std::vector<StatementProblem> problems;
    const std::string hits = Hits(c.block, problems);
    EXPECT_EQ(hits, "----");
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].line, c.line);
    EXPECT_EQ(problems[0].reason, c.reason);
  }
}

}  // namespace
}  // namespace coinspring::test
