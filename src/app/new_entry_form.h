// The form that takes one new entry: expense or income, category, date,
// amount and note (with the notes of earlier entries to scroll through),
// then the confirmation and its insertion at its place in date order.
#pragma once

#include "session.h"

namespace coinspring {

// Runs the form over the caller's screen; the caller repaints afterwards.
// Leaving the category picker without a choice ends it silently. A store
// failure is shown in a failure box and nothing is stored.
void NewEntryForm(Session& s);

}  // namespace coinspring
