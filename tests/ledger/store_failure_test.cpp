// What a failed store operation tells its caller besides the text: the
// errno and whether anything changed; and the identity of files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "ledger/category_change.h"
#include "ledger/data_lock.h"
#include "ledger/date_order.h"
#include "ledger/file_ops.h"
#include "ledger/ledger_queries.h"
#include "ledger/record_file.h"
#include "ledger/work_files.h"
#include "support/faulty_file_ops.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"

namespace coinspring {
namespace {

namespace fs = std::filesystem;
using test::FaultyFileOps;
using test::FileOp;

// The entry that the cases start from; the in-place writes pass its packed form as the contents
// they expect to find.
const LedgerRecord kEntry{"03-15-97", "FO", -125000, "bread"};
// Differs from kEntry in date, category, amount and note, so that writing it over kEntry shows in
// the bytes of the file.
const LedgerRecord kChanged{"03-16-97", "CA", -135000, "petrol"};

// The packed record is copied into a vector because that is the form in which the byte helpers
// write and compare whole files.
std::vector<std::uint8_t> OneEntry() {
  const LedgerBytes bytes = PackLedger(kEntry);
  return {bytes.begin(), bytes.end()};
}

using DirAction = std::function<void(FaultyFileOps&, const fs::path& dir)>;

// Makes the data directory hold what the case needs besides 1997CWL.DAT.
void Nothing(FaultyFileOps&, const fs::path&) {}

// Growing the file with resize_file keeps the first record and fills the rest with zero bytes. The
// file then holds exactly kMaxRecordCount records: still a valid length, but with no room for
// another.
void Full(FaultyFileOps&, const fs::path& dir) {
  fs::resize_file(dir / "1997CWL.DAT", kMaxRecordCount * kLedgerRecordLength);
}

// One record more than Full, the smallest excess of whole records, so the length itself is the
// damage that the operation has to notice.
void TooLong(FaultyFileOps&, const fs::path& dir) {
  fs::resize_file(dir / "1997CWL.DAT", (kMaxRecordCount + 1) * kLedgerRecordLength);
}

// One failing operation and what its StoreError has to say. The order is prepare, then a snapshot
// of the ledger, then run, so whatever prepare does to the ledger does not count as a change.
struct FailureCase {
  const char* what;
  DirAction prepare;
  // Sets the faults and runs the operation.
  DirAction run;
  // Zero where the failure comes from a check of the program's own and there is no failed system
  // call to name.
  int errnum;
  // In this table NotDurable goes with a changed ledger, and Refused and Damaged with an untouched
  // one. A new case has to keep to that, or its kind would tell the user something untrue.
  StoreFailure kind;
  std::string text;
  bool changed;  // 1997CWL.DAT no longer holds what it held before the run
};

// Builds the table afresh for each test that asks for it. The lambdas that need the two records
// capture them by value, as they run after this function has returned.
std::vector<FailureCase> Cases() {
  const std::vector<LedgerRecord> two = {kEntry, kEntry};
  return {
      {"a failing rename", Nothing,
       [=](FaultyFileOps& f, const fs::path& dir) {
         // The new contents are complete in the work file by then, but the data file has not been
         // replaced, so the old bytes stay.
         f.Fail(FileOp::Rename, 1, EIO);
         ReplaceLedger(f, dir / "1997CWL.DAT", two, "tempsort.$$$");
       },
       EIO, StoreFailure::Refused, "Device I/O error", false},
      {"a failing directory sync after the rename", Nothing,
       [=](FaultyFileOps& f, const fs::path& dir) {
         // By the time the directory is synced the rename has put two records where there was one.
         // The failure therefore has to be NotDurable, though its errno is the same as in the case
         // of the failing rename.
         f.Fail(FileOp::SyncDirectory, 1, EIO);
         ReplaceLedger(f, dir / "1997CWL.DAT", two, "tempsort.$$$");
       },
       EIO, StoreFailure::NotDurable, "Device I/O error", true},
      {"a full disk under the work file", Nothing,
       [=](FaultyFileOps& f, const fs::path& dir) {
         // The first write goes to the work file, so the ledger never sees the full disk.
         f.Fail(FileOp::PWrite, 1, ENOSPC);
         ReplaceLedger(f, dir / "1997CWL.DAT", two, "tempsort.$$$");
       },
       ENOSPC, StoreFailure::Refused, "Disk full", false},
      {"a full disk under a record written in place", Nothing,
       [](FaultyFileOps& f, const fs::path& dir) {
         // Records are numbered from 1. The packed kEntry is what the file must still hold for the
         // write to go ahead, and it does, so the operation gets as far as the failing write.
         f.Fail(FileOp::PWrite, 1, ENOSPC);
         WriteLedgerRecordIfUnchanged(f, dir / "1997CWL.DAT", 1, PackLedger(kEntry), kChanged);
       },
       ENOSPC, StoreFailure::Refused, "Disk full", false},
      {"a full disk once part of a record written in place went in", Nothing,
       [](FaultyFileOps& f, const fs::path& dir) {
         // The first write moves only 10 bytes and the second, which should bring the rest, fails.
         // Those 10 bytes already differ from the old record, so the ledger has changed and the
         // failure can no longer be a refusal.
         f.ShortWrite(1, 10);
         f.Fail(FileOp::PWrite, 2, ENOSPC);
         WriteLedgerRecordIfUnchanged(f, dir / "1997CWL.DAT", 1, PackLedger(kEntry), kChanged);
       },
       ENOSPC, StoreFailure::NotDurable, "Disk full", true},
      {"a failing fsync after a record written in place", Nothing,
       [](FaultyFileOps& f, const fs::path& dir) {
         // The record has been written in full when the sync fails: a reader already sees the new
         // bytes, but they may not outlast a power cut.
         f.Fail(FileOp::FSync, 1, EIO);
         WriteLedgerRecordIfUnchanged(f, dir / "1997CWL.DAT", 1, PackLedger(kEntry), kChanged);
       },
       EIO, StoreFailure::NotDurable, "Device I/O error", true},
      {"an entry added to a file that holds all the records it can", Full,
       [](FaultyFileOps& f, const fs::path& dir) {
         // The refusal has to come before anything is rewritten; the file must still have its full
         // length and its old bytes afterwards.
         InsertInOrderFile(f, dir / "1997CWL.DAT", kEntry);
       },
       0, StoreFailure::Refused, std::string(kFileFull), false},
      {"a data file that is a directory", Nothing,
       [](FaultyFileOps& f, const fs::path& dir) {
         // The directory takes the place of the category file. The errno expected is 0, not
         // EISDIR, though the text is the same one that EISDIR gives in the table of texts below.
         fs::create_directory(dir / "1997CATS.DAT");
         ReadCategories(f, dir / "1997CATS.DAT");
       },
       0, StoreFailure::Refused, std::string(kAccessError), false},
      {"a ledger longer than its records can be numbered, rewritten", TooLong,
       [=](FaultyFileOps& f, const fs::path& dir) {
         // The two new records would make a file of proper length; it is the old, overlong file
         // that stops the rewrite, so its records are not thrown away unseen.
         ReplaceLedger(f, dir / "1997CWL.DAT", two, "tempsort.$$$");
       },
       0, StoreFailure::Damaged, std::string(kTooManyRecords), false},
      {"a ledger longer than its records can be numbered, put in date order", TooLong,
       [](FaultyFileOps& f, const fs::path& dir) {
         ResortLedgerFile(f, dir / "1997CWL.DAT", [](int, int) { return true; });
       },
       0, StoreFailure::Damaged, std::string(kTooManyRecords), false},
      {"amounts that no total can hold",
       [](FaultyFileOps& f, const fs::path& dir) {
         // Each amount fits a Currency, but the sum of the two does not. The records are written
         // in prepare, so the snapshot already holds them and the reading in run leaves the ledger
         // as it was.
         const LedgerRecord huge{"03-15-97", "FO", std::numeric_limits<Currency>::max(), "x"};
         ReplaceLedger(f, dir / "1997CWL.DAT", std::vector{huge, huge}, "tempsort.$$$");
       },
       [](FaultyFileOps& f, const fs::path& dir) { SumAmounts(f, dir / "1997CWL.DAT"); }, 0,
       StoreFailure::Damaged, std::string(kTotalOutOfRange), false},
      {"a damaged note of a category change",
       [](FaultyFileOps&, const fs::path& dir) {
         // Five bytes that do not make a note. The damage is in this file, while the comparison at
         // the end looks at the ledger, which has to stay untouched.
         test::WriteBytes(dir / kPendingCategoryChangeFile, {'n', 'o', 'n', 's', 'e'});
       },
       [](FaultyFileOps& f, const fs::path& dir) { ReadPendingChange(f, dir); }, 0,
       StoreFailure::Damaged, "Damaged note of a category change", false},
      {"a denied open of the data directory's lock", Nothing,
       [](FaultyFileOps& f, const fs::path& dir) {
         // The fault is tied to the path of the directory itself, as that is what the lock opens.
         f.Fail(FileOp::Open, 1, EIO, dir);
         DataDirectoryLock::Acquire(f, dir);
       },
       EIO, StoreFailure::Refused, "Device I/O error", false},
  };
}

// Runs the whole table, each case in a directory of its own, so that a changed ledger or a planted
// fault cannot carry over to the next.
TEST(StoreFailure, EveryFailureTellsItsErrnoAndWhatItLeftBehind) {
  for (const FailureCase& c : Cases()) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    test::WriteBytes(dir / "1997CWL.DAT", OneEntry());
    FaultyFileOps files;
    c.prepare(files, dir.path());
    // Taken after prepare, since Full, TooLong and the case of the huge amounts alter the ledger
    // there.
    const std::vector<std::uint8_t> before = test::ReadBytes(dir / "1997CWL.DAT");
    try {
      c.run(files, dir.path());
      // ADD_FAILURE lets the loop go on to the remaining cases, where FAIL would leave the test at
      // the first.
      ADD_FAILURE() << "no StoreError";
    } catch (const StoreError& e) {
      EXPECT_EQ(e.errnum(), c.errnum);
      EXPECT_EQ(e.kind(), c.kind);
      EXPECT_EQ(std::string(e.what()), c.text);
    }
    // Both directions count: a refusal must leave the bytes identical, and a NotDurable failure
    // must have altered them.
    EXPECT_EQ(test::ReadBytes(dir / "1997CWL.DAT") != before, c.changed);
  }
}

// A change that went in but was not confirmed is told as made, so that
// nobody makes it again; a refusal is told by its text alone.
TEST(StoreFailure, TheLineOfAChangeNotConfirmedSaysItWasMade) {
  for (const FailureCase& c : Cases()) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    test::WriteBytes(dir / "1997CWL.DAT", OneEntry());
    FaultyFileOps files;
    c.prepare(files, dir.path());
    try {
      c.run(files, dir.path());
      ADD_FAILURE() << "no StoreError";
    } catch (const StoreError& e) {
      // For the failing fsync the line reads "Device I/O error (the change was made, but the disk
      // did not confirm it)"; for the failing rename, with the same errno, just "Device I/O
      // error".
      EXPECT_EQ(FailureLine(e),
                c.kind == StoreFailure::NotDurable
                    ? c.text + " (the change was made, but the disk did not confirm it)"
                    : c.text);
    }
  }
}

