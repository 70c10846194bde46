// Program start and end: the year in use, the editor command, the settings
// and passcode, the main screen, and a clean screen at the end.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/console.h"

namespace coinspring {

// The editor command from the command line's arguments: joined by single
// blanks, "EDIT" when there are none.
std::string EditorCommandFromArgs(const std::vector<std::string>& args);

// Runs the program on the data directory; returns the exit status.
int RunProgram(Console& console, Clock& clock, const std::filesystem::path& dataDir,
               const std::vector<std::string>& args);

}  // namespace coinspring
