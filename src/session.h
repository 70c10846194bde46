// What the screens share during one run, passed by reference: the drawing
// context, the clock, the file operations, the data directory and the year in use, the editor
// command, the settings record, the selected record and the last search
// text. No globals, so a test can run many sessions in one process.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "ledger/books.h"
#include "ledger/file_ops.h"
#include "ledger/personal_record.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "screen/canvas.h"

namespace coinspring {

// Thrown to end the program from deep inside a screen (the passcode's third
// strike, a settings file that cannot be read); the entry point catches it
// and shuts down cleanly. A message is printed once the terminal is back.
struct ProgramExit {
  int status = 0;
  std::string message;
};

// The books' paths (data directory, year in use) come from Books.
struct Session : Books {
  Session(Console& con, Clock& clk, FileOps& fileOps, std::filesystem::path dir, int yearInUse)
      : Books{std::move(dir), yearInUse}, canvas(con), clock(clk), files(fileOps) {}

  Canvas canvas;
  Clock& clock;
  FileOps& files;  // every store call goes through it
  // The folder of the executable, where the shipped manual, about file and
  // macro template are looked for; empty: only the data directory is.
  std::filesystem::path programDir;

  std::string editorCommand = "EDIT";
  bool commandTailEmpty = true;

  // The settings record as last read or written; the settings are read
  // through it (the colours in use are the canvas's).
  PersonalRecord personal;
  bool personalLoaded = false;  // whether `personal` was read (or made new) this run
  // The currency character of a settings file made new this run: the euro
  // sign on the first start in a folder whose locale uses the euro.
  std::uint8_t newSettingsCurrency = '$';
  // Work the start leaves until the main screen has been painted once (the
  // settings file's date stamp), so the user sees the ledger sooner. Run
  // once, right after that paint; true when it drew over the screen and the
  // screen must be painted again.
  std::function<bool()> afterFirstPaint;

  int selectedRecord = 0;
  std::string searchText;
  // Data files whose damaged length was already told during this run.
  std::set<std::filesystem::path> toldDamaged;

  std::string userName() const { return personal.userName(); }
  std::uint8_t currency() const { return personal.currency(); }
  // The scratch-file path without the blanks around it: a plain prefix of
  // the names of work files that do not replace a data file.
  std::string scratchPath() const;

  // A work file under the scratch-file path (a relative path is taken from
  // the data directory).
  std::filesystem::path scratchFile(const std::string& name) const {
    return dataDir / std::filesystem::path(scratchPath() + name);
  }
};

}  // namespace coinspring
