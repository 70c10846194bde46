// The screen side of an interrupted category change: the store completes
// it, this tells the user.
#pragma once

#include "ledger/category_change.h"
#include "session.h"

namespace coinspring {

// Completes a change that an interruption left pending and removes its note,
// telling the user in a box for two seconds (a key ends it early) when a
// file had to be written. A failure is shown in the failure box and the note
// stays for the next try. Returns true when no change is pending any more;
// the category commands do nothing while one is.
bool CompletePendingCategoryChange(Session& s);

}  // namespace coinspring
