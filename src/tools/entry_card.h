// The card of one entry, as the entry editor's panel and the note search
// show it: a box of rows 8 to 13 with the date, the code and its
// category's name, the amount and the note.
#pragma once

#include "ledger/records.h"
#include "session.h"

namespace coinspring {

// Draws the card with its left edge at column `left` (48 columns wide, in
// the info box colours, with a shadow): the date on row 9, the code and its
// category's name on row 10, the currency and the amount (in the colour of
// its sign) on row 11, the note on row 12, each from column left + 4. The
// name is looked up afresh: an unknown code shows none. Leaves the
// foreground at the info box colour.
void DrawEntryCard(Session& s, const LedgerRecord& entry, int left);

}  // namespace coinspring
