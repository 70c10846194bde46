#include "tools/category_removal.h"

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

namespace coinspring {

namespace {

void TellFailure(Canvas& c, const StoreError& e) {
  ShowFailure(c, e.what(), e.path().filename().string());
}

}  // namespace

void RemoveCategory(Session& s) {
  Canvas& c = s.canvas;
  if (!CompletePendingCategoryChange(s)) return;
  CategoryRecord removed;
  try {
    const int record =
        PointAtCategory(s, c.colors[kWarningBoxFg], c.colors[kWarningBoxBg], " REMOVE WHAT ? ");
    if (record == 0) return;
    std::vector<CategoryRecord> categories = ReadCategories(s.files, s.categoryPath());
    if (record > static_cast<int>(categories.size())) return;
    const auto at = categories.begin() + (record - 1);
    removed = *at;
    categories.erase(at);
    ReplaceCategories(s.files, s.categoryPath(), categories, kCategoryRemovalWorkFile);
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
  RemoveCategoryEntries(s, removed.name.str(), removed.code.str());
}

void RemoveCategoryEntries(Session& s, const std::string& name, const std::string& code) {
  Canvas& c = s.canvas;
  const FixedText<kCodeWidth> removed(code);
  try {
    const std::vector<LedgerRecord> entries = ReadLedger(s.files, s.ledgerPath());
    std::vector<LedgerRecord> keep;
    keep.reserve(entries.size());
    for (const LedgerRecord& e : entries)
      if (e.code != removed) keep.push_back(e);
    const std::size_t found = entries.size() - keep.size();
    if (found == 0) {
      PrintAt(c, 18, 62, code + " " + name);
      PrintAt(c, 19, 62, "not found...");
      c.console.pause(2);
      return;
    }
    PrintAt(c, 18, 62, RunningNumber(static_cast<long long>(found)));
    PrintAt(c, 19, 62, "entries found");
    PrintAt(c, 20, 62, "Please wait...");
    ReplaceLedger(s.files, s.ledgerPath(), keep, kCategoryEntriesWorkFile);
  } catch (const StoreError& e) {
    TellFailure(c, e);
    return;
  }
  PrintAt(c, 22, 62, "Done!");
  c.console.beep();
  c.console.pause(2);
}

}  // namespace coinspring
