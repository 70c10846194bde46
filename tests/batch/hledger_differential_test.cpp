// cwl import --rules against hledger print on the same rules file and CSV:
// a table of rules files that use hledger's harder rules (tabular if, skip
// and end inside if, & joined matchers, %field matchers, code, line breaks
// in quotes, letters beyond ASCII, newest-first, a decimal comma). Both
// must give the same transactions: the date, the amount of account1, the
// description as the note and the last part of account2 as the category.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "ledger/record_file.h"
#include "platform/cp437.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace coinspring::test {
namespace {

namespace fs = std::filesystem;

// One transaction: ISO date, category (lower case), note, amount of
// account1 in ten-thousandths.
using Seen = std::tuple<std::string, std::string, std::string, long long>;

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

std::string Show(const std::vector<Seen>& seen) {
  std::ostringstream s;
  for (const auto& [date, category, note, amount] : seen)
    s << "\n  " << date << " " << category << " " << amount << " \"" << note << "\"";
  return s.str();
}

// Both sides in date order; entries of one day and category keep the order
// they were read in (which newest-first decides), since cwl keeps the file's
// order among equal dates and codes.
void Order(std::vector<Seen>& seen) {
  std::stable_sort(seen.begin(), seen.end(), [](const Seen& a, const Seen& b) {
    return std::tie(std::get<0>(a), std::get<1>(a)) < std::tie(std::get<0>(b), std::get<1>(b));
  });
}

bool HledgerInstalled(const fs::path& scratch) {
  return RunProgram("hledger", {"--version"}, scratch).status == 0;
}

// hledger's JSON as one line per transaction: date, description, the
// amount of the first posting (account1) in ten-thousandths, the last part
// of the last posting's account, the number of postings.
const char* const kJsonToLines = R"(
import json, sys
for t in json.load(sys.stdin):
    p = t["tpostings"]
    q = p[0]["pamount"][0]["aquantity"]
    units = q["decimalMantissa"] * 10**4 // 10**q["decimalPlaces"]
    print("\t".join([t["tdate"], t["tdescription"], str(units),
                     p[-1]["paccount"].split(":")[-1], str(len(p))]))
)";

std::vector<Seen> HledgerSees(const fs::path& csv, const fs::path& rules, const fs::path& scratch) {
  const RunResult json = RunProgram(
      "hledger", {"-f", csv.string(), "--rules-file", rules.string(), "print", "-O", "json"},
      scratch);
  EXPECT_EQ(json.status, 0) << json.err;
  const RunResult lines = RunProgram("python3", {"-c", kJsonToLines}, scratch, json.out);
  EXPECT_EQ(lines.status, 0) << lines.err;
  std::vector<Seen> seen;
  std::istringstream in(lines.out);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> f;
    std::istringstream fields(line);
    for (std::string field; std::getline(fields, field, '\t');) f.push_back(field);
    if (f.size() != 5) {
      ADD_FAILURE() << "hledger's transaction not read: " << line;
      continue;
    }
    EXPECT_EQ(f[4], "2") << "a transaction of more than two postings: " << line;
    seen.emplace_back(f[0], Lower(f[3]), f[1], std::stoll(f[2]));
  }
  Order(seen);
  return seen;
}

std::vector<Seen> CwlSees(const fs::path& dir) {
  std::vector<Seen> seen;
  for (int year : {2023, 2024, 2025}) {
    const fs::path ledger = dir / LedgerFileName(year);
    if (!fs::exists(ledger)) continue;
    const std::vector<CategoryRecord> categories =
        ReadCategories(SystemFileOps(), dir / CategoryFileName(year));
    for (const LedgerRecord& r : ReadLedger(SystemFileOps(), ledger)) {
      std::string name = "(no category " + r.code.trimmed() + ")";
      for (const CategoryRecord& c : categories)
        if (c.code == r.code) name = Lower(Cp437ToUtf8(c.name.trimmed()));
      const std::string d = r.date.str();
      seen.emplace_back(std::to_string(year) + "-" + d.substr(0, 2) + "-" + d.substr(3, 2), name,
                        Cp437ToUtf8(r.note.trimmed()), r.amount);
    }
  }
  Order(seen);
  return seen;
}

struct Case {
  const char* name;
  const char* rules;
  const char* csv;
};

std::ostream& operator<<(std::ostream& os, const Case& c) { return os << c.name; }

