// cwl import --rules against hledger print on the same rules file and CSV:
// a table of rules files that use hledger's harder rules (tabular if, skip
// and end inside if, & joined matchers, %field matchers, code, line breaks
// in quotes, letters beyond ASCII, newest-first, a decimal comma, three and
// more postings, virtual postings). Both must give the same entries: one
// for each real posting after account1, with its date, its amount as
// account1 sees it, the description as the note and the last part of its
// account as the category. Where hledger refuses a transaction, cwl must
// refuse the row. Negation (!) and "&&" inside a line are read as newer
// hledger reads them, which 1.25 does not: their tests are unit tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "import/learned_rules.h"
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

// Changes ASCII capitals and leaves the bytes of other letters alone, so "CAFÉ" becomes "cafÉ".
// Both readers pass their categories through it, which keeps the comparison even.
std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// Amounts are shown in the raw unit, ten-thousandths: -2.50 appears as -25000.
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
  // The sort has to be stable: note and amount are not part of the key, so two rows of one day and
  // category that were read in a different order still make the lists differ.
  std::stable_sort(seen.begin(), seen.end(), [](const Seen& a, const Seen& b) {
    // ISO dates sort by time when compared as text, so no parsing is needed.
    return std::tie(std::get<0>(a), std::get<1>(a)) < std::tie(std::get<0>(b), std::get<1>(b));
  });
}

// Any exit status but 0 counts as not installed, and the tests then skip themselves.
bool HledgerInstalled(const fs::path& scratch) {
  return RunProgram("hledger", {"--version"}, scratch).status == 0;
}

// hledger's JSON as one line per real posting after the first (account1):
// date, description, the posting's amount as seen from account1 (negated)
// in ten-thousandths, the last part of its account. Virtual postings are
// left out: they move no money.
const char* const kJsonToLines = R"(
import json, sys
for t in json.load(sys.stdin):
    for p in t["tpostings"][1:]:
        if p["ptype"] != "RegularPosting":
            continue
        q = p["pamount"][0]["aquantity"]
        units = -(q["decimalMantissa"] * 10**4 // 10**q["decimalPlaces"])
        print("\t".join([t["tdate"], t["tdescription"], str(units),
                         p["paccount"].split(":")[-1]]))
)";

// What hledger prints, or its status and message when it refuses.
std::vector<Seen> HledgerSees(const fs::path& csv, const fs::path& rules, const fs::path& scratch,
                              RunResult* refused = nullptr) {
  const RunResult json = RunProgram(
      "hledger", {"-f", csv.string(), "--rules-file", rules.string(), "print", "-O", "json"},
      scratch);
  // The pointer chooses who judges the status. With it, the caller gets the whole result and a
  // refusal is no failure here; without it, a status other than 0 fails the test.
  if (refused != nullptr) {
    *refused = json;
  } else {
    EXPECT_EQ(json.status, 0) << json.err;
  }
  // A refusal gives an empty list, and its output does not go on to the Python script.
  if (json.status != 0) return {};
  // The script reads the JSON from its standard input and prints one tab-separated line for each
  // posting it keeps.
  const RunResult lines = RunProgram("python3", {"-c", kJsonToLines}, scratch, json.out);
  // EXPECT and not ASSERT, because a fatal assertion can stand only in a function that returns
  // void.
  EXPECT_EQ(lines.status, 0) << lines.err;
  std::vector<Seen> seen;
  std::istringstream in(lines.out);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> f;
    std::istringstream fields(line);
    for (std::string field; std::getline(fields, field, '\t');) f.push_back(field);
    // Exactly date, description, units and account are wanted. A line break inside a description
    // would cut the line in two, with two and three fields, and both parts would be reported here.
    if (f.size() != 4) {
      // Records the failure and reads on, so that the other postings still appear in the
      // comparison.
      ADD_FAILURE() << "hledger's posting not read: " << line;
      continue;
    }
    // The script's order is date, description, units, account, so the fields are rearranged for
    // Seen. A posting of 3.50 to account2 has mantissa 350 and 2 places: 350 * 10000 / 100 is
    // 35000, negated -35000, which is the -3.50 that account1 sees.
    seen.emplace_back(f[0], Lower(f[3]), f[1], std::stoll(f[2]));
  }
  Order(seen);
  return seen;
}