TEST(StoreFailure, AMissingFolderIsToldAsPathNotFoundWithoutLookingAgain) {
  test::TempDir dir;
  FaultyFileOps files;
  // The folder "ram" is not made yet, so the open fails with ENOENT because of the folder and not
  // the file.
  const fs::path file = dir / "ram" / "temptext.$$$";
  try {
    ReadFileRange(files, file, 0, 10);
    FAIL() << "no StoreError";
  } catch (const StoreError& e) {
    // The folder comes into being before the text is asked for: the text
    // tells what was so when the call failed, and looks at nothing.
    fs::create_directory(dir / "ram");
    // Empties the record of calls, so that one found below can only come from asking for the text.
    files.ClearCalls();
    EXPECT_EQ(std::string(e.what()), "Path not found");
    EXPECT_TRUE(files.calls().empty());
    EXPECT_EQ(e.errnum(), ENOENT);
    EXPECT_TRUE(e.folderMissing());
    EXPECT_EQ(e.path(), file);
  }
  // The folder is there now: the same failure is a missing file.
  try {
    ReadFileRange(files, file, 0, 10);
    FAIL() << "no StoreError";
  } catch (const StoreError& e) {
    EXPECT_EQ(std::string(e.what()), "File not found");
    EXPECT_EQ(e.errnum(), ENOENT);
    EXPECT_FALSE(e.folderMissing());
  }
}

