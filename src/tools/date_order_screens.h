// The screens around the ledger's date order: placing a new entry and the
// full re-sort (F5).
#pragma once

#include "ledger/records.h"
#include "session.h"

namespace coinspring {

// Shows the wait message and inserts the entry at its place in the ledger in use.
void InsertInOrder(Session& s, const LedgerRecord& entry);

// Re-sorts the ledger in use with the pass counter on screen; Esc between
// passes stops it and keeps the order the passes so far have made.
void ResortLedger(Session& s);

}  // namespace coinspring
