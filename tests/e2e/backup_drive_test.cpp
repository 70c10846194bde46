// F7 with no folder named for drive A: the backup goes to the first
// removable drive the mount table shows under the user's media folder. The
// test's own mount table and media folder stand in for the system's
// (COINSPRING_MEDIA_ROOT), so that no real stick is written to.
#include <filesystem>
#include <map>
#include <string>

#include "e2e/program_harness.h"

namespace coinspring::e2e {
namespace {

namespace fs = std::filesystem;

// The regular files of a folder by name, with their bytes.
std::map<std::string, std::string> Files(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.is_regular_file()) files[e.path().filename().string()] = ReadText(e.path());
  return files;
}

TEST(BackupDrive, F7ThenACopiesTheDataFilesToTheFirstMountedStick) {
  COINSPRING_REQUIRE_TMUX();
  TempDir root("coinspring-media-root");
  const fs::path media = root.path() / "media" / "tester";
  // Two sticks, the first with a blank in its name (written \040 in the
  // table); a mount elsewhere, and the media folder itself, are no drives.
  const fs::path first = media / "MY STICK", second = media / "OTHER";
  for (const fs::path& d : {first, second, root.path() / "mnt" / "disk", root.path() / "proc/self"})
    fs::create_directories(d);
  const std::string table =
      "sysfs /sys sysfs rw 0 0\n/dev/sda2 " + (root.path() / "mnt/disk").string() +
      " ext4 rw 0 0\n/dev/sdc " + media.string() + " tmpfs rw 0 0\n/dev/sdb1 " + media.string() +
      "/MY\\040STICK vfat rw 0 0\n/dev/sdd1 " + second.string() + " vfat rw 0 0\n";
  WriteFile(root.path() / "proc/self/mounts", table);

  Program p("xterm-256color", "",
            {{"COINSPRING_DRIVE_A", ""},
             {"USER", "tester"},
             {"LOGNAME", "tester"},
             {"COINSPRING_MEDIA_ROOT", root.path().string()}});
  const std::string year = ThisYear(), yy = year.substr(2);
  WriteFile(p.data() / (year + "CATS.DAT"), "FOFood            SASalary          ");
  WriteFile(p.data() / (year + "CWL.DAT"), LedgerBytes("01-03-" + yy, "SA", 1000000, "wage") +
                                               LedgerBytes("01-02-" + yy, "FO", -50000, "bread"));
  WriteFile(p.data() / "standard.mcr", "' rent\r\nRE\r\n-500\r\nrent\r\n");
  WriteFile(p.data() / "notes.txt", "not a data file");
  // An older copy on the stick is replaced; another file there stays.
  WriteFile(first / (year + "CWL.DAT"), LedgerBytes("01-01-" + yy, "FO", -1, "old"));
  WriteFile(first / "photo.jpg", "kept");

  TmuxSession& t = p.launch();
  ASSERT_TRUE(t.waitForText("records for all categories"));
  t.sendKey("F7");
  ASSERT_TRUE(t.waitForText("target drive? (A, B, etc.) (ESC to abort)"));
  t.type("a");
  // Done, with the number of copies and the folder they went to.
  ASSERT_TRUE(t.waitForText("Done! 4 files copied to"));
  EXPECT_NE(t.screen().find("/media/tester/MY STICK"), std::string::npos) << t.screen();
  ASSERT_TRUE(t.waitForText("records for all categories"));
  p.quit();

  std::map<std::string, std::string> expected = Files(p.data());
  expected.erase("notes.txt");
  expected.erase("CWL.LCK");
  ASSERT_EQ(expected.count(year + "CWL.DAT"), 1u);
  ASSERT_EQ(expected.count("PERSONAL.DAT"), 1u);
  ASSERT_EQ(expected.count("standard.mcr"), 1u);
  expected["photo.jpg"] = "kept";
  EXPECT_EQ(Files(first), expected);
  EXPECT_TRUE(fs::is_empty(second));
  EXPECT_TRUE(fs::is_empty(root.path() / "mnt/disk"));
}

// No folder named for A and no stick mounted: the backup says so, and
// ends with "Not done!", never "Done!".
TEST(BackupDrive, WithoutADriveTheBackupIsNotDone) {
  COINSPRING_REQUIRE_TMUX();
  TempDir root("coinspring-media-root");
  fs::create_directories(root.path() / "media" / "tester");
  fs::create_directories(root.path() / "proc/self");
  WriteFile(root.path() / "proc/self/mounts", "sysfs /sys sysfs rw 0 0\n");
  Program p("xterm-256color", "",
            {{"COINSPRING_DRIVE_A", ""},
             {"USER", "tester"},
             {"LOGNAME", "tester"},
             {"COINSPRING_MEDIA_ROOT", root.path().string()}});
  const std::string year = ThisYear(), yy = year.substr(2);
  WriteFile(p.data() / (year + "CATS.DAT"), "FOFood            ");
  WriteFile(p.data() / (year + "CWL.DAT"), LedgerBytes("01-02-" + yy, "FO", -50000, "bread"));
  TmuxSession& t = p.launch();
  ASSERT_TRUE(t.waitForText("records for all categories"));
  t.sendKey("F7");
  ASSERT_TRUE(t.waitForText("target drive? (A, B, etc.) (ESC to abort)"));
  t.type("a");
  ASSERT_TRUE(t.waitForText("Not done! Nothing was copied"));
  const std::string screen = t.screen();
  EXPECT_NE(screen.find("Invalid drive specification"), std::string::npos) << screen;
  EXPECT_NE(screen.find("COINSPRING_DRIVE_A=FOLDER"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("Done!"), std::string::npos) << screen;
  ASSERT_TRUE(t.waitForText("records for all categories"));
  p.quit();
  EXPECT_TRUE(fs::is_empty(root.path() / "media" / "tester"));
}

}  // namespace
}  // namespace coinspring::e2e
