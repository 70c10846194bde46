// Rules of more than two postings: one row for each real posting after
// account1, with its amount as account1 sees it; one amount missing is the
// one that balances; what does not balance, as hledger refuses it, is a bad
// row that says why.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "import/csv_rules.h"
#include "import/statement_csv.h"
#include "ledger/record_file.h"

namespace coinspring::test {
namespace {

StatementRead ReadWith(const std::string& rulesText, const std::string& csv,
                       const std::string& defaultCategory = "") {
  std::vector<StatementProblem> problems;
  const CsvRules rules = CsvRules::Parse(SystemFileOps(), rulesText, "bank.rules", ".", problems);
  EXPECT_TRUE(problems.empty()) << problems[0].reason;
  return ReadStatementCsv(csv, "bank.csv", rules, defaultCategory);
}

using Rows = std::vector<std::pair<std::string, Currency>>;  // account, amount

Rows RowsOf(const StatementRead& read) {
  Rows rows;
  for (const StatementRow& row : read.rows) rows.emplace_back(row.account, row.amount);
  return rows;
}

const char* const kHeader = "fields date, description, a1, a2, a3\naccount1 assets:bank\n";
const char* const kRecord = "2024-01-10,Market,-23.40,18.40,5.00\n";

TEST(RulesPostings, EachRealPostingAfterAccountOneIsARow) {
  struct Case {
    const char* rules;
    Rows rows;
  };
  const Case cases[] = {
      {"amount1 %a1\naccount2 e:Food\namount2 %a2\naccount3 e:Home\namount3 %a3\n",
       {{"e:Food", -184000}, {"e:Home", -50000}}},
      // One amount missing: the one that balances the others.
      {"amount1 %a1\naccount2 e:Food\naccount3 e:Home\namount3 %a3\n",
       {{"e:Food", -184000}, {"e:Home", -50000}}},
      {"account2 e:Food\namount2 %a2\naccount3 e:Home\namount3 %a3\n",
       {{"e:Food", -184000}, {"e:Home", -50000}}},
      // An amount set empty is missing too.
      {"amount1 %a1\naccount2 e:Food\namount2\naccount3 e:Home\namount3 %a3\n",
       {{"e:Food", -184000}, {"e:Home", -50000}}},
      // The numberless amount is account1's, its negation account2's.
      {"amount %a1\naccount2 e:Food\naccount3 e:Home\n", {{"e:Food", -234000}, {"e:Home", 0}}},
      {"amount %a1\namount2 %a2\naccount2 e:Food\naccount3 e:Home\namount3 %a3\n",
       {{"e:Food", -184000}, {"e:Home", -50000}}},
      // Numbers need not follow on: account9 after account2.
      {"amount1 %a1\naccount2 e:Food\namount2 %a2\naccount9 e:Home\namount9 %a3\n",
       {{"e:Food", -184000}, {"e:Home", -50000}}},
      // A posting without an account is unknown, by the sign of its amount.
      {"amount1 %a1\naccount2 e:Food\namount2 28.40\namount3 -%a3\n",
       {{"e:Food", -284000}, {"income:unknown", 50000}}},
      // Virtual postings are no rows: (name) balances nothing, [name] ones
      // balance one another.
      {"amount1 %a1\naccount2 e:Food\naccount3 (budget:food)\namount3 99\n"
       "account4 [envelope:a]\namount4 %a3\naccount5 [envelope:b]\n",
       {{"e:Food", -234000}}},
      {"amount1 %a1\naccount2 (budget:food)\namount2 1\naccount3 e:Food\n", {{"e:Food", -234000}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rules);
    const StatementRead read = ReadWith(kHeader + std::string(c.rules), kRecord);
    EXPECT_TRUE(read.problems.empty()) << read.problems[0].reason;
    EXPECT_EQ(RowsOf(read), c.rows);
    for (const StatementRow& row : read.rows) {
      EXPECT_EQ(row.line, 1);
      EXPECT_EQ(row.description, "Market");
      EXPECT_EQ(row.month * 100 + row.day, 110);
    }
  }
}

TEST(RulesPostings, WhatHledgerRefusesIsABadRowThatSaysWhy) {
  struct Case {
    const char* rules;
    const char* reason;
  };
  const Case cases[] = {
      {"amount %a1\naccount2 e:Food\naccount3 e:Home\namount3 %a3\n",
       "the postings do not balance: their amounts add up to 5.00"},
      {"amount1 %a1\naccount2 e:Food\namount2 %a2\naccount3 e:Home\namount3 0.0001\n",
       "the postings do not balance: their amounts add up to -4.9999"},
      {"account2 e:Food\naccount3 e:Home\namount3 %a3\n",
       "postings 1 and 2 have no amount: only one posting may take the amount that balances "
       "the others"},
      {"amount %a1\naccount2 e:Food\naccount3 [envelope:a]\namount3 %a3\n",
       "the virtual postings [...] do not balance: their amounts add up to 5.00"},
      {"amount %a1\naccount2 e:Food\naccount3 [envelope:a]\naccount4 [envelope:b]\n",
       "postings 3 and 4 have no amount: only one posting may take the amount that balances "
       "the others"},
      {"amount1 %a1\n", "the rules set no posting but account1's (give account2)"},
      {"amount %a1\naccount2 [assets:savings]\n",
       "account2 \"[assets:savings]\" is a virtual posting: it does not balance the "
       "transaction and names no category"},
      {"account1 (assets:bank)\namount %a1\naccount2 e:Food\n",
       "account1 \"(assets:bank)\" is a virtual posting: the amounts are seen from account1"},
      {"amount1 %a1\naccount2 e:Food\naccount3 e:Home\namount3 5,00x\n",
       "amount3: amount \"5,00x\" is not a number"},
      {"amount1 %a1\naccount2 e:Food\naccount3 e:Home\namount3-in 1\namount3-out 2\n",
       "amount3: both amount3-in and amount3-out have an amount"},
      {"account2 e:Food\namount2 900000000000000\naccount3 e:Home\namount3 900000000000000\n",
       "the postings' amounts add up to more than an amount can hold"},
      {"amount1 %a1\naccount2 e:Food\naccount3 e:Home\namount3 %7\n",
       "the row has 5 fields where amount3 takes field 7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rules);
    const StatementRead read = ReadWith(kHeader + std::string(c.rules), kRecord);
    EXPECT_TRUE(read.rows.empty());
    ASSERT_EQ(read.problems.size(), 1u);
    EXPECT_EQ(read.problems[0].line, 1);
    EXPECT_EQ(read.problems[0].reason, c.reason);
  }
}

// newest-first turns the records around, not the postings of one.
TEST(RulesPostings, NewestFirstKeepsTheOrderOfARecordsPostings) {
  const StatementRead read =
      ReadWith("newest-first\n" + std::string(kHeader) +
                   "amount1 %a1\naccount2 e:Food\namount2 %a2\naccount3 e:Home\namount3 %a3\n",
               "2024-01-11,Later,-3.00,2.00,1.00\n" + std::string(kRecord));
  EXPECT_TRUE(read.problems.empty());
  const Rows expected = {
      {"e:Food", -184000}, {"e:Home", -50000}, {"e:Food", -20000}, {"e:Home", -10000}};
  EXPECT_EQ(RowsOf(read), expected);
  ASSERT_EQ(read.rows.size(), 4u);
  EXPECT_EQ(read.rows[0].line, 2);
  EXPECT_EQ(read.rows[3].line, 1);
}

// The default category stands for every posting without an account.
TEST(RulesPostings, TheDefaultCategoryTakesEveryPostingWithoutAnAccount) {
  const StatementRead read =
      ReadWith(std::string(kHeader) + "amount1 %a1\namount2 %a2\namount3 %a3\n", kRecord, "Misc");
  EXPECT_TRUE(read.problems.empty());
  const Rows expected = {{"Misc", -184000}, {"Misc", -50000}};
  EXPECT_EQ(RowsOf(read), expected);
}

// OFX and QIF rows carry their own amount: a rule that adds a posting
// there makes a bad row rather than one that silently drops it.
TEST(RulesPostings, ARowWithoutColumnsTakesNoThirdPosting) {
  std::vector<StatementProblem> problems;
  const CsvRules rules = CsvRules::Parse(SystemFileOps(),
                                         "if %payee market\n account2 e:Food\n"
                                         " account3 e:Home\n amount3 5\n"
                                         "if %payee kiosk\n account2 e:Food\n account3 \n",
                                         "bank.rules", ".", problems);
  ASSERT_TRUE(problems.empty());
  StatementRow row;
  std::string reason;
  EXPECT_FALSE(ApplyRulesToRow(rules, {{"payee", "Market"}}, row, reason));
  EXPECT_EQ(reason,
            "account3 \"e:Home\": a transaction of this statement has account2 alone besides "
            "account1");
  EXPECT_TRUE(ApplyRulesToRow(rules, {{"payee", "Kiosk"}}, row, reason));
  EXPECT_EQ(reason, "");
  EXPECT_EQ(row.account, "e:Food");
}

}  // namespace
}  // namespace coinspring::test
