/*
 * Checks that one run at a time can own a data directory through DataDirectoryLock. Two outcomes
 * are kept apart: a lock owned elsewhere comes back as an object whose held() is false, while a
 * directory or file that cannot be used raises StoreError with a message and the lock file's path.
 * Ownership ends by Release(), by a move to another object or by destruction. Contention is tried
 * both within this process and from a child process, and system errors are injected through
 * FaultyFileOps.
 */
#include "ledger/data_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "ledger/record_file.h"
#include "support/child_process.h"
#include "support/faulty_file_ops.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"

namespace coinspring {
namespace {

namespace fs = std::filesystem;
using test::FaultyFileOps;
using test::FileOp;

class DataLockTest : public ::testing::Test {
 protected:
  // What a second run in another process finds.
  std::string AcquireInChild(bool unprivileged = false) {
    return test::RunInChild(
        [&] {
          // The lock is local to the lambda, so the child gives it up on returning and a "held"
          // answer leaves nothing behind for the next call.
          DataDirectoryLock lock = DataDirectoryLock::Acquire(SystemFileOps(), dir.path());
          return std::string(lock.held() ? "held" : "held elsewhere");
        },
        unprivileged);
  }

  FileOps& files = SystemFileOps();
  test::TempDir dir;
  // Spelled out rather than taken from kLockFileName, so a change of that constant makes the path
  // checks fail.
  fs::path lockFile = dir / "CWL.LCK";
};

TEST_F(DataLockTest, SecondAcquisitionFindsTheLockHeld) {
  DataDirectoryLock first = DataDirectoryLock::Acquire(files, dir.path());
  ASSERT_TRUE(first.held());
  EXPECT_TRUE(fs::is_regular_file(lockFile));
  // Another open of the lock file, even in this process, does not get it.
  DataDirectoryLock second = DataDirectoryLock::Acquire(files, dir.path());
  EXPECT_FALSE(second.held());
  first.Release();
  EXPECT_FALSE(first.held());
  DataDirectoryLock third = DataDirectoryLock::Acquire(files, dir.path());
  EXPECT_TRUE(third.held());
}

TEST_F(DataLockTest, AnotherProcessFindsTheLockHeldUntilItIsReleased) {
  EXPECT_EQ(AcquireInChild(), "held");  // a child that ended gave it back
  {
    DataDirectoryLock lock = DataDirectoryLock::Acquire(files, dir.path());
    ASSERT_TRUE(lock.held());
    EXPECT_EQ(AcquireInChild(), "held elsewhere");
    DataDirectoryLock moved = std::move(lock);
    // The moved-from object must report false, and its later destruction must not free what
    // `moved` now owns.
    EXPECT_FALSE(lock.held());
    EXPECT_TRUE(moved.held());
    EXPECT_EQ(AcquireInChild(), "held elsewhere");
  }
  // Released when the object went.
  EXPECT_EQ(AcquireInChild(), "held");
}

TEST_F(DataLockTest, CommandsStartedDuringTheRunDoNotKeepTheLock) {
  // The editor and the copy commands run as children; the lock's
  // descriptor must not pass to them, or the lock would outlive the run.
  DataDirectoryLock lock = DataDirectoryLock::Acquire(files, dir.path());
  ASSERT_TRUE(lock.held());
  pid_t child = 0;
  char sleepName[] = "sleep", seconds[] = "30";
  char* argv[] = {sleepName, seconds, nullptr};
  // With null file actions and attributes the child inherits every descriptor not marked
  // close-on-exec. Its 30 seconds of sleep keep it alive while the lock is tried again.
  ASSERT_EQ(::posix_spawnp(&child, "sleep", nullptr, nullptr, argv, environ), 0);
  lock.Release();
  EXPECT_EQ(AcquireInChild(), "held");
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
}

TEST_F(DataLockTest, TheLockTouchesNoOtherFileAndKeepsItsOwnBytes) {
  test::WriteBytes(dir / "2026CWL.DAT", {1, 2, 3});
  test::WriteBytes(lockFile, {'x'});
  {
    DataDirectoryLock lock = DataDirectoryLock::Acquire(files, dir.path());
    ASSERT_TRUE(lock.held());
    DataDirectoryLock::Acquire(files, dir.path());
  }
  // The byte survives two acquisitions, one successful and one refused, so opening must not
  // truncate the file.
  EXPECT_EQ(test::ReadBytes(lockFile), std::vector<std::uint8_t>{'x'});
  EXPECT_EQ(test::Names(dir.path()), (std::vector<std::string>{"2026CWL.DAT", "CWL.LCK"}));
  // The backup copies *.DAT and *.MCR: the lock file is neither.
  const std::string name(kLockFileName);
  EXPECT_FALSE(name.ends_with(".DAT") || name.ends_with(".MCR"));
}

TEST_F(DataLockTest, ReadOnlyDirectoryWithoutALockFileIsAFailure) {
  // Root passes over permission bits, so the attempt runs as an unprivileged user. That user is
  // made the owner, which leaves mode 0555 as the reason for the refusal.
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(dir.path().c_str(), test::kUnprivilegedUser, test::kUnprivilegedGroup), 0);
  }
  ::chmod(dir.path().c_str(), 0555);
  // A failed expectation in the child would not count here, so the child returns text and path for
  // the parent to compare.
  const std::string result = test::RunInChild(
      [&] {
        try {
          DataDirectoryLock::Acquire(SystemFileOps(), dir.path());
        } catch (const StoreError& e) {
          return std::string(e.what()) + " | " + e.path().string();
        }
        return std::string("no failure");
      },
      true);
  ::chmod(dir.path().c_str(), 0755);
  EXPECT_EQ(result, "Permission denied | " + lockFile.string());
  EXPECT_FALSE(fs::exists(lockFile));
}

