// The list row of an entry, shared by the ledger lists.
#pragma once

#include <filesystem>

#include "app/session.h"
#include "ledger/records.h"

namespace coinspring {

// Prints one list row: date, currency character, amount (sign shown by
// colour), code and the first noteWidth characters of the note.
void ShowLedgerRow(Session& s, const LedgerRecord& r, int noteWidth);

// Prints records first..last of a ledger-format file from (row, col), one row
// each. last is lowered to the record count; row advances by the rows printed.
// Notes are 40 characters wide for a work file (name ending in "$$$"), else 24.
void ShowLedgerRows(Session& s, const std::filesystem::path& file, int& row, int col, int first,
                    int& last);

}  // namespace coinspring
