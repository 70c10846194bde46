#include "texts/report_destination.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ledger/record_file.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"

namespace coinspring {
namespace {

namespace fs = std::filesystem;

// A data directory with the books' files, a work file, the note of a
// category change and two ordinary files; links of every kind.
class ReportDestinationTest : public ::testing::Test {
 protected:
  ReportDestinationTest() {
    for (const char* name : {"2026CWL.DAT", "2026CATS.DAT", "2025CWL.DAT", "PERSONAL.DAT",
                             "temp.$$$", "tempcode.$$$", "notes.txt"})
      test::WriteBytes(dir / name, {'x'});
    fs::create_directory(dir / "sub");
    fs::create_directory(dir / "folder");
    fs::create_symlink(dir / "2026CWL.DAT", dir / "ledger-link.txt");
    fs::create_symlink("2026CATS.DAT", dir / "relative-link.txt");
    fs::create_symlink("ledger-link.txt", dir / "chain.txt");
    fs::create_symlink(dir / "2031CWL.DAT", dir / "dangling.txt");
    fs::create_hard_link(dir / "2026CWL.DAT", dir / "hard.txt");
    fs::create_hard_link(dir / "tempcode.$$$", dir / "note.txt");
    fs::create_hard_link(dir / "PERSONAL.DAT", other / "settings.txt");
    fs::create_symlink(dir / "2025CWL.DAT", other / "old.txt");
    fs::create_symlink(dir.path(), other / "books");
  }

  // The text CheckReportFile refuses `file` with, nothing when it passes.
  std::optional<std::string> Refusal(const fs::path& file) {
    try {
      CheckReportFile(SystemFileOps(), dir.path(), file);
      return std::nullopt;
    } catch (const StoreError& e) {
      EXPECT_EQ(e.path(), file.is_absolute() ? file : dir.path() / file) << "the file is named";
      return e.what();
    }
  }

  test::TempDir dir, other;
};

TEST_F(ReportDestinationTest, TheBooksAreRefusedUnderEverySpelling) {
  const std::string data(kReportIntoDataFile), work(kReportIntoWorkFile);
  struct Case {
    fs::path file;
    std::string refusal;
  } cases[] = {
      {"2026CWL.DAT", data},
      {"2026CATS.DAT", data},
      {"2025CWL.DAT", data},  // another year's
      {"PERSONAL.DAT", data},
      {"2030CWL.DAT", data},   // a year that has no files yet
      {"2030CATS.DAT", data},  // likewise
      {"2026cwl.dat", data},   // another case
      {"Personal.Dat", data},
      {"2026CWL.DAT.damaged", data},
      {"2026CWL.DAT.damaged.2", data},
      {"./2026CWL.DAT", data},
      {"sub/../2026CWL.DAT", data},
      {dir / "2026CATS.DAT", data},  // absolute
      {other / "books" / "2026CWL.DAT", data},
      {other / "2026CWL.DAT", data},  // the name, wherever it is
      {"ledger-link.txt", data},      // symbolic links
      {"relative-link.txt", data},
      {"chain.txt", data},
      {"dangling.txt", data},  // would make 2031CWL.DAT
      {other / "old.txt", data},
      {"hard.txt", data},  // hard links
      {other / "settings.txt", data},
      {"temp.$$$", work},  // work files and the note of a category change
      {"tempcode.$$$", work},
      {"note.txt", work},
      {"new.$$$", work},
      {other / "temptext.4f2a9c.$$$", work},
      {"folder", std::string(kAccessError)},
      {"sub/", std::string(kAccessError)},
      {".", std::string(kAccessError)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.string());
    EXPECT_EQ(Refusal(c.file), c.refusal);
  }
  // Nothing was written or removed.
  for (const char* name : {"2026CWL.DAT", "PERSONAL.DAT", "tempcode.$$$"})
    EXPECT_EQ(test::ReadBytes(dir / name), std::vector<std::uint8_t>{'x'});
  EXPECT_FALSE(fs::exists(dir / "2031CWL.DAT"));
}

TEST_F(ReportDestinationTest, OrdinaryFilesPass) {
  for (const fs::path& file :
       {fs::path("report.txt"), fs::path("notes.txt"), fs::path("sub/report.txt"),
        other / "report.txt", fs::path("2026CWL.TXT"), fs::path("CWL.DAT"),
        fs::path("12345CWL.DAT"), fs::path("PERSONAL.DAT.txt"), fs::path("2026CWL.DAT.old"),
        fs::path("no/such/dir/x.txt")}) {
    SCOPED_TRACE(file.string());
    EXPECT_EQ(Refusal(file), std::nullopt);
  }
}

TEST_F(ReportDestinationTest, OtherCaseOfAnExistingDataFileWhereTheFileSystemFoldsCase) {
  // Where the data directory's file system ignores case, "2026cwl.dat" is the
  // ledger itself; the name check covers it anyway, and so does the inode.
  if (!fs::exists(dir / "2026cwl.dat")) GTEST_SKIP() << "this file system tells case apart";
  EXPECT_EQ(Refusal("2026cwl.dat"), std::string(kReportIntoDataFile));
}

TEST(BooksFileName, NamesOfTheBooks) {
  for (const char* name :
       {"1997CWL.DAT", "9999CATS.DAT", "personal.dat", "2026CATS.DAT.DAMAGED.12"})
    EXPECT_TRUE(IsBooksFileName(name)) << name;
  for (const char* name :
       {"CWL.DAT", "97CWL.DAT", "2026CWL.DA", "2026CWLX.DAT", "19a7CWL.DAT", "2026CWL.DAT.damaged.",
        "2026CWL.DAT.damaged.x", "macro.mcr", "CWL.LCK", ""})
    EXPECT_FALSE(IsBooksFileName(name)) << name;
}

}  // namespace
}  // namespace coinspring