// Reads the stored files back with the ledger's own readers and not through cwl's output, so what
// is compared is what the import wrote.
std::vector<Seen> CwlSees(const fs::path& dir) {
  std::vector<Seen> seen;
  // The statements in these tests are all dated 2024. The years on either side are read as well,
  // so that a row filed in a neighbouring year shows up in the comparison.
  for (int year : {2023, 2024, 2025}) {
    const fs::path ledger = dir / LedgerFileName(year);
    // A year without a ledger adds nothing. The refusal tests count on this: a book that was not
    // written to gives an empty list.
    if (!fs::exists(ledger)) continue;
    // Codes are looked up in the category file of the same year as the ledger.
    const std::vector<CategoryRecord> categories =
        ReadCategories(SystemFileOps(), dir / CategoryFileName(year));
    for (const LedgerRecord& r : ReadLedger(SystemFileOps(), ledger)) {
      // Stands in when no category has the record's code. The entry stays in the list, and the
      // code can be read in the failure message.
      std::string name = "(no category " + r.code.trimmed() + ")";
      // The loop runs to the end, so if a code occurred twice the later name would be taken.
      for (const CategoryRecord& c : categories)
        if (c.code == r.code) name = Lower(Cp437ToUtf8(c.name.trimmed()));
      // The text of the date begins with month and day, as in "01-02-24". Characters 0-1 and 3-4
      // are taken and the year comes from the file's name, which gives "2024-01-02".
      const std::string d = r.date.str();
      // Note and category name are turned from code page 437 into UTF-8, since hledger's output is
      // UTF-8. The amount needs no conversion, being in ten-thousandths already.
      seen.emplace_back(std::to_string(year) + "-" + d.substr(0, 2) + "-" + d.substr(3, 2), name,
                        Cp437ToUtf8(r.note.trimmed()), r.amount);
    }
  }
  // Must use the same order as HledgerSees, because the tests compare the two lists position by
  // position.
  Order(seen);
  return seen;
}

struct Case {
  // Becomes the last part of the test's name, so it must be unique in its table and made of
  // letters, digits or underscores, as GoogleTest demands.
  const char* name;
  const char* rules;
  const char* csv;
};

// GoogleTest prints a parameter through this operator. Without it, a struct like this one would be
// shown as raw bytes.
std::ostream& operator<<(std::ostream& os, const Case& c) { return os << c.name; }

