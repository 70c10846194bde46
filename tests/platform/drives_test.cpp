/*
 * Checks how a drive letter becomes a folder: the letter gives the name of an environment
 * variable, and its value gives the path. The environment is passed in as a function, so most
 * cases run on a fixed map, and one test goes through the real process environment.
 */
#include "platform/drives.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

namespace coinspring {
namespace {

// The returned function owns the map, so it outlives this call. An unset name gives nullopt while
// a set but empty one gives an empty string, which lets a test tell the two apart.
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
  // These include the neighbours of both letter ranges: @ and [ around A to Z, the backtick and {
  // around a to z.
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
  // The value is copied because the pointer from getenv may not stay valid once the variable is
  // changed.
  const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
  ::setenv(name, "/tmp/q-drive", 1);
  EXPECT_EQ(DriveFolder('q', ProcessEnvironment(), "/data"), std::filesystem::path("/tmp/q-drive"));
  ::unsetenv(name);
  EXPECT_EQ(DriveFolder('q', ProcessEnvironment(), "/data"), std::nullopt);
  // With no earlier value there is nothing to do, as the variable has just been unset.
  if (saved) ::setenv(name, saved->c_str(), 1);
}

}  // namespace
}  // namespace coinspring
