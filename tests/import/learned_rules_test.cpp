// A rule learned from the user's choice, appended to a rules file and read
// back by the rules reader: the payee matched literally and without regard
// to case, the file's own lines kept, a failed write leaving the file as it
// was.
#include "import/learned_rules.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "import/csv_rules.h"
#include "import/statement_csv.h"
#include "ledger/record_file.h"
#include "support/faulty_file_ops.h"
#include "support/temp_dir.h"

namespace coinspring::test {
namespace {

namespace fs = std::filesystem;

const char* const kHeader =
    "fields date, description, amount\n"
    "account1 assets:bank\n"
    "account2 expenses:Misc\n";

std::string Read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void Write(const fs::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary) << text;
}

// A CSV field of `text`, its quotes doubled.
std::string Quoted(const std::string& text) {
  std::string field = "\"";
  for (char c : text) field += c == '"' ? std::string("\"\"") : std::string(1, c);
  return field + "\"";
}

// The account the rules file gives each row of `csv`, in order.
std::vector<std::string> Accounts(const fs::path& rulesFile, const std::string& csv) {
  std::vector<StatementProblem> problems;
  const CsvRules rules = CsvRules::Parse(SystemFileOps(), Read(rulesFile), "bank.rules",
                                         rulesFile.parent_path(), problems);
  EXPECT_TRUE(problems.empty()) << problems[0].reason;
  const StatementRead read = ReadStatementCsv(csv, "bank.csv", rules, "");
  EXPECT_TRUE(read.problems.empty()) << read.problems[0].reason;
  std::vector<std::string> accounts;
  for (const StatementRow& row : read.rows) accounts.push_back(row.account);
  return accounts;
}

TEST(LearnedRules, ThePayeeIsMatchedLiterallyAndCaseAside) {
  struct Case {
    const char* payee;
    const char* holds;   // a description holding the payee, in other capitals
    const char* misses;  // one the payee read as a pattern would match
  };
  const Case cases[] = {
      {"REWE", "rewe sagt danke 1234", "REW"},
      {"Amazon Mktp DE*AB12", "AMAZON MKTP DE*ab12 xyz", "Amazon Mktp DAB12"},
      {"Müller & Söhne (Mktp)", "MÜLLER & SÖHNE (MKTP) GmbH", "Müller & Söhne Mktp"},
      {"a|b", "x A|B y", "a"},
      {"100% !x", "100% !X", "100 x"},
      {"C++ [x] {2} ^$ \\ ?.", "c++ [X] {2} ^$ \\ ?.", "CC [x] xx  ^$ \\ ?x"},
      {"a&&b", "A&&B", "a"},
      {"  Stadtwerke  ", "SEPA Stadtwerke Köln", "Stadt"},
      {"#1 Pizza; Bar", "#1 pizza; bar", "1 Pizza Bar"},  // no comment
      // Quoted in the statement: matched against the field's text.
      {"Joe, \"Bar\" Inc", "JOE, \"BAR\" INC.", "Joe Bar Inc"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const fs::path rules = dir / "bank.csv.rules";
    Write(rules, kHeader);
    AppendLearnedRule(SystemFileOps(), rules, c.payee, "expenses:Learned");
    const std::string csv = "2024-01-02," + Quoted(c.holds) + ",-1.00\n" + "2024-01-03," +
                            Quoted(c.misses) + ",-2.00\n";
    EXPECT_EQ(Accounts(rules, csv), (std::vector<std::string>{"expenses:Learned", "expenses:Misc"}))
        << c.payee << "\n"
        << Read(rules);
  }
}

TEST(LearnedRules, AMissingFileIsMadeAndAFileKeepsItsLines) {
  TempDir dir;
  const std::string csv =
      "2024-01-02,REWE SAGT DANKE,-1.00\n"
      "2024-01-03,Kiosk,-2.00\n"
      "2024-01-04,Bäckerei,-3.00\n";
  {
    // Made: the rule alone, which places its row; the others are unknown.
    const fs::path rules = dir / "made.rules";
    AppendLearnedRule(SystemFileOps(), rules, "rewe", "expenses:Food");
    EXPECT_EQ(Read(rules), "if rewe\n  account2 expenses:Food\n");
    Write(dir / "both.rules", "fields date, description, amount\ninclude made.rules\n");
    EXPECT_EQ(Accounts(dir / "both.rules", csv),
              (std::vector<std::string>{"expenses:Food", "expenses:unknown", "expenses:unknown"}));
  }
  struct Case {
    const char* name;
    std::string before;
    std::string after;
  };
  const Case cases[] = {
      // The last line without its newline stays the line it was.
      {"no newline", "fields date, description, amount\naccount2 expenses:Misc",
       "fields date, description, amount\naccount2 expenses:Misc\n\nif rewe\n"
       "  account2 expenses:Food\n"},
      // The block the file ends with ends before the new one.
      {"ends in a block",
       "fields date, description, amount\naccount2 expenses:Misc\nif kiosk\n  account2 "
       "expenses:Kiosk\n",
       "fields date, description, amount\naccount2 expenses:Misc\nif kiosk\n  account2 "
       "expenses:Kiosk\n\nif rewe\n  account2 expenses:Food\n"},
      {"CRLF lines", "fields date, description, amount\r\naccount2 expenses:Misc\r\n",
       "fields date, description, amount\r\naccount2 expenses:Misc\r\n\r\nif rewe\r\n"
       "  account2 expenses:Food\r\n"},
  };
  for (const Case& c : cases) {
    const fs::path rules = dir / "bank.rules";
    Write(rules, c.before);
    AppendLearnedRule(SystemFileOps(), rules, "rewe", "expenses:Food");
    EXPECT_EQ(Read(rules), c.after) << c.name;
    const std::string kiosk =
        c.before.find("Kiosk") != std::string::npos ? "expenses:Kiosk" : "expenses:Misc";
    EXPECT_EQ(Accounts(rules, csv),
              (std::vector<std::string>{"expenses:Food", kiosk, "expenses:Misc"}))
        << c.name;
  }
}

TEST(LearnedRules, ALaterRuleOfTheSamePayeeWins) {
  TempDir dir;
  const fs::path rules = dir / "bank.rules";
  Write(rules, kHeader);
  AppendLearnedRule(SystemFileOps(), rules, "Amazon", "expenses:Books");
  AppendLearnedRule(SystemFileOps(), rules, "AMAZON", "expenses:Household");
  EXPECT_EQ(Accounts(rules, "2024-01-02,Amazon Mktp,-1.00\n"),
            std::vector<std::string>{"expenses:Household"});
}

TEST(LearnedRules, LineEndsInTheValuesStayOnTheirLine) {
  TempDir dir;
  const fs::path rules = dir / "bank.rules";
  Write(rules, kHeader);
  AppendLearnedRule(SystemFileOps(), rules, "REWE\nMarkt", "expenses:Food\naccount1 x");
  EXPECT_EQ(Read(rules),
            std::string(kHeader) + "\nif REWE Markt\n  account2 expenses:Food account1 x\n");
}

TEST(LearnedRules, AFailedWriteLeavesTheFileAndEmptyValuesAreRefused) {
  TempDir dir;
  const fs::path rules = dir / "bank.rules";
  Write(rules, kHeader);
  FaultyFileOps files;
  files.Fail(FileOp::Rename, 1, EIO);
  EXPECT_THROW(AppendLearnedRule(files, rules, "rewe", "expenses:Food"), StoreError);
  EXPECT_EQ(Read(rules), kHeader);
  for (const auto& [payee, account] :
       {std::pair{"", "expenses:Food"}, std::pair{" \t", "expenses:Food"}, std::pair{"rewe", ""}}) {
    EXPECT_THROW(AppendLearnedRule(SystemFileOps(), rules, payee, account), StoreError) << payee;
    EXPECT_EQ(Read(rules), kHeader);
  }
  // Only the rules file is left in the folder: no work file.
  int files_left = 0;
  for (const auto& e : fs::directory_iterator(dir.path())) files_left += e.path() != rules;
  EXPECT_EQ(files_left, 0);
}

}  // namespace
}  // namespace coinspring::test