// A case belongs here when hledger accepts it and prints at least one real posting after account1.
// In ThreePostingsWithEveryAmount the row -23.40, 18.40, 5.00 gives two entries, food -184000 and
// household -50000, while the refund row 7.00, -4.00, -3.00 gives food 40000 and household 30000.
// In TabularIfWithCommas the three rows end in coffee, rent by the reference R2, and misc, which
// no matcher changes.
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
    // More than two postings: one entry per real posting after account1,
    // with its amount as account1 sees it.
    {"ThreePostingsWithEveryAmount",
     "skip 1\n"
     "fields date, description, total, food, home\n"
     "account1 assets:bank\n"
     "amount1 %total\n"
     "account2 expenses:Food\n"
     "amount2 %food\n"
     "account3 expenses:Household\n"
     "amount3 %home\n",
     "Date,Text,Total,Food,Home\n"
     "2024-01-10,Market,-23.40,18.40,5.00\n"
     "2024-01-11,Refund,7.00,-4.00,-3.00\n"},
    {"FourPostingsWithPlainAmountAndInOutPairs",
     "fields date, description, total, a, b\n"
     "account1 assets:bank\n"
     "amount %total\n"
     "account2 expenses:Food\n"
     "amount2-in %a\n"
     "amount2-out 0\n"
     "account3 expenses:Household\n"
     "amount3-out %b\n"
     "account4 expenses:Tip\n"
     "amount4 1.00\n",
     "2024-01-12,Market,-20.00,15.00,-4.00\n"},
    // hledger takes the one amount missing as what balances the others.
    {"OnePostingWithoutAmountBalancesTheOthers",
     "fields date, description, total, home\n"
     "account1 assets:bank\n"
     "amount1 %total\n"
     "account2 expenses:Food\n"
     "account3 expenses:Household\n"
     "amount3 %home\n"
     "if ^2024-01-14\n"
     " amount1\n"
     " amount2 12.00\n",
     "2024-01-13,Market,-23.40,5.00\n"
     "2024-01-14,Market,,5.00\n"
     "2024-01-15,Only food,-8.00,0\n"},
    {"AmountTwoAloneGivesAccountOnesAmount",
     "fields date, description, paid\n"
     "account1 assets:bank\n"
     "account2 expenses:Food\n"
     "amount2 %paid\n",
     "2024-01-16,Bakery,2.40\n"},
    {"NumberedPostingWithoutAccountIsUnknown",
     "fields date, description, total, extra\n"
     "account1 assets:bank\n"
     "amount1 %total\n"
     "account2 expenses:Food\n"
     "amount3 %extra\n",
     "2024-01-17,Market,-10.00,3.00\n"
     "2024-01-18,Market,-10.00,-3.00\n"},
    // With the numberless amount, account2 takes its negation; an account3
    // without an amount is left the zero that balances.
    {"AccountWithoutAmountTakesZero",
     "fields date, description, amount\n"
     "account1 assets:bank\n"
     "account2 expenses:Food\n"
     "account3 expenses:Household\n",
     "2024-01-19,Market,-6.00\n"},
    // Virtual postings are no entries; [name] ones balance among
    // themselves, (name) ones balance nothing.
    {"VirtualPostingsBesideRealOnes",
     "fields date, description, amount, budget\n"
     "account1 assets:bank\n"
     "account2 expenses:Food\n"
     "account3 (budget:food)\n"
     "amount3 %budget\n"
     "account4 [envelope:food]\n"
     "amount4 %budget\n"
     "account5 [envelope:free]\n",
     "2024-01-20,Market,-30.00,30.00\n"},
    {"VirtualAccountTwoWithARealAccountThree",
     "fields date, description, total\n"
     "account1 assets:bank\n"
     "amount1 %total\n"
     "account2 (budget:food)\n"
     "amount2 5.00\n"
     "account3 expenses:Food\n",
     "2024-01-21,Market,-30.00\n"},
    {"AmpersandWithoutABlank",
     "fields date, description, amount\n"
     "account1 assets:bank\n"
     "account2 expenses:Misc\n"
     "if market\n"
     "&%amount ^-\n"
     " account2 expenses:Food\n"
     "if\n"
     "& kiosk\n"
     " account2 expenses:Kiosk\n",
     "2024-04-06,market,-9.00\n"
     "2024-04-07,market,9.00\n"
     "2024-04-08,kiosk,-1.00\n"},
    // A matcher of a field the record lacks sees the reference as written.
    {"MatcherOfAFieldTheRecordLacks",
     "fields date, description, amount\n"
     "account1 assets:bank\n"
     "account2 expenses:Misc\n"
     "if %nosuch ^$\n"
     " account2 expenses:Empty\n"
     "if %7 ^$\n"
     " account2 expenses:Empty\n"
     "if %nosuch ^%nosuch$\n"
     "& %description market\n"
     " account2 expenses:Named\n"
     "if %9 ^%9$\n"
     "& %description kiosk\n"
     " account2 expenses:Numbered\n",
     "2024-01-22,market,-9.00\n"
     "2024-01-23,kiosk,-1.00\n"
     "2024-01-24,other,-2.00\n"},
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