const Case kAgreeing[] = {
    {"TabularIfWithCommas",
     "skip 1\n"
     "fields date, description, amount, ref\n"
     "account1 assets:bank\n"
     "account2 expenses:Misc\n"
     "\n"
     "if,account2,comment\n"
     "coffee,expenses:Coffee,a cup\n"
     "%ref ^R2,expenses:Rent,\n"
     "\n",
     "Date,Desc,Amount,Ref\n"
     "2024-01-02,Coffee house,-3.50,R1\n"
     "2024-01-03,Landlord,-500.00,R2\n"
     "2024-01-04,Kiosk,-1.00,R3\n"},
    {"TabularIfWithBarsAndSeveralMatchers",
     "fields date, description, amount\n"
     "account1 assets:bank\n"
     "account2 expenses:Misc\n"
     "\n"
     "if|account2|description\n"
     "%description ^bakery|expenses:Food|Bread\n"
     "%amount ^-?9|expenses:Nine|%description nine\n"
     "\n",
     "2024-02-01,bakery Krume,-2.40\n"
     "2024-02-02,Station,-9.00\n"
     "2024-02-03,Other,-1.00\n"},
    {"SkipAndEndInsideIf",
     "fields date, description, amount\n"
     "account1 assets:bank\n"
     "account2 expenses:Misc\n"
     "if ^(Kontostand|Datum)\n"
     " skip\n"
     "if ^Summe\n"
     " end\n",
     "Kontostand,am 01.03.2024,100\n"
     "Datum,Text,Betrag\n"
     "2024-03-01,Kiosk,-1.00\n"
     "2024-03-02,Kiosk,-2.00\n"
     "Summe,,-3.00\n"
     "2024-03-09,after the end,-4.00\n"},
    {"AmpersandJoinsMatchers",
     "fields date, description, amount\n"
     "account1 assets:bank\n"
     "account2 expenses:Misc\n"
     "if market\n"
     "& %amount ^-\n"
     " account2 expenses:Food\n"
     "if\n"
     "%description refund\n"
     "%description return\n"
     "& %amount ^[0-9]\n"
     " account2 income:Refund\n",
     "2024-04-01,market,-9.00\n"
     "2024-04-02,market,9.00\n"
     "2024-04-03,shop refund,5.00\n"
     "2024-04-04,bottle return,0.25\n"
     "2024-04-05,bottle return,-0.25\n"},
    {"FieldMatchersByNameAndNumber",
     "fields date, description, amount, kind\n"
     "account1 assets:bank\n"
     "account2 expenses:Misc\n"
     "if %kind ^card$\n"
     " account2 expenses:Card\n"
     "if %2 ^atm\n"
     " account2 expenses:Cash\n"
     "if %description card\n"
     " account2 expenses:Wrong\n",
     "2024-05-01,shop,-3.00,card\n"
     "2024-05-02,ATM Main St,-50.00,cash\n"
     "2024-05-03,gift card,-20.00,cardboard\n"},
    {"CodeIsAReferenceNeverACategory",
     "skip 1\n"
     "fields date, ref, description, amount\n"
     "code %ref\n"
     "account1 assets:bank\n"
     "account2 expenses:Misc\n"
     "if %ref ^RE\n"
     " account2 expenses:Rent\n",
     "Date,Ref,Text,Amount\n"
     "2024-06-01,FO,Cheque,-10.00\n"
     "2024-06-02,RE,Landlord,-500.00\n"
     "2024-06-03,123456,Transfer,-7.00\n"},
    {"LineBreaksInsideQuotes",
     "fields date, description, amount\n"
     "account1 assets:bank\n"
     "account2 expenses:Misc\n",
     "2024-07-01,\"Smith\n\n\nJones\",-1.00\n"
     "2024-07-02,\"one\r\ntwo\",-2.00\n"
     "2024-07-03,\"a, \"\"b\"\"\nc\",-3.00\n"},
    {"PatternsWithLettersBeyondAscii",
     "fields date, description, amount\n"
     "account1 assets:bank\n"
     "account2 expenses:Misc\n"
     "if café\n"
     " account2 expenses:Café\n"
     "if ^ÄPFEL\n"
     " account2 expenses:Obst\n",
     "2024-08-01,CAFÉ DU COIN,-3.50\n"
     "2024-08-02,Café Central,-4.00\n"
     "2024-08-03,äpfel vom Markt,-2.00\n"
     "2024-08-04,Cafe without accent,-1.00\n"},
    {"FieldNamesBeyondAscii",
     "skip 1\n"
     "separator ;\n"
     "fields datum, empfänger, betrag\n"
     "date %datum\n"
     "date-format %d.%m.%Y\n"
     "description %empfänger\n"
     "amount %betrag\n"
     "account1 assets:giro\n"
     "account2 expenses:Misc\n"
     "if %empfänger ^bäcker\n"
     " account2 expenses:Food\n",
     "Datum;Empfänger;Betrag\n"
     "01.09.2024;Bäckerei Korn;-3.20\n"
     "02.09.2024;Stadtwerke;-85.00\n"},
    {"DecimalComma",
     "separator ;\n"
     "fields date, description, amount\n"
     "date-format %d.%m.%Y\n"
     "decimal-mark ,\n"
     "account1 assets:giro\n"
     "account2 expenses:Misc\n"
     "if gehalt\n"
     " account2 income:Salary\n",
     "30.11.2024;Markt;-1.234,50\n"
     "01.12.2024;Gehalt;2.500,00\n"
     "02.12.2024;Kiosk;-0,05\n"
     "03.12.2024;Zins;12,3456\n"},
    // hledger 1.25 has no negation: the ! is a letter of the pattern.
    {"ExclamationMarkIsLiteralInHledger125",
     "fields date, description, amount, ref\n"
     "account1 assets:bank\n"
     "account2 expenses:Misc\n"
     "if !shop\n"
     "& %ref 9\n"
     " account2 expenses:Nine\n",
     "2024-01-06,bookshop,-1.00,R9\n"
     "2024-01-07,kiosk,-2.00,R9\n"},
    {"NewestFirstKeepsSameDayRowsInOrder",
     "skip 1\n"
     "newest-first\n"
     "fields date, description, amount\n"
     "account1 assets:bank\n"
     "account2 expenses:Misc\n",
     "Date,Text,Amount\n"
     "2024-10-03,third,-3.00\n"
     "2024-10-02,second late,-2.20\n"
     "2024-10-02,second early,-2.10\n"
     "2024-10-01,first,-1.00\n"},
};

