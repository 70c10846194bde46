#include "tools/backup.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/main_screen.h"
#include "ledger/text.h"
#include "support/file_bytes.h"
#include "support/test_session.h"

namespace coinspring {
namespace {

using test::FileOp;
using test::SessionTest;

namespace fs = std::filesystem;

class BackupTest : public SessionTest {
 protected:
  BackupTest() {
    Write(dir.path() / "2026CWL.DAT", "ledger 2026");
    Write(dir.path() / "2026CATS.DAT", "categories 2026");
    Write(dir.path() / "2025CWL.DAT", "ledger 2025");
    Write(dir.path() / "PERSONAL.DAT", std::string(640, 'p'));
    // Not copied: other extensions, work files, a folder named like a data
    // file, a kept damaged copy.
    Write(dir.path() / "notes.txt", "notes");
    Write(dir.path() / "temp.$$$", "work");
    Write(dir.path() / "2026CWL.DAT.damaged", "kept");
    fs::create_directory(dir.path() / "old.dat");
    fs::create_directory(target());
  }

  fs::path target() const { return drive.path() / "STICK"; }

  static void Write(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary);
    out << bytes;
  }
  static std::string Read(const fs::path& p) {
    const std::vector<std::uint8_t> bytes = test::ReadBytes(p);
    return std::string(bytes.begin(), bytes.end());
  }
  static std::vector<std::string> Names(const fs::path& folder) { return test::Names(folder); }

  // The environment the drive letters are read from: A is the stick.
  Environment Env() const {
    return [vars = vars](const std::string& name) -> std::optional<std::string> {
      auto it = vars.find(name);
      if (it == vars.end()) return std::nullopt;
      return it->second;
    };
  }

  // The lines from row `from` on, trailing blanks removed, up to the last
  // line that is not empty.
  std::vector<std::string> Lines(int from) const {
    std::vector<std::string> lines;
    for (int r = from; r <= kScreenRows; ++r) lines.push_back(TrimRight(console.text(r)));
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
  }