TEST_F(DataLockTest, ExistingLockFileServesInAReadOnlyDirectory) {
  // The file must exist before the directory loses write permission. Its mode 0444 refuses a write
  // open even to its owner.
  test::WriteBytes(lockFile, {});
  ::chmod(lockFile.c_str(), 0444);
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(dir.path().c_str(), test::kUnprivilegedUser, test::kUnprivilegedGroup), 0);
  }
  ::chmod(dir.path().c_str(), 0555);
  EXPECT_EQ(AcquireInChild(true), "held");
  {
    DataDirectoryLock lock = DataDirectoryLock::Acquire(files, dir.path());
    ASSERT_TRUE(lock.held());
    EXPECT_EQ(AcquireInChild(true), "held elsewhere");
  }
  ::chmod(dir.path().c_str(), 0755);
  // A write-protected medium: the read-only open locks as well.
  FaultyFileOps faulty;
  // Only the first open fails. The count of 2 below is that failed attempt plus the read-only one
  // that succeeds.
  faulty.Fail(FileOp::Open, 1, EROFS);
  EXPECT_TRUE(DataDirectoryLock::Acquire(faulty, dir.path()).held());
  EXPECT_EQ(faulty.Count(FileOp::Open), 2);
}

TEST_F(DataLockTest, OtherFailuresCarryTheStandardText) {
  struct Case {
    FileOp op;
    int errnum;
    std::string text;
  } const cases[] = {
      {FileOp::Open, EROFS, "Disk write-protected"},  // and no lock file to fall back on
      {FileOp::Open, EMFILE, "Too many files"},
      {FileOp::FStat, EIO, "Device I/O error"},
      {FileOp::Flock, ENOLCK, std::strerror(ENOLCK)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    FaultyFileOps faulty;
    faulty.Fail(c.op, 1, c.errnum);
    // The second open fails with ENOENT, yet the first error is the one to report: "Disk
    // write-protected", not a missing file. EMFILE gets no second failure, so a retry after it
    // would succeed and be caught as a missing StoreError.
    if (c.op == FileOp::Open && c.errnum == EROFS) faulty.Fail(FileOp::Open, 2, ENOENT);
    try {
      DataDirectoryLock::Acquire(faulty, dir.path());
      // Unlike FAIL(), this does not return from the test, so the remaining cases still run.
      ADD_FAILURE() << "no StoreError";
    } catch (const StoreError& e) {
      EXPECT_EQ(e.what(), c.text);
      EXPECT_EQ(e.path(), lockFile);
    }
    // Nothing stays open, and the lock is free for the next run.
    int opened = 0;
    // Only opens that gave a descriptor count. With EMFILE both sides are 0; when FStat or Flock
    // fails, the descriptor already open must still be closed.
    for (const test::FileCall& call : faulty.calls())
      opened += call.op == FileOp::Open && call.result >= 0;
    EXPECT_EQ(opened, faulty.Count(FileOp::Close));
    EXPECT_EQ(AcquireInChild(), "held");
  }
}

TEST_F(DataLockTest, DirectoryOfTheLockFileNameIsRefused) {
  // The name exists but is no regular file, so finding it present is not enough for a lock.
  fs::create_directory(lockFile);
  try {
    DataDirectoryLock::Acquire(files, dir.path());
    FAIL() << "no StoreError";
  } catch (const StoreError& e) {
    EXPECT_STREQ(e.what(), "Path/File access error");
    EXPECT_EQ(e.path(), lockFile);
  }
}

}  // namespace
}  // namespace coinspring