// Builds StoreError objects directly, with no file behind them: the paths need not exist, because
// the text follows from the errno and the flag passed in.
TEST(StoreFailure, TheTextComesFromTheErrnoAlone) {
  struct Case {
    int errnum;
    bool folderMissing;
    std::string text;
  } const cases[] = {
      {ENOENT, false, "File not found"},
      {ENOENT, true, "Path not found"},
      {ENOTDIR, false, "Path not found"},
      {EACCES, false, "Permission denied"},
      {ENOSPC, false, "Disk full"},
      {EDQUOT, false, "Disk full"},
      {EROFS, false, "Disk write-protected"},
      {EISDIR, false, std::string(kAccessError)},
      // Only a missing file can be in a missing folder.
      {EACCES, true, "Permission denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.errnum);
    const StoreError e("/books/1997CWL.DAT", c.errnum, StoreFailure::Refused, c.folderMissing);
    EXPECT_EQ(std::string(e.what()), c.text);
    EXPECT_EQ(e.errnum(), c.errnum);
    // The flag is kept only together with ENOENT: the case of EACCES with true must report false.
    EXPECT_EQ(e.folderMissing(), c.errnum == ENOENT && c.folderMissing);
  }
  // Reported for another file, a failure keeps what it says.
  const StoreError cause("/tmp/report.$$$", ENOSPC, StoreFailure::NotDurable);
  // Only the path is replaced; errno, kind and text come from the cause, so a caller can name the
  // file the user knows.
  const StoreError told("/books/report.txt", cause);
  EXPECT_EQ(told.path(), "/books/report.txt");
  EXPECT_EQ(told.errnum(), ENOSPC);
  EXPECT_EQ(told.kind(), StoreFailure::NotDurable);
  EXPECT_EQ(std::string(told.what()), "Disk full");
}

TEST(FileIdentity, AHardLinkAndASymlinkTargetAreTheSameFile) {
  test::TempDir dir;
  test::WriteBytes(dir / "1997CWL.DAT", OneEntry());
  test::WriteBytes(dir / "other.txt", OneEntry());
  fs::create_hard_link(dir / "1997CWL.DAT", dir / "hard.txt");
  // The target is relative and is resolved against the folder of the link, so it names the ledger
  // beside it.
  fs::create_symlink("1997CWL.DAT", dir / "soft.txt");
  FaultyFileOps faulty;
  // The system's own file operations and the test double have to agree on identity. The cast gives
  // both pointers one type, which the braced list needs.
  for (FileOps* files : {&SystemFileOps(), static_cast<FileOps*>(&faulty)}) {
    FileInfo original, hard, soft, link, other, open;
    ASSERT_EQ(files->Stat(dir / "1997CWL.DAT", original), 0);
    ASSERT_EQ(files->Stat(dir / "hard.txt", hard), 0);
    ASSERT_EQ(files->Stat(dir / "soft.txt", soft), 0);
    // LStat describes the link and does not follow it, unlike Stat above and the Open below.
    ASSERT_EQ(files->LStat(dir / "soft.txt", link), 0);
    ASSERT_EQ(files->Stat(dir / "other.txt", other), 0);
    const int fd = files->Open(dir / "soft.txt", O_RDONLY, 0);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(files->FStat(fd, open), 0);
    files->Close(fd);

    // Guards the comparisons that follow: two infos left at zero would look like the same file.
    EXPECT_NE(original.ino, 0u);
    EXPECT_TRUE(hard.sameFile(original));
    EXPECT_TRUE(soft.sameFile(original));
    EXPECT_TRUE(open.sameFile(original));
    EXPECT_EQ(original.dev, hard.dev);
    EXPECT_EQ(original.ino, soft.ino);
    EXPECT_FALSE(link.sameFile(original)) << "the link itself is a file of its own";
    EXPECT_FALSE(other.sameFile(original));
  }
}

TEST(FileIdentity, TheDataDirectoryIsRecognisedThroughTheFileOpsGiven) {
  test::TempDir dir, elsewhere;
  // The same directory under a second path, so comparing the spelled paths would not be enough to
  // recognise it.
  fs::create_directory_symlink(dir.path(), elsewhere / "books");
  FaultyFileOps files;
  EXPECT_TRUE(IsDataDirectory(files, dir.path(), elsewhere / "books"));
  EXPECT_FALSE(IsDataDirectory(files, dir.path(), elsewhere.path()));
  // A folder that cannot be looked at is not taken for the data directory.
  files.Fail(FileOp::Stat, 1, EIO, elsewhere / "books");
  EXPECT_FALSE(IsDataDirectory(files, dir.path(), elsewhere / "books"));
}

}  // namespace
}  // namespace coinspring
