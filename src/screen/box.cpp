#include "screen/box.h"

#include <cmath>
#include <string>

#include "screen/text.h"

namespace coinspring {

void DrawBox(Session& s, int top, int left, int bottom, int right, int fill, int style, int fg,
             int bg, int shadow) {
  SetColor(s, fg, bg);
  const auto f = static_cast<std::uint8_t>(fill);
  std::uint8_t tl = f, tr = f, bl = f, br = f, h = f, v = f;
  if (style == 1) {
    tl = 218, tr = 191, bl = 192, br = 217, h = 196, v = 179;
  } else if (style == 2) {
    tl = 201, tr = 187, bl = 200, br = 188, h = 205, v = 186;
  }
  const int inner = right - left - 1;
  auto line = [&](int row, std::uint8_t a, std::uint8_t mid, std::uint8_t b) {
    GotoXY(s, row, left);
    WriteRepeated(s, a, 1);
    WriteRepeated(s, mid, inner);
    WriteRepeated(s, b, 1);
  };
  line(top, tl, h, tr);
  for (int row = top + 1; row < bottom; ++row) line(row, v, f, v);
  line(bottom, bl, h, br);

  if (shadow == 1 && bottom <= 24 && right <= 79) {
    SetColor(s, 7, 0);
    GotoXY(s, bottom + 1, left + 1);
    WriteRepeated(s, 176, right - left);
    for (int row = top + 1; row <= bottom + 1; ++row) {
      GotoXY(s, row, right + 1);
      WriteRepeated(s, 176, 1);
    }
  }
  SetColor(s, fg, bg);
}

int CenteredColumn(std::size_t length) {
  // Halves go to the even neighbour.
  return static_cast<int>(std::nearbyint(40.0 - static_cast<double>(length) / 2.0));
}

namespace {

struct BarMode {
  int mode;
  bool hasLegend;
  std::uint8_t indicators[3];
  const char* legend;
  const char* caption;
};

constexpr BarMode kModes[] = {
    {1,
     true,
     {27, 18, 26},
     "\xB3<F1>HELP\xB3<INS>\xB3<PGUP>\xB3<PGDN>\xB3<F6>FIND\xB3POINT+<ENTER>EDIT\xB3<TAB>OPTIONS",
     nullptr},
    {100,
     true,
     {27, 18, 26},
     "\xB3<F1>HELP\xB3<F3>MACROS\xB3<F4>REPORTS\xB3<F7>BACKUP\xB3<F9>YEAR\xB3<F10>SETUP\xB3<TAB>",
     nullptr},
    {4, true, {0, 0, 0}, "\xB3<ENTER>NEXT\xB3<F3>EDIT", nullptr},
    {41, true, {27, 18, 0}, "\xB3<F1>HELP\xB3<PGUP>\xB3<PGDN>\xB3POINT+<ENTER>EDIT", nullptr},
    {5, true, {0, 18, 0}, "\xB3POINT+<ENTER>CHANGE\xB3<DEL>\xB3<F2>SAVE CHANGES", nullptr},
    {6,
     true,
     {27, 18, 0},
     "\xB3<F1>HELP\xB3<PGUP>\xB3<PGDN>\xB3POINT+<ENTER>SELECT\xB3<INS>\xB3<DEL>\xB3<F3>EDIT",
     nullptr},
    {8, true, {0, 0, 0}, "\xB3 Specify report parameters...", nullptr},
    {9,
     true,
     {0, 0, 0},
     "\xB3<M>READ MANUAL\xB3<A>ABOUT",
     "General Help  (PRESS M *NOW* TO READ MANUAL)"},
    {1000, false, {0, 0, 0}, nullptr, "Screen Color Configuration"},
};

}  // namespace

void ShowFunctionBar(Session& s, int mode, int fg, int bg) {
  SetColor(s, bg, bg);
  for (int row : {1, 24, 25}) {
    GotoXY(s, row, 1);
    WriteRepeated(s, 219, kScreenCols);
  }
  SetColor(s, fg, bg);

  std::string title = " Coinspring 1.4(E) ";
  title += '\x04';
  title += " Today is: " + s.clock.today();
  PrintAt(s, 25, CenteredColumn(title.size()), title);

  for (const BarMode& m : kModes) {
    if (m.mode != mode) continue;
    if (m.hasLegend) {
      GotoXY(s, 1, 1);
      Write(s, " <ESC>\xB3");
      for (std::uint8_t c : m.indicators) WriteRepeated(s, c, 1);
      Write(s, m.legend);
    } else if (mode == 1000) {
      PrintAt(s, 1, 1, "                                Main Function Bar ");
    }
    if (m.caption) {
      std::string_view caption = m.caption;
      PrintAt(s, 24, CenteredColumn(caption.size()), caption);
    }
  }
  SetColor(s, fg, bg);
}

}  // namespace coinspring
