#include "ledger/data_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>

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
        [&] { return Describe(DataDirectoryLock::Acquire(SystemFileOps(), dir.path())); },
        unprivileged);
  }

  static std::string Describe(const DataDirectoryLock& lock) {
    if (lock.held()) return "held";
    return lock.state() == LockState::kReadOnly ? "read-only" : "busy";
  }

  // Makes the directory the unprivileged child's own with the given mode,
  // so that its permission bits apply to it also when the suite runs as root.
  void ModeForTheChild(mode_t mode) {
    if (::geteuid() == 0) {
      ASSERT_EQ(::chown(dir.path().c_str(), test::kUnprivilegedUser, test::kUnprivilegedGroup), 0);
    }
    ASSERT_EQ(::chmod(dir.path().c_str(), mode), 0);
  }

  void TearDown() override { ::chmod(dir.path().c_str(), 0755); }

  FileOps& files = SystemFileOps();
  test::TempDir dir;
  fs::path oldLockFile = dir / "CWL.LCK";  // what earlier versions locked
};

TEST_F(DataLockTest, SecondAcquisitionFindsTheLockBusy) {
  DataDirectoryLock first = DataDirectoryLock::Acquire(files, dir.path());
  ASSERT_TRUE(first.held());
  EXPECT_EQ(first.state(), LockState::kHeld);
  // Another open of the directory, even in this process, does not get it.
  DataDirectoryLock second = DataDirectoryLock::Acquire(files, dir.path());
  EXPECT_FALSE(second.held());
  EXPECT_EQ(second.state(), LockState::kBusy);
  first.Release();
  EXPECT_FALSE(first.held());
  DataDirectoryLock third = DataDirectoryLock::Acquire(files, dir.path());
  EXPECT_TRUE(third.held());
  // The same directory by another path is the same lock.
  EXPECT_EQ(Describe(DataDirectoryLock::Acquire(files, dir / ".")), "busy");
  const fs::path link = dir.path().string() + "-link";
  fs::create_directory_symlink(dir.path(), link);
  EXPECT_EQ(Describe(DataDirectoryLock::Acquire(files, link)), "busy");
  fs::remove(link);
}

