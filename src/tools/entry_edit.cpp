#include "tools/entry_edit.h"

#include <algorithm>
#include <string>
#include <vector>

#include "ledger/ledger_queries.h"
#include "ledger/record_file.h"
#include "screen/box.h"
#include "screen/colors.h"
#include "screen/entry_fields.h"
#include "screen/input.h"
#include "screen/ledger_rows.h"
#include "screen/message.h"
#include "screen/text.h"
#include "tools/category_picker.h"
#include "tools/entry_card.h"
#include "tools/undo_command.h"

namespace coinspring {

namespace {

Frame WarningBox(const Canvas& c) {
  return {.fg = c.colors[kWarningBoxFg],
          .bg = c.colors[kWarningBoxBg],
          .style = LineStyle::Single,
          .shadow = true};
}

void ShowPanel(Session& s, const LedgerRecord& entry) {
  Canvas& c = s.canvas;
  // On a larger terminal the bars run along its edges, as the list's do;
  // the card keeps its place.
  ShowFunctionBar(c, BarMode::EntryEdit, c.colors[kMainBarFg], c.colors[kMainBarBg], s.clock,
                  s.conventions.dates, c.console.width(), c.console.height());
  DrawEntryCard(s, entry, 10);
}

// A note in the warning box of the panel, which the user must not miss.
void ShowRefusal(Session& s, std::string_view text) {
  Canvas& c = s.canvas;
  DrawBox(c, {.top = 15, .left = 20, .bottom = 17, .right = 23 + static_cast<int>(text.size())},
          WarningBox(c));
  PrintAt(c, 16, 22, text);
  c.console.beep();
  c.console.pause(2);
}

// Tells for a second that the amount typed turned an expense into an income
// or back, inside the panel, which is drawn again after it. Like the other
// pauses, a key pressed meanwhile only ends it: an Enter meant for the box
// must not open the date field.
void ShowSignChange(Canvas& c, Currency amount) {
  const std::string_view text = amount > 0 ? "Amount is now an income" : "Amount is now an expense";
  DrawBox(c, {.top = 10, .left = 18, .bottom = 12, .right = 21 + static_cast<int>(text.size())},
          WarningBox(c));
  PrintAt(c, 11, 20, text);
  c.console.pause(1);
}

// What ended the panel.
enum class Outcome { Done, Step };

// The entry in the panel: as edited, and the bytes of its record as the
// ledger held them when the panel read them.
struct Shown {
  LedgerRecord entry;
  LedgerBytes stored;
};

// The picker may have rewritten the ledger (a category removed with its
// entries, or renamed with its entries re-coded): the panel follows its
// entry to where it stands now and takes its new code, unless the user had
// chosen another code already. False when the entry is gone.
bool FollowEntry(Session& s, const std::vector<std::uint8_t>& before, int& n, int& count,
                 Shown& shown, int* follow) {
  const std::vector<std::uint8_t> after =
      ReadRecordBytes(s.files, s.ledgerPath(), kLedgerRecordLength);
  if (after == before) return true;
  if (follow) {
    const FollowedRecord f = FollowLedgerRecord(before, after, *follow);
    *follow = f.at != 0 ? f.at : f.next;
  }
  count = static_cast<int>(after.size() / kLedgerRecordLength);
  const FollowedRecord f = FollowLedgerRecord(before, after, n);
  if (f.at == 0) {
    n = std::clamp(f.next, 1, std::max(count, 1));
    return false;
  }
  n = f.at;
  const LedgerRecord was = UnpackLedger(shown.stored.data());
  std::copy_n(after.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(n - 1) *
                                                          kLedgerRecordLength),
              kLedgerRecordLength, shown.stored.begin());
  if (shown.entry.code == was.code) shown.entry.code = UnpackLedger(shown.stored.data()).code;
  return true;
}

// One entry in the panel until it is saved, deleted, left, or the user steps
// to a neighbour (n changed, count the ledger's count when it was read).
Outcome EditOne(Session& s, int& n, int count, std::string& amountText, int* follow) {
  Canvas& c = s.canvas;
  Shown shown;
  shown.stored = ReadLedgerRecordBytes(s.files, s.ledgerPath(), n);
  shown.entry = UnpackLedger(shown.stored.data());
  LedgerRecord& entry = shown.entry;
  DrawBox(c, {.top = 3, .left = 3, .bottom = 22, .right = 4},
          {.fg = c.colors[kMainScreenFg], .bg = c.colors[kMainScreenBg], .style = LineStyle::Fill});
  for (;;) {
    ShowPanel(s, entry);
    const Selection choice =
        PointAndSelect(c, 9, 12, 12, c.colors[kInfoBoxFg], c.colors[kInfoBoxBg]);
    if (choice.isRow()) {
      switch (choice.row) {
        case 9:
          SetColor(c, c.colors[kMainScreenFg], c.colors[kMainScreenBg]);
          entry.date = EnterDate(c, s.clock, s.year, 9, 14, s.conventions.dates);
          break;
        case 10: {
          const std::vector<std::uint8_t> before =
              ReadRecordBytes(s.files, s.ledgerPath(), kLedgerRecordLength);
          std::string name, code;
          const bool chosen = SelectCategory(s, name, code);
          if (!FollowEntry(s, before, n, count, shown, follow)) {
            ShowRefusal(s, kEntryGone);
            return Outcome::Done;
          }
          if (chosen) entry.code = code;
          break;
        }
        case 11:
          SetColor(c, c.colors[kMainScreenFg], c.colors[kMainScreenBg]);
          GotoXY(c, 11, 14);
          WriteRepeated(c, s.currency(), 1);
          WriteRepeated(c, ' ', 15);
          {
            // The typed sign is the stored sign; a change of sign is told.
            // A field left empty keeps the amount: Enter alone on the empty
            // field must not zero it.
            const Currency before = entry.amount;
            const Currency typed = AskAmount(c, amountText, 11, 16, 10, s.conventions.decimalMark);
            if (!amountText.empty()) entry.amount = typed;
            if (before != 0 && entry.amount != 0 && (before < 0) != (entry.amount < 0))
              ShowSignChange(c, entry.amount);
            break;
          }
        case 12: {
          SetColor(c, c.colors[kMainScreenFg], c.colors[kMainScreenBg]);
          entry.note =
              EditField(c, FieldMode::Text, entry.note.str(), 12, 14, static_cast<int>(kNoteWidth))
                  .text;
          break;
        }
        default:
          break;
      }
      continue;
    }
    switch (choice.action) {
      case Action::F2:
        DrawBox(c, {.top = 15, .left = 20, .bottom = 17, .right = 43}, WarningBox(c));
        PrintAt(c, 16, 22, "Saving changes...");
        c.console.pause(1);
        // Only over the record the panel read.
        {
          UndoableChange change = YearChange(s);
          if (!WriteLedgerRecordIfUnchanged(s.files, s.ledgerPath(), n, shown.stored, entry))
            ShowRefusal(s, kLedgerChangedMeanwhile);
          else
            change.Record("edit of " + EntryText(s, UnpackLedger(shown.stored.data())));
        }
        return Outcome::Done;
      case Action::Del:
      case Action::F10:
        if (DeleteEntry(s, n, shown.stored) && follow && n < *follow) --*follow;
        return Outcome::Done;
      case Action::Escape:
        DrawBox(c, {.top = 15, .left = 20, .bottom = 17, .right = 53}, WarningBox(c));
        PrintAt(c, 16, 22, "Record has not been changed...");
        c.console.pause(1);
        return Outcome::Done;
      case Action::PgDn:
        if (++n > count) {
          c.console.beep();
          n = count;
        }
        return Outcome::Step;
      case Action::PgUp:
        if (--n < 1) {
          c.console.beep();
          n = 1;
        }
        return Outcome::Step;
      default:
        break;
    }
  }
}

void Edit(Session& s, int& n, int* follow) {
  try {
    // The amount typed last stays offered while the user steps on.
    std::string amountText;
    for (;;) {
      const int count = CountRecords(s.files, s.ledgerPath(), kLedgerRecordLength);
      if (count < 1) return;
      n = std::clamp(n, 1, count);
      if (EditOne(s, n, count, amountText, follow) == Outcome::Done) return;
    }
  } catch (const StoreError& e) {
    ShowFailure(s.canvas, e.what(), e.path().filename().string());
  }
}

}  // namespace

void EditEntry(Session& s, int& n) { Edit(s, n, nullptr); }

void EditEntry(Session& s, int& n, int& follow) { Edit(s, n, &follow); }

bool DeleteEntry(Session& s, int n, const LedgerBytes& shown) {
  Canvas& c = s.canvas;
  DrawBox(c, {.top = 15, .left = 20, .bottom = 17, .right = 38}, WarningBox(c));
  PrintAt(c, 16, 22, "DELETE? (N/y)");
  if (ReadAnswer(c) != 'Y') return false;
  // The records stay bytes: the file gets exactly the records it had, in
  // their order, without record n, as long as record n is the one shown.
  if (n < 1) return false;
  UndoableChange change = YearChange(s);
  if (RemoveLedgerRecordIfUnchanged(s.files, s.ledgerPath(), n, shown, kEntryDeletionWorkFile)) {
    change.Record("delete of " + EntryText(s, UnpackLedger(shown.data())));
    return true;
  }
  ShowRefusal(s, kLedgerChangedMeanwhile);
  return false;
}

}  // namespace coinspring
