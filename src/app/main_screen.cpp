#include "app/main_screen.h"

#include <algorithm>

#include "app/date_order_screens.h"
#include "app/ledger_rows.h"
#include "ledger/currency.h"
#include "ledger/record_file.h"
#include "ledger/text.h"
#include "screen/box.h"
#include "screen/input.h"
#include "screen/message.h"
#include "screen/text.h"
#include "settings/personal_settings.h"
#include "tools/category_picker.h"

namespace coinspring {

namespace {

constexpr int kPageRows = 20;

void DrawLedgerBox(Session& s) {
  DrawBox(s, 2, 1, 23, 60, 0, 2, s.colors[kMainScreenFg], s.colors[kMainScreenBg], 0);
}

void ShowStatusLine(Session& s, int count, Currency total) {
  SetColor(s, s.colors[kMainScreenFg], s.colors[kMainScreenBg]);
  GotoXY(s, 24, 1);
  WriteRepeated(s, ' ', kScreenCols);
  PrintAt(s, 24, 8, RunningNumber(count) + " " + s.yearInUse() + " records for all categories ");
  SetForeground(s, s.colors[kSecondaryHighlight]);
  Write(s, " (Totaling ");
  WriteRepeated(s, s.currency, 1);
  SetForeground(s, s.colors[total < 0 ? kNegativeAmounts : kPositiveAmounts]);
  Write(s, FormatAmount(total));
  SetForeground(s, s.colors[kSecondaryHighlight]);
  Write(s, ")");
  SetColor(s, s.colors[kMainScreenFg], s.colors[kMainScreenBg]);
}

void ShowRows(Session& s, int first, int& last) {
  SetColor(s, s.colors[kMainScreenFg], s.colors[kMainScreenBg]);
  int row = 3;
  ShowLedgerRows(s, s.ledgerPath(), row, 5, first, last);
}

bool ConfirmQuit(Session& s) {
  DrawBox(s, 12, 30, 14, 50, 0, 2, s.colors[kWarningBoxFg], s.colors[kWarningBoxBg], 1);
  PrintAt(s, 13, 32, "Really Quit (Y/n)");
  return ReadAnswer(s) != 'N';
}

void HideScreen(Session& s) {
  SetColor(s, 7, 0);
  ClearScreen(s);
  PrintAt(s, 12, 35, "any key...");
  s.console.wait();
  LoadPersonalSettings(s);
}

// Runs the command of an action; returns false when the user quits.
bool RunCommand(Session& s, int action, int first) {
  if (action < 100) {
    s.selectedRecord = action - 3 + first;  // editing it arrives with the entry forms
    return true;
  }
  switch (action) {
    case kActEscape:
      return !ConfirmQuit(s);
    case kActF5:
      ResortLedger(s);
      return true;
    case kActHide:
      HideScreen(s);
      return true;
    default:
      // Commands not built yet, and Home, Del, F2, F8, rebuild the screen.
      return true;
  }
}

}  // namespace

void MainScreen(Session& s) {
  for (;;) {
    // Rebuild the whole screen from the data files.
    std::string panelName(kPassivePanelName), panelCode;
    int count = 0;
    Currency total = 0;
    // One failing file would fail every step of the rebuild: tell it once.
    bool told = false;
    auto report = [&](const StoreError& e) {
      if (!told) ShowFailure(s, e.what());
      told = true;
    };
    try {
      SelectCategory(s, panelName, panelCode, kPassivePanelMode);
    } catch (const StoreError& e) {
      report(e);
    }
    ShowFunctionBar(s, 1, s.colors[kMainBarFg], s.colors[kMainBarBg]);
    bool optionsBar = false;
    DrawLedgerBox(s);
    int first = 1, last = kPageRows;
    try {
      count = CountRecords(SystemFileOps(), s.ledgerPath(), kLedgerRecordLength);
      total = SumAmounts(SystemFileOps(), s.ledgerPath());
    } catch (const StoreError& e) {
      report(e);
      ShowFunctionBar(s, 1, s.colors[kMainBarFg], s.colors[kMainBarBg]);
      DrawLedgerBox(s);
    }

    bool showStatus = true;
    for (;;) {
      if (showStatus) ShowStatusLine(s, count, total);
      showStatus = false;
      try {
        ShowRows(s, first, last);
      } catch (const StoreError& e) {
        if (!told) {
          report(e);
          DrawLedgerBox(s);
        }
      }
      const int action =
          PointAndSelect(s, 3, 3, 22, s.colors[kSecondaryHighlight], s.colors[kMainScreenBg]);
      if (action == kActPgDn) {
        DrawLedgerBox(s);
        first += kPageRows;
        last += kPageRows;
        if (last > count) {
          s.console.beep();
          last = count;
          first = std::max(1, count - (kPageRows - 1));
        }
      } else if (action == kActPgUp) {
        DrawLedgerBox(s);
        first -= kPageRows;
        last -= kPageRows;
        if (first < 1) {
          s.console.beep();
          first = 1;
          last = kPageRows;
        }
      } else if (action == kActEnd) {
        try {
          last = CountRecords(SystemFileOps(), s.ledgerPath(), kLedgerRecordLength);
        } catch (const StoreError& e) {
          ShowFailure(s, e.what());
        }
        DrawLedgerBox(s);
        first = std::max(1, last - (kPageRows - 1));
      } else if (action == kActTab) {
        optionsBar = !optionsBar;
        ShowFunctionBar(s, optionsBar ? 100 : 1, s.colors[kMainBarFg], s.colors[kMainBarBg]);
        showStatus = true;
      } else {
        bool goOn = true;
        try {
          goOn = RunCommand(s, action, first);
        } catch (const StoreError& e) {
          ShowFailure(s, e.what());
        }
        if (!goOn) return;
        break;  // rebuild
      }
    }
  }
}

}  // namespace coinspring
