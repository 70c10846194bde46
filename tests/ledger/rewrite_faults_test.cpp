// Every rewrite of a data file failed at each of its steps in turn: the user
// relies on the file being whole (the old bytes, or the new ones once the
// rename is done), on no work file being left behind, on the standard text
// of the failure and on the next command working.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ledger/date_order.h"
#include "ledger/ledger_queries.h"
#include "ledger/record_file.h"
#include "rewrite_cases.h"
#include "support/faulty_file_ops.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"

namespace coinspring {
namespace {

namespace fs = std::filesystem;
using test::Dated;
using test::FaultyFileOps;
using test::FileOp;
using test::RewriteCase;

// A failure injected into one step of the rewrite.
struct Fault {
  std::string step;
  FileOp op;
  int errnum;
  bool onWorkFile;  // the call on the work file; otherwise any call of the kind
  std::string text;
  bool reportsWorkFile;  // StoreError::path() is the work file, else the data file
};

const Fault kFaults[] = {
    {"left-over removal", FileOp::Unlink, EACCES, true, "Permission denied", true},
    {"creation", FileOp::Open, EACCES, true, "Permission denied", true},
    {"creation", FileOp::Open, ENOSPC, true, "Disk full", true},
    {"creation", FileOp::Open, EROFS, true, "Disk write-protected", true},
    {"creation", FileOp::Open, EMFILE, true, "Too many files", true},
    {"permission bits", FileOp::FChmod, EPERM, true, "Permission denied", true},
    {"write", FileOp::PWrite, ENOSPC, true, "Disk full", true},
    {"write", FileOp::PWrite, EDQUOT, true, "Disk full", true},
    {"write", FileOp::PWrite, EIO, true, "Device I/O error", true},
    {"fsync", FileOp::FSync, EIO, true, "Device I/O error", true},
    {"fsync", FileOp::FSync, ENOSPC, true, "Disk full", true},
    {"close", FileOp::Close, EIO, true, "Device I/O error", true},
    {"close", FileOp::Close, EDQUOT, true, "Disk full", true},
    {"rename", FileOp::Rename, EIO, true, "Device I/O error", false},
    {"rename", FileOp::Rename, EACCES, true, "Permission denied", false},
};

class RewriteFaultTest : public ::testing::TestWithParam<RewriteCase> {
 protected:
  void SetUp() override { test::WriteBytes(file(), GetParam().before); }
  fs::path file() const { return dir / GetParam().file; }
  fs::path work() const { return dir / GetParam().workFile; }

  // Runs the rewrite; the failure or nullopt.
  std::optional<StoreError> Run(FileOps& files) {
    try {
      GetParam().run(files, file());
    } catch (const StoreError& e) {
      return e;
    }
    return std::nullopt;
  }
  // Only the data file is in the directory: no work file, nothing else.
  void ExpectOnlyTheDataFile() {
    EXPECT_EQ(test::Names(dir.path()), std::vector<std::string>{GetParam().file});
  }
  void ExpectNextRewriteWorks(FileOps& files) {
    test::WriteBytes(file(), GetParam().before);
    EXPECT_FALSE(Run(files).has_value());
    EXPECT_EQ(test::ReadBytes(file()), GetParam().after);
    ExpectOnlyTheDataFile();
  }

