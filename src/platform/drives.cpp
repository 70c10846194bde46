/*
 * Resolves a drive letter in two steps: the letter becomes a variable name, then the given lookup
 * function supplies the folder. DriveFolder itself never touches the process environment.
 */
#include "platform/drives.h"

#include <cstdlib>

namespace coinspring {

Environment ProcessEnvironment() {
  return [](const std::string& name) -> std::optional<std::string> {
    // Copied at once, since a later change to the environment may invalidate getenv's pointer.
    if (const char* value = std::getenv(name.c_str())) return std::string(value);
    return std::nullopt;
  };
}

std::string DriveVariable(char letter) {
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  if (letter < 'A' || letter > 'Z') return {};
  return std::string("COINSPRING_DRIVE_") + letter;
}

std::optional<std::filesystem::path> DriveFolder(char letter, const Environment& env,
                                                 const std::filesystem::path& base) {
  const std::string variable = DriveVariable(letter);
  // An empty name marks a non-letter, so env is not asked.
  if (variable.empty()) return std::nullopt;
  const std::optional<std::string> value = env(variable);
  if (!value || value->empty()) return std::nullopt;
  return base / std::filesystem::path(*value);  // an absolute value replaces base
}

}  // namespace coinspring
