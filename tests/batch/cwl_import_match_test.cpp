// cwl import's --match-days, run as the built program: the bank's rent is
// the rent typed by hand within the window, and is added beside it with 0;
// a window that is no number from 0 to 31 is a usage error.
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

// Checks how --match-days decides whether a bank row is an entry already typed by hand. The
// constructor types a rent of 850 on 1 March and writes a statement with the same amount on 5
// March, four days later; Import runs the program with extra options, and Entries tells whether
// the ledger grew. One entry means the row was matched or refused, two that it was added.
class CwlImportMatchTest : public ::testing::Test {
 protected:
  CwlImportMatchTest() {
    fs::create_directories(books);
    ReplaceCategories(SystemFileOps(), books / "2024CATS.DAT",
                      std::vector<CategoryRecord>{{"HO", "Housing"}}, "t.$$$");
    ReplaceLedger(SystemFileOps(), books / "2024CWL.DAT",
                  std::vector<LedgerRecord>{{"03-01-24", "HO", -8500000, "Rent, typed"}}, "t.$$$");
    WriteText(dir / "bank.rules",
              "fields date, payee, amount\ndescription %payee\naccount1 assets:bank\n"
              "account2 expenses:housing\n");
    WriteText(dir / "march.csv", "2024-03-05,DAUERAUFTRAG MIETE,-850\n");
  }

  RunResult Import(std::vector<std::string> extra) {
    std::vector<std::string> args = {"import",
                                     "--data-dir",
                                     books.string(),
                                     "--year",
                                     "2024",
                                     "--rules",
                                     (dir / "bank.rules").string()};
    // The extra options go before the statement, which stays the last argument.
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back((dir / "march.csv").string());
    return RunProgram(CWL_BINARY, args, dir.path());
  }

  std::size_t Entries() { return ReadLedger(SystemFileOps(), books / "2024CWL.DAT").size(); }

  TempDir dir;
  fs::path books = dir / "books";
};

TEST_F(CwlImportMatchTest, TheWindowDecidesWhetherTheRowIsTheTypedEntry) {
  // Four days apart: beyond the three of the default.
  RunResult r = Import({"--dry-run"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("1 entry would be added"), std::string::npos) << r.out;
  // The window includes its last day: 5 March less 1 March is 4, so 4 matches where the default of
  // 3 did not.
  r = Import({"--dry-run", "--match-days", "4"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("0 entries would be added to 2024CWL.DAT, 1 matched an entry typed by hand"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("Rent, typed  is the row of 03-05-24 \"DAUERAUFTRAG MIETE\""),
            std::string::npos)
      << r.out;
  // The first run that may write, with the value joined by an equals sign. The matched row adds
  // nothing, so the ledger is unchanged for the next run.
  r = Import({"--match-days=4"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Entries(), 1u);
  // A window of 0 matches the same day only. This run has to come last, since it adds the row to
  // the ledger.
  r = Import({"--match-days", "0"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Entries(), 2u);
}

TEST_F(CwlImportMatchTest, AWindowThatIsNoDayCountIsAUsageError) {
  // -1 and 32 lie just outside the range at either end; the others are a word and an empty
  // argument.
  for (const char* bad : {"-1", "32", "three", ""}) {
    SCOPED_TRACE(bad);
    const RunResult r = Import({"--match-days", bad});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("--match-days takes a number from 0 to 31"), std::string::npos) << r.err;
    // These are not dry runs, and with the default window the row would have been added. A count
    // of 1 shows the bad value was not passed over in favour of the default.
    EXPECT_EQ(Entries(), 1u);
  }
}

}  // namespace
}  // namespace coinspring::test
