// The reminder screen shown at start-up.
#pragma once

#include "session.h"

namespace coinspring {

// Lists the ten reminders of the settings record as just read with today's date and waits
// for a key. The screen is left for the caller to draw over.
void ShowReminders(Session& s);

}  // namespace coinspring
