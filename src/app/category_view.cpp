#include "app/category_view.h"

#include <filesystem>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "app/list_paging.h"
#include "app/new_entry_form.h"
#include "ledger/ledger_queries.h"
#include "ledger/record_file.h"
#include "ledger/text.h"
#include "ledger/work_files.h"
#include "screen/box.h"
#include "screen/colors.h"
#include "screen/input.h"
#include "screen/ledger_rows.h"
#include "screen/list_layout.h"
#include "screen/message.h"
#include "screen/text.h"
#include "settings/personal_settings.h"
#include "settings/quicksum.h"
#include "tools/entry_edit.h"
#include "tools/help.h"
#include "tools/undo_command.h"

namespace coinspring {

namespace fs = std::filesystem;

namespace {

// Everything the view shows, read before a cell is drawn.
struct CategoryView {
  int matches = 0;          // ledger entries of the category
  std::vector<int> source;  // for each work file record, the ledger record it was copied from
  int workCount = 0;        // records of the work file
  std::optional<Currency> total;
  std::string totalFailure;  // why the total is missing
  int first = 1;             // the page: work file records first..
  int pageRows = kPageRows;  // ..first + pageRows - 1, the rows the terminal has
  std::vector<LedgerRecord> rows;
};

ListLayout LayoutOf(Session& s, const CategoryView& view) {
  return CategoryListLayout(s.canvas.console.width(), s.canvas.console.height(),
                            WidestAmount(view.rows, s.conventions.decimalMark));
}

void LoadRows(Session& s, CategoryView& view, const WorkFile& work, int first) {
  view.first = first;
  const int last = std::min(first + view.pageRows - 1, view.workCount);
  view.rows.clear();
  if (first <= last) view.rows = ReadLedgerRange(s.files, work.path(), first, last);
}

// Copies the entries of the category, in ledger order, into the work file
// and reads the view from it. Writes no work file when there are none.
CategoryView LoadCategoryView(Session& s, const std::string& code, WorkFile& work) {
  CategoryView view;
  view.pageRows = ListPageRows(s.canvas.console.height());
  const FixedText<kCodeWidth> wanted(code);
  // The ledger read a part at a time: only the category's entries are held.
  std::vector<LedgerRecord> matching;
  ForEachLedgerPart(s.files, s.ledgerPath(), [&](std::span<const LedgerRecord> part, int first) {
    for (std::size_t i = 0; i < part.size(); ++i) {
      if (part[i].code != wanted) continue;
      matching.push_back(part[i]);
      view.source.push_back(first + static_cast<int>(i));
    }
  });
  view.matches = static_cast<int>(matching.size());
  if (matching.empty()) return view;

  // The work file is made afresh (exclusively, under a name of its own).
  work.Write(PackLedgerRecords(matching));
  view.workCount = CountRecords(s.files, work.path(), kLedgerRecordLength);
  try {
    view.total = SumAmounts(s.files, work.path());
  } catch (const StoreError& e) {
    view.totalFailure = e.what();
  }
  LoadRows(s, view, work, 1);
  return view;
}

void ShowNoEntries(Session& s, const std::string& name) {
  Canvas& c = s.canvas;
  DrawBox(c, {.top = 11, .left = 6, .bottom = 13, .right = 68},
          {.fg = c.colors[kInfoBoxFg], .bg = c.colors[kInfoBoxBg], .shadow = true});
  PrintAt(c, 12, 8, "There are no " + s.yearText() + " records for category -> " + name);
  PrintAt(c, 13, 30, " (any key...) ");
  c.console.wait();
}

void PaintBars(Session& s) {
  Canvas& c = s.canvas;
  const int width = c.console.width(), height = c.console.height();
  WideText wide(c);
  ShowFunctionBar(c, BarMode::CategoryView, c.colors[kAltBarFg], c.colors[kAltBarBg], s.clock,
                  s.conventions.dates, width, height);
  SetColor(c, c.colors[kMainScreenFg], c.colors[kMainScreenBg]);
  GotoXY(c, height - 1, 1);
  WriteRepeated(c, ' ', width);
}

void PaintStatusLine(Session& s, const CategoryView& view, const std::string& name) {
  Canvas& c = s.canvas;
  WideText wide(c);
  SetColor(c, c.colors[kSecondaryHighlight], c.colors[kMainScreenBg]);
  PrintAt(c, c.console.height() - 1, 2,
          RunningNumber(view.matches) + " " + s.yearText() + " records for category -> " + name);
  if (!view.total) {
    Write(c, " (" + view.totalFailure + ")");
    return;
  }
  WriteTotaling(c, s.currency(), *view.total, s.conventions.decimalMark);
}

void PaintRows(Session& s, const CategoryView& view, const WorkFile& work,
               const ListLayout& layout) {
  Canvas& c = s.canvas;
  WideText wide(c);
  SetColor(c, c.colors[kMainScreenFg], c.colors[kMainScreenBg]);
  int row = layout.listTop();
  ShowLedgerRows(c, view.rows, row, 5, NoteWidthOf(work.path()), s.currency(), s.conventions,
                 layout.amountWidth);
}

void PaintList(Session& s, const CategoryView& view, const WorkFile& work) {
  Canvas& c = s.canvas;
  const ListLayout layout = LayoutOf(s, view);
  WideText wide(c);
  DrawBox(c, {.top = 2, .left = 1, .bottom = layout.boxBottom(), .right = layout.boxRight},
          {.fg = c.colors[kMainScreenFg], .bg = c.colors[kMainScreenBg], .style = LineStyle::Fill});
  PaintRows(s, view, work, layout);
}

// The work file goes before the screen is locked.
void HideScreen(Session& s, WorkFile& work) {
  work.Remove();
  HideScreen(s);
}

// Edits the entry of row k of the work file: the ledger record it was copied
// from, so that of two entries alike in date, code and note each row opens
// its own. Returns false when there is no such entry (a row below the end of
// the list), which ends the view.
bool EditRow(Session& s, const CategoryView& view, WorkFile& work, int k) {
  if (k > view.workCount || k > static_cast<int>(view.source.size())) return false;
  const LedgerRecord copy = ReadLedgerRecord(s.files, work.path(), k);
  work.Remove();
  int n = view.source[static_cast<std::size_t>(k - 1)];
  // Nothing changes the ledger while the view is shown; should the entry no
  // longer stand there, it is not found.
  const LedgerRecord entry = ReadLedgerRecord(s.files, s.ledgerPath(), n);
  if (entry.date != copy.date || entry.code != copy.code || entry.note != copy.note) return false;
  EditEntry(s, n);
  return true;
}

// Runs the view until the user leaves it; a store failure ends it by
// throwing.
void RunView(Session& s, const std::string& name, const std::string& code, WorkFile& work) {
  Canvas& c = s.canvas;
  for (;;) {
    CategoryView view = LoadCategoryView(s, code, work);
    PaintBars(s);
    if (view.matches == 0) {
      ShowNoEntries(s, name);
      return;
    }
    PaintStatusLine(s, view, name);
    PaintList(s, view, work);
    int shownWidth = c.console.width(), shownHeight = c.console.height();

    int pointerFg = c.colors[kSecondaryHighlight];
    int start = 0;  // the pointer's row, kept over a resize
    for (bool rebuild = false; !rebuild;) {
      Selection choice;
      if (shownWidth == c.console.width() && shownHeight == c.console.height()) {
        Console::ResizeReports reports(c.console);
        choice = PointAndSelect(c, 3, 3, 2 + view.pageRows, pointerFg, c.colors[kMainScreenBg], {},
                                std::exchange(start, 0), /*takesUndo=*/true);
      } else {
        // The terminal changed its size while another screen was up.
        choice = Selection::Of(Action::Resize);
        choice.row = 3;
      }
      pointerFg = c.colors[kSecondaryHighlight];
      if (choice.is(Action::Resize)) {
        // The page follows the terminal's size; the entry the pointer is on
        // stays in view.
        const int kept = view.first + choice.row - 3;
        view.pageRows = ListPageRows(c.console.height());
        LoadRows(s, view, work, FirstKeeping(view.first, kept, view.pageRows));
        shownWidth = c.console.width();
        shownHeight = c.console.height();
        c.console.clear(c.colors[kMainScreenFg], c.colors[kMainScreenBg]);
        PaintBars(s);
        PaintStatusLine(s, view, name);
        PaintList(s, view, work);
        start = 3 + kept - view.first;
        continue;
      }
      if (const std::optional<int> first = PagedFirst(
              c.console, choice, view.first, view.workCount,
              [&] {
                view.workCount = CountRecords(s.files, work.path(), kLedgerRecordLength);
                return view.workCount;
              },
              view.pageRows)) {
        LoadRows(s, view, work, *first);
        PaintList(s, view, work);
        continue;
      }
      if (choice.isRow()) {
        if (!EditRow(s, view, work, choice.row - 3 + view.first)) return;
        // The view is rebuilt after the edit.
        rebuild = true;
        continue;
      }
      switch (choice.action) {
        case Action::Home:
          // The first page over the list as it stands.
          LoadRows(s, view, work, 1);
          PaintRows(s, view, work, LayoutOf(s, view));
          pointerFg = c.colors[kPositiveAmounts];
          break;
        case Action::Space:
          QuickSum(c, 3, 63, s.conventions.decimalMark);
          PaintList(s, view, work);
          break;
        case Action::Ins:
        case Action::F2:
          NewEntryForm(s);
          rebuild = true;
          break;
        case Action::Hide:
          HideScreen(s, work);
          rebuild = true;
          break;
        case Action::F1:
          ShowHelp(s);
          rebuild = true;
          break;
        case Action::Undo:
          UndoCommand(s);
          rebuild = true;
          break;
        case Action::Escape:
          return;
        default:
          // Every key without a command of its own rebuilds the view.
          rebuild = true;
          break;
      }
    }
  }
}

}  // namespace

void CategoryLedgerView(Session& s, const std::string& name, const std::string& code) {
  // The work file is gone however the view ends.
  WorkFile work(s.files, s.dataDir, s.scratchFile(std::string(kCategoryViewWorkFile)));
  try {
    RunView(s, name, code, work);
  } catch (const StoreError& e) {
    work.Remove();
    ShowFailure(s.canvas, e.what(), e.path().filename().string());
  }
}

}  // namespace coinspring
