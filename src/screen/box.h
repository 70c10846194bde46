// Boxes and the bars at the top and bottom of every screen.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ledger/conventions.h"
#include "platform/clock.h"
#include "screen/canvas.h"

namespace coinspring {

// The rows and columns of a frame (the frame occupies them).
struct Box {
  int top = 1, left = 1, bottom = 1, right = 1;
};

enum class LineStyle : int {
  Fill = 0,    // frame drawn with the fill character
  Single = 1,  // single line
  Double = 2,  // double line
};

// How a box looks: frame and interior colours, the fill character of the
// interior (0 shows as a blank, 176 a shaded panel), the frame's style, and
// a light grey on black shadow one row below and one column right.
struct Frame {
  int fg = 7, bg = 0;
  LineStyle style = LineStyle::Double;
  std::uint8_t fill = 0;
  bool shadow = false;
};

// Draws the box; a box that touches row 25 or column 80 gets no shadow.
// Leaves the colour at the frame's fg on bg.
void DrawBox(Canvas& c, const Box& box, const Frame& frame);

// The first column that centres a text of the given length on the screen.
int CenteredColumn(std::size_t length);

// The legends of the function bar, by the screen that asks for them.
enum class BarMode : int {
  Main = 1,
  Options = 100,
  NoteSearch = 4,
  CategoryView = 41,
  EntryEdit = 5,
  CategoryPicker = 6,
  BarsOnly = 7,  // the new-entry form: bars and title only
  ReportParameters = 8,
  Help = 9,
  ColorSetup = 1000,
};

// Paints rows 1, 24 and 25 as solid bars of colour bg, the title with today's
// date (in the books' order) on row 25 and the legend and caption of the
// mode. Leaves fg on bg. On a larger terminal a screen that grows with it
// gives its size: the bars then run `width` columns on rows 1, height - 1
// and height, the title and caption centred on them.
void ShowFunctionBar(Canvas& c, BarMode mode, int fg, int bg, const Clock& clock,
                     DateOrder dates = DateOrder::MDY, int width = kScreenCols,
                     int height = kScreenRows);

}  // namespace coinspring
