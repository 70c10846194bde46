#include "tools/backup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "app/main_screen.h"
#include "ledger/record_file.h"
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
    // The backup does not create the drive's folder, as the test with a missing one shows, so it
    // has to exist beforehand.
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
    // The lambda holds its own copy of vars, so a test must change the map before it calls Env().
    return [vars = vars](const std::string& name) -> std::optional<std::string> {
      auto it = vars.find(name);
      if (it == vars.end()) return std::nullopt;
      return it->second;
    };
  }

  // The lines from row `from` on, trailing blanks removed, up to the last
  // line that is not empty.
  std::vector<std::string> Lines(int from) const {
    // Rows count from 1. Only blank lines at the end are dropped, so a blank first row stays in
    // the result as an empty string.
    std::vector<std::string> lines;
    for (int r = from; r <= kScreenRows; ++r) lines.push_back(TrimRight(console.text(r)));
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
  }

  // The last line of a backup that copied every file it found.
  std::string DoneLine(int copied) const {
    const std::string line = "Done! " + std::to_string(copied) +
                             (copied == 1 ? " file" : " files") + " copied to " + target().string();
    EXPECT_LE(line.size(), 80u) << "the test's folder is too long for one line";
    return line;
  }

  // drive must stay declared before vars, because the initializer of vars calls target(), which
  // reads drive.
  test::TempDir drive;
  std::map<std::string, std::string> vars{{"COINSPRING_DRIVE_A", target().string()}};
};

TEST_F(BackupTest, ThePrompt) {
  // No key is queued, so the wait for the drive letter throws and leaves the prompt on the screen
  // to be examined.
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
  // The prompt fills nine rows, which puts the cursor at the start of the tenth.
  EXPECT_EQ(console.cursorState().row, 10);
  EXPECT_EQ(console.cursorState().col, 1);
}

TEST_F(BackupTest, F7OnTheMainScreenAsksForTheDrive) {
  // Files the main screen takes as they are (no damaged length to tell).
  WriteLedger({});
  WriteCategories({});
  console.press(Ext(scan::F7));
  // The main screen keeps asking for keys, so running out of them is how the test gets back out of
  // it.
  ASSERT_THROW(MainScreen(session), ScriptExhausted);
  EXPECT_EQ(TrimRight(console.text(9)), "target drive? (A, B, etc.) (ESC to abort)");
  // Esc: back on the main screen, rebuilt.
  console.press({Ext(scan::F7), kEsc});
  ASSERT_THROW(MainScreen(session), ScriptExhausted);
  // find gives {0, 0} when the text is absent, which no real cell can have since rows count from
  // 1.
  EXPECT_NE(console.find("records for all categories"), (std::pair<int, int>{0, 0}));
}

TEST_F(BackupTest, EscOrAKeyThatIsNoLetterCopiesNothing) {
  for (Key key : {kEsc, Ch('1'), Ch(':'), Ext(scan::F7), kEnter, Ch(' ')}) {
    console.press(key);
    BackupToFloppy(session, Env());
    // The single key was consumed and nothing more was asked for. Together with the missing
    // "working..." and pause, this shows that the command gave up at the prompt.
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
      DoneLine(7),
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
                                         "        0 file(s) copied", DoneLine(4)};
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
        "Not done! Nothing was copied",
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
      "Not done! Nothing was copied",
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
  EXPECT_EQ(lines.back(), "Not done! Nothing was copied");
}

// The folder refuses new files: the work file of the first copy cannot be
// made (the first file opened is the source, the second the work file).
TEST_F(BackupTest, AWriteProtectedOrReadOnlyDriveIsTold) {
  struct Case {
    int errnum;
    const char* told;
  };
  for (const Case& c : {Case{EROFS, "Disk write-protected"}, Case{EACCES, "Permission denied"}}) {
    SCOPED_TRACE(c.told);
    files.ClearCalls();
    // The opens: the stick's folder (its lock), the first file, its copy.
    files.Fail(FileOp::Open, 3, c.errnum);
    console.press(Ch('a'));
    BackupToFloppy(session, Env());
    const std::vector<std::string> lines = Lines(10);
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[2], "2025CWL.DAT");
    EXPECT_EQ(lines[3], c.told) << console.dump();
    EXPECT_EQ(lines[4], "        0 file(s) copied");
    EXPECT_EQ(lines.back(), "Not done! Nothing was copied");
    EXPECT_TRUE(fs::is_empty(target()));
    std::vector<fs::path> refused;
    for (const test::FileCall& call : files.calls())
      if (call.op == FileOp::Open && call.result == -c.errnum) refused.push_back(call.path);
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].parent_path(), target());
    EXPECT_EQ(refused[0].extension(), ".$$$");
  }
}

