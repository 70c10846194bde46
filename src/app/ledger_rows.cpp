#include "app/ledger_rows.h"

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
  put(r.date);
  put(" ");
  put(std::string(1, static_cast<char>(s.currency)));
  SetForeground(s, s.colors[r.amount < 0 ? kNegativeAmounts : kPositiveAmounts]);
  put(FormatAmount(r.amount));
  SetForeground(s, s.colors[kPrimaryHighlight]);
  put("  ");
  put(r.code);
  put("  ");
  SetForeground(s, base);
  put(std::string_view(r.note).substr(0, static_cast<std::size_t>(noteWidth)));
  EndLine(s);
}

void ShowLedgerRows(Session& s, const std::filesystem::path& file, int& row, int col, int first,
                    int& last) {
  std::vector<LedgerRecord> records = ReadLedger(file);
  const int count = static_cast<int>(records.size());
  if (last > count) last = count;
  const std::string name = file.filename().string();
  const bool workFile = name.size() >= 3 && name.compare(name.size() - 3, 3, "$$$") == 0;
  for (int n = first; n <= last; ++n) {
    if (n < 1) continue;
    GotoXY(s, row, col);
    ShowLedgerRow(s, records[static_cast<std::size_t>(n - 1)], workFile ? 40 : 24);
    ++row;
  }
}

}  // namespace coinspring
