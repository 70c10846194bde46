/*
 * Puts messages on screen around two ledger operations: placing one new entry by date, and
 * re-sorting the whole file. The re-sort calls back between passes, and that callback both shows
 * the progress and decides whether to go on.
 */
#include "tools/date_order_screens.h"

#include <optional>

#include "ledger/date_order.h"
#include "ledger/record_file.h"
#include "ledger/text.h"
#include "screen/box.h"
#include "screen/colors.h"
#include "screen/count_line.h"
#include "screen/text.h"
#include "tools/undo_command.h"

namespace coinspring {

void InsertInOrder(Session& s, const LedgerRecord& entry) {
  Canvas& c = s.canvas;
  DrawBox(c, {.top = 15, .left = 10, .bottom = 17, .right = 58},
          {.fg = c.colors[kInfoBoxFg], .bg = c.colors[kInfoBoxBg], .shadow = true});
  PrintAt(c, 16, 13, "Hold on... placing new record in order...");
  // Counted before the insertion: a ledger of 99 records gets the pause, one of 100 does not.
  if (CountRecords(s.files, s.ledgerPath(), kLedgerRecordLength) < 100) c.console.pause(1);
  InsertInOrderFile(s.files, s.ledgerPath(), entry);
}

void ResortLedger(Session& s) {
  Canvas& c = s.canvas;
  const Frame frame{.fg = c.colors[kInfoBoxFg], .bg = c.colors[kInfoBoxBg]};
  DrawBox(c, {.top = 12, .left = 18, .bottom = 14, .right = 62}, frame);
  PrintAt(c, 13, 22, "Hold on while file is re-sorted...");
  PrintAt(c, 14, 26, " <ESC> to stop at next pass ");
  DrawBox(c, {.top = 16, .left = 18, .bottom = 18, .right = 62}, frame);

  bool stopped = false;
  std::optional<CountLine> counter;
  UndoableChange change = YearChange(s);
  // The callback's result steers the sort: false ends it, true lets the next pass run.
  ResortLedgerFile(s.files, s.ledgerPath(), [&](int pass, int passes) {
    // A key pressed between passes is taken; only Esc stops the re-sort.
    if (std::optional<Key> key = c.console.poll();
        key && !key->extended && key->code == keys::Esc) {
      stopped = true;
      return false;
    }
    if (passes >= 2) {  // a pass of one record makes no comparison
      // Made on the first call that needs it, because the number of passes is known only inside
      // the callback.
      if (!counter) counter.emplace(c, 17, 22, "pass number ", " of " + RunningNumber(passes));
      counter->Show(pass);
    }
    return true;
  });
  // Recorded ahead of the check for Esc, since a stopped re-sort keeps the order made so far and
  // must be undoable too.
  change.Record("re-sort of the ledger");
  if (stopped) return;
  PrintAt(c, 20, 37, " DONE! ");
  c.console.beep();
  c.console.pause(2);
}

}  // namespace coinspring
