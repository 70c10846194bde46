// Rules files of the kinds hledger users keep, read as hledger 1.25 reads
// them: skip and end inside if blocks, tabular if rules, field names beyond
// ASCII, line breaks in quoted fields, include's bounds, and values checked
// rather than guessed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "import/csv_rules.h"
#include "import/statement_csv.h"
#include "ledger/record_file.h"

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

// The description and account2 of each row read, as hledger prints them.
std::vector<std::pair<std::string, std::string>> Placed(const StatementRead& read) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const StatementRow& row : read.rows) out.emplace_back(row.description, row.account);
  return out;
}

TEST(RulesHledger, TablesOfIfRules) {
  const char* const csv =
      "2024-01-02,Rent Jan,-700\n2024-01-03,Coffee Shop,-3\n2024-01-04,Shop,-5\n";
  struct Case {
    const char* rules;
    std::vector<std::pair<std::string, std::string>> placed;
  };
  const Case cases[] = {
      // Each row is its own if block: of two matching rows the last wins.
      {"fields date, description, amount\nif,account2,comment\nrent,expenses:housing,monthly\n"
       "coffee,expenses:food,caf\nshop,expenses:shopping,sh\n",
       {{"Rent Jan", "expenses:housing"},
        {"Coffee Shop", "expenses:shopping"},
        {"Shop", "expenses:shopping"}}},
      // Another separator, field patterns, interpolated values; a blank
      // line ends the table and the rules go on.
      {"fields date, description, amount\nif|account2|description\n"
       "%description shop|expenses:s|A shop\n%amount -3|expenses:three|three %description\n\n"
       "if jan\n account2 expenses:jan\n",
       {{"Rent Jan", "expenses:jan"},
        {"three Coffee Shop", "expenses:three"},
        {"A shop", "expenses:s"}}},
      {"fields date, description, amount\nif;account2\nrent;expenses:housing\n",
       {{"Rent Jan", "expenses:housing"},
        {"Coffee Shop", "expenses:unknown"},
        {"Shop", "expenses:unknown"}}},
      // A line without the separator (a comment too) runs on into the next
      // line's pattern, which then matches nothing.
      {"fields date, description, amount\nif,account2\nrent,expenses:housing\n# food\n"
       "coffee,expenses:food\n",
       {{"Rent Jan", "expenses:housing"},
        {"Coffee Shop", "expenses:unknown"},
        {"Shop", "expenses:unknown"}}},
  };
  for (const Case& c : cases) {
    const Read read = ReadWith(c.rules, csv);
    EXPECT_TRUE(read.ruleProblems.empty()) << c.rules << read.ruleProblems[0].reason;
    EXPECT_TRUE(read.statement.problems.empty()) << c.rules << read.statement.problems[0].reason;
    EXPECT_EQ(Placed(read.statement), c.placed) << c.rules;
  }
}

// What hledger refuses in a table is a problem, on the line at fault.
TEST(RulesHledger, TablesHledgerRefuses) {
  struct Case {
    const char* rules;
    int line;
    const char* reason;
  };
  const Case cases[] = {
      {"if,account2,comment\nrent,expenses:housing\n", 2,
       "a line of a table of if rules has 1 value where its first line names 2"},
      {"if,account2,comment\nrent,expenses:housing,a,b\n", 2,
       "a line of a table of if rules has 3 values where its first line names 2"},
      {"if,acc,comment\nrent,a,monthly\n", 1, "\"acc\" is not a field that a rule can set"},
      {"if,account2,comment\n\naccount1 x\n", 1,
       "a table of if rules without a line of patterns and values"},
      {"if,account2\nrent,a\nshop\n", 3, "a line of a table of if rules without its ,"},
      {"if,account2\n  rent,a\n", 2, "an indented line in a table of if rules"},
  };
  for (const Case& c : cases) {
    const Read read = ReadWith(std::string("fields date, description, amount\n") + c.rules,
                               "2024-01-02,Rent Jan,-700\n");
    ASSERT_EQ(read.ruleProblems.size(), 1u) << c.rules;
    EXPECT_EQ(read.ruleProblems[0].line, c.line + 1) << c.rules;
    EXPECT_EQ(read.ruleProblems[0].reason, c.reason) << c.rules;
  }
}

// Field names are told apart without case beyond ASCII too, and a
// reference's name ends at the first character that is no letter.
TEST(RulesHledger, FieldNamesBeyondAscii) {
  const Read read = ReadWith(
      "fields Datum, Empfänger, Betrag\ndate %datum\ndate-format %d.%m.%Y\n"
      "description %EMPFÄNGER: %betrag€\namount %betrag\n"
      "if %Empfänger MÜLLER\n account2 expenses:%empfänger\n",
      "02.01.2024,Müller GmbH,-700\n03.01.2024,Żabka,-3\n");
  EXPECT_TRUE(read.ruleProblems.empty()) << read.ruleProblems[0].reason;
  EXPECT_TRUE(read.statement.problems.empty()) << read.statement.problems[0].reason;
  const std::vector<std::pair<std::string, std::string>> placed = {
      {"Müller GmbH: -700€", "expenses:Müller GmbH"}, {"Żabka: -3€", "expenses:unknown"}};
  EXPECT_EQ(Placed(read.statement), placed);
}

// Inside a quoted field a run of blanks and line breaks is one blank, as
// hledger makes it; other blanks stay, and the lines are still counted.
TEST(RulesHledger, LineBreaksInQuotedFields) {
  const Read read = ReadWith("fields date, description, amount\n",
                             "2024-01-02,\"a\n\n\nb\",-1\n"
                             "2024-01-03,\"c\r\nd\",-1\n"
                             "2024-01-04,\"k  \n\t l\",-1\n"
                             "2024-01-05,\"r\r\rs\",-1\n"
                             "2024-01-06,\"x  y\tz\",-1\n"
                             "2024-01-07,\"g\n\",-1\n");
  EXPECT_TRUE(read.statement.problems.empty()) << read.statement.problems[0].reason;
  EXPECT_EQ(Descriptions(read.statement),
            (std::vector<std::string>{"a b", "c d", "k l", "r s", "x  y\tz", "g"}));
  std::vector<int> lines;
  for (const StatementRow& row : read.statement.rows) lines.push_back(row.line);
  EXPECT_EQ(lines, (std::vector<int>{1, 5, 7, 9, 12, 13}));
}

}  // namespace
}  // namespace coinspring::test
