// The setup screen: the personal settings in one list, each line changed in
// place and written to the settings file at once.
#pragma once

#include "session.h"

namespace coinspring {

// Runs until Esc or Left. Each change is written as record 1 of the settings
// file before the screen is drawn again, and the session's record takes it
// only once it is on disk: a write that fails is told in a failure box and
// leaves the setting as it was.
void SetupScreen(Session& s);

}  // namespace coinspring
