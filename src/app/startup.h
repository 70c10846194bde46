// Program start and end: the year in use, the editor command, the settings
// and passcode, the main screen, and a clean screen at the end.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "ledger/conventions.h"
#include "ledger/file_ops.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/drives.h"  // Environment

namespace coinspring {

// The editor command from the command line's arguments: joined by single
// blanks, "EDIT" when there are none.
std::string EditorCommandFromArgs(const std::vector<std::string>& args);

struct RunResult {
  int status = 0;
  std::string message;  // for the terminal once the screen is gone; may be empty
};

// What a run takes from its folder before the screen starts.
struct StartConventions {
  // How dates and amounts are typed and shown, and the code page of the
  // text, for this run.
  Conventions conventions;
  // The currency character of a settings file this start makes.
  std::uint8_t newSettingsCurrency = '$';
};

// The conventions of the books in `dataDir`: what their COINSPRING.INI sets
// (a missing file sets nothing), overridden for this run by
// COINSPRING_CODEPAGE, COINSPRING_DATES and COINSPRING_DECIMAL_MARK of
// `env`. On the first start in a folder that holds none of the books' files
// (no settings file, no year's files, no COINSPRING.INI), COINSPRING.INI is
// written first from the user's locale (ConventionsOfLocale), unless the
// locale gives the default conventions, which need no file; where the
// locale's currency is the euro, the settings file this start makes takes
// the euro sign. A folder that cannot be written runs on the locale's
// conventions all the same. An existing folder is never changed. Throws
// ConventionsError (naming the file and line, or the variable) and
// StoreError (a file that cannot be read): the program does not start.
StartConventions StartingConventions(FileOps& files, const std::filesystem::path& dataDir,
                                     const Environment& env);

// Runs the program on the data directory, in the conventions `start` gives.
RunResult RunProgram(Console& console, Clock& clock, FileOps& files,
                     const std::filesystem::path& dataDir, const std::vector<std::string>& args,
                     const StartConventions& start = {});

}  // namespace coinspring
