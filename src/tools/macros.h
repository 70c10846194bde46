// F3: macros, text files "*.mcr" in the data directory that list entries
// posted again and again (rent, salary). The menu plays one under a date
// chosen at play time, or starts the external editor on the macro files.
// The file's rules and its reader: ledger/macro_file.h.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "ledger/currency.h"
#include "ledger/file_ops.h"
#include "ledger/macro_file.h"
#include "ledger/records.h"
#include "platform/cp437.h"
#include "session.h"

namespace coinspring {

inline constexpr std::string_view kDefaultMacroName = "standard";
inline constexpr std::string_view kMacroExtension = ".mcr";

// The menu: play a macro, edit a macro, make a new one. The caller repaints.
void MacroMenu(Session& s);

// Asks for the date and whether to go on, then posts every entry of the
// macro file in its place in the ledger in use, one at a time, each shown
// first. A failure (the file unreadable, the disk full, an amount too large)
// is told under the entry shown and ends the play; the entries posted before
// it stay posted, each once. An amount the books' decimal mark refuses is
// found before anything is posted: nothing of the macro is.
void PlayMacro(Session& s, const std::filesystem::path& file);

// The macro file of a typed name (".mcr" added) in the data directory,
// whatever the case of its letters, if it can be read. A name holding "/" or
// ".." names no file in the data directory: nothing.
std::optional<std::filesystem::path> FindMacroFile(const Session& s, std::string_view name);

}  // namespace coinspring
