// An import over several years writes every year's files or none: a failure
// before its note leaves each file as it was, one after the note is
// completed by the next start.
#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <sstream>

#include "import/import_commit.h"
#include "import/statement_import.h"
#include "ledger/data_lock.h"
#include "ledger/record_file.h"
#include "support/faulty_file_ops.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"

namespace coinspring::test {
namespace {

namespace fs = std::filesystem;

using Files = std::map<std::string, std::vector<std::uint8_t>>;

// Three years' books, 2024 to 2026, and a bank's statement with one new
// entry in each, the last in a category that is new to 2026.
struct YearsBooks {
  YearsBooks() {
    for (int year : {2024, 2025, 2026}) {
      ReplaceCategories(SystemFileOps(), dir / CategoryFileName(year),
                        std::vector<CategoryRecord>{{"FO", "Food"}}, "t.$$$");
      const std::string yy = std::to_string(year % 100);
      ReplaceLedger(SystemFileOps(), dir / LedgerFileName(year),
                    std::vector<LedgerRecord>{{"01-01-" + yy, "FO", -10000, "old"}}, "t.$$$");
    }
    Write("s.csv",
          "date,payee,amount\n2024-03-01,Bakery,-1.00\n2025-03-01,Bakery,-2.00\n"
          "2026-03-01,Rent,-3.00\n");
    Write("bank.rules",
          "skip 1\nfields date, description, amount\ndate-format %Y-%m-%d\n"
          "account2 expenses:Food\nif rent\n account2 expenses:Rent\n");
    lock = DataDirectoryLock::Acquire(SystemFileOps(), dir.path());
  }

  void Write(const std::string& name, const std::string& text) {
    WriteBytes(statement.path() / name, std::vector<std::uint8_t>(text.begin(), text.end()));
  }
  ImportOutcome Import(FileOps& files) {
    ImportRequest request;
    request.dataDir = dir.path();
    request.year = 2026;
    request.files = {(statement.path() / "s.csv").string()};
    request.rulesFile = (statement.path() / "bank.rules").string();
    request.newCategories = true;
    std::istringstream none;
    return ImportStatements(files, lock, request, none);
  }

  // Every file of the folder (links followed) and of the shared folder.
  Files Snapshot() const {
    Files files;
    for (const fs::path& folder : {dir.path(), shared.path()})
      for (const auto& e : fs::directory_iterator(folder))
        files[folder == shared.path() ? "shared/" + e.path().filename().string()
                                      : e.path().filename().string()] = ReadBytes(e.path());
    return files;
  }
  std::vector<std::string> WorkFiles() const {
    std::vector<std::string> found;
    for (const auto& [name, bytes] : Snapshot())
      if (name.ends_with("$$$")) found.push_back(name);
    return found;
  }
  // The next start: what it does first.
  void Restart() { CompletePendingImport(SystemFileOps(), dir.path()); }

