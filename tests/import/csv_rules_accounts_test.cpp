// What of a rules file's record names the category: account2 alone. The
// journal fields (code, comment, status, date2, balance) keep hledger's
// meaning, and a virtual posting, which hledger refuses to balance, is a
// bad row.
#include <gtest/gtest.h>

#include <sstream>

#include "import/csv_rules.h"
#include "import/statement_csv.h"
#include "import/statement_import.h"
#include "ledger/data_lock.h"
#include "ledger/record_file.h"
#include "support/temp_dir.h"

namespace coinspring::test {
namespace {

StatementRead Read(const std::string& rulesText, const std::string& csv) {
  std::vector<StatementProblem> problems;
  const CsvRules rules = CsvRules::Parse(SystemFileOps(), rulesText, "bank.rules", ".", problems);
  EXPECT_TRUE(problems.empty()) << problems[0].reason;
  return ReadStatementCsv(csv, "bank.csv", rules, "");
}

TEST(RulesAccounts, JournalFieldsNeverNameACategory) {
  const StatementRead read = Read(
      "fields date, description, amount, ref, note\n"
      "code %ref\ncomment %note\nstatus *\ndate2 %date\nbalance 100\n"
      "if rent\n account2 expenses:Rent\n",
      "2024-01-02,Rent,-700,FO,january\n"
      "2024-01-03,Coffee,-3,4711,\n");
  EXPECT_TRUE(read.problems.empty()) << read.problems[0].reason;
  ASSERT_EQ(read.rows.size(), 2u);
  EXPECT_EQ(read.rows[0].account, "expenses:Rent");
  EXPECT_EQ(read.rows[0].code, "");  // "FO" is the cheque's number, not a category
  EXPECT_EQ(read.rows[1].account, "expenses:unknown");
  EXPECT_EQ(read.rows[1].code, "");
}

// hledger refuses a transaction whose counterpart is virtual: its real
// postings do not balance. Here such a row is a bad row, and its brackets
// never become a category's name.
TEST(RulesAccounts, AVirtualPostingIsABadRow) {
  const StatementRead read = Read("fields date, description, amount, to\naccount2 %to\n",
                                  "2024-01-02,Saved,-50,[assets:savings]\n"
                                  "2024-01-03,Budget,-20,(budget:fun)\n"
                                  "2024-01-04,Half,-20,(budget:fun\n"
                                  "2024-01-05,Cafe,-3,expenses:Food\n");
  ASSERT_EQ(read.rows.size(), 2u);
  EXPECT_EQ(read.rows[0].account, "(budget:fun");  // not closed: a name as written
  EXPECT_EQ(read.rows[1].account, "expenses:Food");
  ASSERT_EQ(read.problems.size(), 2u);
  EXPECT_EQ(read.problems[0].line, 1);
  EXPECT_EQ(read.problems[0].reason,
            "account2 \"[assets:savings]\" is a virtual posting: it does not balance the "
            "transaction and names no category");
  EXPECT_EQ(read.problems[1].line, 2);
  EXPECT_EQ(read.problems[1].reason,
            "account2 \"(budget:fun)\" is a virtual posting: it does not balance the "
            "transaction and names no category");
}

// The same for the rows of readers without columns (OFX, QIF).
TEST(RulesAccounts, AVirtualPostingOfARowWithoutColumnsIsBad) {
  std::vector<StatementProblem> problems;
  const CsvRules rules = CsvRules::Parse(SystemFileOps(),
                                         "if %payee bank\n account2 (assets:savings)\n"
                                         "if %payee kiosk\n account2 expenses:Food\n code 7\n",
                                         "bank.rules", ".", problems);
  ASSERT_TRUE(problems.empty());
  StatementRow row;
  row.account = "Misc";
  std::string reason;
  EXPECT_FALSE(ApplyRulesToRow(rules, {{"payee", "Bank transfer"}}, row, reason));
  EXPECT_EQ(reason,
            "account2 \"(assets:savings)\" is a virtual posting: it does not balance the "
            "transaction and names no category");
  EXPECT_TRUE(ApplyRulesToRow(rules, {{"payee", "Kiosk"}}, row, reason));
  EXPECT_EQ(reason, "");
  EXPECT_EQ(row.account, "expenses:Food");
  EXPECT_EQ(row.code, "");
}

// Into the books: a reference that happens to be a category's code picks
// nothing; account2 does.
TEST(RulesAccounts, ACodeThatIsACategoryCodeDoesNotPlaceTheEntry) {
  TempDir dir;
  ReplaceCategories(SystemFileOps(), dir.path() / "2024CATS.DAT",
                    std::vector<CategoryRecord>{{"FO", "Food"}, {"RE", "Rent"}}, "t.$$$");
  auto write = [&](const std::string& name, const std::string& text) {
    const std::vector<std::uint8_t> bytes(text.begin(), text.end());
    ReplaceFileAtomically(SystemFileOps(), dir.path() / name, bytes, "w.$$$");
  };
  write("bank.rules", "fields date, description, amount, ref\ncode %ref\naccount2 expenses:Rent\n");
  write("bank.csv", "2024-01-02,Miete,-700,FO\n2024-01-03,Miete,-700,x\n");
  const DataDirectoryLock lock = DataDirectoryLock::Acquire(SystemFileOps(), dir.path());
  ImportRequest request;
  request.dataDir = dir.path();
  request.year = 2024;
  request.files = {(dir.path() / "bank.csv").string()};
  request.rulesFile = (dir.path() / "bank.rules").string();
  std::istringstream none;
  const ImportOutcome outcome = ImportStatements(SystemFileOps(), lock, request, none);
  EXPECT_TRUE(outcome.problems.empty()) << outcome.problems[0].reason;
  const std::vector<LedgerRecord> entries =
      ReadLedger(SystemFileOps(), dir.path() / LedgerFileName(2024));
  ASSERT_EQ(entries.size(), 2u);
  for (const LedgerRecord& e : entries) EXPECT_EQ(e.code, FixedText<2>("RE"));
}

}  // namespace
}  // namespace coinspring::test
