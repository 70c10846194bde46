// The backup takes the books' conventions with them: COINSPRING.INI is
// copied after the data and macro files, and a folder without it is copied
// as it always was.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ledger/text.h"
#include "support/file_bytes.h"
#include "support/test_session.h"
#include "tools/backup.h"

namespace coinspring {
namespace {

namespace fs = std::filesystem;

// Each test starts from two data files and one macro file, so a plain run copies three. A test
// that wants the conventions file writes it itself.
class BackupConventionsTest : public test::SessionTest {
 protected:
  BackupConventionsTest() {
    Write(dir.path() / "2026CWL.DAT", "ledger");
    Write(dir.path() / "PERSONAL.DAT", std::string(640, 'p'));
    Write(dir.path() / "rent.mcr", "macro");
    // The target folder must exist before the run: the backup reports a missing one as "Path not
    // found" and does not create it.
    fs::create_directory(target());
  }
  fs::path target() const { return drive.path() / "STICK"; }
  static void Write(const fs::path& p, const std::string& bytes) {
    // The unnamed stream closes at the end of this statement, so the bytes are in the file before
    // a backup reads it.
    std::ofstream(p, std::ios::binary) << bytes;
  }
  static std::string Read(const fs::path& p) {
    const std::vector<std::uint8_t> bytes = test::ReadBytes(p);
    return std::string(bytes.begin(), bytes.end());
  }
  Environment Env() const {
    return [folder = target().string()](const std::string& name) -> std::optional<std::string> {
      if (name == "COINSPRING_DRIVE_A") return folder;
      return std::nullopt;
    };
  }
  // The lines from row 11 on (below the prompt), trailing blanks removed,
  // up to the last line that is not empty.
  std::vector<std::string> Output() const {
    std::vector<std::string> lines;
    // Rows count from 1, so the last screen row is included. Blank rows between messages stay in
    // the result, and a blank screen gives an empty vector.
    for (int r = 11; r <= kScreenRows; ++r) lines.push_back(TrimRight(console.text(r)));
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
  }
  // Fits plural counts only, and a folder short enough for the whole message to stay on one
  // 80-column line; a longer folder is shown on a line of its own.
  std::string Done(int copied) const {
    return "Done! " + std::to_string(copied) + " files copied to " + target().string();
  }
  test::TempDir drive;
};

TEST_F(BackupConventionsTest, TheConventionsFileIsCopiedAfterTheOthers) {
  Write(dir.path() / "COINSPRING.INI", "dates = DMY\n");
  Write(dir.path() / "OTHER.INI", "not the books'");
  Write(target() / "COINSPRING.INI", "an older copy");
  // The key must be queued before the call, which reads the drive letter from the scripted console
  // and throws when no key is left.
  console.press(Ch('a'));
  BackupToFloppy(session, Env());
  EXPECT_EQ(Read(target() / "COINSPRING.INI"), "dates = DMY\n");
  EXPECT_FALSE(fs::exists(target() / "OTHER.INI"));
  // Each group ends with its own count, and the last line adds them up: 2 data + 1 macro + 1
  // conventions file = 4.
  EXPECT_EQ(Output(), (std::vector<std::string>{"working...", "2026CWL.DAT", "PERSONAL.DAT",
                                                "        2 file(s) copied", "rent.mcr",
                                                "        1 file(s) copied", "COINSPRING.INI",
                                                "        1 file(s) copied", Done(4)}));
}

TEST_F(BackupConventionsTest, AFolderWithoutTheFileIsCopiedAsBefore) {
  console.press(Ch('a'));
  BackupToFloppy(session, Env());
  EXPECT_EQ(test::Names(target()),
            (std::vector<std::string>{"2026CWL.DAT", "PERSONAL.DAT", "rent.mcr"}));
  // The total is 2 + 1 = 3. A missing conventions file adds neither a "File not found" line nor a
  // zero count, unlike missing macro files.
  EXPECT_EQ(Output(), (std::vector<std::string>{"working...", "2026CWL.DAT", "PERSONAL.DAT",
                                                "        2 file(s) copied", "rent.mcr",
                                                "        1 file(s) copied", Done(3)}));
}

TEST_F(BackupConventionsTest, AConventionsFileThatIsNotCopiedIsNoDone) {
  Write(dir.path() / "COINSPRING.INI", "dates = DMY\n");
  // The path ties the failure to this one source, so the three copies before it still succeed.
  files.Fail(test::FileOp::Open, 1, EACCES, dir.path() / "COINSPRING.INI");
  console.press(Ch('a'));
  BackupToFloppy(session, Env());
  EXPECT_FALSE(fs::exists(target() / "COINSPRING.INI"));
  const std::vector<std::string> out = Output();
  ASSERT_FALSE(out.empty());
  // The file that failed still counts among those found, hence 3 of 4.
  EXPECT_EQ(out.back(), "Not done! 3 of 4 files copied to " + target().string());
}

}  // namespace
}  // namespace coinspring
