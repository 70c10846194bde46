// Where the program's own files are: the folder of the running executable
// (the shipped manual, about file and macro template lie beside it, in
// "share/coinspring"), and finding a file in a folder whatever the case of
// the letters of its name (names written on DOS come in upper case).
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/cp437.h"

namespace coinspring {

// The folder of the running executable, from /proc/self/exe (links
// resolved); empty when it cannot be told.
std::filesystem::path ExecutableDirectory();

// The entry of `folder` named `name` (UTF-8), the case of the letters of
// code page `page` aside, that is a regular file (or a link to one). The
// entry spelt exactly as `name` wins; of several other spellings, the first
// in byte order. Nothing when there is none, or when `name` is empty, holds
// a "/" or a zero byte, or is "." or "..".
std::optional<std::filesystem::path> FindFileIgnoringCase(const std::filesystem::path& folder,
                                                          std::string_view name,
                                                          CodePage page = CodePage::Cp437);

}  // namespace coinspring