TEST_F(DataLockTest, AnotherProcessFindsTheLockBusyUntilItIsReleased) {
  EXPECT_EQ(AcquireInChild(), "held");  // a child that ended gave it back
  {
    DataDirectoryLock lock = DataDirectoryLock::Acquire(files, dir.path());
    ASSERT_TRUE(lock.held());
    EXPECT_EQ(AcquireInChild(), "busy");
    DataDirectoryLock moved = std::move(lock);
    EXPECT_FALSE(lock.held());
    EXPECT_TRUE(moved.held());
    EXPECT_EQ(AcquireInChild(), "busy");
    // Syncing the directory opens and closes other descriptors of it: they
    // neither take nor drop this one's lock.
    ASSERT_EQ(files.SyncDirectory(dir.path()), 0);
    EXPECT_EQ(AcquireInChild(), "busy");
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

TEST_F(DataLockTest, NoFileOperationInTheFolderDropsTheLock) {
  // What a user, a sync tool or a report to that name does to the file an
  // earlier version locked, and to the data files, while a run holds the lock.
  struct Case {
    const char* what;
    std::function<void()> act;
  } const cases[] = {
      {"removed", [&] { fs::remove(oldLockFile); }},
      {"replaced by a sync tool",
       [&] {
         test::WriteBytes(dir / ".sync-tmp", {'s'});
         fs::rename(dir / ".sync-tmp", oldLockFile);
       }},
      {"written over by a report",
       [&] {
         test::WriteBytes(oldLockFile, {'r', '\n'});
       }},
      {"renamed over by a data file", [&] { fs::rename(dir / "2026CWL.DAT", oldLockFile); }},
      {"made a directory",
       [&] {
         fs::remove(oldLockFile);
         fs::create_directory(oldLockFile);
       }},
      {"every file removed",
       [&] {
         fs::remove(oldLockFile);
         fs::remove(dir / "2026CWL.DAT");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(oldLockFile);
    test::WriteBytes(dir / "2026CWL.DAT", {1, 2, 3});
    DataDirectoryLock lock = DataDirectoryLock::Acquire(files, dir.path());
    ASSERT_TRUE(lock.held());
    // The file of that name as earlier versions left it.
    test::WriteBytes(oldLockFile, {});
    c.act();
    EXPECT_EQ(Describe(DataDirectoryLock::Acquire(files, dir.path())), "busy");
    EXPECT_EQ(AcquireInChild(), "busy");
    EXPECT_TRUE(lock.held());
  }
}

TEST_F(DataLockTest, NoLockFileIsMadeAndAnOldOneIsLeftAloneAndIgnored) {
  test::WriteBytes(dir / "2026CWL.DAT", {1, 2, 3});
  {
    DataDirectoryLock lock = DataDirectoryLock::Acquire(files, dir.path());
    ASSERT_TRUE(lock.held());
    DataDirectoryLock::Acquire(files, dir.path());
    EXPECT_EQ(test::Names(dir.path()), std::vector<std::string>{"2026CWL.DAT"});
  }
  EXPECT_EQ(test::Names(dir.path()), std::vector<std::string>{"2026CWL.DAT"});

  // An earlier version's lock file, read-only, and even locked by a run of
  // that version: it is neither the lock nor deleted.
  test::WriteBytes(oldLockFile, {'x'});
  ASSERT_EQ(::chmod(oldLockFile.c_str(), 0444), 0);
  const int oldFd = ::open(oldLockFile.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(oldFd, 0);
  ASSERT_EQ(::flock(oldFd, LOCK_EX | LOCK_NB), 0);
  {
    DataDirectoryLock lock = DataDirectoryLock::Acquire(files, dir.path());
    EXPECT_TRUE(lock.held());
    EXPECT_EQ(AcquireInChild(), "busy");
  }
  ::close(oldFd);
  EXPECT_EQ(test::ReadBytes(oldLockFile), std::vector<std::uint8_t>{'x'});
  EXPECT_EQ(test::Names(dir.path()), (std::vector<std::string>{"2026CWL.DAT", "CWL.LCK"}));
  // A directory of that name is nothing to the lock either.
  fs::remove(oldLockFile);
  fs::create_directory(oldLockFile);
  EXPECT_TRUE(DataDirectoryLock::Acquire(files, dir.path()).held());
}

TEST_F(DataLockTest, AReadOnlyDirectoryIsLockedAllTheSame) {
  // A directory may be opened for reading, and locked, without write access.
  ModeForTheChild(0555);
  EXPECT_EQ(AcquireInChild(true), "held");
  {
    DataDirectoryLock lock = DataDirectoryLock::Acquire(files, dir.path());
    ASSERT_TRUE(lock.held());
    EXPECT_EQ(AcquireInChild(true), "busy");
  }
  EXPECT_FALSE(fs::exists(oldLockFile));
}

TEST_F(DataLockTest, ADirectoryThatCannotBeOpenedIsReadOnlyUnlessItMayBeWritten) {
  // Neither readable nor writable: nothing can be changed there, so it is
  // used without the lock.
  ModeForTheChild(0111);
  EXPECT_EQ(AcquireInChild(true), "read-only");
  // Writable but not readable: a second run could come in unlocked and
  // write over this one's changes, so it is a failure.
  ModeForTheChild(0333);
  EXPECT_EQ(test::RunInChild(
                [&] {
                  try {
                    DataDirectoryLock::Acquire(SystemFileOps(), dir.path());
                  } catch (const StoreError& e) {
                    return std::string(e.what()) + " | " + e.path().string();
                  }
                  return std::string("no failure");
                },
                true),
            "Permission denied | " + dir.path().string());
  ::chmod(dir.path().c_str(), 0755);

  // A write-protected medium: the same, whether write access is refused by
  // the medium or by the permissions.
  struct Case {
    int openErr, accessErr;
  } const cases[] = {{EROFS, EROFS}, {EACCES, EACCES}, {EPERM, EROFS}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::strerror(c.openErr));
    FaultyFileOps faulty;
    faulty.Fail(FileOp::Open, 1, c.openErr);
    faulty.Fail(FileOp::Access, 1, c.accessErr);
    const DataDirectoryLock lock = DataDirectoryLock::Acquire(faulty, dir.path());
    EXPECT_EQ(lock.state(), LockState::kReadOnly);
    EXPECT_FALSE(lock.held());
    EXPECT_EQ(faulty.Count(FileOp::Flock), 0);
  }
}

TEST_F(DataLockTest, OtherFailuresCarryTheStandardText) {
  struct Case {
    FileOp op;
    int errnum;
    std::string text;
  } const cases[] = {
      {FileOp::Open, EROFS, "Disk write-protected"},  // yet the directory may be written
      {FileOp::Open, EACCES, "Permission denied"},   {FileOp::Open, EMFILE, "Too many files"},
      {FileOp::Open, EIO, "Device I/O error"},       {FileOp::Flock, ENOLCK, std::strerror(ENOLCK)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    FaultyFileOps faulty;
    faulty.Fail(c.op, 1, c.errnum);
    try {
      DataDirectoryLock::Acquire(faulty, dir.path());
      ADD_FAILURE() << "no StoreError";
    } catch (const StoreError& e) {
      EXPECT_EQ(e.what(), c.text);
      EXPECT_EQ(e.path(), dir.path());
    }
    // Nothing stays open, and the lock is free for the next run.
    int opened = 0;
    for (const test::FileCall& call : faulty.calls())
      opened += call.op == FileOp::Open && call.result >= 0;
    EXPECT_EQ(opened, faulty.Count(FileOp::Close));
    EXPECT_EQ(AcquireInChild(), "held");
  }
}

TEST_F(DataLockTest, AFileForADirectoryIsRefused) {
  test::WriteBytes(dir / "ledger", {});
  try {
    DataDirectoryLock::Acquire(files, dir / "ledger");
    FAIL() << "no StoreError";
  } catch (const StoreError& e) {
    EXPECT_STREQ(e.what(), "Path not found");
    EXPECT_EQ(e.path(), dir / "ledger");
  }
  EXPECT_EQ(test::Names(dir.path()), std::vector<std::string>{"ledger"});
}

}  // namespace
}  // namespace coinspring
