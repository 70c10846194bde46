/*
 * Paints one ledger entry as a box with four rows of text, reading the category file on each call
 * for the name that belongs to the code.
 */
#include "tools/entry_card.h"

#include <string>

#include "ledger/conventions.h"
#include "ledger/ledger_queries.h"
#include "ledger/record_file.h"
#include "screen/box.h"
#include "screen/colors.h"
#include "screen/ledger_rows.h"
#include "screen/text.h"

namespace coinspring {

void DrawEntryCard(Session& s, const LedgerRecord& entry, int left) {
  Canvas& c = s.canvas;
  // With left at 10, as the entry editor passes it, the text starts at column 14, where that
  // editor places its input fields.
  const int col = left + 4;
  DrawBox(c, {.top = 8, .left = left, .bottom = 13, .right = left + 48},
          {.fg = c.colors[kInfoBoxFg], .bg = c.colors[kInfoBoxBg], .shadow = true});
  PrintAt(c, 9, col, ShownDate(entry.date.view(), s.conventions.dates));
  PrintAt(c, 10, col, entry.code.view());
  std::string name;
  LookUpCategoryName(s.files, s.categoryPath(), entry.code.view(), name);
  PrintAt(c, 10, col + 2, "  " + name);
  GotoXY(c, 11, col);
  WriteMoney(c, s.currency(), entry.amount, s.conventions.decimalMark);
  SetForeground(c, c.colors[kInfoBoxFg]);
  PrintAt(c, 12, col, entry.note.view());
}

}  // namespace coinspring
