// The lock of a data directory's books covers the folders its data files
// link into: two books that share a folder exclude each other as two runs
// on one folder do, and every run takes the folders in one order.
#include "ledger/books_lock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/faulty_file_ops.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"

namespace coinspring {
namespace {

namespace fs = std::filesystem;
using test::FaultyFileOps;
using test::FileOp;

class BooksLockTest : public ::testing::Test {
 protected:
  BooksLockTest() {
    for (const fs::path& d : {alice, bob, shared, other}) fs::create_directories(d);
  }
  // data/NAME -> target, the folder of `data` made first.
  static void Link(const fs::path& data, const std::string& name, const fs::path& target) {
    fs::create_symlink(target, data / name);
  }
  static bool Same(const fs::path& a, const fs::path& b) { return fs::equivalent(a, b); }
  // Whether a lock of its own on `folder` can be had now.
  static bool Free(const fs::path& folder) {
    return DataDirectoryLock::Acquire(SystemFileOps(), folder).held();
  }

  FileOps& files = SystemFileOps();
  test::TempDir dir;
  fs::path alice = dir / "alice", bob = dir / "bob", shared = dir / "shared", other = dir / "other";
};

TEST_F(BooksLockTest, TwoBooksLinkedIntoOneFolderExcludeEachOther) {
  Link(alice, "2027CWL.DAT", shared / "alice-2027CWL.DAT");
  Link(alice, "2027CATS.DAT", fs::path("..") / "shared" / "alice-2027CATS.DAT");
  Link(bob, "2027CWL.DAT", fs::path("..") / "shared" / "bob-2027CWL.DAT");

  BooksLock first = BooksLock::Acquire(files, alice);
  ASSERT_TRUE(first.held());
  EXPECT_EQ(first.state(), LockState::kHeld);
  ASSERT_EQ(first.folders().size(), 2u);
  EXPECT_TRUE(std::any_of(first.folders().begin(), first.folders().end(),
                          [&](const fs::path& f) { return Same(f, shared); }));

  // Bob's books are turned away for the folder they share, and nothing of
  // Bob's is left held.
  BooksLock second = BooksLock::Acquire(files, bob);
  EXPECT_FALSE(second.held());
  EXPECT_EQ(second.state(), LockState::kBusy);
  EXPECT_TRUE(Same(second.busyFolder(), shared)) << second.busyFolder();
  EXPECT_TRUE(Free(bob));
  // So is a run in another process.
  EXPECT_EQ(test::RunInChild([&] {
              return std::string(BooksLock::Acquire(SystemFileOps(), bob).held() ? "held" : "busy");
            }),
            "busy");

  first.Release();
  EXPECT_FALSE(first.held());
  BooksLock third = BooksLock::Acquire(files, bob);
  EXPECT_TRUE(third.held());
  EXPECT_FALSE(Free(shared));
  EXPECT_FALSE(Free(bob));
  EXPECT_EQ(BooksLock::Acquire(files, alice).state(), LockState::kBusy);
}

TEST_F(BooksLockTest, BooksThatShareNoFolderDoNotMeet) {
  Link(alice, "2027CWL.DAT", shared / "a.DAT");
  Link(bob, "2027CWL.DAT", other / "b.DAT");
  const BooksLock a = BooksLock::Acquire(files, alice);
  const BooksLock b = BooksLock::Acquire(files, bob);
  EXPECT_TRUE(a.held());
  EXPECT_TRUE(b.held());
  // A book without links holds its folder alone.
  const fs::path plain = dir / "plain";
  fs::create_directories(plain);
  test::WriteBytes(plain / "2027CWL.DAT", {});
  const BooksLock c = BooksLock::Acquire(files, plain);
  ASSERT_TRUE(c.held());
  EXPECT_EQ(c.folders().size(), 1u);
}

TEST_F(BooksLockTest, ALinkIntoAnotherBooksFolderExcludesThatBook) {
  Link(alice, "PERSONAL.DAT", bob / "PERSONAL.DAT");
  const BooksLock b = BooksLock::Acquire(files, bob);
  ASSERT_TRUE(b.held());
  const BooksLock a = BooksLock::Acquire(files, alice);
  EXPECT_EQ(a.state(), LockState::kBusy);
  EXPECT_TRUE(Same(a.busyFolder(), bob));
  EXPECT_TRUE(Free(alice));
}

// Which links count: those named as the books' files (and macros), to a file
// or to where a write would create one.
TEST_F(BooksLockTest, TheFoldersAreThoseTheBooksFilesLinkInto) {
  fs::create_directories(dir / "mid");
  const fs::path gone = dir / "gone";
  struct Case {
    const char* name;
    fs::path target;
    bool counts;
  } const cases[] = {
      {"2027CWL.DAT", shared / "x.DAT", true},
      {"1999CATS.DAT", shared / "y.DAT", true},  // the same folder once
      {"PERSONAL.DAT", other / "not-there-yet.DAT", true},
      {"rent.MCR", dir / "mid" / "rent.mcr", true},
      {"notes.txt", dir / "elsewhere" / "notes.txt", false},  // none of the books'
      {"2026CWL.DAT", gone / "2026CWL.DAT", false},           // into no folder
      {"2025CWL.DAT", dir / "mid", false},                    // a folder, no file
      {"2024CWL.DAT", alice / "2024-own.DAT", false},         // the data directory itself
  };
  fs::create_directories(dir / "elsewhere");
  for (const Case& c : cases) Link(alice, c.name, c.target);
  test::WriteBytes(shared / "x.DAT", {});
  test::WriteBytes(dir / "mid" / "rent.mcr", {});
  std::vector<fs::path> expected;
  for (const Case& c : cases)
    if (c.counts) expected.push_back(fs::canonical(c.target.parent_path()));
  std::sort(expected.begin(), expected.end());
  expected.erase(std::unique(expected.begin(), expected.end()), expected.end());

  std::vector<fs::path> found;
  for (const fs::path& f : LinkedFolders(files, alice)) found.push_back(fs::canonical(f));
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, expected);

