// Reading the settings file at start-up and after the hide command, and the
// passcode check.
#pragma once

#include <string>

#include "session.h"

namespace coinspring {

// Reads or creates the settings file, stamps today's date into it, asks for
// the passcode when one is set (the third wrong answer ends the program by
// throwing ProgramExit), keeps the record in the session, takes its colours
// and shows the reminders when they are due.
//
// A settings file that exists but cannot be read ends the program (at
// start-up) or keeps the passcode last read in force (after the hide
// command): the ledger is never shown past a passcode that was not checked.
// Only a settings file that does not exist and cannot be created lets the
// program run on the built-in settings.
//
// With StampWrite::AfterFirstPaint (the start) the settings file is written
// by s.afterFirstPaint instead, which tells a failure the same way.
enum class StampWrite { Now, AfterFirstPaint };
void LoadPersonalSettings(Session& s, StampWrite when = StampWrite::Now);

// The hide command, a screen lock: the screen cleared in light grey on black
// with "any key...", then, after a key, LoadPersonalSettings (the passcode
// when one is set). The caller paints its screen again.
void HideScreen(Session& s);

// The value of a typed passcode: its leading number rounded to a whole one,
// halves to even; empty is 0.
long PasscodeValue(const std::string& typed);

}  // namespace coinspring
