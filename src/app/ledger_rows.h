// The list row of an entry, shared by the ledger lists.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

#include "ledger/records.h"
#include "screen/canvas.h"

namespace coinspring {

// Note width of the rows of a ledger-format file: all 40 characters for a
// work file (name ending in "$$$"), else the first 24.
int NoteWidthOf(const std::filesystem::path& file);

// Prints one list row from the write position: date, currency character,
// amount (its sign shown by colour), code and the first noteWidth characters
// of the note, in the current colour but for the amount and the code.
void ShowLedgerRow(Canvas& c, const LedgerRecord& r, int noteWidth, std::uint8_t currency);

// Prints the records from (row, col), one row each; row advances by the
// rows printed.
void ShowLedgerRows(Canvas& c, std::span<const LedgerRecord> records, int& row, int col,
                    int noteWidth, std::uint8_t currency);

}  // namespace coinspring
