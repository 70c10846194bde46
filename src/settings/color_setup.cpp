#include "settings/color_setup.h"

#include <array>
#include <string>

#include "ledger/record_file.h"
#include "ledger/text.h"
#include "screen/box.h"
#include "screen/colors.h"
#include "screen/input.h"
#include "screen/message.h"
#include "screen/text.h"

namespace coinspring {

namespace {

// The item list: one row per entry from row 4, then the two commands.
constexpr int kFirstItemRow = 4;
constexpr int kSaveRow = 21;
constexpr int kDefaultsRow = 22;

constexpr std::array<const char*, 16> kItemLabels = {
    " Main Function Bar FG ", " Main Function Bar BG ", " Alt. Function Bar FG ",
    " Alt. Function Bar BG ", " Main Screen FG       ", " Main Screen BG       ",
    " Pop-Up Screen FG     ", " Pop-Up Screen BG     ", " Information Box FG   ",
    " Information Box BG   ", " Warning Box FG       ", " Warning Box BG       ",
    " Positive Amounts     ", " Negative Amounts     ", " Primary Highlight    ",
    " Secondary Highlight  ",
};

// Entries 1, 3, 5, 7, 9 and 11 are backgrounds (0 to 7); the rest are
// foregrounds (0 to 15).
bool IsBackground(std::size_t entry) { return entry < 12 && entry % 2 == 1; }

std::int16_t NextColor(std::size_t entry, std::int16_t value) {
  const int next = value + 1;
  return static_cast<std::int16_t>(next > (IsBackground(entry) ? 7 : 15) ? 0 : next);
}

// The four sample rows of a box: the currency character in the box's text
// colour, a positive and a negative amount, the two highlights.
void ShowSamples(Canvas& c, int col, int fg, int bg, std::uint8_t currency) {
  const ColorTable& t = c.colors;
  SetColor(c, fg, bg);
  GotoXY(c, 4, col);
  WriteRepeated(c, currency, 1);
  SetForeground(c, t[kPositiveAmounts]);
  Write(c, " 100.00 (+)");
  SetForeground(c, fg);
  GotoXY(c, 5, col);
  WriteRepeated(c, currency, 1);
  SetForeground(c, t[kNegativeAmounts]);
  Write(c, " 100.00 (-)");
  SetForeground(c, t[kPrimaryHighlight]);
  PrintAt(c, 7, col, " Highlight 1 ");
  SetForeground(c, t[kSecondaryHighlight]);
  PrintAt(c, 8, col, " Highlight 2 ");
}

void DrawColorSetup(Session& s) {
  Canvas& c = s.canvas;
  const ColorTable& t = c.colors;
  ShowFunctionBar(c, BarMode::ColorSetup, t[kMainBarFg], t[kMainBarBg], s.clock,
                  s.conventions.dates);

  DrawBox(c, {.top = 2, .left = 31, .bottom = 23, .right = 59},
          {.fg = t[kMainScreenFg], .bg = t[kMainScreenBg]});
  ShowSamples(c, 34, t[kMainScreenFg], t[kMainScreenBg], s.currency());

  SetColor(c, t[kAltBarFg], t[kAltBarBg]);
  PrintAt(c, 1, 60, " Alt. Function Bar   ");

  DrawBox(c, {.top = 2, .left = 60, .bottom = 23, .right = 80},
          {.fg = t[kPopUpFg], .bg = t[kPopUpBg], .style = LineStyle::Single});
  ShowSamples(c, 63, t[kPopUpFg], t[kPopUpBg], s.currency());

  DrawBox(c, {.top = 12, .left = 45, .bottom = 14, .right = 70},
          {.fg = t[kInfoBoxFg], .bg = t[kInfoBoxBg], .shadow = true});
  PrintAt(c, 13, 47, "Information Box");
  DrawBox(c, {.top = 17, .left = 45, .bottom = 19, .right = 70},
          {.fg = t[kWarningBoxFg], .bg = t[kWarningBoxBg], .shadow = true});
  PrintAt(c, 18, 47, "Warning Box");

  // The item list in plain grey on black, readable whatever the table holds.
  DrawBox(c, {.top = 2, .left = 1, .bottom = 23, .right = 30}, {.fg = 7, .bg = 0});
  PrintAt(c, 3, 4, "       ITEM           VAL");
  for (std::size_t i = 0; i < kItemLabels.size(); ++i)
    PrintAt(c, kFirstItemRow + static_cast<int>(i), 4,
            std::string(kItemLabels[i]) + RunningNumber(t[i]));
  PrintAt(c, kSaveRow, 4, " Save Colors and EXIT");
  PrintAt(c, kDefaultsRow, 4, " Default Colors");
}

// Writes the colours in use into the settings record and its file; the
// session's record takes them once they are on disk.
bool SaveColors(Session& s) {
  PersonalRecord record = s.personal;
  record.setColors(s.canvas.colors);
  try {
    WritePersonalRecord(s.files, s.personalPath(), record);
  } catch (const StoreError& e) {
    ShowFailure(s.canvas, e.what(), e.path().filename().string());
    return false;
  }
  s.personal = record;
  return true;
}

}  // namespace

void ColorSetup(Session& s) {
  Canvas& c = s.canvas;
  for (;;) {
    DrawColorSetup(s);
    const Selection selection = PointAndSelect(c, kFirstItemRow, 3, kDefaultsRow, 15, 0);
    if (selection.is(Action::Escape)) return;
    if (!selection.isRow()) continue;
    const int choice = selection.row;
    if (choice >= kFirstItemRow && choice < kFirstItemRow + static_cast<int>(kItemLabels.size())) {
      const auto entry = static_cast<std::size_t>(choice - kFirstItemRow);
      c.colors[entry] = NextColor(entry, c.colors[entry]);
    } else if (choice == kSaveRow) {
      // A save that failed stays on this screen, so that it can be tried
      // again or left with Esc.
      if (SaveColors(s)) return;
    } else if (choice == kDefaultsRow) {
      SetDefaultColors(c.colors);
    }
  }
}

}  // namespace coinspring
