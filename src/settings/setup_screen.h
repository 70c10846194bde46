// The setup screen: the personal settings in one list, each line changed in
// place and written to the settings file at once.
#pragma once

#include "platform/drives.h"  // Environment
#include "session.h"

namespace coinspring {

// Runs until Esc or Left. Each change is written as record 1 of the settings
// file before the screen is drawn again, and the session's record takes it
// only once it is on disk: a write that fails is told in a failure box and
// leaves the setting as it was.
//
// F2, named on the line under the list, opens the books' conventions
// (ConventionsScreen). In day-first books a reminder's date is shown and
// typed "DD.MM.YYYY" and kept "MM-DD-YYYY", as the settings file holds it.
void SetupScreen(Session& s);
// The same with the environment's conventions variables looked up in `env`.
void SetupScreen(Session& s, const Environment& env);

}  // namespace coinspring
