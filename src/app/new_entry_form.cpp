#include "app/new_entry_form.h"

#include <string>
#include <utility>

#include "ledger/conventions.h"
#include "ledger/ledger_queries.h"
#include "ledger/record_file.h"
#include "ledger/text.h"
#include "screen/box.h"
#include "screen/colors.h"
#include "screen/entry_fields.h"
#include "screen/input.h"
#include "screen/ledger_rows.h"
#include "screen/message.h"
#include "screen/text.h"
#include "tools/category_picker.h"
#include "tools/date_order_screens.h"
#include "tools/undo_command.h"

namespace coinspring {

namespace {

Frame InfoBox(const Canvas& c) {
  return {.fg = c.colors[kInfoBoxFg], .bg = c.colors[kInfoBoxBg], .shadow = true};
}

// The note of record n as the note field offers it: all 40 characters. An
// empty ledger has no note to offer: the field starts blank (no record is
// read, so none below 1 either).
std::string OldNote(Session& s, int n, int count) {
  if (count < 1) return std::string(kNoteWidth, ' ');
  return BlankZeroBytes(ReadLedgerRecord(s.files, s.ledgerPath(), n).note.view());
}

// The note field with the old notes on Up and Down, wrapping at both ends.
// Returns the text as the user left it with Enter or Esc.
std::string AskNote(Session& s) {
  Canvas& c = s.canvas;
  int n = 1;
  for (;;) {
    const int count = CountRecords(s.files, s.ledgerPath(), kLedgerRecordLength);
    std::string note = OldNote(s, n, count);
    FieldStart start = FieldStart::Suggestion;
    FieldExit exit = FieldExit::Other;
    do {
      // Any other key that ends the field leaves the text as it is.
      // The old note is offered: typing replaces it, an editing key keeps it.
      // A field left by another key offers what it holds as typed.
      FieldResult field =
          EditField(c, FieldMode::Text, note, 12, 18, static_cast<int>(kNoteWidth), start);
      note = std::move(field.text);
      exit = field.exit;
      start = FieldStart::Value;
    } while (exit == FieldExit::Other);
    if (exit == FieldExit::Enter || exit == FieldExit::Esc) return note;
    if (count < 1) continue;  // nothing to scroll through
    if (exit == FieldExit::Down) n = n + 1 > count ? 1 : n + 1;
    if (exit == FieldExit::Up) n = n - 1 < 1 ? count : n - 1;
  }
}

// The name of the category with this code, or `name` when there is none.
std::string NameOf(Session& s, const std::string& code, std::string name) {
  LookUpCategoryName(s.files, s.categoryPath(), code, name);
  return name;
}

void ShowConfirmation(Session& s, const LedgerRecord& entry, const std::string& name) {
  Canvas& c = s.canvas;
  DrawBox(c, {.top = 8, .left = 10, .bottom = 13, .right = 58},
          {.fg = c.colors[kSecondaryHighlight], .bg = c.colors[kMainScreenBg], .shadow = true});
  PrintAt(c, 9, 14, entry.code.view());
  PrintAt(c, 9, 16, "  " + NameOf(s, entry.code.str(), name));
  PrintAt(c, 10, 14, ShownDate(entry.date.view(), s.conventions.dates));
  GotoXY(c, 11, 14);
  WriteMoney(c, s.currency(), entry.amount, s.conventions.decimalMark);
  SetForeground(c, c.colors[kSecondaryHighlight]);
  PrintAt(c, 12, 14, entry.note.view());
}

void TakeNewEntry(Session& s) {
  Canvas& c = s.canvas;
  // On a larger terminal the bars run along its edges, as the list's do;
  // the card keeps its place.
  ShowFunctionBar(c, BarMode::BarsOnly, c.colors[kMainBarFg], c.colors[kMainBarBg], s.clock,
                  s.conventions.dates, c.console.width(), c.console.height());
  DrawBox(c, {.top = 4, .left = 10, .bottom = 6, .right = 58}, InfoBox(c));
  PrintAt(c, 5, 13, "Expense or (I)ncome? (press I for income)");
  const bool income = ReadAnswer(c) == 'I';

  std::string name, code;
  if (!SelectCategory(s, name, code) || code.empty()) return;

  DrawBox(c, {.top = 8, .left = 10, .bottom = 13, .right = 58}, InfoBox(c));
  PrintAt(c, 9, 13, PadField(code, kCodeWidth));
  PrintAt(c, 9, 16, "  " + NameOf(s, code, name));
  const std::string date = EnterDate(c, s.clock, s.year, 10, 13, s.conventions.dates);
  PrintAt(c, 11, 13, "Amount ");
  std::string amountText;
  const Currency amount = AskAmount(c, amountText, 11, 20, 10, s.conventions.decimalMark);
  PrintAt(c, 12, 13, std::string(39, ' '));
  PrintAt(c, 12, 13, "Note");
  DrawBox(c, {.top = 15, .left = 10, .bottom = 17, .right = 58}, InfoBox(c));
  PrintAt(c, 16, 12, "\x12 scroll through old notes...");
  SetColor(c, c.colors[kInfoBoxFg], c.colors[kInfoBoxBg]);
  const std::string note = AskNote(s);

  LedgerRecord entry;
  entry.date = date;
  entry.code = code;
  entry.amount = income ? amount : -amount;
  entry.note = Trim(note);

  ShowConfirmation(s, entry, name);
  DrawBox(c, {.top = 15, .left = 10, .bottom = 17, .right = 58},
          {.fg = c.colors[kWarningBoxFg],
           .bg = c.colors[kWarningBoxBg],
           .style = LineStyle::Single,
           .shadow = true});
  PrintAt(c, 16, 22, "SAVE? (Y/n)");
  if (ReadAnswer(c) == 'N') return;
  UndoableChange change = YearChange(s);
  InsertInOrder(s, entry);
  change.Record("add of " + EntryText(s, entry));
}

}  // namespace

void NewEntryForm(Session& s) {
  try {
    TakeNewEntry(s);
  } catch (const StoreError& e) {
    ShowFailure(s.canvas, e.what(), e.path().filename().string());
  }
}

}  // namespace coinspring
