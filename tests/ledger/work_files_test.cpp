/*
 * Checks where a work file is put and what remains of it. WorkFilePath keeps the plain name inside
 * the data directory and puts a unique part into the name elsewhere, where other runs may use the
 * same folder. WorkFile writes under such a path and removes its file when it goes out of scope,
 * so the tests look at the folder both during its life and after it. The file operations are
 * passed in, which lets a test plant a file or a fault at a chosen call.
 */
#include "ledger/work_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ledger/record_file.h"
#include "reports/work_file_names.h"
#include "support/faulty_file_ops.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"

namespace coinspring {
namespace {

namespace fs = std::filesystem;

TEST(WorkFilePath, OnlyTheDataDirectoryKeepsThePlainName) {
  test::TempDir dir, elsewhere;
  fs::create_directory(dir / "ram");
  fs::create_directory_symlink(dir.path(), elsewhere / "books");
  struct Case {
    fs::path spelled;
    fs::path expected;  // empty: a unique name beside the plain one
  } cases[] = {
      {"temptext.$$$", dir / "temptext.$$$"},  // no scratch path
      {"./temptext.$$$", dir / "./temptext.$$$"},
      {dir / "temptext.$$$", dir / "temptext.$$$"},
      {elsewhere / "books" / "temptext.$$$", elsewhere / "books" / "temptext.$$$"},
      {"ram/temptext.$$$", {}},
      {elsewhere / "temptext.$$$", {}},
      {"nowhere/temptext.$$$", {}},  // a folder not there is no data directory
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spelled.string());
    // The unique part is given here, so the expected name can be written out in full.
    const fs::path got = WorkFilePath(SystemFileOps(), dir.path(), c.spelled, "4f2a9c");
    if (!c.expected.empty()) {
      EXPECT_EQ(got, c.expected);
      continue;
    }
    // A relative spelling counts from the data directory: "ram/temptext.$$$" must become
    // "temptext.4f2a9c.$$$" in its folder "ram".
    const fs::path plain = c.spelled.is_absolute() ? c.spelled : dir / c.spelled.string();
    EXPECT_EQ(got, plain.parent_path() / "temptext.4f2a9c.$$$");
  }
  // The setting is a plain prefix: "/tmp/ram" names "ramtemp.$$$" in /tmp.
  EXPECT_EQ(WorkFilePath(SystemFileOps(), dir.path(), elsewhere / "ramtemp.$$$", "000001"),
            elsewhere / "ramtemp.000001.$$$");
}

TEST(WorkFilePath, UniquePartsDiffer) {
  EXPECT_TRUE(
      test::IsUniqueWorkName(UniqueWorkFileName("ic_file.$$$", NewUniquePart()), "ic_file.$$$"));
  std::vector<std::string> parts;
  for (int i = 0; i < 8; ++i) parts.push_back(NewUniquePart());
  std::sort(parts.begin(), parts.end());
  // Sorting brings equal parts together; std::unique returns the end only if no two neighbours are
  // equal.
  EXPECT_EQ(std::unique(parts.begin(), parts.end()), parts.end());
}

// Plants a file of someone else's at the first work file name opened, just
// before the open, as another run could.
class PlantingFileOps : public test::FaultyFileOps {
 public:
  int Open(const fs::path& file, int flags, mode_t mode) override {
    // Only the first open that may create a file is met with a planted one, so the next attempt
    // finds its name free.
    if (!planted && (flags & O_CREAT) != 0) {
      planted = file;
      test::WriteBytes(file, {'t', 'h', 'e', 'i', 'r', 's'});
    }
    return FaultyFileOps::Open(file, flags, mode);
  }
  std::optional<fs::path> planted;
};

TEST(WorkFile, ANameTakenMeanwhileIsPassedOverAndLeftAlone) {
  test::TempDir dir, ram;
  PlantingFileOps files;
  {
    // The scope ends the life of the WorkFile before the folder is listed below.
    WorkFile work(files, dir.path(), ram / "temptext.$$$");
    const std::vector<std::uint8_t> bytes = {'o', 'u', 'r', 's'};
    work.Write(bytes);
    ASSERT_TRUE(files.planted);
    // The planted file took the first name tried, so the write must have moved on to another.
    EXPECT_NE(work.path(), *files.planted);
    EXPECT_TRUE(test::IsUniqueWorkName(work.path().filename().string(), "temptext.$$$"));
    EXPECT_EQ(test::ReadBytes(work.path()), bytes);
    // The scratch folder may be shared, so only the owner may read or write the file.
    EXPECT_EQ(test::PermissionsOf(work.path()), 0600u);
    // A second write makes the file anew under its name.
    const fs::path first = work.path();
    // One byte after four: had the old file been written over without being emptied, three old
    // bytes would remain.
    work.Write(std::vector<std::uint8_t>{'2'});
    EXPECT_EQ(work.path(), first);
    EXPECT_EQ(test::ReadBytes(first), std::vector<std::uint8_t>{'2'});
  }
  // Our file is gone and the planted one is still there, with its bytes intact.
  EXPECT_EQ(test::Names(ram.path()), std::vector<std::string>{files.planted->filename().string()});
  EXPECT_EQ(test::ReadBytes(*files.planted),
            (std::vector<std::uint8_t>{'t', 'h', 'e', 'i', 'r', 's'}));
}

TEST(WorkFile, AFailedWriteNamesTheWorkFileAsSpelledAndLeavesNothing) {
  test::TempDir dir, ram;
  test::FaultyFileOps files;
  files.Fail(test::FileOp::PWrite, 1, ENOSPC);
  WorkFile work(files, dir.path(), ram / "ic_file.$$$");
  try {
    work.Write(std::vector<std::uint8_t>(10, 1));
    ADD_FAILURE() << "no failure";
  } catch (const StoreError& e) {
    EXPECT_STREQ(e.what(), "Disk full");
    // The error carries the name as the caller spelled it, without the unique part, which would
    // mean nothing to the user.
    EXPECT_EQ(e.path(), ram / "ic_file.$$$");
  }
  // The WorkFile is still alive here, so the failed write itself has to clear away its file.
  EXPECT_EQ(test::Names(ram.path()), std::vector<std::string>{});
}

}  // namespace
}  // namespace coinspring
