#include "app/ledger_rows.h"

#include "ledger/currency.h"
#include "ledger/record_file.h"
#include "screen/text.h"

namespace coinspring {

void ShowLedgerRow(Session& s, const LedgerRecord& r, int noteWidth) {
  const int base = s.pen.fg;
  Write(s, r.date);
  Write(s, " ");
  WriteRepeated(s, s.currency, 1);
  SetForeground(s, s.colors[r.amount < 0 ? kNegativeAmounts : kPositiveAmounts]);
  Write(s, FormatAmount(r.amount));
  SetForeground(s, s.colors[kPrimaryHighlight]);
  Write(s, "  ");
  Write(s, r.code);
  Write(s, "  ");
  SetForeground(s, base);
  Write(s, r.note.substr(0, static_cast<std::size_t>(noteWidth)));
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
