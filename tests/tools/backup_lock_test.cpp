// The backup holds the lock of the folder it copies into, so that two
// books backed up into one folder at once do not leave a mix of both; a
// folder that the run holds already (one its data files link into) is its
// own to copy into.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ledger/books_lock.h"
#include "ledger/data_lock.h"
#include "ledger/text.h"
#include "support/file_bytes.h"
#include "support/test_session.h"
#include "tools/backup.h"

namespace coinspring {
namespace {

namespace fs = std::filesystem;

class BackupLockTest : public test::SessionTest {
 protected:
  BackupLockTest() {
    test::WriteBytes(dir / "2026CWL.DAT", {'l'});
    test::WriteBytes(dir / "standard.mcr", {'m'});
    fs::create_directories(stick);
  }
  Environment Env() const {
    return [this](const std::string& name) -> std::optional<std::string> {
      if (name == "COINSPRING_DRIVE_A") return stick.string();
      return std::nullopt;
    };
  }
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    for (int r = 11; r <= kScreenRows; ++r) lines.push_back(TrimRight(console.text(r)));
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
  }

  test::TempDir drive;
  fs::path stick = drive / "STICK";
};

TEST_F(BackupLockTest, AFolderAnotherRunHoldsIsNotWrittenInto) {
  const DataDirectoryLock other = DataDirectoryLock::Acquire(SystemFileOps(), stick);
  ASSERT_TRUE(other.held());
  console.press(Ch('a'));
  BackupToFloppy(session, Env());
  EXPECT_TRUE(fs::is_empty(stick));
  const std::string held = "another coinspring or cwl has " + stick.string() + " open";
  const std::vector<std::string> expected = {"working...",
                                             "Sharing violation",
                                             held,
                                             "        0 file(s) copied",
                                             "Sharing violation",
                                             held,
                                             "        0 file(s) copied"};
  const std::vector<std::string> lines = Lines();
  ASSERT_GE(lines.size(), expected.size()) << console.dump();
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 7), expected) << console.dump();
}

TEST_F(BackupLockTest, AFolderTheBooksLinkIntoIsThisRunsOwn) {
  // The settings file lives on the stick, and the run holds its folder.
  test::WriteBytes(stick / "PERSONAL.DAT", std::vector<std::uint8_t>(640, 'p'));
  fs::create_symlink(stick / "PERSONAL.DAT", dir / "PERSONAL.DAT");
  const BooksLock run = BooksLock::Acquire(SystemFileOps(), dir.path());
  ASSERT_TRUE(run.held());
  console.press(Ch('a'));
  BackupToFloppy(session, Env());
  EXPECT_EQ(test::ReadBytes(stick / "2026CWL.DAT"), std::vector<std::uint8_t>{'l'});
  EXPECT_EQ(test::ReadBytes(stick / "standard.mcr"), std::vector<std::uint8_t>{'m'});
  for (const std::string& line : Lines()) EXPECT_NE(line, "Sharing violation");
}

// Looks, at each rename (a copy taking its name on the stick), whether a
// second run could take the stick's folder.
class ProbingFileOps : public test::FaultyFileOps {
 public:
  explicit ProbingFileOps(fs::path folder) : folder_(std::move(folder)) {}
  int Rename(const fs::path& from, const fs::path& to) override {
    if (DataDirectoryLock::Acquire(SystemFileOps(), folder_).held()) ++free;
    ++renames;
    return FaultyFileOps::Rename(from, to);
  }
  int renames = 0, free = 0;

 private:
  fs::path folder_;
};

TEST_F(BackupLockTest, TheFolderIsHeldWhileTheCopiesGoIn) {
  ProbingFileOps probing(stick);
  Session s(console, clock, probing, dir.path(), 2026);
  console.press(Ch('a'));
  BackupToFloppy(s, Env());
  EXPECT_EQ(probing.renames, 2);
  EXPECT_EQ(probing.free, 0);
  EXPECT_TRUE(DataDirectoryLock::Acquire(SystemFileOps(), stick).held());
}

}  // namespace
}  // namespace coinspring