// A folder that is really read-only, where the system refuses us (not to
// root, which may write anywhere).
TEST_F(BackupTest, AReadOnlyFolderIsTold) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into a read-only folder";
  Write(target() / "2025CWL.DAT", "old backup");
  fs::permissions(target(), fs::perms::owner_read | fs::perms::owner_exec);
  console.press(Ch('a'));
  BackupToFloppy(session, Env());
  fs::permissions(target(), fs::perms::owner_all);
  const std::vector<std::string> lines = Lines(10);
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[3], "Permission denied") << console.dump();
  EXPECT_EQ(Read(target() / "2025CWL.DAT"), "old backup");
  EXPECT_EQ(Names(target()), std::vector<std::string>{"2025CWL.DAT"});
}

// An older copy without any write permission is not replaced, as a copy
// command leaves it; the files before it are copied.
TEST_F(BackupTest, AReadOnlyOlderCopyIsKept) {
  Write(target() / "2026CWL.DAT", "old read-only backup");
  fs::permissions(target() / "2026CWL.DAT", fs::perms::owner_read);
  console.press(Ch('a'));
  BackupToFloppy(session, Env());
  EXPECT_EQ(Read(target() / "2026CWL.DAT"), "old read-only backup");
  const std::vector<std::string> lines = Lines(10);
  ASSERT_GE(lines.size(), 7u);
  EXPECT_EQ(lines[4], "2026CWL.DAT");
  EXPECT_EQ(lines[5], "Permission denied") << console.dump();
  EXPECT_EQ(lines[6], "        2 file(s) copied");
  EXPECT_EQ(lines.back(), "Not done! 2 of 4 files copied to " + target().string());
  EXPECT_EQ(Names(target()),
            (std::vector<std::string>{"2025CWL.DAT", "2026CATS.DAT", "2026CWL.DAT"}));
}

// Links planted in the backup folder (one that others may write, such as
// a shared stick) under the names of the copies: each copy replaces the link
// with a file of its own, and nothing outside the folder is written.
TEST_F(BackupTest, ALinkInTheFolderIsReplacedNeverWrittenThrough) {
  const fs::path outside = drive.path() / "outside.txt";
  const fs::path nowhere = drive.path() / "nowhere.txt";
  const fs::path outsideFolder = drive.path() / "elsewhere";
  Write(outside, "not yours");
  fs::create_directory(outsideFolder);
  struct Planted {
    const char* name;
    fs::path points;
  };
  const std::vector<Planted> planted = {
      {"2025CWL.DAT", outside},           // a file outside the folder
      {"2026CATS.DAT", nowhere},          // nothing: a dangling link
      {"2026CWL.DAT", "../outside.txt"},  // relative, to the file outside
      {"PERSONAL.DAT", outsideFolder},    // a folder outside
  };
  for (const Planted& p : planted) fs::create_symlink(p.points, target() / p.name);
  fs::permissions(target(), fs::perms::all | fs::perms::sticky_bit);

  console.press(Ch('a'));
  BackupToFloppy(session, Env());

  EXPECT_EQ(Read(outside), "not yours");
  EXPECT_FALSE(fs::exists(fs::symlink_status(nowhere)));
  EXPECT_TRUE(fs::is_empty(outsideFolder));
  for (const Planted& p : planted) {
    SCOPED_TRACE(p.name);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(target() / p.name)));
    EXPECT_EQ(Read(target() / p.name), Read(dir.path() / p.name));
  }
  EXPECT_EQ(Names(target()), (std::vector<std::string>{"2025CWL.DAT", "2026CATS.DAT", "2026CWL.DAT",
                                                       "PERSONAL.DAT"}));
  const std::vector<std::string> lines = Lines(10);
  ASSERT_GE(lines.size(), 7u);
  EXPECT_EQ(lines[6], "        4 file(s) copied") << console.dump();
}

