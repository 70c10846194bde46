/*
 * Prints ledger records as list rows, and money amounts whose colour stands in for their sign.
 * ShowLedgerRows places each row and hands it to ShowLedgerRow, which writes the parts in sequence
 * through the pen held in the Canvas. WidestAmount measures the same formatted text, so a caller
 * can size the amount column before printing.
 */
#include "screen/ledger_rows.h"

#include <algorithm>
#include <string>

#include "ledger/currency.h"
#include "screen/colors.h"
#include "screen/text.h"

namespace coinspring {

int NoteWidthOf(const std::filesystem::path& file) {
  return IsWorkFileName(file.filename().string()) ? 40 : 24;
}

void ShowLedgerRow(Canvas& c, const LedgerRecord& r, int noteWidth, std::uint8_t currency,
                   const Conventions& conventions, int amountWidth) {
  // The row keeps its width: an amount too wide for its column pushes the
  // note to the right, and the row is cut at its end rather than run over
  // the frame.
  const int column = std::max(amountWidth, 14);
  // With amountWidth 0 and a 24-character note this is 16 + 14 + 24 = 54 cells; a 17-character
  // amount then takes 3 cells from the end of the note.
  const int width = 16 + column + noteWidth;
  const int end = c.pen.col + width;
  auto put = [&](std::string_view text) {
    const int room = end - c.pen.col;
    // A negative room would become a huge length in the cast, and the text would go uncut.
    if (room > 0) Write(c, text.substr(0, static_cast<std::size_t>(room)));
  };
  const int base = c.pen.fg;
  put(ShownDate(r.date.view(), conventions.dates));
  put(" ");
  put(std::string(1, static_cast<char>(currency)));
  SetForeground(c, c.colors[r.amount < 0 ? kNegativeAmounts : kPositiveAmounts]);
  const std::string amount = FormatAmount(r.amount, conventions.decimalMark);
  if (static_cast<int>(amount.size()) < amountWidth)
    put(std::string(static_cast<std::size_t>(amountWidth) - amount.size(), ' '));
  put(amount);
  SetForeground(c, c.colors[kPrimaryHighlight]);
  put("  ");
  put(r.code.view());
  put("  ");
  // Back to the caller's colour, which the next row reads as its own base.
  SetForeground(c, base);
  put(r.note.view().substr(0, static_cast<std::size_t>(noteWidth)));
  EndLine(c);
}

void WriteMoney(Canvas& c, std::uint8_t currency, Currency amount, DecimalMark mark) {
  WriteRepeated(c, currency, 1);
  SetForeground(c, c.colors[amount < 0 ? kNegativeAmounts : kPositiveAmounts]);
  Write(c, FormatAmount(amount, mark));
}

void WriteTotaling(Canvas& c, std::uint8_t currency, Currency total, DecimalMark mark) {
  SetForeground(c, c.colors[kSecondaryHighlight]);
  Write(c, " (Totaling ");
  WriteMoney(c, currency, total, mark);
  // WriteMoney has left the amount's colour set.
  SetForeground(c, c.colors[kSecondaryHighlight]);
  Write(c, ")");
}

void ShowLedgerRows(Canvas& c, std::span<const LedgerRecord> records, int& row, int col,
                    int noteWidth, std::uint8_t currency, const Conventions& conventions,
                    int amountWidth) {
  for (const LedgerRecord& r : records) {
    // EndLine leaves the pen at column 1, so each row is placed anew.
    GotoXY(c, row, col);
    ShowLedgerRow(c, r, noteWidth, currency, conventions, amountWidth);
    ++row;
  }
}

int WidestAmount(std::span<const LedgerRecord> records, DecimalMark mark) {
  // Stays 0 for no records, which as amountWidth pads nothing.
  std::size_t widest = 0;
  for (const LedgerRecord& r : records)
    widest = std::max(widest, FormatAmount(r.amount, mark).size());
  return static_cast<int>(widest);
}

}  // namespace coinspring