  test::TempDir dir;
};

TEST_P(RewriteFaultTest, EachFailingStepKeepsTheOldFileAndLeavesNoWorkFile) {
  for (const Fault& fault : kFaults) {
    SCOPED_TRACE(fault.step + " fails with " + fault.text);
    test::WriteBytes(file(), GetParam().before);
    FaultyFileOps files;
    files.Fail(fault.op, 1, fault.errnum, fault.onWorkFile ? work() : fs::path());
    const std::optional<StoreError> failure = Run(files);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->what(), fault.text);
    EXPECT_EQ(failure->path(), fault.reportsWorkFile ? work() : file());
    EXPECT_EQ(test::ReadBytes(file()), GetParam().before);
    ExpectOnlyTheDataFile();
    ExpectNextRewriteWorks(files);
  }
}

TEST_P(RewriteFaultTest, ShortWritesAreCompleted) {
  FaultyFileOps files;
  files.ShortWrite(1, 1, work());
  files.ShortWrite(2, 17, work());
  EXPECT_FALSE(Run(files).has_value());
  EXPECT_EQ(test::ReadBytes(file()), GetParam().after);
  EXPECT_GE(files.Count(FileOp::PWrite), 3);
  ExpectOnlyTheDataFile();
}

TEST_P(RewriteFaultTest, ShortWriteThenFullDiskOrAWriteOfNothing) {
  {
    SCOPED_TRACE("short, then ENOSPC");
    FaultyFileOps files;
    files.ShortWrite(1, 10, work());
    files.Fail(FileOp::PWrite, 2, ENOSPC, work());
    const std::optional<StoreError> failure = Run(files);
    ASSERT_TRUE(failure.has_value());
    EXPECT_STREQ(failure->what(), "Disk full");
    EXPECT_EQ(test::ReadBytes(file()), GetParam().before);
    ExpectOnlyTheDataFile();
  }
  {
    SCOPED_TRACE("a write that moves no byte");
    FaultyFileOps files;
    files.ShortWrite(1, 0, work());
    const std::optional<StoreError> failure = Run(files);
    ASSERT_TRUE(failure.has_value());
    EXPECT_STREQ(failure->what(), "Disk full");
    EXPECT_EQ(test::ReadBytes(file()), GetParam().before);
    ExpectOnlyTheDataFile();
    ExpectNextRewriteWorks(files);
  }
}

TEST_P(RewriteFaultTest, StepsRunInTheDurableOrder) {
  FaultyFileOps files;
  ASSERT_FALSE(Run(files).has_value());
  const std::string w = GetParam().workFile, f = GetParam().file;
  // The data file is checked before the work file is made; the work file is
  // written whole, synced and closed (checked) before it takes the name, and
  // the directory is synced after the rename.
  const std::vector<std::string> expected{
      "Access " + f,    "Unlink " + w, "Open " + w,
      "FChown " + w,    "FChmod " + w, "PWrite " + w,
      "FSync " + w,     "Close " + w,  "Rename " + w + " -> " + f,
      "SyncDirectory ."};
  std::vector<std::string> trace =
      files.Trace(dir.path(), {FileOp::Access, FileOp::Unlink, FileOp::Open, FileOp::FChown,
                               FileOp::FChmod, FileOp::PWrite, FileOp::FSync, FileOp::Close,
                               FileOp::Rename, FileOp::SyncDirectory});
  // The reading commands open and close the data file before the rewrite.
  ASSERT_GE(trace.size(), expected.size());
  trace.erase(trace.begin(), trace.end() - static_cast<std::ptrdiff_t>(expected.size()));
  EXPECT_EQ(trace, expected);
  for (const test::FileCall& call : files.calls()) {
    if (call.op == FileOp::Unlink) continue;  // of a left-over that is not there
    EXPECT_GE(call.result, 0) << call.op << " " << call.path;
  }
}

TEST_P(RewriteFaultTest, FailingDirectorySyncAfterTheRenameIsReported) {
  FaultyFileOps files;
  files.Fail(FileOp::SyncDirectory, 1, EIO);
  const std::optional<StoreError> failure = Run(files);
  ASSERT_TRUE(failure.has_value());
  EXPECT_STREQ(failure->what(), "Device I/O error");
  EXPECT_EQ(failure->path(), file());
  // The rename is done: the file holds the new bytes, whole.
  EXPECT_EQ(test::ReadBytes(file()), GetParam().after);
  ExpectOnlyTheDataFile();
  ExpectNextRewriteWorks(files);
}

TEST_P(RewriteFaultTest, OwnershipIsBestEffort) {
  FaultyFileOps files;
  files.Fail(FileOp::FChown, 1, EPERM, work());
  EXPECT_FALSE(Run(files).has_value());
  EXPECT_EQ(test::ReadBytes(file()), GetParam().after);
  ExpectOnlyTheDataFile();
}

INSTANTIATE_TEST_SUITE_P(EveryRewrite, RewriteFaultTest, ::testing::ValuesIn(test::RewriteCases()),
                         [](const auto& param_info) { return param_info.param.name; });

// The in-place write of one record and the readers report their failures
// too, and leave the file as it was.
class InPlaceFaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ReplaceLedger(SystemFileOps(), ledger, std::vector<LedgerRecord>{Dated(9, "a"), Dated(5, "b")},
                  kSortWorkFile);
    before = test::ReadBytes(ledger);
  }
  test::TempDir dir;
  fs::path ledger = dir / "1997CWL.DAT";
  std::vector<std::uint8_t> before;
};

