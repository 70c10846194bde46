// cwl import's dry run in day-first, decimal-comma books: the entries it
// would add and the typed entries it matched are shown as cwl list shows
// them, and a year too full is said as such, not as a bad row.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ledger/record_file.h"
#include "ledger/records.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace coinspring::test {
namespace {

namespace fs = std::filesystem;

// Runs the built cwl import with --dry-run on books whose COINSPRING.INI asks for day-first dates
// and a decimal comma, and checks the text it prints. The constructor lays down 2024 books with
// one rent typed by hand, the INI file and the bank rules; Import then writes a statement beside
// the books and returns the run's status and output. The statements keep ISO dates and decimal
// points, so the conventions are seen in what is shown, not in what is read.
class CwlImportConventionsTest : public ::testing::Test {
 protected:
  CwlImportConventionsTest() {
    fs::create_directories(books);
    ReplaceCategories(SystemFileOps(), books / "2024CATS.DAT",
                      std::vector<CategoryRecord>{{"HO", "Housing"}}, "t.$$$");
    // Stored dates are month first even in day-first books, and amounts count ten-thousandths:
    // -8500000 is -850.00 on 1 March.
    ReplaceLedger(SystemFileOps(), books / "2024CWL.DAT",
                  std::vector<LedgerRecord>{{"03-01-24", "HO", -8500000, "Rent, typed"}}, "t.$$$");
    WriteText(books / "COINSPRING.INI", "codepage = 437\ndates = DMY\ndecimal-mark = ,\n");
    WriteText(dir / "bank.rules",
              "fields date, payee, amount\ndescription %payee\naccount1 assets:bank\n"
              "account2 expenses:housing\n");
  }

  RunResult Import(const std::string& statement) {
    WriteText(dir / "march.csv", statement);
    return RunProgram(CWL_BINARY,
                      {"import", "--data-dir", books.string(), "--year", "2024", "--dry-run",
                       "--rules", (dir / "bank.rules").string(), (dir / "march.csv").string()},
                      dir.path(), "", {}, false,
                      {{"COINSPRING_CODEPAGE", std::nullopt},
                       {"COINSPRING_DATES", std::nullopt},
                       {"COINSPRING_DECIMAL_MARK", std::nullopt}});
  }

  TempDir dir;
  fs::path books = dir / "books";
};

TEST_F(CwlImportConventionsTest, TheDryRunShowsDatesAndAmountsAsTheBooksDo) {
  const RunResult r = Import("2024-03-02,DAUERAUFTRAG MIETE,-850\n2024-03-20,Repair,-1234.5\n");
  ASSERT_EQ(r.status, 0) << r.err;
  // The bank's rent of 2 March matches the entry typed for 1 March by amount and nearness of date,
  // though the notes differ. The typed entry keeps its own date and note.
  EXPECT_EQ(r.out,
            "1 entry would be added to 2024CWL.DAT, 1 matched an entry typed by hand\n"
            "  2024  20.03.24  HO        -1234,50  Repair\n"
            "  2024  01.03.24  HO         -850,00  Rent, typed  is the row of 02.03.24 "
            "\"DAUERAUFTRAG MIETE\"\n");
}

TEST_F(CwlImportConventionsTest, AYearTooFullIsSaidAsSuchAndFails) {
  std::vector<LedgerRecord> held;
  for (int i = 0; i < kMaxRecordCount; ++i)
    held.push_back({"02-01-24", "HO", -10000, "held " + std::to_string(i)});
  // This replaces the typed rent as well, so the ledger holds exactly kMaxRecordCount entries and
  // the one new row makes 32767 + 1 = 32768.
  ReplaceLedger(SystemFileOps(), books / "2024CWL.DAT", held, "t.$$$");
  const RunResult r = Import("2024-03-20,Repair,-1234.5\n");
  EXPECT_NE(r.status, 0);
  EXPECT_EQ(r.err,
            "cwl import: 2024CWL.DAT: 2024 would hold 32768 entries, more than the 32767 a year "
            "holds\n"
            "cwl import: nothing was written\n");
}

}  // namespace
}  // namespace coinspring::test
