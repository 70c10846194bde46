// cwl import of bank statements, run as the built program: a table of bank
// CSV layouts with their rules files read by cwl and by hledger, which must
// agree on every transaction's date, amount, description and account; and
// an OFX statement read from standard input.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <tuple>

#include "import/csv_rules.h"
#include "ledger/record_file.h"
#include "platform/cp437.h"
#include "support/file_bytes.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace coinspring::test {
namespace {

namespace fs = std::filesystem;

using Ran = RunResult;

// Feeds the same statement and rules to cwl and to hledger and compares what each made of them.
// HledgerSees parses hledger's CSV output and CwlSees reads the ledgers cwl wrote; both reduce
// their transactions to sorted Seen tuples, so plain equality is the test. Where hledger cannot be
// run, the comparison is skipped. The OFX test needs no hledger: it checks cwl's messages and
// ledgers against fixed values.
bool HledgerInstalled() { return std::system("hledger --version >/dev/null 2>&1") == 0; }

// One transaction as both tools see it: ISO date, description, the amount
// of account1 in cents, the category's name (hledger: the last part of
// account2) in lower case.
using Seen = std::tuple<std::string, std::string, long long, std::string>;

// Changes ASCII letters only and leaves the bytes of UTF-8 letters alone. Both sides pass through
// it, so the "BOOKS" of a statement equals the category "Books".
std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// Gathers the digits and passes over everything else, so the amount must carry two decimals:
// "-1234.50" gives -123450, but "-850" would give -850 cents. A minus sign counts wherever it
// stands.
long long Cents(const std::string& amount) {
  long long v = 0;
  for (char c : amount)
    if (c >= '0' && c <= '9') v = v * 10 + (c - '0');
  return amount.find('-') != std::string::npos ? -v : v;
}

std::vector<Seen> HledgerSees(const fs::path& csv, const fs::path& rules, const fs::path& scratch) {
  const Ran r = RunProgram(
      "hledger", {"-f", csv.string(), "--rules-file", rules.string(), "print", "-O", "csv"},
      scratch);
  // EXPECT and not ASSERT, because ASSERT returns without a value and this function has one to
  // return. If there is no output the loop does not run and the list comes back empty.
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<Seen> seen;
  std::vector<SeparatedRecord> records = SplitSeparated(r.out, ',');
  // Two postings per transaction: account1 first, then account2.
  for (std::size_t i = 1; i + 1 < records.size(); i += 2) {
    // Record 0 is the header, which is why the loop starts at 1. The columns used are 1 for the
    // date, 5 the description, 7 the account and 8 the amount.
    const std::vector<std::string>& a = records[i].fields;
    const std::vector<std::string>& b = records[i + 1].fields;
    const std::string account = b[7];
    // "expenses:Food" becomes "food". An account without a colon is kept whole, since npos + 1
    // wraps round to 0.
    seen.emplace_back(a[1], a[5], Cents(a[8]), Lower(account.substr(account.rfind(':') + 1)));
  }
  std::sort(seen.begin(), seen.end());
  return seen;
}

std::vector<Seen> CwlSees(const fs::path& dir) {
  std::vector<Seen> seen;
  for (int year : {2023, 2024, 2025}) {
    const fs::path ledger = dir / LedgerFileName(year);
    // A statement need not touch all three years. A layout with rows outside 2023 to 2025 would
    // need its years added to the loop.
    if (!fs::exists(ledger)) continue;
    // Codes are looked up in the same year's category file, as each year has its own.
    const std::vector<CategoryRecord> categories =
        ReadCategories(SystemFileOps(), dir / CategoryFileName(year));
    for (const LedgerRecord& r : ReadLedger(SystemFileOps(), ledger)) {
      // Stays empty when no category has the entry's code, so such an entry shows up as a
      // difference from hledger.
      std::string name;
      for (const CategoryRecord& c : categories)
        if (c.code == r.code) name = Lower(c.name.trimmed());
      const std::string d = r.date.str();
      // The year comes from the file and the rest from the stored month-first date: "12-31-23" in
      // the 2023 ledger gives 2023-12-31. Stored amounts are ten-thousandths, so -125000 / 100 is
      // -1250 cents.
      seen.emplace_back(std::to_string(year) + "-" + d.substr(0, 2) + "-" + d.substr(3, 2),
                        Cp437ToUtf8(r.note.trimmed()), r.amount / 100, name);
    }
  }
  std::sort(seen.begin(), seen.end());
  return seen;
}

struct Layout {
  const char* what;
  // Both programs read this text, so it may use only rules that cwl and hledger both understand.
  std::string rules;
  std::string csv;
};

// Each account2 must end in one of the five category names the fixture writes; case does not
// matter, as "expenses:rent" finds Rent. In the first layout the two date columns differ in the
// first row, 30 and 31 December, so taking the wrong one shows. The third repeats a Bookshop row
// on purpose: both must be added by the first run and neither by the second.
const Layout kLayouts[] = {
    {"German: semicolons, decimal comma, day first, a byte order mark, CR LF",
     "skip 1\n"
     "separator ;\n"
     "fields buchung, valuta, payee, memo, betrag\n"
     "date %valuta\n"
     "date-format %d.%m.%Y\n"
     "decimal-mark ,\n"
     "amount %betrag\n"
     "description %payee %memo\n"
     "account1 assets:giro\n"
     "account2 expenses:Food\n"
     "if gehalt\n"
     " account2 income:Salary\n"
     "if %payee ^stadtwerke\n"
     " account2 expenses:rent\n",
     "\xEF\xBB\xBF"
     "Buchung;Valuta;Empfänger;Verwendungszweck;Betrag\r\n"
     "30.12.2023;31.12.2023;\"Café \"\"Zur Post\"\"; Markt\";Frühstück;-1.234,50\r\n"
     "02.01.2024;02.01.2024;Arbeitgeber GmbH;Gehalt Januar;2.500,00\r\n"
     "03.01.2024;03.01.2024;Stadtwerke;Abschlag;-85,00\r\n"
     "03.01.2024;03.01.2024;Bäckerei;Brötchen;-3,20\r\n"},
    {"US: month first, separate debit and credit, a line break inside quotes",
     "skip 1\n"
     "fields date, description, amount-out, amount-in, kind\n"
     "date-format %m/%d/%Y\n"
     "account1 assets:checking\n"
     "if %kind fuel\n"
     " account2 expenses:Fuel\n"
     "if %kind pay\n"
     " account2 income:salary\n"
     "if %kind books\n"
     " account2 expenses:Books\n",
     "Date,Description,Debit,Credit,Kind\n"
     "12/31/2023,\"Smith, Jones \"\"and\"\" Co\nBranch 2\",45.10,,fuel\n"
     "01/02/2024,ACME PAYROLL,,\"1,250.00\",pay\n"
     "01/15/2024,\"Books, Maps & More\",\"1,019.99\",,books\n"},
    {"Tabs, ISO dates, the category from a column",
     "separator TAB\n"
     "fields date, description, amount, category\n"
     "account1 assets:cash\n"
     "account2 expenses:%category\n",
     "2024-03-01\tMarket stall\t-12.00\tfood\n"
     "2024-03-02\tBookshop\t-30.50\tBOOKS\n"
     "2024-03-02\tBookshop\t-30.50\tBOOKS\n"},
};

// Serves both the layout tests and the OFX test. The latter is a TEST_F and has no parameter, so
// GetParam may be called only in the TEST_P. Only 2024 gets a category file here; rows of 2023
// rely on the import making that year's file from it.
class CwlImportTest : public ::testing::TestWithParam<Layout> {
 protected:
  CwlImportTest() {
    ReplaceCategories(
        SystemFileOps(), dir / "2024CATS.DAT",
        std::vector<CategoryRecord>{
            {"BO", "Books"}, {"FO", "Food"}, {"FU", "Fuel"}, {"RE", "Rent"}, {"SA", "Salary"}},
        "t.$$$");
  }
  Ran Cwl(std::vector<std::string> args, const std::string& input = "") {
    // The common options go in front of the caller's, so a statement path or "-" stays last.
    args.insert(args.begin(), {"import", "--data-dir", dir.path().string(), "--year", "2024"});
    return RunProgram(CWL_BINARY, args, scratch.path(), input);
  }

