// Ctrl+Z: the last change of the books undone, or made again once undone
// (import/undo_record.h keeps it), and the texts that name the changes.
#pragma once

#include <string>

#include "import/undo_record.h"
#include "ledger/records.h"
#include "session.h"

namespace coinspring {

// The year's ledger and category file kept before a change of the session's
// books; Record() once it is made.
UndoableChange YearChange(Session& s);

// An entry as the change's text names it, in the books' conventions:
// "03-02-27 FO 12.50 lunch" (the amount without its sign).
std::string EntryText(const Session& s, const LedgerRecord& entry);

// Asks "Undo: <what>? (y/N)" (or "Redo: ...") and on y puts the files back;
// tells "Nothing to undo", a file changed outside or a failure in a box.
void UndoCommand(Session& s);

}  // namespace coinspring