// GoogleTest builds a new fixture for each case, so no case sees the entries or categories of
// another.
class HledgerDifferential : public ::testing::TestWithParam<Case> {
 protected:
  HledgerDifferential() {
    // The book knows Food and Rent beforehand. Other names that the rules use, such as Coffee or
    // Misc, have to come from --new-categories during the import.
    ReplaceCategories(SystemFileOps(), dir / CategoryFileName(2024),
                      std::vector<CategoryRecord>{{"FO", "Food"}, {"RE", "Rent"}}, "t.$$$");
  }
  // Imports the case into the scratch book and reads both tools' entries.
  RunResult Compare(std::vector<Seen>& cwl, std::vector<Seen>& hledger) {
    const Case& c = GetParam();
    // Both programs are given these same two files, so a difference in the entries cannot come
    // from the input.
    const fs::path csv = scratch / "statement.csv", rules = scratch / "statement.rules";
    WriteText(csv, c.csv);
    WriteText(rules, c.rules);
    // The status is not checked here but returned, so that the test can report it together with
    // cwl's message.
    const RunResult r = RunProgram(
        CWL_BINARY,
        {"import", "--data-dir", dir.path().string(), "--year", "2024", "--new-categories",
         "--match-days", "0", "--rules", rules.string(), csv.string()},
        scratch.path());
    // Has to follow the import, since it reads the files which that run writes.
    cwl = CwlSees(dir.path());
    hledger = HledgerSees(csv, rules, scratch.path());
    return r;
  }
  // The book and the statement files live in separate folders, so the data folder holds nothing
  // but the book.
  TempDir dir, scratch;
};

using Agreeing = HledgerDifferential;

TEST_P(Agreeing, CwlStoresWhatHledgerPrints) {
  // Comes before Compare, because HledgerSees would count a program that does not run as a
  // failure.
  if (!HledgerInstalled(scratch.path())) GTEST_SKIP() << "hledger is not installed";
  std::vector<Seen> cwl, hledger;
  const RunResult r = Compare(cwl, hledger);
  EXPECT_EQ(r.status, 0) << r.err;
  // Two empty lists would be equal, so a case in which hledger printed nothing must not pass.
  ASSERT_FALSE(hledger.empty());
  // Show adds both lists in readable lines, as the tuples alone are hard to tell apart.
  EXPECT_EQ(cwl, hledger) << "cwl:" << Show(cwl) << "\nhledger:" << Show(hledger);
}

// Names each test after its case, for example
// HledgerRules/Agreeing.CwlStoresWhatHledgerPrints/DecimalComma, so that a single one can be
// picked with a filter.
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
  // The rules are UTF-8 in both files, even below the line "encoding iso-8859-1", so that line
  // must be applied to the statement and not to the rules. The literal is split after \xA4 because
  // the "c" that follows is a hex digit and would be read into the escape.
  const std::string rules =
      "skip 1\nseparator ;\nfields date, description, amount\ndate-format %d.%m.%Y\n"
      "decimal-mark ,\naccount1 assets:bank\naccount2 expenses:Food\n"
      "if m\xC3\xBCller\n  account2 expenses:B\xC3\xA4"
      "ckerei\n";
  const fs::path latin1 = scratch / "latin1.csv", utf8 = scratch / "utf8.csv";
  // One byte for each letter: E4 is ä, C4 Ä, DC Ü, E9 é and DF ß. The literals break off before
  // "CKEREI" and "enbahn", whose first letters would otherwise count as hex digits.
  WriteText(latin1,
            "Datum;Empf\xE4nger;Betrag\r\n"
            "02.01.2024;B\xC4"
            "CKEREI M\xDCLLER;-3,20\r\n"
            "03.01.2024;Caf\xE9 du Coin;-4,50\r\n"
            "05.01.2024;Stra\xDF"
            "enbahn;-2,00\r\n");
  // The same rows as above, letter for letter, in UTF-8. "MÜLLER" has to match the pattern
  // "müller", so capitals beyond ASCII are tried here as well.
  WriteText(utf8,
            "Datum;Empfänger;Betrag\r\n"
            "02.01.2024;BÄCKEREI MÜLLER;-3,20\r\n"
            "03.01.2024;Café du Coin;-4,50\r\n"
            "05.01.2024;Straßenbahn;-2,00\r\n");
  // The two rules files differ in this first line alone.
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
  // Three rows remain after "skip 1" drops the heading. The fixed count keeps a short reading by
  // both sides from passing as agreement.
  ASSERT_EQ(hledger.size(), 3u);
  EXPECT_EQ(cwl, hledger) << "cwl:" << Show(cwl) << "\nhledger:" << Show(hledger);
}

