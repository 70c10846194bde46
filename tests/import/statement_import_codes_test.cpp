// A new category of an import never takes a code that the year's entries
// still carry: entries of a removed category would silently join it.
#include <gtest/gtest.h>

#include <sstream>

#include "import/statement_import.h"
#include "ledger/data_lock.h"
#include "ledger/record_file.h"
#include "support/temp_dir.h"

namespace coinspring::test {
namespace {

TEST(NewCategoryCodes, ACodeEntriesCarryIsNotFree) {
  const std::vector<CategoryRecord> taken = {{"FO", "Food"}};
  const std::vector<FixedText<kCodeWidth>> carried = {"CL", "CO", "FA"};
  // Both lists block a code. Clothing would be CL; with CL and CO carried it becomes LO, which is
  // preferred to CT although that is free too. A single letter has no second one to pair with, so
  // F takes one from the alphabet: FA is carried, FB is free.
  EXPECT_EQ(FreeCategoryCode("Clothing", taken), "CL");
  EXPECT_EQ(FreeCategoryCode("Clothing", taken, carried), "LO");
  EXPECT_EQ(FreeCategoryCode("F", taken, carried), "FB");
}

TEST(NewCategoryCodes, AnImportsNewCategoryLeavesTheOrphansOfARemovedOneAlone) {
  TempDir dir;
  ReplaceCategories(SystemFileOps(), dir / "2024CATS.DAT",
                    std::vector<CategoryRecord>{{"FO", "Food"}}, "t.$$$");
  // Clothing (CL) was removed; its entry stays with the code.
  const LedgerRecord orphan{"01-05-24", "CL", -200000, "Coat"};
  ReplaceLedger(SystemFileOps(), dir / "2024CWL.DAT", std::vector<LedgerRecord>{orphan}, "t.$$$");
  const std::string rules =
      "fields date, payee, amount\ndescription %payee\naccount2 expenses:Clothing\n";
  const std::string csv = "2024-02-01,Shoes,-50\n";
  ReplaceFileAtomically(SystemFileOps(), dir / "bank.rules",
                        std::vector<std::uint8_t>(rules.begin(), rules.end()), "w.$$$");
  ReplaceFileAtomically(SystemFileOps(), dir / "s.csv",
                        std::vector<std::uint8_t>(csv.begin(), csv.end()), "w.$$$");
  const DataDirectoryLock lock = DataDirectoryLock::Acquire(SystemFileOps(), dir.path());
  ImportRequest request;
  request.dataDir = dir.path();
  request.year = 2024;
  request.files = {(dir / "s.csv").string()};
  request.rulesFile = (dir / "bank.rules").string();
  // Allows the import to make Clothing; without it the row would be refused for naming no category
  // of the year.
  request.newCategories = true;
  request.page = CodePage::Cp437;
  std::istringstream none;
  const ImportOutcome o = ImportStatements(SystemFileOps(), lock, request, none);
  ASSERT_TRUE(o.written);
  ASSERT_EQ(o.years.size(), 1u);
  ASSERT_EQ(o.years[0].newCategories.size(), 1u);
  // CL is in no category file any more, so that the code is in use can be known from the ledger's
  // entry alone. CO is the next choice.
  EXPECT_EQ(o.years[0].newCategories[0].code.view(), "CO");
  EXPECT_EQ(ReadCategories(SystemFileOps(), dir / "2024CATS.DAT"),
            (std::vector<CategoryRecord>{{"CO", "Clothing"}, {"FO", "Food"}}));
  const std::vector<LedgerRecord> ledger = ReadLedger(SystemFileOps(), dir / "2024CWL.DAT");
  ASSERT_EQ(ledger.size(), 2u);
  // The ledger runs from the newest entry to the oldest, so the row of 1 February comes before the
  // coat of 5 January, which is unchanged down to its code.
  EXPECT_EQ(ledger[0].code.view(), "CO");
  EXPECT_EQ(ledger[1], orphan);
}

}  // namespace
}  // namespace coinspring::test
