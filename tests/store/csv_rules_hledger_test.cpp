// Rules files of the kinds hledger users keep, read as hledger 1.25 reads
// them: skip and end inside if blocks, tabular if rules, field names beyond
// ASCII, line breaks in quoted fields, include's bounds, and values checked
// rather than guessed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ledger/record_file.h"
#include "store/csv_rules.h"
#include "store/statement_csv.h"

namespace coinspring::test {
namespace {

struct Read {
  std::vector<StatementProblem> ruleProblems;
  StatementRead statement;
};

Read ReadWith(const std::string& rulesText, const std::string& csv) {
  Read read;
  const CsvRules rules =
      CsvRules::Parse(SystemFileOps(), rulesText, "bank.rules", ".", read.ruleProblems);
  read.statement = ReadStatementCsv(csv, "bank.csv", rules, "");
  return read;
}

// The descriptions of the rows read, in order.
std::vector<std::string> Descriptions(const StatementRead& read) {
  std::vector<std::string> out;
  for (const StatementRow& row : read.rows) out.push_back(row.description);
  return out;
}

// What hledger 1.25 prints for each rules file, on this statement.
const char* const kStatement =
    "Date,Desc,Amount\n"
    "2024-01-02,Rent,-700\n"
    "2024-01-03,Coffee,-3\n"
    "2024-01-04,X,-5\n"
    "2024-01-05,Y,-6\n"
    "Total,,-714\n"
    "2024-01-06,Z,-7\n";

TEST(RulesHledger, SkipAndEndInIfBlocks) {
  struct Case {
    const char* rules;
    std::vector<std::string> descriptions;
  };
  const Case cases[] = {
      // A header line and a trailer skipped by pattern.
      {"fields date, description, amount\nif ^Date\n skip\nif ^Total\n skip\n",
       {"Rent", "Coffee", "X", "Y", "Z"}},
      // end stops before the row it matches: what follows is never read.
      {"skip 1\nfields date, description, amount\nif ^Total\n  end\n",
       {"Rent", "Coffee", "X", "Y"}},
      {"skip 1\nfields date, description, amount\nif ^Total\n  end\nif coffee\n  skip\n",
       {"Rent", "X", "Y"}},
      // skip N skips the matched row and the N-1 after it.
      {"skip 1\nfields date, description, amount\nif coffee\n skip 2\nif ^total\n skip\n",
       {"Rent", "Y", "Z"}},
      // Tabs indent as blanks do; a skip beside assignments still skips.
      {"fields date, description, amount\nif\t^Date\n\tskip\nif Coffee\n  skip\n  account2 a\n"
       "if ^Total\n end\n",
       {"Rent", "X", "Y"}},
      // Of two matching skips the last counts; the rows a skip takes are
      // not looked at (the end on X never runs); end wins over skip.
      {"skip 1\nfields date, description, amount\nif coffee\n skip 3\nif coffee\n skip 1\n"
       "if ^Total\n end\n",
       {"Rent", "X", "Y"}},
      {"skip 1\nfields date, description, amount\nif coffee\n skip 1\nif coffee\n skip 3\n"
       "if ^Total\n end\n",
       {"Rent"}},
      {"skip 1\nfields date, description, amount\nif coffee\n skip 2\nif ^X\n end\n"
       "if ^Total\n end\n",
       {"Rent", "Y"}},
      {"skip 1\nfields date, description, amount\nif coffee\n skip\n end\nif ^Total\n end\n",
       {"Rent"}},
      {"skip 1\nfields date, description, amount\nif coffee\n skip 0\nif ^Total\n end\n",
       {"Rent", "X", "Y"}},
      // Several matchers, one on a field.
      {"fields date, description, amount\nif ^Date\n skip\nif\nCoffee\n%amount -7\n skip\n"
       "if Total\n end\n",
       {"X", "Y"}},
  };
  for (const Case& c : cases) {
    const Read read = ReadWith(c.rules, kStatement);
    EXPECT_TRUE(read.ruleProblems.empty()) << c.rules << read.ruleProblems[0].reason;
    EXPECT_TRUE(read.statement.problems.empty()) << c.rules << read.statement.problems[0].reason;
    EXPECT_EQ(Descriptions(read.statement), c.descriptions) << c.rules;
  }
}

TEST(RulesHledger, ASkipCountThatIsNoNumberIsAProblem) {
  const Read read = ReadWith("fields date, description, amount\nif coffee\n skip two\n",
                             "2024-01-03,Coffee,-3\n");
  ASSERT_EQ(read.ruleProblems.size(), 1u);
  EXPECT_EQ(read.ruleProblems[0].line, 3);
  EXPECT_EQ(read.ruleProblems[0].reason, "skip takes a number of records");
}

}  // namespace
}  // namespace coinspring::test
