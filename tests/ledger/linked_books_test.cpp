// Books whose data files are links into a folder that other books share:
// a rewrite there makes its work file under a name of its own and never
// touches a file that it did not make, whatever holds the old fixed name.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "ledger/date_order.h"
#include "ledger/record_file.h"
#include "reports/work_file_names.h"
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

const std::vector<std::uint8_t> kTheirs = {'t', 'h', 'e', 'i', 'r', 's'};

class SharedFolderRewriteTest : public ::testing::TestWithParam<RewriteCase> {
 protected:
  void SetUp() override {
    fs::create_directories(data);
    fs::create_directories(shared);
    test::WriteBytes(real(), GetParam().before);
    fs::create_symlink(fs::path("..") / "shared" / GetParam().file, link());
  }
  fs::path real() const { return shared / GetParam().file; }
  fs::path link() const { return data / GetParam().file; }
  fs::path fixedName() const { return shared / GetParam().workFile; }

  test::TempDir dir;
  fs::path data = dir / "data";
  fs::path shared = dir / "shared";
};

// What another book's run may hold at the fixed name when this one rewrites:
// its own live work file, or a link someone planted there.
TEST_P(SharedFolderRewriteTest, AFileAtTheOldFixedNameIsNeitherDeletedNorUsed) {
  const fs::path victim = dir / "victim";
  struct Planted {
    const char* what;
    bool link;
  } const planted[] = {{"a file", false}, {"a link to a file", true}};
  for (const Planted& p : planted) {
    SCOPED_TRACE(p.what);
    test::WriteBytes(real(), GetParam().before);
    test::WriteBytes(victim, kTheirs);
    fs::remove(fixedName());
    if (p.link)
      fs::create_symlink(victim, fixedName());
    else
      test::WriteBytes(fixedName(), kTheirs);

    FaultyFileOps files;
    GetParam().run(files, link());
    EXPECT_EQ(test::ReadBytes(real()), GetParam().after);
    EXPECT_TRUE(fs::is_symlink(link()));
    // Neither removed nor written through.
    EXPECT_EQ(fs::is_symlink(fixedName()), p.link);
    EXPECT_EQ(test::ReadBytes(fixedName()), kTheirs);
    EXPECT_EQ(test::ReadBytes(victim), kTheirs);
    for (const test::FileCall& call : files.calls()) {
      EXPECT_FALSE(call.op == FileOp::Unlink && call.path == fixedName()) << "deleted";
      EXPECT_FALSE(call.op == FileOp::Open && call.path == fixedName()) << "opened";
    }
    // The work file of this rewrite had a name of its own, and is gone.
    std::vector<std::string> names = test::Names(shared);
    std::sort(names.begin(), names.end());
    std::vector<std::string> expected = {GetParam().file, GetParam().workFile};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
  }
}

// A failure beside the link's target removes only the work file this
// rewrite made.
TEST_P(SharedFolderRewriteTest, AFailureRemovesOnlyItsOwnWorkFile) {
  test::WriteBytes(fixedName(), kTheirs);
  FaultyFileOps files;
  files.Fail(FileOp::FSync, 1, EIO);
  EXPECT_THROW(GetParam().run(files, link()), StoreError);
  EXPECT_EQ(test::ReadBytes(real()), GetParam().before);
  EXPECT_EQ(test::ReadBytes(fixedName()), kTheirs);
  int unlinks = 0;
  for (const test::FileCall& call : files.calls()) {
    if (call.op != FileOp::Unlink) continue;
    ++unlinks;
    EXPECT_TRUE(test::IsUniqueWorkName(call.path.filename().string(), GetParam().workFile))
        << call.path;
  }
  EXPECT_EQ(unlinks, 1);
  EXPECT_EQ(test::Names(shared).size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(EveryRewrite, SharedFolderRewriteTest,
                         ::testing::ValuesIn(test::RewriteCases()),
                         [](const auto& param_info) { return param_info.param.name; });

// A link to a file in the data directory itself stays with the fixed name
// there: that folder is the lock's, and a left-over of that name is this
// program's own.
TEST(LinkedBooks, ALinkWithinTheDataDirectoryKeepsTheFixedWorkFileName) {
  test::TempDir dir;
  test::WriteBytes(dir / "books.dat", test::PackedLedger({Dated(1, "one")}));
  fs::create_symlink("books.dat", dir / "1997CWL.DAT");
  test::WriteBytes(dir / "tempsort.$$$", kTheirs);  // left by an interrupted run
  FaultyFileOps files;
  ReplaceLedger(files, dir / "1997CWL.DAT", std::vector<LedgerRecord>{Dated(2, "two")},
                kSortWorkFile);
  EXPECT_EQ(test::ReadBytes(dir / "books.dat"), test::PackedLedger({Dated(2, "two")}));
  EXPECT_EQ(files.Trace(dir.path(), {FileOp::Rename}),
            std::vector<std::string>{"Rename tempsort.$$$ -> books.dat"});
  EXPECT_EQ(test::Names(dir.path()), (std::vector<std::string>{"1997CWL.DAT", "books.dat"}));
}

// Two books whose ledgers link into one folder, rewritten at the same time
// over and over (as two re-sorts or imports with no lock between them
// would): each ledger always holds a whole version of its own book.
TEST(LinkedBooks, TwoBooksRewritingAtOnceEachKeepTheirOwnEntries) {
  test::TempDir dir;
  fs::create_directories(dir / "shared");
  const char* const books[] = {"alice", "bob"};
  for (const char* book : books) {
    fs::create_directories(dir / book);
    fs::create_symlink(fs::path("..") / "shared" / (std::string(book) + ".DAT"),
                       dir / book / "1997CWL.DAT");
  }
  constexpr int kRounds = 300;
  std::atomic<int> failures{0};
  const auto rewrite = [&](const std::string& book) {
    for (int round = 1; round <= kRounds; ++round) {
      std::vector<LedgerRecord> entries;
      for (int i = 0; i < 40; ++i)
        entries.push_back(Dated(1 + i % 9, book + " " + std::to_string(round)));
      try {
        ReplaceLedger(SystemFileOps(), dir / book / "1997CWL.DAT", entries, kSortWorkFile);
      } catch (const StoreError&) {
        ++failures;
      }
      const std::vector<LedgerRecord> now = ReadLedger(SystemFileOps(), dir / book / "1997CWL.DAT");
      if (now != entries) ++failures;
    }
  };
  std::thread other(rewrite, books[1]);
  rewrite(books[0]);
  other.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(test::Names(dir / "shared"), (std::vector<std::string>{"alice.DAT", "bob.DAT"}));
}

}  // namespace
}  // namespace coinspring
