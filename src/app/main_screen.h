// The main ledger screen: the year's entries newest first, the category
// panel, the count and total, paging and the command keys.
#pragma once

#include "app/session.h"

namespace coinspring {

// Runs until the user confirms quitting.
void MainScreen(Session& s);

}  // namespace coinspring
