/*
 * Finds the folder of the running program and looks up files by name without regard to case. The
 * lookup tries the exact spelling first and reads the folder only when that fails; file system
 * errors go to error codes, not exceptions.
 */
#include "platform/program_files.h"

#include <string>
#include <system_error>

#include "platform/case_fold.h"

namespace coinspring {

namespace fs = std::filesystem;

namespace {

bool RegularFile(const fs::path& file) {
  std::error_code ec;
  return fs::is_regular_file(file, ec);  // follows links
}

}  // namespace

fs::path ExecutableDirectory() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec || exe.empty()) return {};
  return exe.parent_path();
}

std::optional<fs::path> FindFileIgnoringCase(const fs::path& folder, std::string_view name,
                                             CodePage page) {
  if (name.empty() || name == "." || name == ".." ||
      name.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos)
    return std::nullopt;
  if (const fs::path exact = folder / std::string(name); RegularFile(exact)) return exact;

  const std::string wanted = ToUpperCaseUtf8(page, name);
  std::optional<std::string> found;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string entry = it->path().filename().string();
    // Only a smaller name replaces the one found, so the result does not depend on the order of
    // the folder's entries: of "Readme" and "README" the second wins.
    if (ToUpperCaseUtf8(page, entry) != wanted || (found && *found < entry)) continue;
    if (RegularFile(it->path())) found = entry;
  }
  if (!found) return std::nullopt;
  return folder / *found;
}

}  // namespace coinspring
