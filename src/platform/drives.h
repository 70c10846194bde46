// Drive letters, which Linux does not have: a letter typed where the program
// asks for a drive reaches the folder that the environment variable
// COINSPRING_DRIVE_A .. COINSPRING_DRIVE_Z names (the letter in upper case,
// whatever case was typed), e.g. COINSPRING_DRIVE_A=/media/me/STICK. Where
// A or B has no folder named, it is a removable drive that the desktop
// mounted under /media/USER or /run/media/USER: A the first in the mount
// table, B the second, as floppy drives A: and B: were.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace coinspring {

// Reads one environment variable: its value, or nullopt when it is not set.
// Tests pass their own, so that they do not depend on the process's.
using Environment = std::function<std::optional<std::string>(const std::string& name)>;

// The environment of this process.
Environment ProcessEnvironment();

// The variable that names the folder of a drive letter: 'a' and 'A' give
// "COINSPRING_DRIVE_A". Empty for a character that is no letter A-Z.
std::string DriveVariable(char letter);

// Where removable drives are found: a mount table in the form of
// /proc/self/mounts, and the folders below which the desktop mounts them.
// Tests pass a table and folders of their own.
struct MediaMounts {
  std::filesystem::path mountsFile;
  std::vector<std::filesystem::path> roots;
};

// This system's: /proc/self/mounts, and /media/USER and /run/media/USER for
// the user that $USER (else $LOGNAME) of `env` names; no folders when
// neither is set. For tests, COINSPRING_MEDIA_ROOT of `env` names a folder
// that stands for the root: its proc/self/mounts, media/USER and
// run/media/USER are taken instead.
MediaMounts SystemMediaMounts(const Environment& env);

// The mount points of a mount table (one mount a line: device, mount point,
// type, options..., with blanks and backslashes in names written \040,
// \134 and so on) that lie below one of `roots` (not a root itself), in the
// order of the table, each once.
std::vector<std::filesystem::path> MountPointsBelow(
    std::string_view table, const std::vector<std::filesystem::path>& roots);

// The same for the table in media.mountsFile; none when it cannot be read.
std::vector<std::filesystem::path> RemovableDrives(const MediaMounts& media);

// The folder of a drive letter (either case): the folder its variable names,
// a relative one taken from `base`; where that is unset or empty, for A and
// B the first and second of the removable drives of `media`. nullopt for a
// character that is no letter, and for a letter with neither: the drive
// does not exist.
std::optional<std::filesystem::path> DriveFolder(char letter, const Environment& env,
                                                 const std::filesystem::path& base,
                                                 const MediaMounts& media);

// The same with the removable drives of this system.
std::optional<std::filesystem::path> DriveFolder(char letter, const Environment& env,
                                                 const std::filesystem::path& base);

// The line that follows "Invalid drive specification" for a letter whose
// drive does not exist: how to name a folder for it.
std::string NoDriveHint(char letter);

}  // namespace coinspring