  // The books live in dir; statements and rules are kept apart from them in scratch.
  TempDir dir, scratch;
};

TEST_P(CwlImportTest, AgreesWithHledgerOnEveryTransaction) {
  if (!HledgerInstalled()) GTEST_SKIP() << "hledger is not installed (scripts/setup --test)";
  const Layout& layout = GetParam();
  const fs::path csv = scratch / "statement.csv", rules = scratch / "statement.rules";
  WriteText(csv, layout.csv);
  WriteText(rules, layout.rules);
  const Ran r = Cwl({"--rules", rules.string(), csv.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<Seen> hledger = HledgerSees(csv, rules, scratch.path());
  // Without this, two empty lists would compare equal and the test would pass having compared
  // nothing.
  ASSERT_FALSE(hledger.empty());
  EXPECT_EQ(CwlSees(dir.path()), hledger);
  // A second run finds every entry there already.
  const Ran again = Cwl({"--rules", rules.string(), csv.string()});
  EXPECT_EQ(again.status, 0) << again.err;
  std::istringstream lines(again.out);
  for (std::string line; std::getline(lines, line);) {
    // One line comes for each year touched, and the number already there varies with the layout,
    // so only the start and the end are checked.
    EXPECT_EQ(line.rfind("0 entries added to ", 0), 0u) << line;
    EXPECT_TRUE(line.ends_with(" already there")) << line;
  }
  // The books themselves must be unchanged too, not just the messages.
  EXPECT_EQ(CwlSees(dir.path()), hledger);
}

INSTANTIATE_TEST_SUITE_P(Layouts, CwlImportTest, ::testing::ValuesIn(kLayouts));

const std::string kOfx =
    "OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\nSECURITY:NONE\nENCODING:USASCII\nCHARSET:1252\n"
    "COMPRESSION:NONE\nOLDFILEUID:NONE\nNEWFILEUID:NONE\n\n"
    "<OFX><SIGNONMSGSRSV1><SONRS><STATUS><CODE>0<SEVERITY>INFO</STATUS>"
    "<DTSERVER>20240201<LANGUAGE>ENG</SONRS></SIGNONMSGSRSV1>\n"
    "<BANKMSGSRSV1><STMTTRNRS><TRNUID>1<STATUS><CODE>0<SEVERITY>INFO</STATUS>\n"
    "<STMTRS><CURDEF>USD<BANKACCTFROM><BANKID>1<ACCTID>2<ACCTTYPE>CHECKING</BANKACCTFROM>\n"
    "<BANKTRANLIST><DTSTART>20231201<DTEND>20240131\n"
    "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20231231<TRNAMT>-12.50<FITID>1<NAME>Corner Cafe"
    "<MEMO>coffee</STMTTRN>\n"
    "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20240102<TRNAMT>-40.00<FITID>2<NAME>Gas Station"
    "</STMTTRN>\n"
    "</BANKTRANLIST><LEDGERBAL><BALAMT>1<DTASOF>20240131</LEDGERBAL></STMTRS></STMTTRNRS>"
    "</BANKMSGSRSV1></OFX>\n";

TEST_F(CwlImportTest, AnOfxStatementFromStandardInputFillsTwoYears) {
  const fs::path rules = scratch / "ofx.rules";
  // Only the gas station has a rule; the cafe is left for the default category to place, or to
  // fail without one.
  WriteText(rules, "if %payee gas\n account2 expenses:Fuel\n");
  Ran r = Cwl({"--dry-run", "--rules", rules.string(), "-"}, kOfx);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "cwl import: - line 15: no rule gives it a category (account2), and no "
            "default category is given\ncwl import: 1 bad row; nothing was written\n");
  // Coffee is none of the five categories, so it needs --new-categories. It is added to 2023
  // alone, because the row that falls back on it is of 2023 and the row of 2024 has its rule.
  r = Cwl({"--dry-run", "--rules", rules.string(), "--default-category", "Coffee",
           "--new-categories", "-"},
          kOfx);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "1 entry would be added to 2023CWL.DAT\n"
            "2023CATS.DAT would be made with the 5 categories of 2024\n"
            "new category CO Coffee would be added to 2023CATS.DAT\n"
            "  2023  12-31-23  CO          -12.50  Corner Cafe\n"
            "1 entry would be added to 2024CWL.DAT\n"
            "  2024  01-02-24  FU          -40.00  Gas Station\n");
  // The dry run must leave no file behind, so that the real import below starts from the same
  // books.
  EXPECT_FALSE(fs::exists(dir / "2023CATS.DAT"));
  // "food" finds the existing Food whatever its case, so --new-categories is not needed here.
  r = Cwl({"--format", "ofx", "--rules", rules.string(), "--default-category", "food", "-"}, kOfx);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(CwlSees(dir.path()), (std::vector<Seen>{{"2023-12-31", "Corner Cafe", -1250, "food"},
                                                    {"2024-01-02", "Gas Station", -4000, "fuel"}}));
  r = Cwl({"--format", "xml", "-"});
  // Status 2 marks a usage error, as against the 1 of a statement with bad rows.
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("--format is csv, bank-csv, ofx or qif"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace coinspring::test
