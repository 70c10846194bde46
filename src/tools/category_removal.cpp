/*
 * Removes one category from the category file and, after two more questions, the ledger entries
 * that carry its code. The category goes first, so a "no" or a failure later on leaves it removed
 * and its entries in place. One undoable change is begun before the category file is rewritten and
 * handed on to the entry removal, which records it again with the number of entries, so that both
 * rewrites count as one change. Called by itself, the entry removal begins a change of its own.
 */
#include "tools/category_removal.h"

#include <optional>
#include <vector>

#include "ledger/record_file.h"
#include "ledger/text.h"
#include "screen/box.h"
#include "screen/colors.h"
#include "screen/input.h"
#include "screen/message.h"
#include "screen/text.h"
#include "tools/category_change.h"
#include "tools/category_pointing.h"
#include "tools/undo_command.h"

namespace coinspring {

namespace {

void TellFailure(Canvas& c, const StoreError& e) {
  ShowFailure(c, e.what(), e.path().filename().string());
}

std::string RemovalText(const std::string& code) { return "removal of category " + Trim(code); }

// RemoveCategoryEntries; with `change`, the removal of the category
// before it is recorded with its entries as one change.
void RemoveEntries(Session& s, const std::string& name, const std::string& code,
                   UndoableChange* change);

}  // namespace

void RemoveCategory(Session& s) {
  Canvas& c = s.canvas;
  // False ends the command here, before the panel opens or the category file is rewritten.
  if (!CompletePendingCategoryChange(s)) return;
  CategoryRecord removed;
  std::optional<UndoableChange> change;
  try {
    const int record =
        PointAtCategory(s, c.colors[kWarningBoxFg], c.colors[kWarningBoxBg], " REMOVE WHAT ? ");
    if (record == 0) return;
    // The panel read the file for itself, so the number is checked against this fresh read: with 5
    // records there now, a choice of 6 changes nothing.
    std::vector<CategoryRecord> categories = ReadCategories(s.files, s.categoryPath());
    if (record > static_cast<int>(categories.size())) return;
    const auto at = categories.begin() + (record - 1);
    removed = *at;
    categories.erase(at);
    // Begun before the rewrite but recorded only after it: when ReplaceCategories throws, Record
    // is never reached.
    change.emplace(YearChange(s));
    ReplaceCategories(s.files, s.categoryPath(), categories, kCategoryRemovalWorkFile);
    change->Record(RemovalText(removed.code.str()));
  } catch (const StoreError& e) {
    TellFailure(c, e);
    return;
  }

  // Row 24 in the colours last set (the pointer's).
  GotoXY(c, 24, 1);
  WriteRepeated(c, 0, kScreenCols);
  DrawBox(c, {.top = 2, .left = 61, .bottom = 23, .right = 80},
          {.fg = c.colors[kWarningBoxFg],
           .bg = c.colors[kWarningBoxBg],
           .style = LineStyle::Fill,
           .shadow = true});
  c.console.beep();
  c.console.beep();
  PrintAt(c, 3, 62, "ATTENTION!");
  PrintAt(c, 4, 62, removed.code.view());
  PrintAt(c, 5, 62, removed.name.view());
  PrintAt(c, 6, 62, "has been removed");
  PrintAt(c, 7, 62, "from category file.");
  PrintAt(c, 9, 62, "Do you also wish");
  PrintAt(c, 10, 62, "to remove all ");
  PrintAt(c, 11, 62, "associated ");
  PrintAt(c, 12, 62, "records? (y/N)");
  if (ReadAnswer(c) != 'Y') return;  // the category is gone, its entries stay
  PrintAt(c, 15, 62, "ARE YOU SURE? (y/N)");
  if (ReadAnswer(c) != 'Y') return;
  // The change surely holds a value here, as each path that leaves it empty has returned above.
  RemoveEntries(s, removed.name.str(), removed.code.str(), &*change);
}

void RemoveCategoryEntries(Session& s, const std::string& name, const std::string& code) {
  RemoveEntries(s, name, code, nullptr);
}

namespace {

void RemoveEntries(Session& s, const std::string& name, const std::string& code,
                   UndoableChange* change) {
  Canvas& c = s.canvas;
  std::optional<UndoableChange> own;
  const FixedText<kCodeWidth> removed(code);
  try {
    const std::vector<LedgerRecord> entries = ReadLedger(s.files, s.ledgerPath());
    std::vector<LedgerRecord> keep;
    keep.reserve(entries.size());
    for (const LedgerRecord& e : entries)
      if (e.code != removed) keep.push_back(e);
    // The entries left out of keep: 120 read and 117 kept make 3 found.
    const std::size_t found = entries.size() - keep.size();
    // Returns before the ledger is rewritten and before Record, so a change passed in keeps the
    // text for the category alone.
    if (found == 0) {
      PrintAt(c, 18, 62, code + " " + name);
      PrintAt(c, 19, 62, "not found...");
      c.console.pause(2);
      return;
    }
    PrintAt(c, 18, 62, RunningNumber(static_cast<long long>(found)));
    PrintAt(c, 19, 62, "entries found");
    PrintAt(c, 20, 62, "Please wait...");
    // Without a caller's change, one is made in own, which is declared outside the try block and
    // so outlives the pointer's use.
    if (!change) change = &own.emplace(YearChange(s));
    ReplaceLedger(s.files, s.ledgerPath(), keep, kCategoryEntriesWorkFile);
    change->Record(RemovalText(code) + " with " + std::to_string(found) +
                   (found == 1 ? " entry" : " entries"));
  } catch (const StoreError& e) {
    TellFailure(c, e);
    return;
  }
  PrintAt(c, 22, 62, "Done!");
  c.console.beep();
  c.console.pause(2);
}

}  // namespace

}  // namespace coinspring