// Transactions hledger refuses, all of one CSV: cwl refuses the row, with
// `reason` in its message, and writes nothing.
struct RefusedCase {
  const char* name;
  const char* rules;
  const char* reason;
};

std::ostream& operator<<(std::ostream& os, const RefusedCase& c) { return os << c.name; }

// The three amounts add up to zero, so where a case does not balance, it is the rules that cause
// it.
const char* const kRefusedCsv = "2024-02-10,Market,-30.00,20.00,10.00\n";

// How the sums of 10.00 arise: in the first case the plain amount -30.00 gives account2 30.00, and
// account3 adds 10.00. In the second, account3 takes %a2 again, so -30.00 + 20.00 + 20.00 is left
// over. In the fourth the real postings balance, but [budget:food] stands alone with its 10.00.
const RefusedCase kRefused[] = {
    {"PlainAmountWithAThirdPostingDoesNotBalance",
     "fields date, description, amount, a2, a3\n"
     "account1 assets:bank\naccount2 expenses:Food\naccount3 expenses:Household\namount3 %a3\n",
     "line 1: the postings do not balance: their amounts add up to 10.00"},
    {"AmountsThatDoNotBalance",
     "fields date, description, a1, a2, a3\n"
     "account1 assets:bank\namount1 %a1\naccount2 expenses:Food\namount2 %a2\n"
     "account3 expenses:Household\namount3 %a2\n",
     "the postings do not balance: their amounts add up to 10.00"},
    {"TwoPostingsWithoutAmount",
     "fields date, description, a1, a2, a3\n"
     "account1 assets:bank\naccount2 expenses:Food\naccount3 expenses:Household\namount3 %a3\n",
     "postings 1 and 2 have no amount"},
    {"BalancedVirtualPostingsThatDoNotBalance",
     "fields date, description, amount, a2, a3\n"
     "account1 assets:bank\naccount2 expenses:Food\naccount3 [budget:food]\namount3 %a3\n",
     "the virtual postings [...] do not balance: their amounts add up to 10.00"},
    {"AccountOneAlone", "fields date, description, a1, a2, a3\naccount1 assets:bank\namount1 %a1\n",
     "the rules set no posting but account1's (give account2)"},
    {"VirtualAccountTwo",
     "fields date, description, amount, a2, a3\naccount1 assets:bank\naccount2 (budget:food)\n",
     "account2 \"(budget:food)\" is a virtual posting"},
    {"AmpersandWithoutAPattern",
     "fields date, description, amount, a2, a3\naccount1 assets:bank\naccount2 expenses:Misc\n"
     "if Market\n&\n account2 expenses:Food\n",
     "line 5: a matcher without a pattern"},
};

class Refused : public ::testing::TestWithParam<RefusedCase> {
 protected:
  // The book starts without categories or a ledger, so any entry found afterwards was written by
  // the refused import.
  TempDir dir, scratch;
};