// A copy is private to the user: 0600 (a stricter umask narrows it), or the
// source's own bits where those are stricter.
TEST_F(BackupTest, ACopyIsPrivate) {
  struct Case {
    mode_t umask, source, copy;
  };
  const Case cases[] = {
      {022, 0644, 0600}, {077, 0644, 0600}, {022, 0666, 0600}, {022, 0640, 0600},
      {022, 0400, 0400}, {027, 0600, 0600}, {077, 0444, 0400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("umask " + std::to_string(c.umask) + ", source " + std::to_string(c.source));
    fs::remove_all(target());
    fs::create_directory(target());
    // An older copy of its own bits is replaced, bits and all.
    Write(target() / "2026CWL.DAT", "old");
    fs::permissions(target() / "2026CWL.DAT", fs::perms::all);
    ASSERT_EQ(::chmod((dir.path() / "2026CWL.DAT").c_str(), c.source), 0);
    const mode_t old = ::umask(c.umask);
    console.press(Ch('a'));
    BackupToFloppy(session, Env());
    ::umask(old);
    for (const char* name : {"2026CWL.DAT", "2025CWL.DAT"}) {
      struct stat st {};
      ASSERT_EQ(::lstat((target() / name).c_str(), &st), 0) << name;
      const mode_t expected = std::string_view(name) == "2026CWL.DAT" ? c.copy : 0600 & ~c.umask;
      EXPECT_EQ(st.st_mode & 07777, expected) << name;
    }
  }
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
  EXPECT_EQ(lines.back(), "Not done! Nothing was copied");
}

TEST_F(BackupTest, ALongListMovesTheScreenUp) {
  for (int y = 2000; y < 2020; ++y) Write(dir.path() / (std::to_string(y) + "CWL.DAT"), "x");
  console.press(Ch('a'));
  BackupToFloppy(session, Env());
  EXPECT_EQ(Names(target()).size(), 24u);
  EXPECT_EQ(TrimRight(console.text(25)), DoneLine(24));
  EXPECT_EQ(TrimRight(console.text(24)), "        0 file(s) copied");
  EXPECT_EQ(TrimRight(console.text(23)), "File not found - *.MCR");
  EXPECT_EQ(TrimRight(console.text(22)), "        24 file(s) copied");
  EXPECT_EQ(TrimRight(console.text(21)), "PERSONAL.DAT");
}

// A folder too long for the line goes on a line of its own, shown without
// its "." steps, and cut at its start when it is longer than the screen.
TEST_F(BackupTest, ALongFolderGoesOnALineOfItsOwn) {
  struct Case {
    std::size_t nameLength;
    bool cut;
  };
  for (const Case& c : {Case{40, false}, Case{120, true}}) {
    const fs::path folder = drive.path() / std::string(c.nameLength, 'f');
    fs::create_directory(folder);
    vars["COINSPRING_DRIVE_A"] = (folder / "." / "").string();
    console.press(Ch('a'));
    BackupToFloppy(session, Env());
    const std::vector<std::string> lines = Lines(1);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "Done! 4 files copied to") << console.dump();
    const std::string whole = folder.string();
    ASSERT_EQ(whole.size() > 80, c.cut);
    EXPECT_EQ(lines.back(), c.cut ? "..." + whole.substr(whole.size() - 77) : whole);
    EXPECT_EQ(Names(folder).size(), 4u);
  }
}

// A copy that fails tells the system's failure as it is: its errno and
// whether anything was changed, not only the text.
TEST_F(BackupTest, AFailedCopyKeepsTheErrnoAndKind) {
  const fs::path source = dir.path() / "2026CWL.DAT", copy = target() / "2026CWL.DAT";
  struct Case {
    FileOp op;
    int errnum;
    StoreFailure kind;
    const char* text;
  };
  for (const Case& c :
       {Case{FileOp::Stat, ENOENT, StoreFailure::Refused, "File not found"},
        Case{FileOp::PWrite, ENOSPC, StoreFailure::Refused, "Disk full"},
        Case{FileOp::FSync, EIO, StoreFailure::Refused, "Device I/O error"},
        Case{FileOp::Rename, EROFS, StoreFailure::Refused, "Disk write-protected"},
        // The copy has its name; only its durability is in doubt.
        Case{FileOp::SyncDirectory, EIO, StoreFailure::NotDurable, "Device I/O error"}}) {
    SCOPED_TRACE(test::NameOf(c.op));
    files.Fail(c.op, 1, c.errnum);
    try {
      WriteBackupCopy(files, source, copy);
      ADD_FAILURE() << "no failure";
    } catch (const StoreError& e) {
      EXPECT_EQ(e.errnum(), c.errnum);
      EXPECT_EQ(e.kind(), c.kind);
      EXPECT_STREQ(e.what(), c.text);
    }
  }
}

}  // namespace
}  // namespace coinspring
