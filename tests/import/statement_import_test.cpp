// Bank statements into the books: the pieces a rules file is read with
// (separated records, dates, amounts, rules), the OFX and QIF readers, and
// the import into the years' ledgers, each entry once and all or nothing.
#include "import/statement_import.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "import/import_commit.h"
#include "import/ofx_reader.h"
#include "import/qif_reader.h"
#include "import/statement_csv.h"
#include "ledger/data_lock.h"
#include "ledger/record_file.h"
#include "support/faulty_file_ops.h"
#include "support/temp_dir.h"
#include "support/zone_scope.h"
#include "texts/entries_text.h"

namespace coinspring::test {
namespace {

namespace fs = std::filesystem;

// ---- the pieces ---------------------------------------------------------------

TEST(StatementPieces, SeparatedRecordsKeepQuotedSeparatorsQuotesAndLineBreaks) {
  // The byte order mark is a literal of its own because the `a` after it would otherwise be read
  // as part of the hex escape. The mark is dropped, an empty line gives no record but is counted,
  // and a line break inside quotes becomes one space, CRLF as well as LF.
  const std::vector<SeparatedRecord> records = SplitSeparated(
      "\xEF\xBB\xBF"
      "a;\"b; c\";\"say \"\"hi\"\"\"\r\n"
      "\r\n"
      "\"two\r\nlines\";\"x\ny\";last\n"
      "end;;",
      ';');
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].line, 1);
  EXPECT_EQ(records[0].fields, (std::vector<std::string>{"a", "b; c", "say \"hi\""}));
  EXPECT_EQ(records[1].line, 3);
  EXPECT_EQ(records[1].fields, (std::vector<std::string>{"two lines", "x y", "last"}));
  EXPECT_EQ(records[2].line, 6);  // after the two quoted line breaks
  EXPECT_EQ(records[2].fields, (std::vector<std::string>{"end", "", ""}));
  // A quote that is not closed still gives a record, marked so that the caller can refuse it.
  EXPECT_TRUE(SplitSeparated("a,\"open", ',')[0].unterminatedQuote);
}

