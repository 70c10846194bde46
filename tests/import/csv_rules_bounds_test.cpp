// The bounds of a rules file and the values its rules give: include is
// bounded in depth and in number and refuses a loop, each of its problems
// told once; a field that names a column the row lacks, or an amount that
// is no number, makes a bad row that says so.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "import/csv_rules.h"
#include "import/statement_csv.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"

namespace coinspring::test {
namespace {

// Reads the rules file `file` of `dir` as cwl does: named by its path.
CsvRules RulesFile(const std::filesystem::path& file, std::vector<StatementProblem>& problems) {
  return CsvRules::Parse(SystemFileOps(), test::ReadText(file), file.string(), file.parent_path(),
                         problems);
}

const char* const kStatement = "2024-01-02,Rent,-700\n2024-01-03,Coffee,-3\n";

TEST(RulesBounds, AFileIncludingItselfIsToldOnce) {
  TempDir dir;
  const std::filesystem::path self = dir.path() / "self.rules";
  {
    std::ofstream out(self);
    out << "fields date, description, amount\n";
    for (int i = 0; i < 6; ++i) out << "include self.rules\n";
    out << "if coffee\n account2 expenses:food\n";
  }
  std::vector<StatementProblem> problems;
  const CsvRules rules = RulesFile(self, problems);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].file, self.string());
  EXPECT_EQ(problems[0].line, 2);
  EXPECT_EQ(problems[0].reason,
            "the included file \"self.rules\" includes itself, directly or through others");
  // The rest of the file is read as it would be without the loop.
  const StatementRead read = ReadStatementCsv(kStatement, "bank.csv", rules, "");
  ASSERT_EQ(read.rows.size(), 2u);
  EXPECT_EQ(read.rows[1].account, "expenses:food");
}

TEST(RulesBounds, ALoopThroughOtherFilesIsToldOnce) {
  TempDir dir;
  std::ofstream(dir.path() / "a.rules") << "fields date, description, amount\n"
                                        << "include sub/b.rules\ninclude sub/b.rules\n";
  std::filesystem::create_directory(dir.path() / "sub");
  std::ofstream(dir.path() / "sub" / "b.rules") << "include ../a.rules\ninclude ./../a.rules\n";
  std::vector<StatementProblem> problems;
  RulesFile(dir.path() / "a.rules", problems);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].file, (dir.path() / "sub" / "b.rules").string());
  EXPECT_EQ(problems[0].line, 1);
  EXPECT_EQ(problems[0].reason,
            "the included file \"../a.rules\" includes itself, directly or through others");
}

// Files that include the next one six times, with no loop: 6^8 files
// unbounded. The first hundred are read, then one message; a problem of a
// file included from several places is told once.
TEST(RulesBounds, IncludesAreBoundedInNumberAndDepth) {
  TempDir dir;
  for (int level = 0; level < 12; ++level) {
    std::ofstream out(dir.path() / ("l" + std::to_string(level) + ".rules"));
    if (level == 0) out << "fields date, description, amount\nif coffee\n account2 food\n";
    if (level == 1) out << "frobnicate 1\n";
    for (int i = 0; i < 6; ++i) out << "include l" << level + 1 << ".rules\n";
  }
  std::vector<StatementProblem> problems;
  const CsvRules rules = RulesFile(dir.path() / "l0.rules", problems);
  std::vector<std::string> reasons;
  for (const StatementProblem& p : problems) reasons.push_back(p.reason);
  EXPECT_EQ(reasons, (std::vector<std::string>{"unknown rule \"frobnicate\"",
                                               "include goes deeper than 8 files",
                                               "more than 100 included files"}));
  const StatementRead read = ReadStatementCsv(kStatement, "bank.csv", rules, "");
  ASSERT_EQ(read.rows.size(), 2u);
  EXPECT_EQ(read.rows[1].account, "food");
}

