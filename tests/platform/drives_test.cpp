/*
 * Checks how a drive letter leads to a folder. A letter's environment variable is asked first;
 * when it names no folder, A and B fall back to the first and second removable drive in a mount
 * table, and other letters have no drive. The environment is passed in as a function and the mount
 * table as a file path, so nearly all cases run without touching the real system. Further tests
 * cover the user's media folders and the hint shown for a missing drive.
 */
#include "platform/drives.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace coinspring {
namespace {

// The map moves into the returned function, which can therefore outlive the caller's argument. An
// unset name gives nullopt and a name set to nothing gives an empty string, so tests can tell the
// two apart.
Environment Fake(std::map<std::string, std::string> vars) {
  return [vars = std::move(vars)](const std::string& name) -> std::optional<std::string> {
    auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

TEST(Drives, EachLetterHasItsVariableInUpperCase) {
  EXPECT_EQ(DriveVariable('A'), "COINSPRING_DRIVE_A");
  EXPECT_EQ(DriveVariable('a'), "COINSPRING_DRIVE_A");
  EXPECT_EQ(DriveVariable('z'), "COINSPRING_DRIVE_Z");
  EXPECT_EQ(DriveVariable('Z'), "COINSPRING_DRIVE_Z");
  // Four of these are the direct neighbours of the letter ranges: @ and [ around A to Z, ` and {
  // around a to z. They catch a range check that is off by one.
  for (char c : {'1', ':', '@', '[', '`', '{', ' ', '\0'}) EXPECT_EQ(DriveVariable(c), "") << c;
}

TEST(Drives, TheFolderOfALetter) {
  const Environment env = Fake({{"COINSPRING_DRIVE_A", "/media/me/STICK"},
                                {"COINSPRING_DRIVE_B", "backups/b"},
                                {"COINSPRING_DRIVE_C", ""}});
  EXPECT_EQ(DriveFolder('a', env, "/data"), std::filesystem::path("/media/me/STICK"));
  EXPECT_EQ(DriveFolder('A', env, "/data"), std::filesystem::path("/media/me/STICK"));
  // A relative folder is taken from the data directory.
  EXPECT_EQ(DriveFolder('b', env, "/data"), std::filesystem::path("/data/backups/b"));
  // Empty or unset: no such drive.
  EXPECT_EQ(DriveFolder('c', env, "/data"), std::nullopt);
  EXPECT_EQ(DriveFolder('d', env, "/data"), std::nullopt);
  EXPECT_EQ(DriveFolder('1', env, "/data"), std::nullopt);
}

TEST(Drives, TheProcessEnvironment) {
  const char* name = "COINSPRING_DRIVE_Q";
  const char* old = std::getenv(name);
  // The value is copied because the pointer from getenv may no longer be valid once setenv has
  // changed the variable.
  const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
  ::setenv(name, "/tmp/q-drive", 1);
  EXPECT_EQ(DriveFolder('q', ProcessEnvironment(), "/data"), std::filesystem::path("/tmp/q-drive"));
  ::unsetenv(name);
  EXPECT_EQ(DriveFolder('q', ProcessEnvironment(), "/data"), std::nullopt);
  // With nothing saved the variable is already unset, as it was before. The checks above do not
  // leave the function when they fail, so this line still runs.
  if (saved) ::setenv(name, saved->c_str(), 1);
}

// A mount table as /proc/self/mounts shows one on a desktop with sticks in.
constexpr std::string_view kMounts =
    "sysfs /sys sysfs rw,nosuid,nodev,noexec,relatime 0 0\n"
    "/dev/sda2 / ext4 rw,relatime 0 0\n"
    "tmpfs /run/user/1000 tmpfs rw,nosuid,nodev 0 0\n"
    "/dev/sdb1 /media/me/STICK vfat rw,nosuid,nodev,uid=1000 0 0\n"
    "/dev/sdx1 /media/me vfat rw 0 0\n"        // the folder itself is no drive
    "/dev/sdy1 /media/meme/X vfat rw 0 0\n"    // another user's folder
    "/dev/sdz1 /mnt/media/me/Y vfat rw 0 0\n"  // not below the folder
    "/dev/sdc1 /run/media/me/My\\040Disk exfat rw 0 0\n"
    "/dev/sdb1 /media/me/STICK vfat rw 0 0\n"  // mounted twice: once
    "/dev/sdd1 /media/me/back\\134slash ntfs3 rw 0 0\n"
    "/dev/sde1 /media/me/odd\\04 vfat rw 0 0\n"  // no whole escape: as written
    "a line that is no mount\n"
    "\n"
    "/dev/sdf1 /media/me/../../etc vfat rw 0 0";  // no end of line; not below

// One root ends in a slash and the other does not; both have to match the mount points below them.
const std::vector<std::filesystem::path> kRoots = {"/media/me", "/run/media/me/"};

// The second field of a line is the mount point, with special characters written as a backslash
// and three octal digits: 040 is 32, a blank, and 134 is 92, a backslash. The escapes must be
// decoded before the path is used, or My Disk would name a folder that does not exist.
TEST(Drives, RemovableDrivesAreTheMountPointsBelowTheMediaFoldersInTableOrder) {
  EXPECT_EQ(MountPointsBelow(kMounts, kRoots),
            (std::vector<std::filesystem::path>{"/media/me/STICK", "/run/media/me/My Disk",
                                                "/media/me/back\\slash", "/media/me/odd\\04"}));
  EXPECT_EQ(MountPointsBelow(kMounts, {}), std::vector<std::filesystem::path>{});
  EXPECT_EQ(MountPointsBelow("", kRoots), std::vector<std::filesystem::path>{});
  // A root of "/" would take every mount: it is no media folder.
  EXPECT_EQ(MountPointsBelow(kMounts, {"/"}), std::vector<std::filesystem::path>{});
}

class DriveLettersTest : public ::testing::Test {
 protected:
  // The stream is a temporary, so the file is closed and complete when the statement ends. Opening
  // it empties the file, and each call replaces the table before.
  void Table(std::string_view text) { std::ofstream(media.mountsFile) << text; }
  test::TempDir scratch;
  // Must stay declared after scratch, since its first member is built from that folder's path.
  MediaMounts media{scratch.path() / "mounts", {"/media/me", "/run/media/me"}};
};

TEST_F(DriveLettersTest, AAndBWithoutAFolderAreTheFirstAndSecondRemovableDrive) {
  Table(kMounts);
  const Environment none = Fake({});
  EXPECT_EQ(DriveFolder('a', none, "/data", media), std::filesystem::path("/media/me/STICK"));
  EXPECT_EQ(DriveFolder('B', none, "/data", media), std::filesystem::path("/run/media/me/My Disk"));
  // Only A and B stand for removable drives.
  EXPECT_EQ(DriveFolder('c', none, "/data", media), std::nullopt);
  // A folder that is named wins; an empty one counts as none.
  const Environment named = Fake({{"COINSPRING_DRIVE_A", "backups"}, {"COINSPRING_DRIVE_B", ""}});
  EXPECT_EQ(DriveFolder('a', named, "/data", media), std::filesystem::path("/data/backups"));
  EXPECT_EQ(DriveFolder('b', named, "/data", media),
            std::filesystem::path("/run/media/me/My Disk"));
}

TEST_F(DriveLettersTest, FewerDrivesMountedThanTheLetterCountsAreNoDrive) {
  const Environment none = Fake({});
  Table("/dev/sdb1 /media/me/STICK vfat rw 0 0\n");
  EXPECT_EQ(DriveFolder('A', none, "/data", media), std::filesystem::path("/media/me/STICK"));
  EXPECT_EQ(DriveFolder('B', none, "/data", media), std::nullopt);
  // The same media object now gives another answer for A, so the table has to be read afresh for a
  // lookup and not kept from an earlier one.
  Table("/dev/sda2 / ext4 rw 0 0\n");
  EXPECT_EQ(DriveFolder('A', none, "/data", media), std::nullopt);
  // A table that cannot be read has no drives.
  std::filesystem::remove(media.mountsFile);
  EXPECT_EQ(DriveFolder('A', none, "/data", media), std::nullopt);
  // Nor does a system without media folders.
  Table(kMounts);
  // The full table is back in place, so the missing drive can only come from the empty list of
  // roots.
  media.roots.clear();
  EXPECT_EQ(DriveFolder('A', none, "/data", media), std::nullopt);
}

TEST(Drives, TheSystemsMediaFoldersAreThoseOfTheUser) {
  using Roots = std::vector<std::filesystem::path>;
  const MediaMounts me = SystemMediaMounts(Fake({{"USER", "me"}, {"LOGNAME", "other"}}));
  EXPECT_EQ(me.mountsFile, std::filesystem::path("/proc/self/mounts"));
  EXPECT_EQ(me.roots, (Roots{"/media/me", "/run/media/me"}));
  EXPECT_EQ(SystemMediaMounts(Fake({{"LOGNAME", "lg"}})).roots,
            (Roots{"/media/lg", "/run/media/lg"}));
  // An empty USER counts as unset and lets LOGNAME step in.
  EXPECT_EQ(SystemMediaMounts(Fake({{"USER", ""}, {"LOGNAME", "lg"}})).roots,
            (Roots{"/media/lg", "/run/media/lg"}));
  // The name becomes one step of a path, so anything that is not a plain folder name gives no
  // roots. With two dots /media/.. would be the root folder, and every mount would look like a
  // removable drive.
  for (const char* user : {"", "..", ".", "a/b", "/"})
    EXPECT_EQ(SystemMediaMounts(Fake({{"USER", user}})).roots, Roots{}) << user;
  EXPECT_EQ(SystemMediaMounts(Fake({})).roots, Roots{});
}

TEST(Drives, TheHintForAMissingDriveNamesItsVariableOnOneScreenLine) {
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    for (char typed : {letter, static_cast<char>(letter - 'A' + 'a')}) {
      const std::string hint = NoDriveHint(typed);
      EXPECT_NE(hint.find(DriveVariable(letter) + "=FOLDER"), std::string::npos) << hint;
      // The size counts bytes, which equals screen columns as long as the hint is plain ASCII. The
      // hint for A spelled out below takes 71 of the 80.
      EXPECT_LE(hint.size(), 80u) << hint;
    }
  }
  EXPECT_EQ(NoDriveHint('a'),
            "no removable drive is mounted; name a folder: COINSPRING_DRIVE_A=FOLDER");
  EXPECT_EQ(NoDriveHint('1'), "");
}

}  // namespace
}  // namespace coinspring
