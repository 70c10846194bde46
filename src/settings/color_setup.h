// The colour configuration: the sixteen colours in use, each stepped by one
// per choice while samples of every kind of screen element show them.
#pragma once

#include "session.h"

namespace coinspring {

// Changes the colours in use in place. "Save Colors and EXIT" also writes
// them into the settings record and its file; Esc or Left keeps the changes
// for this run only (the next settings load puts the stored ones back).
void ColorSetup(Session& s);

}  // namespace coinspring
