// The notes of a bank's statement in the code page: a letter it lacks is
// spelt without its accent and the note named in the summary, --strict
// refuses it, and notes cut to 40 characters are counted.
#include <gtest/gtest.h>

#include <sstream>

#include "import/statement_import.h"
#include "ledger/data_lock.h"
#include "ledger/record_file.h"
#include "support/temp_dir.h"
#include "texts/entries_text.h"

namespace coinspring::test {
namespace {

// Gives each test its own data directory with one category, a rules file and a four-row statement.
// The constructor writes no ledger, so a 2024CWL.DAT found there was made by an import.
class ImportTextTest : public ::testing::Test {
 protected:
  ImportTextTest() {
    ReplaceCategories(SystemFileOps(), dir / "2024CATS.DAT",
                      std::vector<CategoryRecord>{{"FO", "Food"}}, "t.$$$");
    lock = DataDirectoryLock::Acquire(SystemFileOps(), dir.path());
    // No date-format, separator or decimal-mark is set, so the statement has to keep to ISO dates,
    // commas and decimal points. Its rows go to expenses:food, shown as FO in the summary.
    Write("bank.rules",
          "fields date, payee, amount\ndescription %payee\naccount1 assets:bank\n"
          "account2 expenses:food\n");
    // Code page 437 has ó and é but lacks Ż, ☕ and €, so rows 1 and 4 mix characters that stay
    // with ones that cannot. Row 3 is plain ASCII but 52 characters long; its first 40 end with
    // FILIALE.
    Write("s.csv",
          "2024-05-02,Żabka Kraków,-12.50\n"
          "2024-05-03,Coffee,-3.20\n"
          "2024-05-04,SEPA-LASTSCHRIFT REWE MARKT GMBH FILIALE 4711 BERLIN,-40\n"
          "2024-05-05,Café ☕ 5 €,-4\n");
  }

  void Write(const std::string& name, const std::string& text) {
    ReplaceFileAtomically(SystemFileOps(), dir / name,
                          std::vector<std::uint8_t>(text.begin(), text.end()), "w.$$$");
  }

  ImportOutcome Import(bool dryRun, bool strict = false) {
    ImportRequest request;
    request.dataDir = dir.path();
    request.year = 2024;
    request.files = {File()};
    request.rulesFile = (dir / "bank.rules").string();
    request.page = CodePage::Cp437;
    request.dryRun = dryRun;
    request.strictText = strict;
    std::istringstream none;
    return ImportStatements(SystemFileOps(), lock, request, none);
  }

  std::string File() const { return (dir / "s.csv").string(); }

  TempDir dir;
  // Declared after dir so that it is destroyed first, before the directory object goes.
  DataDirectoryLock lock;
};

TEST_F(ImportTextTest, ALackingLetterIsSpeltWithoutItsAccentAndEveryChangedNoteIsNamed) {
  // The dry run has to come first: had it written anything, the real import below would find rows
  // already there instead of adding 4.
  const ImportOutcome dry = Import(true);
  ASSERT_TRUE(dry.problems.empty()) << dry.problems[0].reason;
  // Ż loses its accent, € is spelt EUR and ☕ becomes a question mark. The cut note is counted but
  // not named.
  EXPECT_EQ(
      ImportSummaryLines(dry, true, CodePage::Cp437),
      (std::vector<std::string>{
          "4 entries would be added to 2024CWL.DAT",
          "  2024  05-02-24  FO          -12.50  Zabka Kraków",
          "  2024  05-03-24  FO           -3.20  Coffee",
          "  2024  05-04-24  FO          -40.00  SEPA-LASTSCHRIFT REWE MARKT GMBH FILIALE",
          "  2024  05-05-24  FO           -4.00  Café ? 5 EUR",
          "  1 note longer than 40 characters would be cut",
          "  " + File() + " line 1: the note \"Żabka Kraków\" would be written \"Zabka Kraków\"",
          "  " + File() + " line 4: the note \"Café ☕ 5 €\" would be written \"Café ? 5 EUR\"",
      }));

  const ImportOutcome done = Import(false);
  ASSERT_TRUE(done.written);
  EXPECT_EQ(ImportSummaryLines(done, false, CodePage::Cp437),
            (std::vector<std::string>{
                "4 entries added to 2024CWL.DAT",
                "  1 note longer than 40 characters was cut",
                "  " + File() + " line 1: the note \"Żabka Kraków\" is written \"Zabka Kraków\"",
                "  " + File() + " line 4: the note \"Café ☕ 5 €\" is written \"Café ? 5 EUR\"",
            }));
  // Imported again, the statement's rows are all there: nothing is told as
  // changed or cut a second time.
  const ImportOutcome again = Import(false);
  // The ledger now holds the respelt and cut notes; a row compared in the statement's own spelling
  // would not equal its stored entry.
  ASSERT_TRUE(again.problems.empty());
  EXPECT_EQ(ImportSummaryLines(again, false, CodePage::Cp437),
            (std::vector<std::string>{"0 entries added to 2024CWL.DAT, 4 already there"}));
  EXPECT_EQ(ReadLedger(SystemFileOps(), dir / "2024CWL.DAT").size(), 4u);
}

// One refused note holds back the whole import, the Coffee row included. The overlong note is no
// problem even under strict, hence 2 problems and not 3.
TEST_F(ImportTextTest, StrictRefusesEachNoteWithALackingCharacterAndWritesNothing) {
  const ImportOutcome o = Import(false, true);
  ASSERT_EQ(o.problems.size(), 2u);
  EXPECT_EQ(o.problems[0].line, 1);
  EXPECT_NE(o.problems[0].reason.find("Ż"), std::string::npos) << o.problems[0].reason;
  EXPECT_EQ(o.problems[1].line, 4);
  EXPECT_FALSE(o.written);
  EXPECT_FALSE(std::filesystem::exists(dir / "2024CWL.DAT"));
}

}  // namespace
}  // namespace coinspring::test
