/*
 * Shows message boxes around two operations on the ledger file: placing one entry in order and
 * re-sorting the whole file. Each box is drawn before the file work starts, and the re-sort calls
 * back here to show its progress and learn whether to go on.
 */
#include "app/date_order_screens.h"

#include "ledger/date_order.h"
#include "ledger/record_file.h"
#include "ledger/text.h"
#include "screen/box.h"
#include "screen/text.h"

namespace coinspring {

void InsertInOrder(Session& s, const LedgerRecord& entry) {
  DrawBox(s, 15, 10, 17, 58, 0, 2, s.colors[kInfoBoxFg], s.colors[kInfoBoxBg], 1);
  PrintAt(s, 16, 13, "Hold on... placing new record in order...");
  // With fewer than 100 records, a pause holds the message on the screen before the insert starts.
  if (CountRecords(SystemFileOps(), s.ledgerPath(), kLedgerRecordLength) < 100) s.console.pause(1);
  InsertInOrderFile(SystemFileOps(), s.ledgerPath(), entry);
}

void ResortLedger(Session& s) {
  const int fg = s.colors[kInfoBoxFg], bg = s.colors[kInfoBoxBg];
  DrawBox(s, 12, 18, 14, 62, 0, 2, fg, bg, 0);
  PrintAt(s, 13, 22, "Hold on while file is re-sorted...");
  PrintAt(s, 14, 26, " <ESC> to stop at next pass ");
  DrawBox(s, 16, 18, 18, 62, 0, 2, fg, bg, 0);

  bool stopped = false;
  ResortLedgerFile(SystemFileOps(), s.ledgerPath(), [&](int pass, int passes) {
    // A key pressed between passes is taken; only Esc stops the re-sort.
    if (std::optional<Key> key = s.console.poll();
        key && !key->extended && key->code == keys::Esc) {
      // Kept outside the callback, so that a stopped re-sort returns without the DONE message and
      // the beep.
      stopped = true;
      return false;
    }
    if (passes >= 2) {  // a pass of one record makes no comparison
      PrintAt(s, 17, 22, "pass number " + RunningNumber(pass) + " of " + RunningNumber(passes));
      EndLine(s);
    }
    return true;
  });
  if (stopped) return;
  PrintAt(s, 20, 37, " DONE! ");
  s.console.beep();
  s.console.pause(2);
}

}  // namespace coinspring
