// What the screens share during one run, passed by reference. No globals, so
// a test can run many sessions in one process.
#pragma once

#include <filesystem>
#include <string>

#include "platform/clock.h"
#include "platform/console.h"
#include "screen/colors.h"
#include "settings/personal_record.h"

namespace coinspring {

// Current text colour and write position, as the screens' print routines use them.
struct Pen {
  int fg = 7, bg = 0;
  int row = 1, col = 1;
};

// Thrown to end the program from deep inside a screen (the passcode's third
// strike); the entry point catches it and shuts down cleanly.
struct ProgramExit {
  int status = 0;
};

struct Session {
  // The colours start as the built-in scheme, so that a message shown before
  // the settings are read is readable.
  Session(Console& con, Clock& clk, std::filesystem::path dir)
      : console(con), clock(clk), dataDir(std::move(dir)) {
    SetDefaultColors(colors);
  }

  Console& console;
  Clock& clock;
  std::filesystem::path dataDir;

  std::string ledgerFile;    // e.g. "2026CWL.DAT"
  std::string categoryFile;  // e.g. "2026CATS.DAT"
  std::string editorCommand = "EDIT";
  bool commandTailEmpty = true;

  PersonalRecord personal;  // the settings record as last read or written
  std::string userName;     // 28 characters
  std::string scratchPath;  // trimmed; a plain prefix of scratch work file names
  std::uint8_t currency = '$';
  ColorTable colors{};

  int selectedRecord = 0;
  std::string searchText;
  Pen pen;

  std::filesystem::path dataPath(const std::string& name) const { return dataDir / name; }
  std::filesystem::path ledgerPath() const { return dataPath(ledgerFile); }
  std::filesystem::path categoryPath() const { return dataPath(categoryFile); }
  // A work file under the scratch-file path (relative paths are taken from the data directory).
  std::filesystem::path scratchFile(const std::string& name) const {
    return dataDir / std::filesystem::path(scratchPath + name);
  }
  // The two-digit year of dates in the ledger in use.
  std::string twoDigitYear() const { return ledgerFile.substr(2, 2); }
  std::string yearInUse() const { return ledgerFile.substr(0, 4); }
};

}  // namespace coinspring
