/*
 * Draws window frames and the bars around a screen as code page 437 characters, moving the
 * canvas's pen from cell to cell. Both drawing functions change the pen's colour on the way and
 * leave it at the caller's pair, so text printed next needs no SetColor. The bar's wording comes
 * from a constant table searched by mode; a mode without a row there gets the solid bars and the
 * title alone.
 */
#include "screen/box.h"

#include <cmath>
#include <optional>
#include <string>

#include "screen/text.h"

namespace coinspring {

void DrawBox(Canvas& c, const Box& box, const Frame& frame) {
  SetColor(c, frame.fg, frame.bg);
  const std::uint8_t f = frame.fill;
  // Every piece starts as the fill character, so LineStyle::Fill needs no branch of its own.
  std::uint8_t tl = f, tr = f, bl = f, br = f, h = f, v = f;
  if (frame.style == LineStyle::Single) {
    tl = 218, tr = 191, bl = 192, br = 217, h = 196, v = 179;
  } else if (frame.style == LineStyle::Double) {
    tl = 201, tr = 187, bl = 200, br = 188, h = 205, v = 186;
  }
  // Columns between the two edges: left 10 and right 20 give 9, and with both edges the row covers
  // 11.
  const int inner = box.right - box.left - 1;
  auto line = [&](int row, std::uint8_t a, std::uint8_t mid, std::uint8_t b) {
    GotoXY(c, row, box.left);
    DrawRepeated(c, a, 1);
    DrawRepeated(c, mid, inner);
    DrawRepeated(c, b, 1);
  };
  line(box.top, tl, h, tr);
  for (int row = box.top + 1; row < box.bottom; ++row) line(row, v, f, v);
  line(box.bottom, bl, h, br);

  // The shadow needs row bottom + 1 and column right + 1, which must stay within 25 and 80.
  if (frame.shadow && box.bottom <= 24 && box.right <= 79) {
    SetColor(c, 7, 0);
    GotoXY(c, box.bottom + 1, box.left + 1);
    DrawRepeated(c, 176, box.right - box.left);
    // Runs one row past the box to fill the corner: for columns 5 to 20 the strip below covers 6
    // to 20, and this loop adds column 21.
    for (int row = box.top + 1; row <= box.bottom + 1; ++row) {
      GotoXY(c, row, box.right + 1);
      DrawRepeated(c, 176, 1);
    }
  }
  SetColor(c, frame.fg, frame.bg);
}

// Length 19 gives 30.5 and so column 30; length 17 gives 31.5 and so column 32.
int CenteredColumn(std::size_t length) {
  // Halves go to the even neighbour.
  return static_cast<int>(std::nearbyint(40.0 - static_cast<double>(length) / 2.0));
}

namespace {

struct BarLegend {
  BarMode mode;
  bool hasLegend;
  std::uint8_t indicators[3];
  const char* legend;
  const char* caption;
};

// A hex escape takes in every hex digit after it, so a legend word starting with a digit or A to F
// must not directly follow \xB3 in the same literal.
constexpr BarLegend kModes[] = {
    {BarMode::Main,
     true,
     {27, 18, 26},
     "\xB3<F1>HELP\xB3<INS>\xB3<PGUP>\xB3<PGDN>\xB3<F6>FIND\xB3POINT+<ENTER>EDIT\xB3<TAB>OPTIONS",
     nullptr},
    {BarMode::Options,
     true,
     {27, 18, 26},
     "\xB3<F1>HELP\xB3<F3>MACROS\xB3<F4>REPORTS\xB3<F7>BACKUP\xB3<F9>YEAR\xB3<F10>SETUP\xB3<TAB>",
     nullptr},
    {BarMode::NoteSearch, true, {0, 0, 0}, "\xB3<ENTER>NEXT\xB3<F3>EDIT", nullptr},
    {BarMode::CategoryView,
     true,
     {27, 18, 0},
     "\xB3<F1>HELP\xB3<PGUP>\xB3<PGDN>\xB3POINT+<ENTER>EDIT",
     nullptr},
    {BarMode::EntryEdit,
     true,
     {0, 18, 0},
     "\xB3POINT+<ENTER>CHANGE\xB3<DEL>\xB3<F2>SAVE CHANGES",
     nullptr},
    {BarMode::CategoryPicker,
     true,
     {27, 18, 0},
     "\xB3<F1>HELP\xB3<PGUP>\xB3<PGDN>\xB3POINT+<ENTER>SELECT\xB3<INS>\xB3<DEL>\xB3<F3>EDIT",
     nullptr},
    {BarMode::ReportParameters, true, {0, 0, 0}, "\xB3 Specify report parameters...", nullptr},
    {BarMode::Help,
     true,
     {0, 0, 0},
     "\xB3<M>READ MANUAL\xB3<A>ABOUT",
     "General Help  (PRESS M *NOW* TO READ MANUAL)"},
    {BarMode::ColorSetup, false, {0, 0, 0}, nullptr, "Screen Color Configuration"},
};

}  // namespace

void ShowFunctionBar(Canvas& c, BarMode mode, int fg, int bg, const Clock& clock, DateOrder dates,
                     int width, int height) {
  // A bar grown with the terminal runs its text to the last column.
  std::optional<WideText> wide;
  // Lives until the function returns, so the wider text limit covers the title, legend and caption
  // and is then put back.
  if (width != kScreenCols) wide.emplace(c);
  // Centred on the bar's width, halves to the even neighbour as at 80.
  auto centred = [width](std::size_t length) {
    return static_cast<int>(
        std::nearbyint(static_cast<double>(width) / 2.0 - static_cast<double>(length) / 2.0));
  };
  SetColor(c, bg, bg);
  // The bars go first because the texts below are written over them.
  for (int row : {1, height - 1, height}) {
    GotoXY(c, row, 1);
    DrawRepeated(c, 219, width);
  }
  SetColor(c, fg, bg);

  std::string title = " Coinspring 1.4(E) ";
  title += '\x04';
  title += " Today is: " + ShownDate(clock.today(), dates);
  PrintAt(c, height, centred(title.size()), title);

  for (const BarLegend& m : kModes) {
    if (m.mode != mode) continue;
    if (m.hasLegend) {
      GotoXY(c, 1, 1);
      Write(c, " <ESC>\xB3");
      // All three cells are written even for 0, so the legend starts in column 11 in every mode
      // that has one.
      for (std::uint8_t ch : m.indicators) DrawRepeated(c, ch, 1);
      Write(c, m.legend);
    } else if (mode == BarMode::ColorSetup) {
      PrintAt(c, 1, 1, "                                Main Function Bar ");
    }
    if (m.caption) {
      std::string_view caption = m.caption;
      PrintAt(c, height - 1, centred(caption.size()), caption);
    }
  }
  SetColor(c, fg, bg);
}

}  // namespace coinspring
