#include "app/main_screen.h"

#include <algorithm>
#include <utility>

#include "app/category_view.h"
#include "app/chart_screen.h"
#include "app/new_entry_form.h"
#include "app/statement_import_screen.h"
#include "app/year_selection.h"
#include "ledger/ledger_queries.h"
#include "ledger/record_file.h"
#include "ledger/text.h"
#include "reports/report_parameters.h"
#include "screen/box.h"
#include "screen/category_list.h"
#include "screen/colors.h"
#include "screen/input.h"
#include "screen/ledger_rows.h"
#include "screen/list_layout.h"
#include "screen/message.h"
#include "screen/text.h"
#include "settings/personal_settings.h"
#include "settings/quicksum.h"
#include "settings/setup_screen.h"
#include "tools/backup.h"
#include "tools/category_picker.h"
#include "tools/date_order_screens.h"
#include "tools/entry_edit.h"
#include "tools/help.h"
#include "tools/macros.h"
#include "tools/note_search.h"
#include "tools/undo_command.h"

namespace coinspring {

namespace {

// The layout of the screen on the terminal as it is now, for the page in
// the view.
ListLayout LayoutOf(Session& s, const MainScreenView& view) {
  return MainListLayout(s.canvas.console.width(), s.canvas.console.height(),
                        NoteWidthOf(s.ledgerPath()),
                        WidestAmount(view.rows, s.conventions.decimalMark));
}

void DrawLedgerBox(Canvas& c, const ListLayout& layout) {
  DrawBox(c, {.top = 2, .left = 1, .bottom = layout.boxBottom(), .right = layout.boxRight},
          {.fg = c.colors[kMainScreenFg], .bg = c.colors[kMainScreenBg]});
}

// Runs one read of the loader; a failure is noted and the figure stays unset.
template <typename Read>
void Try(MainScreenView& view, Read read) {
  // Only a StoreError becomes a noted failure; other exceptions pass through. When the right side
  // of an assignment inside `read` throws, the field keeps its earlier value, which is how a
  // figure stays unset on the first load.
  try {
    read();
  } catch (const StoreError& e) {
    view.failures.push_back({e.what(), e.path()});
  }
}

// The status line: the count and the total, or what kept them from being
// computed.
void ShowStatusLine(Session& s, const MainScreenView& view, const ListLayout& layout) {
  Canvas& c = s.canvas;
  const int row = layout.statusRow();
  SetColor(c, c.colors[kMainScreenFg], c.colors[kMainScreenBg]);
  GotoXY(c, row, 1);
  WriteRepeated(c, ' ', layout.width);
  auto failureText = [&] {
    for (const LoadFailure& f : view.failures)
      if (f.file == s.ledgerPath()) return f.text;
    return std::string("not read");
  };
  if (!view.count) {
    PrintAt(c, row, 8, s.ledgerFile() + ": " + failureText());
    return;
  }
  PrintAt(c, row, 8,
          RunningNumber(*view.count) + " " + s.yearText() + " records for all categories ");
  SetForeground(c, c.colors[kSecondaryHighlight]);
  if (view.total) {
    WriteTotaling(c, s.currency(), *view.total, s.conventions.decimalMark);
  } else {
    Write(c, " (" + failureText() + ")");
  }
  SetColor(c, c.colors[kMainScreenFg], c.colors[kMainScreenBg]);
}

void ShowRows(Session& s, const MainScreenView& view, const ListLayout& layout) {
  Canvas& c = s.canvas;
  SetColor(c, c.colors[kMainScreenFg], c.colors[kMainScreenBg]);
  int row = layout.listTop();
  ShowLedgerRows(c, view.rows, row, 5, layout.noteWidth, s.currency(), s.conventions,
                 layout.amountWidth);
}

// Tells each failure of the load in a box, once (a missing directory fails
// both files the same way); the screen is painted afterwards, over the boxes.
void TellFailures(Session& s, const MainScreenView& view) {
  std::vector<std::string> told;
  for (const LoadFailure& f : view.failures) {
    if (std::find(told.begin(), told.end(), f.text) != told.end()) continue;
    told.push_back(f.text);
    ShowFailure(s.canvas, f.text, f.file.filename().string());
  }
  for (const FileNotice& n : view.notices) {
    // The set belongs to the session, not to the view, so a notice is not repeated when the screen
    // is rebuilt after a command. It is keyed by file: a later, different notice for the same file
    // stays untold too.
    if (!s.toldDamaged.insert(n.file).second) continue;
    ShowFailure(s.canvas, n.text, n.file.filename().string() + ": " + n.consequence);
  }
}

bool ConfirmQuit(Session& s) {
  Canvas& c = s.canvas;
  DrawBox(c, {.top = 12, .left = 30, .bottom = 14, .right = 50},
          {.fg = c.colors[kWarningBoxFg], .bg = c.colors[kWarningBoxBg], .shadow = true});
  PrintAt(c, 13, 32, "Really Quit (Y/n)");
  // Only an answer ends the question: a stray Esc followed by another key
  // (F6, a letter) must not end the program.
  for (;;) {
    const char answer = ReadAnswer(c);
    if (answer == 'N') return false;
    if (answer == 'Y' || answer == keys::Enter || answer == keys::Esc) return true;
    c.console.beep();
  }
}

// Runs the command of an action; returns false when the user quits.
bool RunCommand(Session& s, Selection choice, const MainScreenView& view) {
  if (choice.isRow()) {
    // The record pointed at; a row below the end of the list selects nothing.
    s.selectedRecord = choice.row - 3 + view.first;
    if (s.selectedRecord <= view.count.value_or(0)) EditEntry(s, s.selectedRecord);
    return true;
  }
  switch (choice.action) {
    case Action::Ins:
      NewEntryForm(s);
      return true;
    case Action::Right: {
      std::string name, code;
      if (SelectCategory(s, name, code) && !Trim(name).empty()) CategoryLedgerView(s, name, code);
      return true;
    }
    case Action::Escape:
      return !ConfirmQuit(s);
    case Action::F1:
      ShowHelp(s);
      return true;
    case Action::F2:
      ImportStatementScreen(s);
      return true;
    case Action::F3:
      MacroMenu(s);
      return true;
    case Action::F4:
      ReportParameters(s);
      return true;
    case Action::F5:
      ResortLedger(s);
      return true;
    case Action::F6:
      FindInNotes(s);
      return true;
    case Action::F7:
      BackupToFloppy(s);
      return true;
    case Action::F8:
      ChartScreen(s);
      return true;
    case Action::F9:
      SelectYear(s);
      return true;
    case Action::Space:
      QuickSum(s.canvas, 3, 63, s.conventions.decimalMark);
      return true;
    case Action::Hide:
      HideScreen(s);
      return true;
    case Action::F10:
      SetupScreen(s);
      return true;
    case Action::Undo:
      UndoCommand(s);
      return true;
    default:
      // Home, Del and every other key the pointer hands back rebuild the
      // screen.
      return true;
  }
}

}  // namespace

void LoadPage(const Session& s, MainScreenView& view, int first) {
  view.first = first;
  view.last = std::min(first + view.pageRows - 1, view.count.value_or(0));
  view.rows.clear();
  if (view.first <= view.last)
    view.rows = ReadLedgerRange(s.files, s.ledgerPath(), view.first, view.last);
}

// A notice for a data file whose length the format cannot take as it is.
void NoteShape(MainScreenView& view, const std::filesystem::path& file,
               const RecordFileShape& shape) {
  // Too many records goes before stray bytes, so one call adds at most one notice.
  if (shape.tooManyRecords)
    view.notices.push_back(
        {file, "More than 32767 records: the rest are not used", "changes to it are refused"});
  else if (!shape.whole())
    view.notices.push_back(
        {file, std::to_string(shape.strayBytes) + " stray bytes after the last whole record",
         "a copy is kept before it changes"});
}

MainScreenView LoadMainScreen(const Session& s, int first, int pageRows) {
  MainScreenView view;
  view.pageRows = pageRows;
  Try(view, [&] {
    NoteShape(view, s.categoryPath(),
              InspectRecordFile(s.files, s.categoryPath(), kCategoryRecordLength));
    view.categories = ReadCategories(s.files, s.categoryPath());
  });
  Try(view, [&] {
    const RecordFileShape shape = InspectRecordFile(s.files, s.ledgerPath(), kLedgerRecordLength);
    NoteShape(view, s.ledgerPath(), shape);
    view.count = static_cast<int>(ReadableRecordCount(shape.length, kLedgerRecordLength));
  });
  if (view.count) Try(view, [&] { view.total = SumAmounts(s.files, s.ledgerPath()); });
  if (view.count) Try(view, [&] { LoadPage(s, view, first); });
  return view;
}

void PaintMainScreen(Session& s, const MainScreenView& view, bool optionsBar) {
  Canvas& c = s.canvas;
  const ListLayout layout = LayoutOf(s, view);
  WideText wide(c);
  // On a larger terminal the fixed screens before this one (a dialog, the
  // chart) may have left cells that this layout does not cover.
  if (!layout.fixed()) c.console.clear(c.colors[kMainScreenFg], c.colors[kMainScreenBg]);
  ShowCategoryPanel(c, view.categories, layout);
  ShowFunctionBar(c, optionsBar ? BarMode::Options : BarMode::Main, c.colors[kMainBarFg],
                  c.colors[kMainBarBg], s.clock, s.conventions.dates, layout.width, layout.height);
  DrawLedgerBox(c, layout);
  ShowStatusLine(s, view, layout);
  ShowRows(s, view, layout);
}

void MainScreen(Session& s) {
  Canvas& c = s.canvas;
  // The year in use has its two files from the start: missing ones are made
  // empty (the readers below make none). What fails is told with the rest.
  std::vector<LoadFailure> made;
  for (const std::filesystem::path& file : {s.categoryPath(), s.ledgerPath()}) {
    try {
      EnsureFile(s.files, file);
    } catch (const StoreError& e) {
      made.push_back({e.what(), e.path()});
    }
  }
  for (;;) {
    // Rebuild: read everything the screen shows, tell what failed, then
    // paint the whole screen (over any box).
    MainScreenView view = LoadMainScreen(s, 1, ListPageRows(s.canvas.console.height()));
    view.failures.insert(view.failures.begin(), made.begin(), made.end());
    made.clear();
    TellFailures(s, view);
    bool optionsBar = false;
    // The terminal's size the screen was last painted for.
    int shownWidth = 0, shownHeight = 0;
    auto paint = [&] {
      shownWidth = c.console.width();
      shownHeight = c.console.height();
      PaintMainScreen(s, view, optionsBar);
    };
    paint();
    if (s.afterFirstPaint) {
      // The first screen shows before the date stamp is written (and synced).
      c.console.flush();
      if (std::exchange(s.afterFirstPaint, nullptr)()) paint();
    }

    bool rebuild = false;
    int start = 0;  // the pointer's row, kept over a resize
    while (!rebuild) {
      Selection choice;
      if (shownWidth == c.console.width() && shownHeight == c.console.height()) {
        Console::ResizeReports reports(c.console);
        choice = PointAndSelect(c, 3, 3, 2 + view.pageRows, c.colors[kSecondaryHighlight],
                                c.colors[kMainScreenBg], {}, std::exchange(start, 0),
                                /*takesUndo=*/true);
      } else {
        // The terminal changed its size while another screen was up.
        choice = Selection::Of(Action::Resize);
        choice.row = 3;
      }
      if (choice.is(Action::Resize)) {
        // The page size follows the terminal; the entry the pointer is on
        // stays in view, on its row if it can.
        const int kept = view.first + choice.row - 3;
        view.pageRows = ListPageRows(s.canvas.console.height());
        Try(view, [&] { LoadPage(s, view, FirstKeeping(view.first, kept, view.pageRows)); });
        paint();
        start = 3 + kept - view.first;
        continue;
      }
      if (choice.is(Action::Tab)) {
        optionsBar = !optionsBar;
        paint();
        continue;
      }
      const std::size_t known = view.failures.size();
      const std::optional<int> first = PagedFirst(
          c.console, choice, view.first, view.count.value_or(0),
          [&] {
            // End takes the count afresh.
            Try(view,
                [&] { view.count = CountRecords(s.files, s.ledgerPath(), kLedgerRecordLength); });
            return view.count.value_or(0);
          },
          view.pageRows);
      if (first) {
        Try(view, [&] { LoadPage(s, view, *first); });
        if (view.failures.size() > known) {
          ShowFailure(c, view.failures.back().text, view.failures.back().file.filename().string());
          rebuild = true;
          continue;
        }
        const ListLayout layout = LayoutOf(s, view);
        WideText wide(c);
        DrawLedgerBox(c, layout);
        ShowRows(s, view, layout);
        continue;
      }
      bool goOn = true;
      try {
        goOn = RunCommand(s, choice, view);
      } catch (const StoreError& e) {
        ShowFailure(c, e.what(), e.path().filename().string());
      }
      if (!goOn) return;
      rebuild = true;
    }
  }
}

}  // namespace coinspring