TEST_P(Refused, CwlRefusesWhatHledgerRefuses) {
  if (!HledgerInstalled(scratch.path())) GTEST_SKIP() << "hledger is not installed";
  const RefusedCase& c = GetParam();
  const fs::path csv = scratch.path() / "statement.csv", rules = scratch.path() / "statement.rules";
  WriteText(csv, kRefusedCsv);
  WriteText(rules, c.rules);
  RunResult hledger;
  // Called for the status it leaves in `hledger`; the list it returns is not used. Passing the
  // pointer also keeps the expected refusal from failing the test.
  HledgerSees(csv, rules, scratch.path(), &hledger);
  // Checks the premise first: if hledger took the row, cwl's refusal would be a difference and not
  // an agreement. Its output is then shown, as it holds the accepted transaction.
  EXPECT_NE(hledger.status, 0) << hledger.out;
  const RunResult r = RunProgram(CWL_BINARY,
                                 {"import", "--data-dir", dir.path().string(), "--year", "2024",
                                  "--new-categories", "--rules", rules.string(), csv.string()},
                                 scratch.path());
  EXPECT_NE(r.status, 0);
  // A status other than 0 could have many causes, so the message must name the one this case is
  // about.
  EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
  // Nothing may be stored from a refused statement, in any of the years that CwlSees reads.
  EXPECT_TRUE(CwlSees(dir.path()).empty());
}

// Needed beside CaseName because the parameter type is a different one.
std::string RefusedName(const ::testing::TestParamInfo<RefusedCase>& info) {
  return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(HledgerRules, Refused, ::testing::ValuesIn(kRefused), RefusedName);

// A rule learned into a bank's rules file places the payee's rows for
// hledger as for cwl: the payee's signs are letters, its capitals aside.
TEST(HledgerLearnedRule, ALearnedRuleIsReadAsHledgerReadsIt) {
  TempDir dir, scratch;
  if (!HledgerInstalled(scratch.path())) GTEST_SKIP() << "hledger is not installed";
  // Both categories the rules lead to exist already, so this import runs without --new-categories.
  ReplaceCategories(SystemFileOps(), dir / CategoryFileName(2024),
                    std::vector<CategoryRecord>{{"FO", "Food"}, {"MI", "Misc"}}, "t.$$$");
  const fs::path csv = scratch / "bank.csv", rules = scratch / "bank.csv.rules";
  // The text ends without a line break, so the learned rule has to begin a line of its own and not
  // run on behind "expenses:Misc".
  WriteText(rules,
            "fields date, description, amount\naccount1 assets:bank\naccount2 expenses:Misc");
  // The payee is full of signs that mean something in a regular expression: brackets, a star and a
  // character class. Read as a pattern, "(Mktp)" would match without its brackets and "[1]" would
  // match a plain 1.
  AppendLearnedRule(SystemFileOps(), rules, "Müller & Söhne (Mktp) DE*AB12 [1] 100%",
                    "expenses:Food");
  // The first row is the learned payee in other capitals, Ü and Ö among them, and must match. The
  // second has no brackets and an X for the star, so it must stay with Misc, as must the kiosk.
  WriteText(csv,
            "2024-01-02,\"MÜLLER & SÖHNE (MKTP) DE*ab12 [1] 100%\",-3.20\n"
            "2024-01-03,Müller & Söhne Mktp DEXAB12 1 100,-4.50\n"
            "2024-01-04,Kiosk,-2.00\n");
  const RunResult r = RunProgram(CWL_BINARY,
                                 {"import", "--data-dir", dir.path().string(), "--year", "2024",
                                  "--match-days", "0", "--rules", rules.string(), csv.string()},
                                 scratch.path());
  EXPECT_EQ(r.status, 0) << r.err;
  const std::vector<Seen> cwl = CwlSees(dir.path());
  const std::vector<Seen> hledger = HledgerSees(csv, rules, scratch.path());
  // Fatal, because the next two checks index into the list.
  ASSERT_EQ(hledger.size(), 3u);
  // Rows 0 and 1 are those of 2 and 3 January, as the list is sorted by date. They are checked by
  // name because both programs could agree and still both have passed over the learned rule.
  EXPECT_EQ(std::get<1>(hledger[0]), "food");
  EXPECT_EQ(std::get<1>(hledger[1]), "misc");
  EXPECT_EQ(cwl, hledger) << "cwl:" << Show(cwl) << "\nhledger:" << Show(hledger);
}

}  // namespace
}  // namespace coinspring::test
