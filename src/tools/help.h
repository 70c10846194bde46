// F1: the help page on moving around the screens, from which M shows the
// manual "cwl.man" and A the about file "aboutcwl.txt" in the file browser.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "session.h"

namespace coinspring {

inline constexpr std::string_view kManualFile = "cwl.man";
inline constexpr std::string_view kAboutFile = "aboutcwl.txt";
inline constexpr std::string_view kMacroTemplateFile = "template.mcr";

// The help page until Esc; M and A browse the manual and the about file and
// come back to the page. The caller repaints its own screen.
void ShowHelp(Session& s);

// A file shipped with the program, where the build and an installation put
// it: "share/coinspring" in the executable's folder, then
// "../share/coinspring" from it. Nothing when neither holds it (or the
// executable's folder is not known).
std::optional<std::filesystem::path> ShippedFile(const Session& s, std::string_view name);

// The file the help page shows for `name`: the data directory's own copy
// first (its name in any case of letters), then the shipped one; when there
// is neither, the name in the data directory, which the browser reports as
// not found.
std::filesystem::path HelpFile(const Session& s, std::string_view name);

}  // namespace coinspring