  test::TempDir drive;
  std::map<std::string, std::string> vars{{"COINSPRING_DRIVE_A", target().string()}};
};

TEST_F(BackupTest, ThePrompt) {
  ASSERT_THROW(BackupToFloppy(session, Env()), ScriptExhausted);
  const std::vector<std::string> expected = {
      "",
      "this will copy all .DAT and .MCR files to the target drive for backup",
      "",
      "any existing backup .DAT and .MCR files on the target drive will be",
      "over-written without warning",
      "",
      "insert a floppy disk in the target drive, and press the drive letter...",
      "",
      "target drive? (A, B, etc.) (ESC to abort)",
  };
  EXPECT_EQ(Lines(1), expected);
  EXPECT_EQ(console.cursorState().row, 10);
  EXPECT_EQ(console.cursorState().col, 1);
}

TEST_F(BackupTest, F7OnTheMainScreenAsksForTheDrive) {
  // Files the main screen takes as they are (no damaged length to tell).
  WriteLedger({});
  WriteCategories({});
  console.press(Ext(scan::F7));
  ASSERT_THROW(MainScreen(session), ScriptExhausted);
  EXPECT_EQ(TrimRight(console.text(9)), "target drive? (A, B, etc.) (ESC to abort)");
  // Esc: back on the main screen, rebuilt.
  console.press({Ext(scan::F7), kEsc});
  ASSERT_THROW(MainScreen(session), ScriptExhausted);
  EXPECT_NE(console.find("records for all categories"), (std::pair<int, int>{0, 0}));
}

TEST_F(BackupTest, EscOrAKeyThatIsNoLetterCopiesNothing) {
  for (Key key : {kEsc, Ch('1'), Ch(':'), Ext(scan::F7), kEnter, Ch(' ')}) {
    console.press(key);
    BackupToFloppy(session, Env());
    EXPECT_EQ(console.pendingKeys(), 0u);
    EXPECT_TRUE(fs::is_empty(target()));
    EXPECT_EQ(console.find("working..."), (std::pair<int, int>{0, 0}));
    EXPECT_TRUE(console.pauses().empty());
  }
}

TEST_F(BackupTest, EveryDataAndMacroFileIsCopiedToTheDrivesFolder) {
  Write(dir.path() / "standard.mcr", "macro");
  Write(dir.path() / "Rent.MCR", "rent macro");
  Write(dir.path() / "x.Dat", "mixed case");
  // An older backup of the same name is replaced.
  Write(target() / "PERSONAL.DAT", "old settings");
  Write(target() / "keep.txt", "left alone");
  console.press(Ch('a'));  // the lower-case letter is drive A
  BackupToFloppy(session, Env());

  EXPECT_EQ(Names(target()),
            (std::vector<std::string>{"2025CWL.DAT", "2026CATS.DAT", "2026CWL.DAT", "PERSONAL.DAT",
                                      "Rent.MCR", "keep.txt", "standard.mcr", "x.Dat"}));
  for (const char* name : {"2025CWL.DAT", "2026CATS.DAT", "2026CWL.DAT", "PERSONAL.DAT", "Rent.MCR",
                           "standard.mcr", "x.Dat"})
    EXPECT_EQ(Read(target() / name), Read(dir.path() / name)) << name;
  EXPECT_EQ(Read(target() / "keep.txt"), "left alone");

  const std::vector<std::string> expected = {
      "",
      "working...",
      "2025CWL.DAT",
      "2026CATS.DAT",
      "2026CWL.DAT",
      "PERSONAL.DAT",
      "x.Dat",
      "        5 file(s) copied",
      "Rent.MCR",
      "standard.mcr",
      "        2 file(s) copied",
      "Done!",
  };
  EXPECT_EQ(Lines(10), expected) << console.dump();
  EXPECT_EQ(console.pauses(), std::vector<int>{2});
}

TEST_F(BackupTest, WithoutMacroFilesDoneIsStillShown) {
  console.press(Ch('A'));
  BackupToFloppy(session, Env());
  EXPECT_EQ(Names(target()), (std::vector<std::string>{"2025CWL.DAT", "2026CATS.DAT", "2026CWL.DAT",
                                                       "PERSONAL.DAT"}));
  const std::vector<std::string> tail = {"        4 file(s) copied", "File not found - *.MCR",
                                         "        0 file(s) copied", "Done!"};
  const std::vector<std::string> lines = Lines(10);
  ASSERT_GE(lines.size(), tail.size());
  EXPECT_EQ(std::vector<std::string>(lines.end() - 4, lines.end()), tail) << console.dump();
  EXPECT_EQ(console.pauses(), std::vector<int>{2});
}

TEST_F(BackupTest, ALetterWithoutAFolderIsNoDrive) {
  vars["COINSPRING_DRIVE_B"] = "";
  for (char letter : {'q', 'b'}) {
    console.press(Ch(letter));
    BackupToFloppy(session, Env());
    // No folder is named, and no removable drive is found: the fake
    // environment has no user, so no /media folder is looked at.
    const std::string hint = letter == 'b'
                                 ? "no second removable drive is mounted; name a folder: "
                                   "COINSPRING_DRIVE_B=FOLDER"
                                 : "drive Q: has no folder; name one: COINSPRING_DRIVE_Q=FOLDER";
    const std::vector<std::string> expected = {
        "",
        "working...",
        "Invalid drive specification",
        hint,
        "        0 file(s) copied",
        "Invalid drive specification",
        hint,
        "        0 file(s) copied",
        "Done!",
    };
    EXPECT_EQ(Lines(10), expected) << letter;
  }
  EXPECT_TRUE(fs::is_empty(target()));
  EXPECT_EQ(console.pauses(), (std::vector<int>{2, 2}));
}

TEST_F(BackupTest, AFolderThatIsMissingIsToldByTheSystemsText) {
  vars["COINSPRING_DRIVE_A"] = (drive.path() / "not-mounted").string();
  console.press(Ch('a'));
  BackupToFloppy(session, Env());
  const std::vector<std::string> expected = {
      "",
      "working...",
      "2025CWL.DAT",
      "Path not found",
      "        0 file(s) copied",
      "File not found - *.MCR",
      "        0 file(s) copied",
      "Done!",
  };
  EXPECT_EQ(Lines(10), expected) << console.dump();
  EXPECT_FALSE(fs::exists(drive.path() / "not-mounted"));
}

TEST_F(BackupTest, AFullDiskKeepsTheOldBackupWhole) {
  Write(target() / "2025CWL.DAT", "old backup");
  files.Fail(FileOp::PWrite, 1, ENOSPC);
  console.press(Ch('a'));
  BackupToFloppy(session, Env());
  EXPECT_EQ(Read(target() / "2025CWL.DAT"), "old backup");
  EXPECT_EQ(Names(target()), std::vector<std::string>{"2025CWL.DAT"});  // no work file left
  const std::vector<std::string> lines = Lines(10);
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[2], "2025CWL.DAT");
  EXPECT_EQ(lines[3], "Disk full");
  EXPECT_EQ(lines[4], "        0 file(s) copied");
  EXPECT_EQ(lines.back(), "Done!");
}

TEST_F(BackupTest, AWriteProtectedDriveIsTold) {
  // The work file on the target cannot be made.
  files.Fail(FileOp::Open, 1, EROFS, target() / "backup.$$$");
  console.press(Ch('a'));
  BackupToFloppy(session, Env());
  const std::vector<std::string> lines = Lines(10);
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[2], "2025CWL.DAT");
  EXPECT_EQ(lines[3], "Disk write-protected") << console.dump();
  EXPECT_EQ(lines.back(), "Done!");
  EXPECT_TRUE(fs::is_empty(target()));
}

TEST_F(BackupTest, TheDataDirectoryItselfIsNoTarget) {
  vars["COINSPRING_DRIVE_A"] = ".";  // relative: the data directory
  const std::string before = Read(dir.path() / "2026CWL.DAT");
  console.press(Ch('a'));
  BackupToFloppy(session, Env());
  EXPECT_EQ(Read(dir.path() / "2026CWL.DAT"), before);
  const std::vector<std::string> lines = Lines(10);
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[3], "File cannot be copied onto itself");
  EXPECT_EQ(lines.back(), "Done!");
}

TEST_F(BackupTest, ALongListMovesTheScreenUp) {
  for (int y = 2000; y < 2020; ++y) Write(dir.path() / (std::to_string(y) + "CWL.DAT"), "x");
  console.press(Ch('a'));
  BackupToFloppy(session, Env());
  EXPECT_EQ(Names(target()).size(), 24u);
  EXPECT_EQ(TrimRight(console.text(25)), "Done!");
  EXPECT_EQ(TrimRight(console.text(24)), "        0 file(s) copied");
  EXPECT_EQ(TrimRight(console.text(23)), "File not found - *.MCR");
  EXPECT_EQ(TrimRight(console.text(22)), "        24 file(s) copied");
  EXPECT_EQ(TrimRight(console.text(21)), "PERSONAL.DAT");
}

}  // namespace
}  // namespace coinspring
