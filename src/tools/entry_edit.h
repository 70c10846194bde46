// One entry in a panel over the list: its fields edited one by one, the
// neighbouring entries stepped to with PgDn and PgUp, the changes saved in
// place (F2), or the entry deleted (Del, F10).
#pragma once

#include <string_view>

#include "ledger/records.h"
#include "session.h"

namespace coinspring {

// What the panel says when it writes nothing: the record it read is no
// longer at its place (F2, a deletion), or the entry went with its category
// while the picker was open.
inline constexpr std::string_view kLedgerChangedMeanwhile = "The ledger was changed meanwhile...";
inline constexpr std::string_view kEntryGone = "The entry is no longer in the ledger...";

// Edits record n (1-based) of the ledger in use; n follows PgDn and PgUp to
// the record shown last. Returns after saving, deleting or leaving; the
// caller repaints. A store failure is shown in a failure box and the ledger
// keeps what it held. F2 and a deletion act only on the record as the panel
// read it. When a command of the category picker rewrote the ledger, the
// panel follows its entry to its new place and code (n too), or ends when
// the entry went with its category.
void EditEntry(Session& s, int& n);
// The same, with a record number of the caller's (a scan's place) that is
// moved along whenever the ledger is rewritten under the panel: to where
// its entry stands now, or, when that is gone, to where the next one does.
void EditEntry(Session& s, int& n, int& follow);

// Asks "DELETE? (N/y)" and, on y or Y, rewrites the ledger without record n
// through the work file "temp.$$$", provided record n still holds `shown`
// (the bytes read for the panel); otherwise says that the ledger changed and
// deletes nothing. Returns whether the record was removed. Throws StoreError
// when the ledger cannot be read or rewritten (it then keeps all its
// records).
bool DeleteEntry(Session& s, int n, const LedgerBytes& shown);

}  // namespace coinspring
