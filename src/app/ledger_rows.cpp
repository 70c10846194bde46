#include "app/ledger_rows.h"

#include <algorithm>

#include "ledger/currency.h"
#include "ledger/record_file.h"
#include "screen/text.h"

namespace coinspring {

void ShowLedgerRow(Session& s, const LedgerRecord& r, int noteWidth) {
  // The row keeps its width: an amount too wide for its mask pushes the note
  // to the right, and the row is cut at its end rather than run over the frame.
  const int width = 30 + noteWidth;
  const int end = s.pen.col + width;
  auto put = [&](std::string_view text) {
    const int room = end - s.pen.col;
    if (room > 0) Write(s, text.substr(0, static_cast<std::size_t>(room)));
  };
  const int base = s.pen.fg;
  put(r.date.view());
  put(" ");
  put(std::string(1, static_cast<char>(s.currency)));
  SetForeground(s, s.colors[r.amount < 0 ? kNegativeAmounts : kPositiveAmounts]);
  put(FormatAmount(r.amount));
  SetForeground(s, s.colors[kPrimaryHighlight]);
  put("  ");
  put(r.code.view());
  put("  ");
  SetForeground(s, base);
  put(r.note.view().substr(0, static_cast<std::size_t>(noteWidth)));
  EndLine(s);
}

void ShowLedgerRows(Session& s, const std::filesystem::path& file, int& row, int col, int first,
                    int& last) {
  last = std::min(last, CountRecords(SystemFileOps(), file, kLedgerRecordLength));
  const int noteWidth = IsWorkFileName(file.filename().string()) ? 40 : 24;
  for (const LedgerRecord& r : ReadLedgerRange(SystemFileOps(), file, std::max(first, 1), last)) {
    GotoXY(s, row, col);
    ShowLedgerRow(s, r, noteWidth);
    ++row;
  }
}

}  // namespace coinspring
