// F9: the year whose data files are in use, stepped with the arrow keys from
// the current year. A year without categories is offered new data files:
// the categories in use copied to its category file, its ledger empty.
#pragma once

#include "session.h"

namespace coinspring {

// Runs the dialog until a year is accepted; s.year is then that year (kept
// within kFirstYear..kLastYear, so that file names and dates keep their
// digits). Declining the offer of new files goes back to choosing: N at the
// current year, any other key at the year declined. A failure is shown in a
// failure box; the caller repaints.
void SelectYear(Session& s);

}  // namespace coinspring