  TempDir dir, shared, statement;
  DataDirectoryLock lock;
};

class ImportYearsTest : public ::testing::Test, public YearsBooks {};

TEST_F(ImportYearsTest, AFullDiskInTheLastYearLeavesEveryYearAsItWasAndSaysSo) {
  const Files before = Snapshot();
  // The last write of a new version is the last year's ledger.
  FaultyFileOps counting;
  {
    YearsBooks probe;
    ASSERT_TRUE(probe.Import(counting).written);
  }
  int writes = 0, last = 0;
  for (const FileCall& c : counting.calls()) {
    if (c.op != FileOp::PWrite) continue;
    ++writes;
    if (c.path.filename().string().starts_with("tempimpn.")) last = writes;
  }
  ASSERT_GT(last, 0);

  FaultyFileOps full;
  full.Fail(FileOp::PWrite, last, ENOSPC);
  try {
    Import(full);
    FAIL() << "the import went through";
  } catch (const StoreError& e) {
    EXPECT_EQ(e.path(), dir / "2026CWL.DAT");
    EXPECT_STREQ(e.what(), "Disk full; nothing was imported");
    EXPECT_EQ(e.errnum(), ENOSPC);
  }
  EXPECT_EQ(Snapshot(), before);
  Restart();
  EXPECT_EQ(Snapshot(), before);
}

// A ledger that is a link into another folder gets its new version there,
// under a name of its own, and the link stays a link.
TEST_F(ImportYearsTest, ALinkedLedgerIsReplacedWhereItLies) {
  fs::rename(dir / "2025CWL.DAT", shared / "books.DAT");
  fs::create_symlink(shared / "books.DAT", dir / "2025CWL.DAT");
  FaultyFileOps files;
  ASSERT_TRUE(Import(files).written);
  bool besideTarget = false;
  for (const FileCall& c : files.calls())
    if (c.op == FileOp::Rename && c.to == shared / "books.DAT")
      besideTarget = c.path.parent_path() == shared.path() &&
                     c.path.filename().string().starts_with("tempimpn.");
  EXPECT_TRUE(besideTarget);
  EXPECT_TRUE(fs::is_symlink(dir / "2025CWL.DAT"));
  EXPECT_EQ(ReadLedger(SystemFileOps(), shared / "books.DAT").size(), 2u);
  EXPECT_EQ(WorkFiles(), std::vector<std::string>{});
}

// A failure once the note is written (a rename, the note's removal) leaves
// the import to the next start, which brings every year to the new state.
TEST_F(ImportYearsTest, AFailureAfterTheNoteIsCompletedByTheNextStart) {
  YearsBooks probe;
  ASSERT_TRUE(probe.Import(SystemFileOps()).written);
  const Files after = probe.Snapshot();
  struct Case {
    const char* what;
    FileOp op;
    int k;
    std::string file;  // the call's file, "" any
    std::vector<std::string> renamedLater;
  } const cases[] = {
      {"the first rename",
       FileOp::Rename,
       2,
       "",
       {"2024CWL.DAT", "2025CWL.DAT", "2026CATS.DAT", "2026CWL.DAT"}},
      {"the last rename", FileOp::Rename, 5, "", {"2026CWL.DAT"}},
      {"the note's removal", FileOp::Unlink, 1, "tempimpt.$$$", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    YearsBooks fresh;
    FaultyFileOps faulty;
    faulty.Fail(c.op, c.k, EIO, c.file.empty() ? fs::path() : fresh.dir / c.file);
    try {
      fresh.Import(faulty);
      ADD_FAILURE() << "the import went through";
    } catch (const StoreError& e) {
      EXPECT_NE(std::string(e.what()).find("; the import is completed at the next start"),
                std::string::npos)
          << e.what();
      EXPECT_FALSE(e.path().filename().string().ends_with("$$$")) << e.path();
    }
    EXPECT_TRUE(fs::exists(fresh.dir.path() / kPendingImportFile));
    EXPECT_EQ(CompletePendingImport(SystemFileOps(), fresh.dir.path()), c.renamedLater);
    // As the import left them, but for the note of the last change, which
    // only an import that ends writes.
    Files completed = after;
    completed.erase("COINSPRING.UND");
    EXPECT_EQ(fresh.Snapshot(), completed);
    // Completing again finds nothing to do.
    EXPECT_EQ(CompletePendingImport(SystemFileOps(), fresh.dir.path()), std::vector<std::string>{});
  }
}

TEST_F(ImportYearsTest, NewVersionsWithoutANoteAreRemovedAtTheNextStart) {
  const Files before = Snapshot();
  WriteBytes(dir / "tempimpn.abc123.$$$", {1, 2, 3});
  Restart();
  EXPECT_EQ(Snapshot(), before);
}

TEST(PendingImportNote, ReadsBackWhatWasNotedAndRefusesAnythingElse) {
  const PendingImport note{
      {{"2025CATS.DAT", "tempimpn.000001.$$$"}, {"2025CWL.DAT", "tempimpn.00ff02.$$$"}}};
  const std::vector<std::uint8_t> bytes = PackPendingImport(note);
  EXPECT_EQ(UnpackPendingImport(bytes), note);

  std::vector<std::uint8_t> cut(bytes.begin(), bytes.end() - 1);
  std::vector<std::uint8_t> longer = bytes;
  longer.push_back(0);
  std::vector<std::uint8_t> magic = bytes;
  magic[0] = 'X';
  const std::vector<std::uint8_t> climbs =
      PackPendingImport({{{"../2025CWL.DAT", "tempimpn.000001.$$$"}}});
  const std::vector<std::uint8_t> notWork = PackPendingImport({{{"2025CWL.DAT", "2024CWL.DAT"}}});
  for (const auto& damaged : {cut, longer, magic, climbs, notWork, std::vector<std::uint8_t>{}})
    EXPECT_FALSE(UnpackPendingImport(damaged).has_value());
}

TEST_F(ImportYearsTest, ADamagedNoteIsToldAndKept) {
  WriteBytes(dir.path() / kPendingImportFile, {'n', 'o', 't', 'e'});
  try {
    Restart();
    FAIL() << "a damaged note was taken";
  } catch (const StoreError& e) {
    EXPECT_EQ(e.path(), dir.path() / kPendingImportFile);
    EXPECT_EQ(e.kind(), StoreFailure::Damaged);
  }
  EXPECT_TRUE(fs::exists(dir.path() / kPendingImportFile));
}

}  // namespace
}  // namespace coinspring::test
