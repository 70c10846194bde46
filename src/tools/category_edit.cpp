#include "tools/category_edit.h"

#include <algorithm>
#include <vector>

#include "ledger/record_file.h"
#include "ledger/text.h"
#include "platform/case_fold.h"
#include "screen/box.h"
#include "screen/colors.h"
#include "screen/input.h"
#include "screen/message.h"
#include "screen/text.h"
#include "tools/category_change.h"
#include "tools/category_pointing.h"

namespace coinspring {

namespace {

constexpr int kNameWidth = static_cast<int>(kCategoryNameWidth);
constexpr int kCodeFieldWidth = static_cast<int>(kCodeWidth);

void TellFailure(Canvas& c, const StoreError& e) {
  ShowFailure(c, e.what(), e.path().filename().string());
}

// The name and code fields of the category dialog, each edited from the text
// given; whatever key ends a field, its text is taken.
void AskNameAndCode(Canvas& c, std::string& name, std::string& code) {
  DrawBox(c, {.top = 18, .left = 61, .bottom = 23, .right = 80},
          {.fg = c.colors[kInfoBoxFg], .bg = c.colors[kInfoBoxBg], .style = LineStyle::Single});
  PrintAt(c, 19, 63, " Category Name?");
  name = EditField(c, FieldMode::Text, name, 20, 63, kNameWidth).text;
  PrintAt(c, 21, 63, " Two-Letter code?");
  code = EditField(c, FieldMode::Text, code, 22, 63, kCodeFieldWidth).text;
}

// The panel that receives the messages of the re-coding.
void DrawMessagePanel(Canvas& c) {
  DrawBox(c, {.top = 2, .left = 61, .bottom = 23, .right = 80},
          {.fg = c.colors[kMainScreenFg], .bg = c.colors[kMainScreenBg], .shadow = true});
}

int EntriesOf(const std::vector<LedgerRecord>& entries, const FixedText<kCodeWidth>& code) {
  return static_cast<int>(std::count_if(entries.begin(), entries.end(),
                                        [&](const LedgerRecord& e) { return e.code == code; }));
}

// After a failure part-way through a change: when the ledger shows the
// change already (its entries of the old code are gone), the change is
// finished; otherwise the category file is put back as it was. Then the note
// goes. Should any of this fail, the note stays and the change is completed
// at the next start or category command.
void Settle(Session& s, const PendingCategoryChange& change,
            const std::vector<CategoryRecord>& original, int carried) {
  try {
    const bool recoded = carried > 0 && change.before.code != change.after.code &&
                         EntriesOf(ReadLedger(s.files, s.ledgerPath()), change.before.code) == 0;
    if (recoded)
      ApplyCategoryChange(s.files, s.dataDir, change);
    else if (ReadCategories(s.files, s.categoryPath()) != original)
      ReplaceCategories(s.files, s.categoryPath(), original, kCategoryRemovalWorkFile);
    ClearPendingChange(s.files, s.dataDir);
  } catch (const StoreError&) {
  }
}

// Gives record `record` the new name and code. First the note of the change,
// then the category file (the record changed and the file in code order, in
// one rewrite), then the entries; then the note is removed.
void ChangeCategory(Session& s, int record) {
  Canvas& c = s.canvas;
  std::vector<CategoryRecord> categories;
  try {
    categories = ReadCategories(s.files, s.categoryPath());
  } catch (const StoreError& e) {
    TellFailure(c, e);
    return;
  }
  if (record > static_cast<int>(categories.size())) return;
  const CategoryRecord before = categories[static_cast<std::size_t>(record - 1)];

  std::string name = before.name.str(), code = before.code.str();
  AskNameAndCode(c, name, code);
  code = ToUpperAscii(Trim(code));  // a one-letter code is stored with a trailing blank
  const CategoryRecord after{code, name};

  std::vector<CategoryRecord> changed = categories;
  changed[static_cast<std::size_t>(record - 1)] = after;
  SortByCode(changed);
  const PendingCategoryChange change{
      .year = s.year, .record = record, .before = before, .after = after, .categories = changed};

  int carried = 0;  // entries of the old code before the change
  try {
    carried = EntriesOf(ReadLedger(s.files, s.ledgerPath()), before.code);
    NotePendingChange(s.files, s.dataDir, change);
  } catch (const StoreError& e) {
    // Nothing has changed; a note that was written all the same goes.
    try {
      ClearPendingChange(s.files, s.dataDir);
    } catch (const StoreError&) {
    }
    TellFailure(c, e);
    return;
  }
  try {
    ReplaceCategories(s.files, s.categoryPath(), change.categories, kCategoryRemovalWorkFile);
    DrawMessagePanel(c);
    RecodeEntries(s, before.name.str(), before.code.str(), after.name.str(), after.code.str());
  } catch (const StoreError& e) {
    Settle(s, change, categories, carried);
    TellFailure(c, e);
    return;
  }
  // Both files show the change. Should the note outlive this (a failing
  // unlink), the next completion finds nothing to do and only removes it.
  try {
    ClearPendingChange(s.files, s.dataDir);
  } catch (const StoreError&) {
  }
}

}  // namespace

bool AddCategory(Session& s) {
  Canvas& c = s.canvas;
  if (!CompletePendingCategoryChange(s)) return false;
  std::string name, code;
  AskNameAndCode(c, name, code);
  const CategoryRecord added{ToUpperAscii(code), name};  // leading blanks stay

  DrawBox(
      c, {.top = 18, .left = 61, .bottom = 23, .right = 80},
      {.fg = c.colors[kWarningBoxFg], .bg = c.colors[kWarningBoxBg], .style = LineStyle::Single});
  PrintAt(c, 20, 63, " Hold on... ");
  try {
    // The new record goes to the end, then the file is put in code order:
    // one rewrite for both.
    std::vector<CategoryRecord> categories = ReadCategories(s.files, s.categoryPath());
    categories.push_back(added);
    SortByCode(categories);
    ReplaceCategories(s.files, s.categoryPath(), categories, kCategoryRemovalWorkFile);
    return true;
  } catch (const StoreError& e) {
    TellFailure(c, e);
    return false;
  }
}

void EditCategory(Session& s) {
  Canvas& c = s.canvas;
  if (!CompletePendingCategoryChange(s)) return;
  int record = 0;
  try {
    record = PointAtCategory(s, c.colors[kMainScreenFg], c.colors[kMainScreenBg], " SELECT... ");
  } catch (const StoreError& e) {
    TellFailure(c, e);
    return;
  }
  if (record > 0) ChangeCategory(s, record);
}

void RecodeEntries(Session& s, const std::string& oldName, const std::string& oldCode,
                   const std::string& newName, const std::string& newCode) {
  (void)newName;
  Canvas& c = s.canvas;
  const FixedText<kCodeWidth> from(oldCode), to(newCode);
  std::vector<LedgerRecord> entries = ReadLedger(s.files, s.ledgerPath());
  const int found = ReplaceCode(entries, from, to);
  if (found == 0) {
    PrintAt(c, 13, 62, oldCode + " " + oldName);
    PrintAt(c, 14, 62, "not found...");
    c.console.pause(2);
    return;
  }
  PrintAt(c, 13, 62, RunningNumber(found));
  PrintAt(c, 14, 62, "entries found...");
  PrintAt(c, 16, 62, "Please wait...");
  // An unchanged code leaves the entries as they are: nothing to write.
  if (from != to) ReplaceLedger(s.files, s.ledgerPath(), entries, kCategoryEntriesWorkFile);
  PrintAt(c, 18, 62, "Done!");
  c.console.beep();
  c.console.pause(2);
}

void SortCategories(Session& s) {
  const std::vector<CategoryRecord> categories = ReadCategories(s.files, s.categoryPath());
  std::vector<CategoryRecord> sorted = categories;
  SortByCode(sorted);
  if (sorted != categories)
    ReplaceCategories(s.files, s.categoryPath(), sorted, kCategoryRemovalWorkFile);
}

}  // namespace coinspring