TEST_F(InPlaceFaultTest, RecordWriteFailures) {
  const std::vector<std::uint8_t> after = test::PackedLedger({Dated(9, "a"), Dated(1, "c")});
  const Fault faults[] = {
      {"open", FileOp::Open, EACCES, false, "Permission denied", false},
      {"write", FileOp::PWrite, ENOSPC, false, "Disk full", false},
      {"write", FileOp::PWrite, EIO, false, "Device I/O error", false},
      {"fsync", FileOp::FSync, EIO, false, "Device I/O error", false},
      {"close", FileOp::Close, EIO, false, "Device I/O error", false},
  };
  for (const Fault& fault : faults) {
    SCOPED_TRACE(fault.step + " fails with " + fault.text);
    test::WriteBytes(ledger, before);
    FaultyFileOps files;
    files.Fail(fault.op, 1, fault.errnum);
    try {
      WriteLedgerRecordIfUnchanged(files, ledger, 2, PackLedger(Dated(5, "b")), Dated(1, "c"));
      ADD_FAILURE() << "no StoreError";
    } catch (const StoreError& e) {
      EXPECT_EQ(e.what(), fault.text);
      EXPECT_EQ(e.path(), ledger);
    }
    // A failure once the record went in leaves it there, and says so.
    EXPECT_EQ(test::ReadBytes(ledger),
              fault.op == FileOp::Open || fault.op == FileOp::PWrite ? before : after);
    EXPECT_EQ(test::Names(dir.path()), std::vector<std::string>{"1997CWL.DAT"});
  }
  // The record is written, synced and closed (checked above), in this order.
  test::WriteBytes(ledger, before);
  FaultyFileOps files;
  ASSERT_TRUE(
      WriteLedgerRecordIfUnchanged(files, ledger, 2, PackLedger(Dated(5, "b")), Dated(1, "c")));
  EXPECT_EQ(files.Trace(dir.path(), {FileOp::Open, FileOp::PWrite, FileOp::FSync, FileOp::Close}),
            (std::vector<std::string>{"Open 1997CWL.DAT", "PWrite 1997CWL.DAT", "FSync 1997CWL.DAT",
                                      "Close 1997CWL.DAT"}));
  EXPECT_EQ(test::ReadBytes(ledger), after);
}

TEST_F(InPlaceFaultTest, ReadFailures) {
  const Fault faults[] = {
      {"open", FileOp::Open, EMFILE, false, "Too many files", false},
      {"fstat", FileOp::FStat, EIO, false, "Device I/O error", false},
      {"read", FileOp::PRead, EIO, false, "Device I/O error", false},
  };
  for (const Fault& fault : faults) {
    SCOPED_TRACE(fault.step + " fails with " + fault.text);
    FaultyFileOps files;
    files.Fail(fault.op, 1, fault.errnum);
    try {
      SumAmounts(files, ledger);
      ADD_FAILURE() << "no StoreError";
    } catch (const StoreError& e) {
      EXPECT_EQ(e.what(), fault.text);
      EXPECT_EQ(e.path(), ledger);
    }
    EXPECT_EQ(SumAmounts(files, ledger), -140000);  // the next read works
    EXPECT_EQ(test::ReadBytes(ledger), before);
  }
}

}  // namespace
}  // namespace coinspring
