// The list row of an entry, shared by the ledger lists.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

#include "ledger/conventions.h"
#include "ledger/currency.h"
#include "ledger/records.h"
#include "screen/canvas.h"

namespace coinspring {

// Note width of the rows of a ledger-format file: all 40 characters for a
// work file (name ending in "$$$"), else the first 24.
int NoteWidthOf(const std::filesystem::path& file);

// Prints one list row from the write position: date, currency character,
// amount (its sign shown by colour), code and the first noteWidth characters
// of the note, in the current colour but for the amount and the code. The
// date and the amount are shown in the books' conventions ("DD.MM.YY" and
// " ##.###.###,##" in a day-first book of the decimal comma).
// With amountWidth above the amount's own width, the amount is padded on
// the left to it, so that the notes of rows with amounts of every width line
// up.
void ShowLedgerRow(Canvas& c, const LedgerRecord& r, int noteWidth, std::uint8_t currency,
                   const Conventions& conventions = {}, int amountWidth = 0);

// Prints the records from (row, col), one row each; row advances by the
// rows printed.
void ShowLedgerRows(Canvas& c, std::span<const LedgerRecord> records, int& row, int col,
                    int noteWidth, std::uint8_t currency, const Conventions& conventions = {},
                    int amountWidth = 0);

// The width of the widest of the records' amounts as the rows show them.
int WidestAmount(std::span<const LedgerRecord> records, DecimalMark mark);

// Writes the currency character in the current colour, then the amount's
// absolute value with the amount mask (of the decimal mark `mark`) in the
// Positive Amounts colour, or the Negative Amounts colour below zero (the
// sign shows only by colour). The foreground stays that of the amount.
void WriteMoney(Canvas& c, std::uint8_t currency, Currency amount,
                DecimalMark mark = DecimalMark::Point);

// Writes " (Totaling ", the currency character, the total's absolute value
// in the Positive or Negative Amounts colour, and ")", from the write
// position, in the Secondary Highlight colour but for the amount: the end of
// the status line of a ledger list.
void WriteTotaling(Canvas& c, std::uint8_t currency, Currency total,
                   DecimalMark mark = DecimalMark::Point);

}  // namespace coinspring
