// Program start and end: the year in use, the editor command, the settings
// and passcode, the main screen, and a clean screen at the end.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "ledger/file_ops.h"
#include "platform/clock.h"
#include "platform/console.h"

namespace coinspring {

// The editor command from the command line's arguments: joined by single
// blanks, "EDIT" when there are none.
std::string EditorCommandFromArgs(const std::vector<std::string>& args);

struct RunResult {
  int status = 0;
  std::string message;  // for the terminal once the screen is gone; may be empty
};

// Runs the program on the data directory.
RunResult RunProgram(Console& console, Clock& clock, FileOps& files,
                     const std::filesystem::path& dataDir, const std::vector<std::string>& args);

}  // namespace coinspring
