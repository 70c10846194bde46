// The OFX reader's own reading of each transaction's date and amount: what
// is no day, no amount or no zone is a bad row with its line and reason,
// and the values are paired with libofx's transactions however the tags
// are written.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "import/ofx_reader.h"
#include "ledger/record_file.h"
#include "support/zone_scope.h"

namespace coinspring::test {
namespace {

// Runs whole statements through ReadStatementOfx and compares the rows and problems with what was
// written. A Transaction holds raw tag text, so a test can write values that are no date or
// amount; Ofx1 sets a list of them into a statement, and LineOf tells on which line each one
// begins. Ofx1 and LineOf depend on each other: a line added to the header or to a transaction
// changes every expected line.
struct Transaction {
  std::string posted;
  std::string amount;
  std::string fitid;
  std::string name = "Shop";
};

// A version 1 statement (SGML: leaf values without end tags), one line a
// tag, so that the first STMTTRN is on line 13 and each takes 8 lines.
std::string Ofx1(const std::vector<Transaction>& transactions,
                 const std::string& open = "<STMTTRN>", const std::string& close = "</STMTTRN>") {
  std::string text =
      "OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\nSECURITY:NONE\nENCODING:USASCII\n"
      "CHARSET:1252\nCOMPRESSION:NONE\nOLDFILEUID:NONE\nNEWFILEUID:NONE\n\n"
      "<OFX><SIGNONMSGSRSV1><SONRS><STATUS><CODE>0<SEVERITY>INFO</STATUS>"
      "<DTSERVER>20240201<LANGUAGE>ENG</SONRS></SIGNONMSGSRSV1>\n"
      "<BANKMSGSRSV1><STMTTRNRS><TRNUID>1<STATUS><CODE>0<SEVERITY>INFO</STATUS><STMTRS>"
      "<CURDEF>EUR<BANKACCTFROM><BANKID>1<ACCTID>2<ACCTTYPE>CHECKING</BANKACCTFROM>"
      "<BANKTRANLIST><DTSTART>20240101<DTEND>20240131\n";
  // The start tag, TRNTYPE, DTPOSTED, TRNAMT, FITID, NAME, MEMO and the end tag take one line
  // each, which makes the 8 lines. A value that held a line break would shift the transactions
  // after it.
  for (const Transaction& t : transactions)
    text += open + "\n<TRNTYPE>DEBIT\n<DTPOSTED>" + t.posted + "\n<TRNAMT>" + t.amount +
            "\n<FITID>" + t.fitid + "\n<NAME>" + t.name + "\n<MEMO>m\n" + close + "\n";
  text +=
      "</BANKTRANLIST><LEDGERBAL><BALAMT>0<DTASOF>20240131</LEDGERBAL>"
      "</STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\n";
  return text;
}

int LineOf(std::size_t k) { return 13 + static_cast<int>(k) * 8; }

TEST(OfxValues, WhatIsNoDayNoAmountOrNoZoneIsABadRowNamedByItsLine) {
  struct Case {
    Transaction t;
    std::string reason;
  };
  // The reasons tell apart how far the reading got. "2024" and "202401" are too short to be a
  // date, while "20241301" has the eight digits but names month 13. Hour 25 is a bad time after a
  // good day, and a zone is refused both when its hours are out of range and when they are no
  // number. The FITIDs differ from case to case but play no part in the reasons.
  const std::vector<Case> cases = {
      {{"20241301", "-1.00", "a"}, "DTPOSTED \"20241301\" is no day"},
      {{"20240100", "-1.00", "b"}, "DTPOSTED \"20240100\" is no day"},
      {{"20230229120000", "-1.00", "c"}, "DTPOSTED \"20230229120000\" is no day"},
      {{"2024", "-1.00", "d"}, "DTPOSTED \"2024\" is no date (YYYYMMDD, then the time)"},
      {{"202401", "-1.00", "e"}, "DTPOSTED \"202401\" is no date (YYYYMMDD, then the time)"},
      {{"20240115250000", "-1.00", "f"}, "DTPOSTED \"20240115250000\" is no time of day"},
      {{"20240115x", "-1.00", "g"},
       "DTPOSTED \"20240115x\" has more than a date, a time and a zone"},
      {{"20240115120000[-27:XYZ]", "-1.00", "h"},
       "DTPOSTED \"20240115120000[-27:XYZ]\" has a zone offset out of range (-12 to +14 hours)"},
      {{"20240115120000[+99]", "-1.00", "i"},
       "DTPOSTED \"20240115120000[+99]\" has a zone offset out of range (-12 to +14 hours)"},
      {{"20240115120000[+5x:EST]", "-1.00", "j"},
       "DTPOSTED \"20240115120000[+5x:EST]\" has a zone offset that is no number of hours"},
      {{"20240115120000[:EST]", "-1.00", "k"},
       "DTPOSTED \"20240115120000[:EST]\" has a zone offset that is no number of hours"},
      {{"20240115", "12abc", "l"}, "TRNAMT \"12abc\" is no amount"},
      {{"20240115", "", "m"}, "TRNAMT is empty"},
      {{"20240115", "0x10", "n"}, "TRNAMT \"0x10\" is no amount"},
      {{"20240115", "1.23456", "o"}, "TRNAMT \"1.23456\" has more than four decimals"},
      {{"20240115", "1e3", "p"}, "TRNAMT \"1e3\" is no amount"},
      {{"20240115", "-", "q"}, "TRNAMT \"-\" is no amount"},
      {{"20240115", "1,000.00", "r"}, "TRNAMT \"1,000.00\" is no amount"},
      {{"20240115", "12345678901234.00", "s"}, "TRNAMT \"12345678901234.00\" is too large"},
  };
  // Every bad one between two good ones: the good ones stay, in their own
  // year, and the bad one is named by its line.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t.posted + " / " + c.t.amount);
    const std::string text =
        Ofx1({{"20240110", "-2.00", "before"}, c.t, {"20240120", "-3.00", "after"}});
    const StatementRead read = ReadStatementOfx(SystemFileOps(), text, "s.ofx", nullptr);
    // The checks below index both rows, so the test stops here if a good one was lost or the bad
    // one was let through.
    ASSERT_EQ(read.rows.size(), 2u);
    EXPECT_EQ((std::array{read.rows[0].year, read.rows[0].month, read.rows[0].day}),
              (std::array{2024, 1, 10}));
    EXPECT_EQ((std::array{read.rows[1].year, read.rows[1].month, read.rows[1].day}),
              (std::array{2024, 1, 20}));
    ASSERT_EQ(read.problems.size(), 1u);
    EXPECT_EQ(read.problems[0].file, "s.ofx");
    // The bad transaction is the second of three, so its line is 13 + 8 = 21, that of its STMTTRN
    // and not of the faulty tag.
    EXPECT_EQ(read.problems[0].line, LineOf(1));
    EXPECT_EQ(read.problems[0].reason, c.reason);
  }
}

TEST(OfxValues, AmountsAndDatesAsBanksWriteThem) {
  struct Case {
    Transaction t;
    std::array<int, 3> day;
    Currency amount;
  };
  // The amounts are in ten-thousandths: "-12.5" is -125000 and "-0,0001", with a comma as decimal
  // mark, is -1. A digit may be missing on either side of the point, as in ".25" and "3.". The
  // largest has 13 digits before the point and gives 99999999999999999; the 14 digits in the test
  // above are too large. The dates sit at the edges of a day: midnight at +14 is still the day
  // before in UTC, yet the row keeps January 1.
  const std::vector<Case> cases = {
      {{"20240115", "-12.5", "a"}, {2024, 1, 15}, -125000},
      {{"20240115", "+7", "b"}, {2024, 1, 15}, 70000},
      {{"20240115", "-0,0001", "c"}, {2024, 1, 15}, -1},
      {{"20240115", ".25", "d"}, {2024, 1, 15}, 2500},
      {{"20240115", "3.", "e"}, {2024, 1, 15}, 30000},
      {{"20240229235959.999[-12:BIT]", "1", "f"}, {2024, 2, 29}, 10000},
      {{"20240101000000[+14:LINT]", "1", "g"}, {2024, 1, 1}, 10000},
      {{"20240101000000 [+5.75:NPT]", "1", "h"}, {2024, 1, 1}, 10000},
      {{"202401010930[0]", "1", "i"}, {2024, 1, 1}, 10000},
      {{"20241231", "9999999999999.9999", "j"}, {2024, 12, 31}, 99999999999999999},
  };
  // All cases go into one statement, so row k must come from case k, and a single refused case
  // would shift the rows after it.
  std::vector<Transaction> transactions;
  for (const Case& c : cases) transactions.push_back(c.t);
  const StatementRead read = ReadStatementOfx(SystemFileOps(), Ofx1(transactions), "s", nullptr);
  // The streamed reason is evaluated only when the check fails, and then problems[0] exists.
  EXPECT_TRUE(read.problems.empty()) << read.problems[0].reason;
  ASSERT_EQ(read.rows.size(), cases.size());
  for (std::size_t k = 0; k < cases.size(); ++k) {
    SCOPED_TRACE(cases[k].t.posted + " / " + cases[k].t.amount);
    const StatementRow& row = read.rows[k];
    EXPECT_EQ((std::array{row.year, row.month, row.day}), cases[k].day);
    EXPECT_EQ(row.amount, cases[k].amount);
    EXPECT_EQ(row.line, LineOf(k));
  }
}

TEST(OfxValues, TagsWithBlanksAndAnyCaseKeepTheWrittenDayInEveryZone) {
  // Both times fall on another day in UTC: 23:30 on the 16th at -5 is 04:30 on the 17th, and 00:30
  // on the 17th at +9 is 15:30 on the 16th. Converting to any of the three zones below would move
  // at least one row to the wrong day.
  const std::vector<Transaction> transactions = {
      {"20240116233000[-5:EST]", "-3.00", "1", "Late"},
      {"20240117003000[+9:JST]", "-4.00", "2", "Early"},
  };
  for (const auto& [open, close] :
       std::vector<std::pair<std::string, std::string>>{{"<STMTTRN >", "</STMTTRN >"},
                                                        {"<stmttrn>", "</stmttrn>"},
                                                        {"<StmtTrn\t>", "</StmtTrn >"}}) {
    // Kiritimati is 14 hours ahead of UTC and Honolulu 10 behind. Converted to local time, the
    // first transaction would move to the 17th in Kiritimati and the second to the 16th in
    // Honolulu, so each zone catches a different mistake.
    for (const char* zone : {"UTC", "Pacific/Kiritimati", "Pacific/Honolulu"}) {
      SCOPED_TRACE(open + " in " + zone);
      const ZoneScope scope(zone);
      const StatementRead read =
          ReadStatementOfx(SystemFileOps(), Ofx1(transactions, open, close), "s", nullptr);
      // Adds the reason to the output without ending the test, so the row checks still run. The
      // test for empty comes first because problems[0] needs an element.
      if (!read.problems.empty()) ADD_FAILURE() << read.problems[0].reason;
      ASSERT_EQ(read.rows.size(), 2u);
      EXPECT_EQ((std::array{read.rows[0].year, read.rows[0].month, read.rows[0].day}),
                (std::array{2024, 1, 16}));
      EXPECT_EQ((std::array{read.rows[1].year, read.rows[1].month, read.rows[1].day}),
                (std::array{2024, 1, 17}));
      // The description is the NAME alone; the MEMO "m" that Ofx1 writes is not in it.
      EXPECT_EQ(read.rows[0].description, "Late");
      EXPECT_EQ(read.rows[1].line, LineOf(1));
    }
  }
}

// Rows keep their own values when the transactions share a FITID, lack
// one, or a value tag is written in lower case with blanks.
TEST(OfxValues, EachTransactionKeepsItsOwnValues) {
  std::string text = Ofx1({{"20240105", "-1.00", "same", "One"},
                           {"20240106", "-2.00", "same", "Two"},
                           {"20240107", "-3.00", "", "Three"},
                           {"20240108", "-4.00", "x4", "Four"}});
  const std::size_t at = text.find("<DTPOSTED>20240108");
  // Replaces only the 10 characters of the tag "<DTPOSTED>" and leaves its value. No line break is
  // added, so LineOf still holds for the fourth transaction.
  text.replace(at, 10, "< dtposted >");
  const StatementRead read = ReadStatementOfx(SystemFileOps(), text, "s", nullptr);
  EXPECT_TRUE(read.problems.empty());
  ASSERT_EQ(read.rows.size(), 4u);
  for (std::size_t k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(read.rows[k].day, 5 + static_cast<int>(k));
    EXPECT_EQ(read.rows[k].amount, -static_cast<Currency>(k + 1) * kCurrencyScale);
    EXPECT_EQ(read.rows[k].line, LineOf(k));
  }
  // The third transaction is the one with an empty FITID, and it still keeps its own name.
  EXPECT_EQ(read.rows[2].description, "Three");
}

}  // namespace
}  // namespace coinspring::test
