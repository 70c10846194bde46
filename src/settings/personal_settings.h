// Reading and writing "PERSONAL.DAT", and the start-up passcode check.
#pragma once

#include "app/session.h"
#include "settings/personal_record.h"

namespace coinspring {

// Record 1 of the settings file; a file shorter than a record reads with zero
// bytes in place of the missing ones. Throws StoreError.
PersonalRecord ReadPersonalRecord(const std::filesystem::path& file);
// Writes record 1 (any further bytes of the file are kept). Throws StoreError.
void WritePersonalRecord(const std::filesystem::path& file, const PersonalRecord& record);

// Reads or creates the settings file, stamps today's date into it, asks for
// the passcode when one is set (the third wrong answer ends the program by
// throwing ProgramExit), fills the session's settings and shows the
// reminders when they are due.
void LoadPersonalSettings(Session& s);

// The value of a typed passcode: its leading number rounded to a whole one,
// halves to even; empty is 0.
long PasscodeValue(const std::string& typed);

}  // namespace coinspring