class HledgerDifferential : public ::testing::TestWithParam<Case> {
 protected:
  HledgerDifferential() {
    ReplaceCategories(SystemFileOps(), dir / CategoryFileName(2024),
                      std::vector<CategoryRecord>{{"FO", "Food"}, {"RE", "Rent"}}, "t.$$$");
  }
  // Imports the case into the scratch book and reads both tools' entries.
  RunResult Compare(std::vector<Seen>& cwl, std::vector<Seen>& hledger) {
    const Case& c = GetParam();
    const fs::path csv = scratch / "statement.csv", rules = scratch / "statement.rules";
    WriteText(csv, c.csv);
    WriteText(rules, c.rules);
    const RunResult r = RunProgram(
        CWL_BINARY,
        {"import", "--data-dir", dir.path().string(), "--year", "2024", "--new-categories",
         "--match-days", "0", "--rules", rules.string(), csv.string()},
        scratch.path());
    cwl = CwlSees(dir.path());
    hledger = HledgerSees(csv, rules, scratch.path());
    return r;
  }
  TempDir dir, scratch;
};

using Agreeing = HledgerDifferential;

TEST_P(Agreeing, CwlStoresWhatHledgerPrints) {
  if (!HledgerInstalled(scratch.path())) GTEST_SKIP() << "hledger is not installed";
  std::vector<Seen> cwl, hledger;
  const RunResult r = Compare(cwl, hledger);
  EXPECT_EQ(r.status, 0) << r.err;
  ASSERT_FALSE(hledger.empty());
  EXPECT_EQ(cwl, hledger) << "cwl:" << Show(cwl) << "\nhledger:" << Show(hledger);
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(HledgerRules, Agreeing, ::testing::ValuesIn(kAgreeing), CaseName);

// A Latin-1 statement with "encoding iso-8859-1" gives what hledger makes
// of the same statement in UTF-8: hledger 1.25 reads no encoding rule (it
// refuses the line), so it is given the UTF-8 text and the rules without it.
TEST(HledgerEncoding, ALatin1StatementReadThroughEncodingGivesWhatHledgerPrintsOfItsUtf8) {
  TempDir dir, scratch;
  if (!HledgerInstalled(scratch.path())) GTEST_SKIP() << "hledger is not installed";
  ReplaceCategories(SystemFileOps(), dir / CategoryFileName(2024),
                    std::vector<CategoryRecord>{{"FO", "Food"}}, "t.$$$");
  const std::string rules =
      "skip 1\nseparator ;\nfields date, description, amount\ndate-format %d.%m.%Y\n"
      "decimal-mark ,\naccount1 assets:bank\naccount2 expenses:Food\n"
      "if m\xC3\xBCller\n  account2 expenses:B\xC3\xA4"
      "ckerei\n";
  const fs::path latin1 = scratch / "latin1.csv", utf8 = scratch / "utf8.csv";
  WriteText(latin1,
            "Datum;Empf\xE4nger;Betrag\r\n"
            "02.01.2024;B\xC4"
            "CKEREI M\xDCLLER;-3,20\r\n"
            "03.01.2024;Caf\xE9 du Coin;-4,50\r\n"
            "05.01.2024;Stra\xDF"
            "enbahn;-2,00\r\n");
  WriteText(utf8,
            "Datum;Empfänger;Betrag\r\n"
            "02.01.2024;BÄCKEREI MÜLLER;-3,20\r\n"
            "03.01.2024;Café du Coin;-4,50\r\n"
            "05.01.2024;Straßenbahn;-2,00\r\n");
  WriteText(scratch / "latin1.rules", "encoding iso-8859-1\n" + rules);
  WriteText(scratch / "utf8.rules", rules);
  const RunResult r = RunProgram(
      CWL_BINARY,
      {"import", "--data-dir", dir.path().string(), "--year", "2024", "--new-categories",
       "--match-days", "0", "--rules", (scratch / "latin1.rules").string(), latin1.string()},
      scratch.path());
  EXPECT_EQ(r.status, 0) << r.err;
  const std::vector<Seen> cwl = CwlSees(dir.path());
  const std::vector<Seen> hledger = HledgerSees(utf8, scratch / "utf8.rules", scratch.path());
  ASSERT_EQ(hledger.size(), 3u);
  EXPECT_EQ(cwl, hledger) << "cwl:" << Show(cwl) << "\nhledger:" << Show(hledger);
}

}  // namespace
}  // namespace coinspring::test