  // A link through a chain counts by its last target; a loop does not.
  const fs::path chained = dir / "chained";
  fs::create_directories(chained);
  Link(bob, "2027CWL.DAT", dir / "mid" / "hop");
  Link(dir / "mid", "hop", chained / "2027CWL.DAT");
  Link(bob, "2028CWL.DAT", bob / "loop");
  Link(bob, "loop", bob / "2028CWL.DAT");
  const std::vector<fs::path> viaChain = LinkedFolders(files, bob);
  ASSERT_EQ(viaChain.size(), 1u);
  EXPECT_TRUE(Same(viaChain[0], chained));
}

// Two books that link into the same two folders, under names that sort the
// other way round: both take the folders in the same order (device and
// inode), so neither holds one that the other needs first.
TEST_F(BooksLockTest, EveryRunTakesTheFoldersInOneOrder) {
  Link(alice, "2027CWL.DAT", shared / "a.DAT");
  Link(alice, "2027CATS.DAT", other / "a.DAT");
  Link(bob, "2027CWL.DAT", other / "b.DAT");
  Link(bob, "2027CATS.DAT", shared / "b.DAT");
  const auto order = [&](const fs::path& data) {
    FaultyFileOps traced;
    const BooksLock lock = BooksLock::Acquire(traced, data);
    EXPECT_TRUE(lock.held());
    std::vector<ino_t> shared_;
    for (const test::FileCall& call : traced.calls()) {
      if (call.op != FileOp::Flock) continue;
      struct stat info {};
      ::stat(call.path.c_str(), &info);
      if (Same(call.path, shared) || Same(call.path, other)) shared_.push_back(info.st_ino);
    }
    return shared_;
  };
  const std::vector<ino_t> a = order(alice), b = order(bob);
  ASSERT_EQ(a.size(), 2u);
  EXPECT_EQ(a, b);
  EXPECT_LT(a[0], a[1]);
}

}  // namespace
}  // namespace coinspring
