// The ledger of one category: its entries across the whole screen with whole
// notes, their number and total, paging, and the entry commands.
#pragma once

#include <string>

#include "session.h"

namespace coinspring {

// Lists the entries of the category (name as the picker hands it back, the
// 2-character code) until the user leaves; returns to the main screen.
void CategoryLedgerView(Session& s, const std::string& name, const std::string& code);

}  // namespace coinspring
