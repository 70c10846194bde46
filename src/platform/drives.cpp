/*
 * Turns a typed drive letter into a folder. DriveFolder asks the environment function for the
 * letter's variable first; only for A and B without a value does it go on to the mount table,
 * which RemovableDrives reads and MountPointsBelow filters by the media roots. The environment
 * comes in as a function and the table as a path, so nothing here keeps state, and each call reads
 * the table afresh: the drive behind a letter can change between two calls as media come and go.
 */
#include "platform/drives.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/case_fold.h"

namespace coinspring {

namespace fs = std::filesystem;

namespace {

// A field of a mount table with its octal escapes (\040 for a blank)
// decoded; a backslash not followed by three octal digits stays.
std::string Unescaped(std::string_view field) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    const auto octal = [&](std::size_t k) { return field[k] >= '0' && field[k] <= '7'; };
    // The bound keeps all three digits inside the field, so a backslash near its end is copied as
    // it is. For \040 the sum is 0 * 64 + 4 * 8 + 0 = 32, a blank.
    if (field[i] == '\\' && i + 3 < field.size() && octal(i + 1) && octal(i + 2) && octal(i + 3)) {
      const int value = (field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0');
      out += static_cast<char>(value);
      // Skips the digits; the loop's own step passes the backslash.
      i += 3;
    } else {
      out += field[i];
    }
  }
  return out;
}

// Whether `path` lies below `root` (both absolute, compared as written with
// no trailing separator).
bool Below(const fs::path& path, const fs::path& root) {
  // Normalizing keeps a trailing separator, which would make the check for '/' at p[r.size()]
  // fail, so it is stripped.
  std::string r = root.lexically_normal().string();
  while (r.size() > 1 && r.back() == '/') r.pop_back();
  const std::string p = path.lexically_normal().string();
  if (r.empty() || r == "/") return false;
  // The separator must follow the root's text directly: /media/me2 is not below /media/me, while
  // /media/me/STICK is. The size test also turns away the root itself.
  return p.size() > r.size() + 1 && p.compare(0, r.size(), r) == 0 && p[r.size()] == '/';
}

}  // namespace

Environment ProcessEnvironment() {
  return [](const std::string& name) -> std::optional<std::string> {
    if (const char* value = std::getenv(name.c_str())) return std::string(value);
    return std::nullopt;
  };
}

std::string DriveVariable(char letter) {
  letter = AsciiUpper(letter);
  if (letter < 'A' || letter > 'Z') return {};
  return std::string("COINSPRING_DRIVE_") + letter;
}

MediaMounts SystemMediaMounts(const Environment& env) {
  // For tests: a folder that stands for the root of the file system here.
  fs::path root = "/";
  if (const std::optional<std::string> testRoot = env("COINSPRING_MEDIA_ROOT");
      testRoot && !testRoot->empty())
    root = *testRoot;
  // Set before the user is known: without a usable name the table's path stands but roots stays
  // empty, and RemovableDrives then gives nothing.
  MediaMounts media{root / "proc/self/mounts", {}};
  std::optional<std::string> user = env("USER");
  if (!user || user->empty()) user = env("LOGNAME");
  // A name with a separator would reach some other folder.
  if (user && !user->empty() && user->find('/') == std::string::npos && *user != "." &&
      *user != "..") {
    media.roots.push_back(root / "media" / *user);
    media.roots.push_back(root / "run/media" / *user);
  }
  return media;
}

std::vector<fs::path> MountPointsBelow(std::string_view table, const std::vector<fs::path>& roots) {
  std::vector<fs::path> points;
  std::istringstream lines{std::string(table)};
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string device, point;
    // Splitting at white space works because blanks inside names are escaped, so decoding has to
    // wait until the fields are apart. Lines with fewer than two fields are skipped.
    if (!(fields >> device >> point)) continue;
    const fs::path mountPoint = fs::path(Unescaped(point)).lexically_normal();
    if (!mountPoint.is_absolute()) continue;
    if (std::none_of(roots.begin(), roots.end(),
                     [&](const fs::path& root) { return Below(mountPoint, root); }))
      continue;
    // A linear search rather than a set, since the order of the table decides which drive is A and
    // which is B.
    if (std::find(points.begin(), points.end(), mountPoint) == points.end())
      points.push_back(mountPoint);
  }
  return points;
}

std::vector<fs::path> RemovableDrives(const MediaMounts& media) {
  if (media.roots.empty()) return {};
  std::ifstream in(media.mountsFile, std::ios::binary);
  if (!in) return {};
  std::ostringstream text;
  text << in.rdbuf();
  return MountPointsBelow(text.str(), media.roots);
}

std::optional<fs::path> DriveFolder(char letter, const Environment& env, const fs::path& base,
                                    const MediaMounts& media) {
  const std::string variable = DriveVariable(letter);
  if (variable.empty()) return std::nullopt;
  const std::optional<std::string> value = env(variable);
  if (value && !value->empty()) return base / fs::path(*value);  // an absolute value replaces base
  // DriveVariable ends in the letter already put in upper case, so 'b' and 'B' are one case from
  // here on.
  const char upper = variable.back();
  if (upper != 'A' && upper != 'B') return std::nullopt;
  const std::vector<fs::path> drives = RemovableDrives(media);
  const std::size_t index = upper == 'A' ? 0 : 1;
  // With a single drive mounted, A gets it and B has none.
  if (index >= drives.size()) return std::nullopt;
  return drives[index];
}

std::optional<fs::path> DriveFolder(char letter, const Environment& env, const fs::path& base) {
  return DriveFolder(letter, env, base, SystemMediaMounts(env));
}

std::string NoDriveHint(char letter) {
  const std::string variable = DriveVariable(letter);
  if (variable.empty()) return {};
  const char upper = variable.back();
  const std::string how = variable + "=FOLDER";
  if (upper == 'A') return "no removable drive is mounted; name a folder: " + how;
  if (upper == 'B') return "no second removable drive is mounted; name a folder: " + how;
  return std::string("drive ") + upper + ": has no folder; name one: " + how;
}

}  // namespace coinspring
