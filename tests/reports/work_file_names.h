// What tests check of the work files under a scratch-file path: a name of
// their own and owner-only permissions.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <regex>
#include <string>

namespace coinspring::test {

// Whether `name` is `plain` ("temptext.$$$") with six hex digits before its
// ".$$$" ending: "temptext.4f2a9c.$$$".
inline bool IsUniqueWorkName(const std::string& name, const std::string& plain) {
  const std::string stem = plain.substr(0, plain.size() - 4);
  return name.size() == plain.size() + 7 && name.starts_with(stem + ".") &&
         std::regex_match(name.substr(stem.size()), std::regex(R"(\.[0-9a-f]{6}\.\$\$\$)"));
}

// The permission bits of a file (not followed when it is a link).
inline unsigned PermissionsOf(const std::filesystem::path& file) {
  struct stat info {};
  if (::lstat(file.c_str(), &info) != 0) return 07777 + 1;
  return info.st_mode & 07777;
}

}  // namespace coinspring::test
