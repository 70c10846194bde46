// One entry in a panel over the list: its fields edited one by one, the
// neighbouring entries stepped to with PgDn and PgUp, the changes saved in
// place (F2), or the entry deleted (Del, F10).
#pragma once

#include "session.h"

namespace coinspring {

// Edits record n (1-based) of the ledger in use; n follows PgDn and PgUp to
// the record shown last. Returns after saving, deleting or leaving; the
// caller repaints. A store failure is shown in a failure box and the ledger
// keeps what it held.
void EditEntry(Session& s, int& n);

// Asks "DELETE? (N/y)" and, on y or Y, rewrites the ledger without record n
// through the work file "temp.$$$". Returns whether the record was removed.
// Throws StoreError when the ledger cannot be read or rewritten (it then
// keeps all its records).
bool DeleteEntry(Session& s, int n);

}  // namespace coinspring
