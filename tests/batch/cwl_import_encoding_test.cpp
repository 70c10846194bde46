// cwl import of a bank's Latin-1 (Windows-1252) export, run as the built
// program: without an encoding rule the file is refused once, naming the
// rule to add; with it the notes are stored as the bank wrote them; an
// encoding iconv does not know is a fault of the rules file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ledger/record_file.h"
#include "ledger/records.h"
#include "platform/cp437.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace coinspring::test {
namespace {

namespace fs = std::filesystem;

// Imports a small Windows-1252 statement into empty 2026 books and checks both the messages and
// the notes that end up in the ledger. The constructor writes the categories and the statement but
// no rules, so each test calls Rules before Import; Notes then reads the ledger back as UTF-8. The
// code page given to Import and to Notes must be the same, or the stored bytes are decoded as
// other characters.
class CwlImportEncodingTest : public ::testing::Test {
 protected:
  CwlImportEncodingTest() {
    fs::create_directories(books);
    ReplaceCategories(SystemFileOps(), books / "2026CATS.DAT",
                      std::vector<CategoryRecord>{{"FO", "Food"}}, "t.$$$");
    // The escapes are single Windows-1252 bytes, such as E4 for ä and 80 for the euro sign. The
    // literals are split after E4 and DF because a hex escape takes every hex digit that follows,
    // and would swallow the c of "ckerei" or the e of "enbahn".
    WriteText(statement,
              "Buchungstag;Empf\xE4nger;Betrag\r\n"
              "02.01.2026;B\xE4"
              "ckerei M\xFCller;-3,20\r\n"
              "03.01.2026;Caf\xE9 du Coin;-4,50\r\n"
              "05.02.2026;Stra\xDF"
              "enbahn 2 \x80;-2,00\r\n");
  }

  void Rules(const std::string& first) {
    WriteText(rules, first +
                         "\nskip 1\nseparator ;\nfields date, payee, amount\n"
                         "date-format %d.%m.%Y\ndecimal-mark ,\ndescription %payee\n"
                         "account1 assets:bank\naccount2 expenses:food\n");
  }

  RunResult Import(const std::string& page = "437") {
    return RunProgram(CWL_BINARY,
                      {"import", "--data-dir", books.string(), "--year", "2026", "--rules",
                       rules.string(), statement.string()},
                      dir.path(), "", {}, false, {{"COINSPRING_CODEPAGE", page}});
  }

  std::vector<std::string> Notes(CodePage page) {
    std::vector<std::string> notes;
    for (const LedgerRecord& r : ReadLedger(SystemFileOps(), books / "2026CWL.DAT"))
      notes.push_back(ToUtf8(page, r.note.trimmed()));
    return notes;
  }

  TempDir dir;
  fs::path books = dir / "books", rules = dir / "bank.rules", statement = dir / "bank.csv";
};

TEST_F(CwlImportEncodingTest, WithoutTheEncodingTheFileIsRefusedOnceNamingTheRuleToAdd) {
  Rules("# a bank's export");
  const RunResult r = Import();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "cwl import: " + statement.string() +
                       " line 1: the file is not UTF-8 (this is its first line that is not); "
                       "name its character set in the rules, e.g. \"encoding windows-1252\"\n"
                       "cwl import: 1 bad row; nothing was written\n");
  EXPECT_FALSE(fs::exists(books / "2026CWL.DAT"));
}

TEST_F(CwlImportEncodingTest, WithTheEncodingTheNotesAreStoredAsTheBankWroteThem) {
  Rules("encoding windows-1252");
  const RunResult r = Import();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "3 entries added to 2026CWL.DAT\n  " + statement.string() +
                       " line 4: the note \"Straßenbahn 2 €\" is written \"Straßenbahn 2 EUR\"\n");
  // The ledger gives the latest date first: 5 February, 3 January, 2 January.
  EXPECT_EQ(Notes(CodePage::Cp437),
            (std::vector<std::string>{"Straßenbahn 2 EUR", "Café du Coin", "Bäckerei Müller"}));
  // Code page 858 has the euro sign: read again into new books, it stays.
  fs::remove(books / "2026CWL.DAT");
  const RunResult again = Import("858");
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(Notes(CodePage::Cp858),
            (std::vector<std::string>{"Straßenbahn 2 €", "Café du Coin", "Bäckerei Müller"}));
}

TEST_F(CwlImportEncodingTest, AnEncodingIconvDoesNotKnowIsAFaultOfTheRulesFile) {
  Rules("encoding windows-1522");
  const RunResult r = Import();
  EXPECT_EQ(r.status, 1);
  // The fault is placed in the rules file by path and line, not in the statement.
  EXPECT_NE(r.err.find(rules.string() + " line 1: unknown encoding \"windows-1522\""),
            std::string::npos)
      << r.err;
  EXPECT_FALSE(fs::exists(books / "2026CWL.DAT"));
}

}  // namespace
}  // namespace coinspring::test