TEST(StatementPieces, AmountsAsBanksWriteThem) {
  struct Case {
    const char* text;
    // Without a mark the parser decides for itself: in 1.234.567,89 the last separator is the
    // decimal one, and in 12,5 the lone comma is. With a mark the other sign groups, so 1,234 with
    // a dot as the mark is 1234.
    std::optional<char> mark;
    // An empty text and a lone minus give no amount and no reason, which means a blank field,
    // while no amount with a reason means a bad one. Values are in ten-thousandths: 12.50 is
    // 125000, and a fifth decimal is refused rather than rounded.
    std::optional<Currency> amount;
    const char* reason;
  } cases[] = {
      {"-1.234,50", ',', -12345000, ""},
      {"1.234.567,89", std::nullopt, 12345678900, ""},
      {"1,234.56", std::nullopt, 12345600, ""},
      {"1,234", '.', 12340000, ""},
      {"12,5", std::nullopt, 125000, ""},
      {"12.50-", std::nullopt, -125000, ""},
      {"(12.50)", std::nullopt, -125000, ""},
      {"--5", std::nullopt, 50000, ""},
      {"+7", std::nullopt, 70000, ""},
      {"$-12.00", std::nullopt, -120000, ""},
      {"-12,00 EUR", ',', -120000, ""},
      {"1 234,50", ',', 12345000, ""},
      {"1'234.50", '.', 12345000, ""},
      {".5", std::nullopt, 5000, ""},
      {"", std::nullopt, std::nullopt, ""},
      {"-", std::nullopt, std::nullopt, ""},
      {"abc", std::nullopt, std::nullopt, "amount \"abc\" is not a number"},
      {"1.23456", '.', std::nullopt, "amount \"1.23456\" has more than four decimals"},
      {"1,2,3", ',', std::nullopt, "amount \"1,2,3\" is not a number"},
      {"12 34x5", std::nullopt, std::nullopt, "amount \"12 34x5\" is not a number"},
      {"99999999999999999", '.', std::nullopt, "amount \"99999999999999999\" is too large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string reason;
    // Signs combine: two minuses cancel in --5, and a trailing minus or parentheses make the
    // amount negative.
    EXPECT_EQ(ParseStatementAmount(c.text, c.mark, reason), c.amount);
    EXPECT_EQ(reason, c.reason);
  }
}

TEST(StatementPieces, DatesInTheFormatTheRulesName) {
  struct Case {
    const char* text;
    // No format means the year first, with - or / between, so 15.01.2024 is refused without one.
    // Two-digit years are 2024 for 24 and 1999 for 99.
    std::optional<std::string> format;
    std::optional<std::array<int, 3>> date;
  } cases[] = {
      {"15.01.2024", "%d.%m.%Y", std::array{2024, 1, 15}},
      {"1/5/24", "%m/%d/%y", std::array{2024, 1, 5}},
      {"01/05/99", "%m/%d/%y", std::array{1999, 1, 5}},
      {"3/7/2024", "%-m/%-d/%Y", std::array{2024, 3, 7}},
      {"2024-02-29", std::nullopt, std::array{2024, 2, 29}},
      {"2024/3/1", std::nullopt, std::array{2024, 3, 1}},
      {"2023-02-29", std::nullopt, std::nullopt},
      {"07-Mar-2024", "%d-%b-%Y", std::array{2024, 3, 7}},
      {"2024-03-07 13:45:00", "%Y-%m-%d %H:%M:%S", std::array{2024, 3, 7}},
      {"15.01.2024 extra", "%d.%m.%Y", std::nullopt},
      {"15.01.2024", std::nullopt, std::nullopt},
      {"13/01/2024", "%m/%d/%Y", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The whole text has to fit, so words after the year are refused, and the day has to exist: 29
    // February passes for 2024 and not for 2023. A time named in the format is read and dropped.
    const std::optional<StatementDate> d = ParseStatementDate(c.text, c.format);
    ASSERT_EQ(d.has_value(), c.date.has_value());
    if (d) {
      EXPECT_EQ((std::array{d->year, d->month, d->day}), *c.date);
    }
  }
}

// Takes the rules as text, so the tests of the pieces need no rules file. Faults in the rules come
// back in `problems` and do not throw, which lets a test look at several of them at once.
CsvRules RulesOf(const std::string& text, std::vector<StatementProblem>& problems) {
  return CsvRules::Parse(SystemFileOps(), text, "bank.rules", ".", problems);
}

TEST(StatementPieces, RulesAssignInterpolateAndMatchLikeHledger) {
  std::vector<StatementProblem> problems;
  // Later assignments win over earlier ones, so the defaults stand first and the if blocks after
  // them. A pattern without a field is searched in the whole record, one with %payee or %memo in
  // that field, whatever the case of the letters. The & line narrows the one above: both have to
  // match.
  const CsvRules rules = RulesOf(
      "# a comment\n"
      "fields date, payee, memo, amount\n"
      "description %payee %memo\n"
      "account2 expenses:Misc\n"
      "if grocer\n"
      " account2 expenses:Food\n"
      "if\n"
      "%payee ^acme\n"
      "& %memo refund\n"
      " account2 income:Refunds\n"
      " description refund from %payee\n"
      "if %memo IGNORE\n"
      " skip\n"
      "if %payee ^STOP$\n"
      " end\n",
      problems);
  EXPECT_TRUE(problems.empty());
  auto apply = [&](std::vector<std::string> f) {
    std::string joined;
    for (const std::string& s : f) joined += (joined.empty() ? "" : ",") + s;
    return rules.Apply(f, {}, joined);
  };
  CsvRules::Outcome o = apply({"2024-01-01", " Big Grocer ", "weekly", "-3"});
  EXPECT_EQ(o.get("description"), "Big Grocer weekly");
  EXPECT_EQ(o.get("account2"), "expenses:Food");
  EXPECT_EQ(o.get("amount"), "-3");
  o = apply({"2024-01-01", "ACME Ltd", "refund 12", "5"});
  EXPECT_EQ(o.get("account2"), "income:Refunds");
  EXPECT_EQ(o.get("description"), "refund from ACME Ltd");
  o = apply({"2024-01-01", "ACME Ltd", "order", "-5"});  // the & half fails
  EXPECT_EQ(o.get("account2"), "expenses:Misc");
  // skip and end are flags of the outcome: Apply reports them and leaves acting on them to its
  // caller.
  EXPECT_TRUE(apply({"2024-01-01", "x", "please ignore", "1"}).skip);
  EXPECT_TRUE(apply({"2024-01-01", "stop", "", "1"}).end);

  problems.clear();
  RulesOf("fields date, amount\nfrobnicate 3\nif (\n account2 x\nif x\n bogus y\n", problems);
  ASSERT_EQ(problems.size(), 3u);
  EXPECT_EQ(problems[0].line, 2);
  EXPECT_EQ(problems[0].reason, "unknown rule \"frobnicate\"");
  EXPECT_EQ(problems[1].line, 3);
  EXPECT_EQ(problems[2].line, 6);
}

TEST(StatementPieces, DebitAndCreditColumnsGiveOneSignedAmount) {
  std::vector<StatementProblem> problems;
  const CsvRules rules = RulesOf(
      "skip 1\nfields date, description, amount-out, amount-in\ndate-format %m/%d/%Y\n", problems);
  const StatementRead read = ReadStatementCsv(
      "Date,Description,Debit,Credit\n"
      "01/05/2024,Coffee,3.50,\n"
      "01/06/2024,Pay,,\"1,000.00\"\n"
      "01/07/2024,Both,1.00,2.00\n"
      "01/08/2024,Neither,,\n"
      "13/08/2024,Bad date,1.00,\n",
      "us.csv", rules, "");
  // A bad row is set aside and the rest is still read, so rows and problems are filled side by
  // side. amount-out turns 3.50 into -35000, amount-in keeps its sign. With no account2 in the
  // rules the sign picks the account: expenses:unknown for money out, income:unknown for money in.
  ASSERT_EQ(read.rows.size(), 2u);
  EXPECT_EQ(read.rows[0].amount, -35000);
  EXPECT_EQ(read.rows[0].account, "expenses:unknown");
  EXPECT_EQ(read.rows[1].amount, 10000000);
  EXPECT_EQ(read.rows[1].account, "income:unknown");
  ASSERT_EQ(read.problems.size(), 3u);
  EXPECT_EQ(read.problems[0].line, 4);
  EXPECT_EQ(read.problems[0].reason, "both amount-in and amount-out have an amount");
  EXPECT_EQ(read.problems[1].reason, "neither amount-in nor amount-out has an amount");
  EXPECT_EQ(read.problems[2].reason, "date \"13/08/2024\" does not fit the date-format %m/%d/%Y");
}

// ---- OFX and QIF ---------------------------------------------------------------

// A statement of version 1 (SGML, no closing tags on the values) as the
// format's documentation shows one.
const std::string kOfx1 =
    "OFXHEADER:100\r\nDATA:OFXSGML\r\nVERSION:102\r\nSECURITY:NONE\r\nENCODING:USASCII\r\n"
    "CHARSET:1252\r\nCOMPRESSION:NONE\r\nOLDFILEUID:NONE\r\nNEWFILEUID:NONE\r\n\r\n"
    "<OFX>\r\n<SIGNONMSGSRSV1><SONRS><STATUS><CODE>0<SEVERITY>INFO</STATUS>\r\n"
    "<DTSERVER>20240201120000<LANGUAGE>ENG</SONRS></SIGNONMSGSRSV1>\r\n"
    "<BANKMSGSRSV1><STMTTRNRS><TRNUID>1<STATUS><CODE>0<SEVERITY>INFO</STATUS>\r\n"
    "<STMTRS><CURDEF>USD<BANKACCTFROM><BANKID>123456789<ACCTID>0001<ACCTTYPE>CHECKING"
    "</BANKACCTFROM>\r\n"
    "<BANKTRANLIST><DTSTART>20231201<DTEND>20240131\r\n"
    "<STMTTRN>\r\n<TRNTYPE>DEBIT\r\n<DTPOSTED>20231231\r\n<TRNAMT>-12.50\r\n<FITID>1\r\n"
    "<NAME>Corner Cafe\r\n<MEMO>coffee\r\n</STMTTRN>\r\n"
    "<STMTTRN>\r\n<TRNTYPE>DEBIT\r\n<DTPOSTED>20240116233000[-5:EST]\r\n<TRNAMT>-3.00\r\n"
    "<FITID>2\r\n<MEMO>Kiosk\r\n</STMTTRN>\r\n"
    "<STMTTRN>\r\n<TRNTYPE>CREDIT\r\n<DTPOSTED>20240117003000[+9:JST]\r\n<TRNAMT>1000.00\r\n"
    "<FITID>3\r\n<NAME>Salary &amp; Co\r\n</STMTTRN>\r\n"
    "</BANKTRANLIST><LEDGERBAL><BALAMT>100.00<DTASOF>20240131</LEDGERBAL>\r\n"
    "</STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\r\n";

// The same statement as version 2 (XML).
const std::string kOfx2 =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
    "<?OFX OFXHEADER=\"200\" VERSION=\"211\" SECURITY=\"NONE\" OLDFILEUID=\"NONE\" "
    "NEWFILEUID=\"NONE\"?>\n"
    "<OFX><SIGNONMSGSRSV1><SONRS><STATUS><CODE>0</CODE><SEVERITY>INFO</SEVERITY></STATUS>"
    "<DTSERVER>20240201120000</DTSERVER><LANGUAGE>ENG</LANGUAGE></SONRS></SIGNONMSGSRSV1>\n"
    "<CREDITCARDMSGSRSV1><CCSTMTTRNRS><TRNUID>1</TRNUID><STATUS><CODE>0</CODE>"
    "<SEVERITY>INFO</SEVERITY></STATUS><CCSTMTRS><CURDEF>EUR</CURDEF>"
    "<CCACCTFROM><ACCTID>4111</ACCTID></CCACCTFROM>\n"
    "<BANKTRANLIST><DTSTART>20231201</DTSTART><DTEND>20240131</DTEND>\n"
    "<STMTTRN><TRNTYPE>DEBIT</TRNTYPE><DTPOSTED>20231231</DTPOSTED><TRNAMT>-12.50</TRNAMT>"
    "<FITID>1</FITID><NAME>Corner Cafe</NAME><MEMO>coffee</MEMO></STMTTRN>\n"
    "<STMTTRN><TRNTYPE>DEBIT</TRNTYPE><DTPOSTED>20240116233000[-5:EST]</DTPOSTED>"
    "<TRNAMT>-3.00</TRNAMT><FITID>2</FITID><MEMO>Kiosk</MEMO></STMTTRN>\n"
    "<STMTTRN><TRNTYPE>CREDIT</TRNTYPE><DTPOSTED>20240117003000[+9:JST]</DTPOSTED>"
    "<TRNAMT>1000.00</TRNAMT><FITID>3</FITID><NAME>Salary &amp; Co</NAME></STMTTRN>\n"
    "</BANKTRANLIST><LEDGERBAL><BALAMT>100.00</BALAMT><DTASOF>20240131</DTASOF></LEDGERBAL>"
    "</CCSTMTRS></CCSTMTTRNRS></CREDITCARDMSGSRSV1></OFX>\n";

TEST(StatementReaders, OfxOfBothVersionsGivesTheWrittenDaysInEveryZone) {
  for (const std::string* text : {&kOfx1, &kOfx2}) {
    EXPECT_TRUE(LooksLikeOfx(*text));
    // The day is the one written, not that of the instant: 23:30 at -5 is already the 17th in UTC
    // and stays the 16th, 00:30 at +9 is still the 16th in UTC and stays the 17th. The zones run
    // from ten hours behind UTC to fourteen ahead, so a conversion to local time would show.
    for (const char* zone : {"UTC", "Pacific/Honolulu", "Pacific/Kiritimati", "America/New_York"}) {
      SCOPED_TRACE(std::string(text == &kOfx1 ? "OFX 1 in " : "OFX 2 in ") + zone);
      const ZoneScope scope(zone);
      // No rules are given, so the description comes from NAME, or from MEMO if there is none,
      // with the escaped ampersand decoded. The second text is a credit card statement, whose
      // transactions sit inside other elements than a bank statement's.
      const StatementRead read = ReadStatementOfx(SystemFileOps(), *text, "s.ofx", nullptr);
      EXPECT_TRUE(read.problems.empty());
      ASSERT_EQ(read.rows.size(), 3u);
      const StatementRow& a = read.rows[0];
      const StatementRow& b = read.rows[1];
      const StatementRow& c = read.rows[2];
      EXPECT_EQ((std::array{a.year, a.month, a.day}), (std::array{2023, 12, 31}));
      EXPECT_EQ(a.amount, -125000);
      EXPECT_EQ(a.description, "Corner Cafe");
      EXPECT_EQ((std::array{b.year, b.month, b.day}), (std::array{2024, 1, 16}));
      EXPECT_EQ(b.description, "Kiosk");  // no NAME: the memo
      EXPECT_EQ((std::array{c.year, c.month, c.day}), (std::array{2024, 1, 17}));
      EXPECT_EQ(c.amount, 10000000);
      EXPECT_EQ(c.description, "Salary & Co");
    }
  }
  // A header with no OFX element after it is a problem; an empty result without one would look
  // like a statement with no transactions.
  EXPECT_EQ(ReadStatementOfx(SystemFileOps(), "OFXHEADER:100\nnothing else", "x.ofx", nullptr)
                .problems.size(),
            1u);
}

TEST(StatementReaders, OfxTransactionsMeetTheRulesByPayeeAndMemo) {
  std::vector<StatementProblem> problems;
  const CsvRules rules = RulesOf(
      "if %payee cafe\n account2 expenses:Food\n description %payee: %memo\n"
      "if %memo kiosk\n account2 expenses:Misc\n",
      problems);
  const StatementRead read = ReadStatementOfx(SystemFileOps(), kOfx1, "s.ofx", &rules);
  // %payee is the NAME and %memo the MEMO. The kiosk has no NAME, so its rule looks at the memo.
  // The salary meets no rule and keeps an empty account, unlike a CSV row, which gets an unknown
  // account by its sign.
  ASSERT_EQ(read.rows.size(), 3u);
  EXPECT_EQ(read.rows[0].account, "expenses:Food");
  EXPECT_EQ(read.rows[0].description, "Corner Cafe: coffee");
  EXPECT_EQ(read.rows[1].account, "expenses:Misc");
  EXPECT_EQ(read.rows[2].account, "");

  // A virtual counterpart makes the transaction a bad row.
  const CsvRules virtualRules = RulesOf("if %payee salary\n account2 [assets:savings]\n", problems);
  const StatementRead bad = ReadStatementOfx(SystemFileOps(), kOfx1, "s.ofx", &virtualRules);
  EXPECT_EQ(bad.rows.size(), 2u);
  ASSERT_EQ(bad.problems.size(), 1u);
  // Compared with the line of the good reading, so the test does not depend on where the
  // transaction stands in the text. The other two transactions remain as rows.
  EXPECT_EQ(bad.problems[0].line, read.rows[2].line);
  EXPECT_EQ(bad.problems[0].reason,
            "account2 \"[assets:savings]\" is a virtual posting: it does not balance the "
            "transaction and names no category");
}

TEST(StatementReaders, QifDatesFromTheRulesOrFromAFileThatLeavesNoDoubt) {
  const std::string monthFirst =
      "!Type:Bank\nD01/15'24\nT-1,234.56\nPCorner Cafe\nMcoffee\nLFood\n^\n"
      "D2/3/2024\nU500.00\nPEmployer\nLSalary:Bonus\n^\n";
  // The 15 cannot be a month, so the file is month first and 2/3 is 3 February. The year after an
  // apostrophe, '24, is 2024. U gives the amount where a record has no T, and L is taken as the
  // account unchanged.
  StatementRead read = ReadStatementQif(monthFirst, "a.qif", nullptr);
  EXPECT_TRUE(LooksLikeQif(monthFirst));
  ASSERT_TRUE(read.problems.empty()) << read.problems[0].reason;
  ASSERT_EQ(read.rows.size(), 2u);
  EXPECT_EQ((std::array{read.rows[0].year, read.rows[0].month, read.rows[0].day}),
            (std::array{2024, 1, 15}));
  EXPECT_EQ(read.rows[0].amount, -12345600);
  EXPECT_EQ(read.rows[0].account, "Food");
  EXPECT_EQ(read.rows[0].line, 2);
  EXPECT_EQ((std::array{read.rows[1].month, read.rows[1].day}), (std::array{2, 3}));
  EXPECT_EQ(read.rows[1].account, "Salary:Bonus");

  // 25/1 settles the order for 2/3 as well.
  read = ReadStatementQif("!Type:CCard\nD25/1/2024\nT-1\n^\nD2/3/2024\nT-2\n^\n", "b.qif", nullptr);
  ASSERT_EQ(read.rows.size(), 2u);
  EXPECT_EQ((std::array{read.rows[1].month, read.rows[1].day}), (std::array{3, 2}));

  // Nothing tells: a bad row, unless the rules say.
  const std::string doubtful = "!Type:Cash\nD2/3/2024\nT-2\nPx\n^\nD4/4/2024\nT-1\n^\n";
  read = ReadStatementQif(doubtful, "c.qif", nullptr);
  // 2/3 is in doubt, but 4/4 is the same day in both orders, so there is one problem and not two.
  ASSERT_EQ(read.problems.size(), 1u);
  EXPECT_EQ(read.problems[0].line, 2);
  EXPECT_NE(read.problems[0].reason.find("may be M/D or D/M"), std::string::npos);
  std::vector<StatementProblem> problems;
  const CsvRules dayFirst = RulesOf("date-format %d/%m/%Y\n", problems);
  read = ReadStatementQif(doubtful, "c.qif", &dayFirst);
  ASSERT_EQ(read.rows.size(), 2u);
  EXPECT_EQ((std::array{read.rows[0].month, read.rows[0].day}), (std::array{3, 2}));

  // Both orders in one file.
  read = ReadStatementQif("!Type:Bank\nD25/1/2024\nT-1\n^\nD1/25/2024\nT-2\n^\n", "d.qif", nullptr);
  // 25/1 fits the day first alone and 1/25 the month first alone. As the file then follows no
  // single order, both rows are bad, not just the second.
  EXPECT_EQ(read.problems.size(), 2u);
}

TEST(StatementReaders, QifTransfersNeedARule) {
  const std::string qif = "!Type:Bank\nD1/20/2024\nT-20\nPTo savings\nL[Savings]\n^\n";
  StatementRead read = ReadStatementQif(qif, "t.qif", nullptr);
  ASSERT_EQ(read.problems.size(), 1u);
  EXPECT_EQ(read.problems[0].reason,
            "\"[Savings]\" is a transfer between accounts, which no rule gives a category");
  std::vector<StatementProblem> problems;
  // The brackets are escaped because the pattern is a regular expression, where [Savings] would
  // match a single letter of that set. The rule's account2 has no brackets, so it is an ordinary
  // account and the row is accepted.
  const CsvRules rules = RulesOf(
      "date-format %m/%d/%Y\nif %category \\[Savings\\]\n account2 assets:Savings\n", problems);
  read = ReadStatementQif(qif, "t.qif", &rules);
  ASSERT_EQ(read.rows.size(), 1u);
  EXPECT_EQ(read.rows[0].account, "assets:Savings");
  EXPECT_EQ(ReadStatementQif("!Type:Invst\nD1/2/2024\n^\n", "i.qif", nullptr).problems.size(), 1u);
}

// ---- the import ---------------------------------------------------------------

class StatementImportTest : public ::testing::Test {
 protected:
  // Leaves 2024 with three categories and no ledger, so the first import makes that file. The
  // order of the rules counts: rows are Food unless salary or miete, found in the record, sets
  // account2 again.
  StatementImportTest() {
    ReplaceCategories(SystemFileOps(), dir / "2024CATS.DAT",
                      std::vector<CategoryRecord>{{"FO", "Food"}, {"RE", "Rent"}, {"SA", "Salary"}},
                      "t.$$$");
    lock = DataDirectoryLock::Acquire(SystemFileOps(), dir.path());
    WriteText("bank.rules",
              "skip 1\nseparator ;\nfields date, payee, amount\ndate-format %d.%m.%Y\n"
              "decimal-mark ,\ndescription %payee\naccount1 assets:bank\n"
              "account2 expenses:food\nif salary\n account2 income:Salary\n"
              "if miete\n account2 expenses:Rent\n");
  }

  void WriteText(const std::string& name, const std::string& text) {
    const std::vector<std::uint8_t> bytes(text.begin(), text.end());
    ReplaceFileAtomically(SystemFileOps(), dir / name, bytes, "w.$$$");
  }
  std::string Path(const std::string& name) const { return (dir / name).string(); }

  // Takes newCategories and page from the fixture at each call, so a test sets them before it
  // imports. `files` lets a test put in operations that fail, while the fixture keeps using the
  // system's for its own reads and writes.
  ImportOutcome Import(std::vector<std::string> names, bool dryRun = false,
                       FileOps& files = SystemFileOps()) {
    ImportRequest request;
    request.dataDir = dir.path();
    request.year = 2024;
    for (const std::string& n : names) request.files.push_back(Path(n));
    request.rulesFile = Path("bank.rules");
    request.newCategories = newCategories;
    request.page = page;
    request.dryRun = dryRun;
    std::istringstream none;
    return ImportStatements(files, lock, request, none);
  }
  std::vector<std::string> List(int year) const {
    std::vector<std::string> lines;
    const fs::path file = dir / LedgerFileName(year);
    if (!fs::exists(file)) return lines;
    for (const LedgerRecord& r : ReadLedger(SystemFileOps(), file)) lines.push_back(ListLine(r));
    return lines;
  }
  std::vector<std::uint8_t> Bytes(const std::string& name) const {
    return ReadFileBytes(SystemFileOps(), dir / name);
  }

  TempDir dir;
  DataDirectoryLock lock;
  bool newCategories = false;
  CodePage page = CodePage::Cp437;
};

// The text is UTF-8 while the ledger holds bytes of the code page; List shows the ä as UTF-8
// again, so the lines can be compared as written.
const std::string kJanuary =
    "Datum;Empfänger;Betrag\n"
    "15.01.2024;Bäcker;-3,20\n"
    "15.01.2024;Bäcker;-3,20\n"
    "16.01.2024;Salary;2.000,00\n";

TEST_F(StatementImportTest, AStatementImportedTwiceAddsNothingTheSecondTime) {
  WriteText("jan.csv", kJanuary);
  ImportOutcome first = Import({"jan.csv"});
  ASSERT_TRUE(first.problems.empty()) << first.problems[0].reason;
  ASSERT_EQ(first.years.size(), 1u);
  EXPECT_EQ(first.years[0].added, 3);  // the two equal rolls both go in
  const std::vector<std::string> once = List(2024);
  EXPECT_EQ(once, (std::vector<std::string>{
                      "01-16-24  SA         2000.00  Salary",
                      "01-15-24  FO           -3.20  Bäcker",
                      "01-15-24  FO           -3.20  Bäcker",
                  }));
  const ImportOutcome second = Import({"jan.csv"});
  ASSERT_EQ(second.years.size(), 1u);
  // The ledger now holds the equal rolls twice and the statement has them twice, so neither is
  // new. Looking for just one equal entry would do here too, but it would drop the second roll in
  // the first import.
  EXPECT_EQ(second.years[0].added, 0);
  EXPECT_EQ(second.years[0].skipped, 3);
  EXPECT_FALSE(second.written);
  EXPECT_EQ(List(2024), once);
  EXPECT_EQ(ImportSummaryLines(second, false),
            std::vector<std::string>{"0 entries added to 2024CWL.DAT, 3 already there"});
}

TEST_F(StatementImportTest, OverlappingStatementsAddTheNewDaysOnly) {
  WriteText("jan.csv", kJanuary);
  ASSERT_TRUE(Import({"jan.csv"}).problems.empty());
  // The next statement repeats the 16th and one of the rolls, and brings a
  // third roll and the 17th.
  WriteText("later.csv",
            "Datum;Empfänger;Betrag\n"
            "15.01.2024;Bäcker;-3,20\n"
            "15.01.2024;Bäcker;-3,20\n"
            "15.01.2024;Bäcker;-3,20\n"
            "16.01.2024;Salary;2.000,00\n"
            "17.01.2024;Miete;-800,00\n");
  const ImportOutcome o = Import({"later.csv"});
  ASSERT_EQ(o.years.size(), 1u);
  // Of five rows, two rolls and the salary are in the ledger. The third roll is new because the
  // statement has three where the ledger has two, and the rent of the 17th is new too.
  EXPECT_EQ(o.years[0].added, 2);
  EXPECT_EQ(o.years[0].skipped, 3);
  EXPECT_EQ(List(2024).size(), 5u);
  EXPECT_EQ(List(2024)[0], "01-17-24  RE         -800.00  Miete");
}

TEST_F(StatementImportTest, AStatementOverTheNewYearFillsBothYears) {
  WriteText("dec.csv",
            "Datum;Empfänger;Betrag\n"
            "30.12.2023;Bäcker;-1,00\n"
            "31.12.2023;Miete;-800,00\n"
            "02.01.2024;Bäcker;-2,00\n");
  const ImportOutcome dry = Import({"dec.csv"}, true);
  ASSERT_TRUE(dry.problems.empty()) << dry.problems[0].reason;
  // The lines of a dry run follow the statement, oldest first here; the ledgers written below list
  // the newest first.
  EXPECT_EQ(ImportSummaryLines(dry, true),
            (std::vector<std::string>{
                "2 entries would be added to 2023CWL.DAT",
                "2023CATS.DAT would be made with the 3 categories of 2024",
                "  2023  12-30-23  FO           -1.00  Bäcker",
                "  2023  12-31-23  RE         -800.00  Miete",
                "1 entry would be added to 2024CWL.DAT",
                "  2024  01-02-24  FO           -2.00  Bäcker",
            }));
  EXPECT_FALSE(fs::exists(dir / "2023CATS.DAT"));
  EXPECT_FALSE(fs::exists(dir / "2024CWL.DAT"));

  ASSERT_TRUE(Import({"dec.csv"}).written);
  // The missing year gets its categories byte for byte from the given year, which is why the rows
  // of 2023 can use the codes FO and RE.
  EXPECT_EQ(Bytes("2023CATS.DAT"), Bytes("2024CATS.DAT"));
  EXPECT_EQ(List(2023), (std::vector<std::string>{"12-31-23  RE         -800.00  Miete",
                                                  "12-30-23  FO           -1.00  Bäcker"}));
  EXPECT_EQ(List(2024), (std::vector<std::string>{"01-02-24  FO           -2.00  Bäcker"}));
}

TEST_F(StatementImportTest, ABadRowInTheLastFileWritesNothingAnywhere) {
  ReplaceLedger(SystemFileOps(), dir / "2024CWL.DAT",
                std::vector<LedgerRecord>{{"01-01-24", "SA", 10000, "old"}}, "t.$$$");
  const std::vector<std::uint8_t> before = Bytes("2024CWL.DAT");
  WriteText("one.csv", "h\n31.12.2023;Bäcker;-1,00\n05.01.2024;Bäcker;-1,00\n");
  WriteText("two.csv", "h\n06.01.2024;Bäcker;-1,00\n07.01.2024;Bäcker;x\n08.01.2024;5\tShop;-1\n");
  const ImportOutcome o = Import({"one.csv", "two.csv"});
  // Both faults are in the second file, and both are found in one run: the row after the bad
  // amount is still checked. The tab lies in the payee, which becomes the note, where a control
  // character is refused.
  ASSERT_EQ(o.problems.size(), 2u);
  EXPECT_EQ(o.problems[0].file, Path("two.csv"));
  EXPECT_EQ(o.problems[0].line, 3);
  EXPECT_EQ(o.problems[0].reason, "amount \"x\" is not a number");
  EXPECT_EQ(o.problems[1].line, 4);
  EXPECT_EQ(o.problems[1].reason, "the note has a control character (U+0009)");
  EXPECT_FALSE(o.written);
  EXPECT_EQ(ImportSummaryLines(o, false).back(), "2 bad rows; nothing was written");
  EXPECT_EQ(Bytes("2024CWL.DAT"), before);
  EXPECT_FALSE(fs::exists(dir / "2023CWL.DAT"));
  EXPECT_FALSE(fs::exists(dir / "2023CATS.DAT"));
}

TEST_F(StatementImportTest, AMissingCategoryIsABadRowOrANewCategory) {
  WriteText(
      "bank.rules",
      "fields date, payee, amount, account\ndescription %payee\naccount2 expenses:%account\n");
  WriteText("s.csv",
            "2024-02-01,Shoes,-50,Clothing\n"
            "2024-02-02,More shoes,-20,clothing\n"
            "2024-02-03,Fuel,-30,Car\n"
            "2024-02-04,Fuel,-30,Food\n");
  ImportOutcome o = Import({"s.csv"});
  ASSERT_EQ(o.problems.size(), 3u);
  EXPECT_EQ(o.problems[0].reason,
            "no category of 2024 is named \"Clothing\" (the account expenses:Clothing)");
  newCategories = true;
  o = Import({"s.csv"}, true);
  ASSERT_TRUE(o.problems.empty());
  // Two spellings that differ in case make one new category, named as first met. Codes come from
  // the names, CL and CA, and the lines stand in order of appearance, while the file is kept in
  // code order.
  EXPECT_EQ(ImportSummaryLines(o, true),
            (std::vector<std::string>{
                "4 entries would be added to 2024CWL.DAT",
                "new category CL Clothing would be added to 2024CATS.DAT",
                "new category CA Car would be added to 2024CATS.DAT",
                "  2024  02-01-24  CL          -50.00  Shoes",
                "  2024  02-02-24  CL          -20.00  More shoes",
                "  2024  02-03-24  CA          -30.00  Fuel",
                "  2024  02-04-24  FO          -30.00  Fuel",
            }));
  ASSERT_TRUE(Import({"s.csv"}).written);
  const std::vector<CategoryRecord> cats = ReadCategories(SystemFileOps(), dir / "2024CATS.DAT");
  ASSERT_EQ(cats.size(), 5u);
  EXPECT_EQ(cats[0].code, FixedText<2>("CA"));  // in code order
  EXPECT_EQ(cats[1].code, FixedText<2>("CL"));
  EXPECT_EQ(List(2024)[1], "02-03-24  CA          -30.00  Fuel");
}

// An account names its category in any case, the code page's letters
// folded as A-Z are.
TEST_F(StatementImportTest, AnAccountFindsItsCategoryWhateverTheCaseOfItsLetters) {
  WriteText(
      "bank.rules",
      "fields date, payee, amount, account\ndescription %payee\naccount2 expenses:%account\n");
  for (CodePage p : {CodePage::Cp437, CodePage::Cp858}) {
    SCOPED_TRACE(static_cast<int>(p));
    page = p;
    // Removes the ledger of the round before, so the counts start from none and no bytes of the
    // other code page are left in it.
    fs::remove(dir / "2024CWL.DAT");
    ReplaceCategories(
        SystemFileOps(), dir / "2024CATS.DAT",
        std::vector<CategoryRecord>{{"AE", FromUtf8(p, "Ärztin")}, {"OL", FromUtf8(p, "Øl")}},
        "t.$$$");
    // 437 has no Ø: only 858 can name that category.
    WriteText("s.csv", std::string("2024-02-01,Termin,-50,ärztin\n"
                                   "2024-02-02,Termin,-20,ÄRZTIN\n") +
                           (p == CodePage::Cp858 ? "2024-02-03,Bier,-30,øl\n" : ""));
    const ImportOutcome o = Import({"s.csv"});
    ASSERT_TRUE(o.problems.empty()) << o.problems[0].reason;
    const std::vector<LedgerRecord> ledger = ReadLedger(SystemFileOps(), dir / "2024CWL.DAT");
    ASSERT_EQ(ledger.size(), p == CodePage::Cp437 ? 2u : 3u);
    for (const LedgerRecord& r : ledger)
      EXPECT_EQ(r.code, FixedText<2>(r.note.str().starts_with("Termin") ? "AE" : "OL"));
  }
}

TEST_F(StatementImportTest, TheYearGivenWithoutFilesGetsThemWithItsNewCategories) {
  // With no category file for 2024 there is no name to find, so Clothing can come in just as a new
  // category, and the file that is made holds it alone.
  fs::remove(dir / "2024CATS.DAT");
  WriteText("bank.rules",
            "fields date, payee, amount, account\ndescription %payee\n"
            "account2 expenses:%account\n");
  WriteText("s.csv", "2024-02-01,Shoes,-50,Clothing\n");
  newCategories = true;
  const ImportOutcome o = Import({"s.csv"});
  ASSERT_TRUE(o.written);
  EXPECT_EQ(ImportSummaryLines(o, false), (std::vector<std::string>{
                                              "1 entry added to 2024CWL.DAT",
                                              "2024CATS.DAT made",
                                              "new category CL Clothing added to 2024CATS.DAT",
                                          }));
  EXPECT_EQ(ReadCategories(SystemFileOps(), dir / "2024CATS.DAT").size(), 1u);
  EXPECT_EQ(List(2024), (std::vector<std::string>{"02-01-24  CL          -50.00  Shoes"}));
}

TEST(StatementCodes, AFreeCodeIsMadeFromTheName) {
  // For Fun, FU and FN are taken, so UN is next; for Fuel, FU is taken and FE free. A single F is
  // filled up with A. The byte 0x84 is no letter A-Z, so the name gives nothing to build on and
  // the code is AA.
  const std::vector<CategoryRecord> taken = {{"FO", "Food"}, {"FU", "Fun"}, {"FN", "x"}};
  EXPECT_EQ(FreeCategoryCode("Fuel", taken), "FE");
  EXPECT_EQ(FreeCategoryCode("Clothing", taken), "CL");
  EXPECT_EQ(FreeCategoryCode("Fun", taken), "UN");
  EXPECT_EQ(FreeCategoryCode("F", taken), "FA");
  EXPECT_EQ(FreeCategoryCode("\x84", taken), "AA");
}

TEST_F(StatementImportTest, EntriesGoInFrontOfEqualKeysInTheStatementsOrder) {
  ReplaceLedger(SystemFileOps(), dir / "2024CWL.DAT",
                std::vector<LedgerRecord>{{"01-15-24", "FO", -20000, "already"},
                                          {"01-10-24", "FO", -20000, "earlier"}},
                "t.$$$");
  // Other amounts than the rows': no row is one of these entries typed by hand.
  WriteText("s.csv", "h\n15.01.2024;first;-1\n12.01.2024;between;-1\n15.01.2024;second;-1\n");
  ASSERT_TRUE(Import({"s.csv"}).written);
  // The ledger runs from newest to oldest. The two rows of the 15th go in front of the entry
  // already there, and between themselves they keep the statement's order, not the reverse that
  // putting each in front in turn would give.
  EXPECT_EQ(List(2024), (std::vector<std::string>{
                            "01-15-24  FO           -1.00  first",
                            "01-15-24  FO           -1.00  second",
                            "01-15-24  FO           -2.00  already",
                            "01-12-24  FO           -1.00  between",
                            "01-10-24  FO           -2.00  earlier",
                        }));
}

// Every call of the import failing in turn: once the next start has
// completed what was noted, all the years' files hold their old bytes or
// all their new ones, and no work file stays.
TEST_F(StatementImportTest, AFailureAtAnyCallLeavesEachYearOldOrNew) {
  ReplaceLedger(SystemFileOps(), dir / "2024CWL.DAT",
                std::vector<LedgerRecord>{{"01-01-24", "SA", 10000, "old"}}, "t.$$$");
  WriteText("dec.csv", "h\n31.12.2023;Miete;-800,00\n02.01.2024;Bäcker;-2,00\n");
  const std::vector<std::string> names = {"2023CATS.DAT", "2023CWL.DAT", "2024CATS.DAT",
                                          "2024CWL.DAT"};
  // A missing file counts as empty bytes, which is how the loop below knows that it has to remove
  // it and not write it back.
  auto snapshot = [&]() {
    std::vector<std::vector<std::uint8_t>> s;
    for (const std::string& n : names)
      s.push_back(fs::exists(dir / n) ? Bytes(n) : std::vector<std::uint8_t>{});
    return s;
  };
  const auto before = snapshot();
  FaultyFileOps counting;
  // A run without faults gives both the new state to compare with and the number of calls of each
  // kind to fail. The check on the calls makes sure that the import went through these operations
  // at all; without them the loop would test nothing.
  ASSERT_TRUE(Import({"dec.csv"}, false, counting).written);
  const auto after = snapshot();
  const std::size_t calls = counting.calls().size();
  ASSERT_GT(calls, 10u);
  for (FileOp op : {FileOp::Open, FileOp::PWrite, FileOp::FSync, FileOp::Rename,
                    FileOp::SyncDirectory, FileOp::PRead, FileOp::Close}) {
    const int count = counting.Count(op);
    for (int k = 1; k <= count; ++k) {
      SCOPED_TRACE(testing::Message() << op << " " << k);
      // Puts all four files back, as the counting run and each round may have changed them. Then
      // the k-th call is the same one as in the counting run.
      for (std::size_t i = 0; i < names.size(); ++i) {
        if (before[i].empty())
          fs::remove(dir / names[i]);
        else
          ReplaceFileAtomically(SystemFileOps(), dir / names[i], before[i], "t.$$$");
      }
      FaultyFileOps faulty;
      faulty.Fail(op, k, EIO);
      try {
        Import({"dec.csv"}, false, faulty);
      } catch (const StoreError&) {
      }
      // The next start completes what the note says.
      CompletePendingImport(SystemFileOps(), dir.path());
      const auto now = snapshot();
      // Both outcomes are right, as the call may fail before or after the import is noted. A mix,
      // such as the 2023 ledger written and the 2024 one still old, is not.
      EXPECT_TRUE(now == before || now == after) << "the years are a mix of old and new";
      for (const auto& e : fs::directory_iterator(dir.path()))
        EXPECT_FALSE(e.path().string().ends_with("$$$")) << e.path();
    }
  }
}

}  // namespace
}  // namespace coinspring::test
