// The note of a pending category change is durable before either file is
// written and gone durably after both are: the order of the system calls
// that writing and clearing it make.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "ledger/category_change.h"
#include "ledger/record_file.h"
#include "support/faulty_file_ops.h"
#include "support/temp_dir.h"

namespace coinspring {
namespace {

namespace fs = std::filesystem;
using test::FaultyFileOps;
using test::FileOp;

// Every test here makes a fresh folder and a FaultyFileOps, sends a pending change through the
// note functions, and then checks the recorded calls, a forced failure or the files left behind.
// RenameAaToZz supplies the one change they share, category AA becoming ZZ in 2026, with the
// category list as it stands after the change. Find turns a call into its index in the trace, so
// order is checked by comparing indexes. Where a note is written only as preparation for a trace,
// ClearCalls must come between the two.
PendingCategoryChange RenameAaToZz() {
  return {.year = 2026,
          .record = 1,
          .before = {"AA", "Food"},
          .after = {"ZZ", "Food"},
          .categories = {{"ZZ", "Food"}}};
}

// Index of the first trace line that starts with `prefix`, or -1.
int Find(const std::vector<std::string>& trace, const std::string& prefix) {
  // rfind with position 0 can match only at the start of the line, so the text appearing further
  // along does not count.
  for (std::size_t i = 0; i < trace.size(); ++i)
    if (trace[i].rfind(prefix, 0) == 0) return static_cast<int>(i);
  return -1;
}

TEST(PendingChangeNote, IsRenamedIntoPlaceThenTheFolderIsSynced) {
  test::TempDir dir;
  FaultyFileOps files;
  NotePendingChange(files, dir.path(), RenameAaToZz());
  const std::vector<std::string> trace =
      files.Trace(dir.path(), {FileOp::FSync, FileOp::Rename, FileOp::SyncDirectory});
  const int rename = Find(trace, "Rename tempcodw.$$$ -> tempcode.$$$");
  // At least 1, because the line before the rename is read next and an index of 0 or -1 would fall
  // outside the trace.
  ASSERT_GE(rename, 1) << ::testing::PrintToString(trace);
  EXPECT_EQ(trace[static_cast<std::size_t>(rename) - 1].rfind("FSync tempcodw.$$$", 0), 0u)
      << ::testing::PrintToString(trace);
  // Nothing but one call may follow the rename: with the rename at index 1 the trace holds exactly
  // 3 lines.
  ASSERT_EQ(static_cast<std::size_t>(rename) + 2, trace.size()) << ::testing::PrintToString(trace);
  EXPECT_EQ(trace.back(), "SyncDirectory .");
  EXPECT_EQ(ReadPendingChange(files, dir.path()), RenameAaToZz());
}

TEST(PendingChangeNote, AFailedFolderSyncAfterWritingItIsAFailure) {
  test::TempDir dir;
  FaultyFileOps files;
  files.Fail(FileOp::SyncDirectory, 1, EIO);
  EXPECT_THROW(NotePendingChange(files, dir.path(), RenameAaToZz()), StoreError);
}

TEST(PendingChangeNote, IsRemovedThenTheFolderIsSynced) {
  test::TempDir dir;
  FaultyFileOps files;
  NotePendingChange(files, dir.path(), RenameAaToZz());
  // Writing the note syncs the folder as well, and that call would spoil the exact comparison
  // below.
  files.ClearCalls();
  ClearPendingChange(files, dir.path());
  EXPECT_EQ(files.Trace(dir.path(), {FileOp::Unlink, FileOp::SyncDirectory}),
            (std::vector<std::string>{"Unlink tempcode.$$$", "SyncDirectory ."}));
  EXPECT_FALSE(fs::exists(dir.path() / "tempcode.$$$"));

  NotePendingChange(files, dir.path(), RenameAaToZz());
  // Set only after the note is written, since noting syncs the folder too and would run into the
  // failure itself.
  files.Fail(FileOp::SyncDirectory, 1, EIO);
  EXPECT_THROW(ClearPendingChange(files, dir.path()), StoreError);
}

TEST(PendingChangeNote, CompletingMakesBothFilesShowTheChangeBeforeTheNoteGoes) {
  test::TempDir dir;
  FaultyFileOps files;
  const fs::path categories = dir.path() / "2026CATS.DAT", ledger = dir.path() / "2026CWL.DAT";
  ReplaceCategories(files, categories, std::vector<CategoryRecord>{{"AA", "Food"}}, "w.$$$");
  ReplaceLedger(files, ledger, std::vector<LedgerRecord>{{"01-02-26", "AA", -10000, "bread"}},
                "w.$$$");
  NotePendingChange(files, dir.path(), RenameAaToZz());
  files.ClearCalls();

  const std::optional<PendingCategoryChange> done = CompletePendingChange(files, dir.path());
  ASSERT_TRUE(done.has_value());
  EXPECT_EQ(ChangeText(*done), "AA Food -> ZZ Food");
  const std::vector<std::string> trace = files.Trace(dir.path(), {FileOp::Rename, FileOp::Unlink});
  const int cats = Find(trace, "Rename "), note = Find(trace, "Unlink tempcode.$$$");
  ASSERT_GE(cats, 0);
  ASSERT_GT(note, cats) << ::testing::PrintToString(trace);
  EXPECT_EQ(Find(trace, "Rename"), cats);
  EXPECT_EQ(ReadCategories(files, categories), (std::vector<CategoryRecord>{{"ZZ", "Food"}}));
  // The note carries categories but no ledger records, so ZZ here shows that completing recoded
  // the entry written above with AA.
  EXPECT_EQ(ReadLedger(files, ledger).at(0).code.str(), "ZZ");
  EXPECT_FALSE(ReadPendingChange(files, dir.path()).has_value());
  // Nothing pending: nothing to tell.
  EXPECT_FALSE(CompletePendingChange(files, dir.path()).has_value());
}

}  // namespace
}  // namespace coinspring