// A field that takes a column the row lacks: hledger keeps "%3" as it is
// and reads it as an amount of 3; here the row is bad and says why.
TEST(RulesValues, ARowShortOfAColumnIsBad) {
  struct Case {
    const char* rules;
    const char* reason;
  } cases[] = {
      {"date %1\ndescription %2\namount %3\n", "the row has 2 fields where amount takes field 3"},
      {"fields date, description, amount\n", "the row has 2 fields where amount takes field 3"},
      {"fields date, amount, memo, desc\ndescription %desc %memo\n",
       "the row has 2 fields where description takes field 4"},
      {"fields date, amount\ndescription x\nif .\n account2 %5\n",
       "the row has 2 fields where account2 takes field 5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rules);
    std::vector<StatementProblem> problems;
    const CsvRules rules = CsvRules::Parse(SystemFileOps(), c.rules, "bank.rules", ".", problems);
    EXPECT_TRUE(problems.empty());
    const StatementRead read = ReadStatementCsv("2024-01-02,-5\n", "bank.csv", rules, "");
    EXPECT_TRUE(read.rows.empty());
    ASSERT_EQ(read.problems.size(), 1u);
    EXPECT_EQ(read.problems[0].reason, c.reason);
  }
  // A field no entry is made of may take a column the row lacks, and a
  // full row reads as ever.
  std::vector<StatementProblem> problems;
  const CsvRules rules =
      CsvRules::Parse(SystemFileOps(), "fields date, description, amount\ncomment %7\n",
                      "bank.rules", ".", problems);
  const StatementRead read = ReadStatementCsv("2024-01-02,Tea,-5\n", "bank.csv", rules, "");
  ASSERT_EQ(read.rows.size(), 1u);
  EXPECT_EQ(read.rows[0].amount, -50000);
}

// Amounts hledger 1.25 reads (thousands marks, a currency before or after,
// parentheses) are read; text that is not one number is no amount.
TEST(RulesValues, AmountsThatAreNoNumber) {
  struct Case {
    const char* text;
    std::optional<char> mark;
    std::optional<Currency> amount;
  } cases[] = {
      {"12abc", std::nullopt, std::nullopt},
      {"-18.4x", std::nullopt, std::nullopt},
      {"abc12", std::nullopt, std::nullopt},
      {"0x10", std::nullopt, std::nullopt},
      {"18..40", std::nullopt, std::nullopt},
      {"12.5.", std::nullopt, std::nullopt},
      {"1,234.5,6", std::nullopt, std::nullopt},
      {"1.234,56", '.', std::nullopt},
      {"(5", std::nullopt, std::nullopt},
      {"5)", std::nullopt, std::nullopt},
      {"((5))", std::nullopt, std::nullopt},
      {"1.23456", std::nullopt, std::nullopt},
      {"12,,5", ',', std::nullopt},
      {"1e3", std::nullopt, std::nullopt},
      // What hledger reads, read the same.
      {"12.", std::nullopt, 120000},
      {"$12.50", std::nullopt, 125000},
      {"12EUR", std::nullopt, 120000},
      {"12 EUR", std::nullopt, 120000},
      {"EUR 12", std::nullopt, 120000},
      {"\xE2\x82\xAC 1.234,56", ',', 12345600},
      {"1 234,56", ',', 12345600},
      {"1,234,56", std::nullopt, 1234560000},
      {"(12.50)", std::nullopt, -125000},
      {"(-5)", std::nullopt, 50000},
      {"-$5", std::nullopt, -50000},
      {" 12 ", std::nullopt, 120000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string reason;
    EXPECT_EQ(ParseStatementAmount(c.text, c.mark, reason), c.amount);
    EXPECT_EQ(reason.empty(), c.amount.has_value()) << reason;
  }
  // An empty amount is a bad row, never 0.
  std::vector<StatementProblem> problems;
  const CsvRules rules = CsvRules::Parse(SystemFileOps(), "fields date, description, amount\n",
                                         "bank.rules", ".", problems);
  const StatementRead read =
      ReadStatementCsv("2024-01-02,Tea,\n2024-01-03,Tea,18..40\n", "bank.csv", rules, "");
  EXPECT_TRUE(read.rows.empty());
  ASSERT_EQ(read.problems.size(), 2u);
  EXPECT_EQ(read.problems[0].reason, "the amount is empty");
  EXPECT_EQ(read.problems[1].reason, "amount \"18..40\" is not a number");
}

}  // namespace
}  // namespace coinspring::test
