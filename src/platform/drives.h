// Drive letters, which Linux does not have: a letter typed where the program
// asks for a drive reaches the folder that the environment variable
// COINSPRING_DRIVE_A .. COINSPRING_DRIVE_Z names (the letter in upper case,
// whatever case was typed), e.g. COINSPRING_DRIVE_A=/media/me/STICK.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace coinspring {

// Reads one environment variable: its value, or nullopt when it is not set.
// Tests pass their own, so that they do not depend on the process's.
using Environment = std::function<std::optional<std::string>(const std::string& name)>;

// The environment of this process.
Environment ProcessEnvironment();

// The variable that names the folder of a drive letter: 'a' and 'A' give
// "COINSPRING_DRIVE_A". Empty for a character that is no letter A-Z.
std::string DriveVariable(char letter);

// The folder of a drive letter (either case); a relative folder is taken from
// `base`. nullopt when the character is no letter or its variable is unset
// or empty: the drive does not exist.
std::optional<std::filesystem::path> DriveFolder(char letter, const Environment& env,
                                                 const std::filesystem::path& base);

}  // namespace coinspring
