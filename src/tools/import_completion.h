// The screen side of an interrupted import: the store completes it, this
// tells the user.
#pragma once

#include "session.h"

namespace coinspring {

// Completes an import that an interruption left pending and removes its
// note, telling the user in a box for two seconds (a key ends it early)
// when a file had to be written. A failure is shown in the failure box and
// the note stays for the next start.
void CompletePendingImportAtStart(Session& s);

}  // namespace coinspring
