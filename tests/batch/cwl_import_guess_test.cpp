// cwl import --guess, run as the built program: rows no rule places get the
// category of the entries (of the year and the year before) with the most
// similar notes, each guess told; a rule still places its rows, and a row
// without evidence gets the default category.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ledger/record_file.h"
#include "ledger/records.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace coinspring::test {
namespace {

namespace fs = std::filesystem;

class CwlImportGuessTest : public ::testing::Test {
 protected:
  CwlImportGuessTest() {
    fs::create_directories(books);
    ReplaceCategories(SystemFileOps(), books / "2024CATS.DAT",
                      std::vector<CategoryRecord>{
                          {"FO", "Food"}, {"HO", "Household"}, {"MI", "Misc"}, {"UT", "Utilities"}},
                      "t.$$$");
    ReplaceLedger(SystemFileOps(), books / "2024CWL.DAT",
                  std::vector<LedgerRecord>{{"01-05-24", "FO", -230000, "REWE SAGT DANKE 1234"},
                                            {"01-09-24", "HO", -1990000, "Amazon Mktp DE*XY34"},
                                            {"01-10-24", "HO", -50000, "KIOSK AM ECK"},
                                            // A code no category of 2024 has.
                                            {"01-12-24", "ZZ", -120000, "THALIA BUCH"}},
                  "t.$$$");
    // The year before: its entries count too.
    ReplaceLedger(
        SystemFileOps(), books / "2023CWL.DAT",
        std::vector<LedgerRecord>{{"12-01-23", "UT", -450000, "SEPA Lastschrift Stadtwerke"}},
        "t.$$$");
    WriteText(dir / "bank.rules",
              "fields date, description, amount\naccount1 assets:bank\n"
              "if kiosk\n  account2 expenses:Misc\n");
    WriteText(dir / "feb.csv",
              "2024-02-01,REWE SAGT DANKE 9876,-12.30\n"
              "2024-02-02,Amazon Mktp DE*AB12,-25.00\n"
              "2024-02-03,SEPA-Lastschrift STADTWERKE,-45.00\n"
              "2024-02-04,Kiosk am Bahnhof,-3.00\n"
              "2024-02-05,Thalia Filiale,-9.00\n"
              "2024-02-06,Bäckerei Schmidt,-2.50\n");
  }

  RunResult Import(std::vector<std::string> extra) {
    std::vector<std::string> args = {"import",
                                     "--data-dir",
                                     books.string(),
                                     "--year",
                                     "2024",
                                     "--rules",
                                     (dir / "bank.rules").string()};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back((dir / "feb.csv").string());
    return RunProgram(CWL_BINARY, args, dir.path());
  }

  // The codes of February's entries, by date.
  std::string FebruaryCodes() {
    std::vector<LedgerRecord> entries = ReadLedger(SystemFileOps(), books / "2024CWL.DAT");
    std::sort(entries.begin(), entries.end(), [](const LedgerRecord& a, const LedgerRecord& b) {
      return a.date.view() < b.date.view();
    });
    std::string codes;
    for (const LedgerRecord& r : entries)
      if (r.date.view().substr(0, 2) == "02") codes += r.code.str() + " ";
    return codes;
  }

  TempDir dir;
  fs::path books = dir / "books";
};

TEST_F(CwlImportGuessTest, RowsNoRulePlacesGetTheGuessedCategoryAndEachGuessIsTold) {
  const std::string before = ReadText(books / "2024CWL.DAT");
  RunResult r = Import({"--guess", "--default-category", "expenses:Misc", "--dry-run"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string csv = (dir / "feb.csv").string();
  for (const std::string& told :
       {"  guessed FO Food for \"REWE SAGT DANKE 9876\" (" + csv + " line 1)",
        "  guessed HO Household for \"Amazon Mktp DE*AB12\" (" + csv + " line 2)",
        "  guessed UT Utilities for \"SEPA-Lastschrift STADTWERKE\" (" + csv + " line 3)"})
    EXPECT_NE(r.out.find(told + "\n"), std::string::npos) << told << "\n" << r.out;
  // The kiosk's rule places it (the history would say HO); Thalia's code is
  // no category of the year and the bakery was never seen: no guesses.
  EXPECT_EQ(r.out.find("Kiosk am Bahnhof\" ("), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("guessed ZZ"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Schmidt\" ("), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("6 entries would be added"), std::string::npos) << r.out;
  EXPECT_EQ(ReadText(books / "2024CWL.DAT"), before);

  r = Import({"--guess", "--default-category", "expenses:Misc"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("  guessed FO Food for \"REWE SAGT DANKE 9876\""), std::string::npos)
      << r.out;
  EXPECT_EQ(FebruaryCodes(), "FO HO UT MI MI MI ");
}

TEST_F(CwlImportGuessTest, WithoutGuessTheDefaultCategoryPlacesTheRows) {
  const RunResult r = Import({"--default-category", "expenses:Misc"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.find("guessed"), std::string::npos) << r.out;
  EXPECT_EQ(FebruaryCodes(), "MI MI MI MI MI MI ");
}

TEST_F(CwlImportGuessTest, AGuessPlacesARowHledgerWouldCallUnknown) {
  // No default category: a row without a guess is a bad row, as without
  // --guess, and the guessed rows are no problems.
  WriteText(dir / "feb.csv",
            "2024-02-01,REWE SAGT DANKE 9876,-12.30\n"
            "2024-02-06,Bäckerei Schmidt,-2.50\n");
  RunResult r = Import({"--guess"});
  EXPECT_NE(r.status, 0);
  EXPECT_EQ(r.err.find("line 1:"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("line 2: no category of 2024 is named \"unknown\""), std::string::npos)
      << r.err;
  WriteText(dir / "feb.csv", "2024-02-01,REWE SAGT DANKE 9876,-12.30\n");
  r = Import({"--guess"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(FebruaryCodes(), "FO ");
}

}  // namespace
}  // namespace coinspring::test
