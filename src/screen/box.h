// Boxes and the bars at the top and bottom of every screen.
#pragma once

#include <string_view>

#include "app/session.h"

namespace coinspring {

// Draws a frame of style 0 (fill character), 1 (single line) or 2 (double
// line) with the given corners, its interior filled with fill; with shadow 1
// a light grey on black shade lies one row below and one column right,
// unless the box touches row 25 or column 80. Leaves the colour at fg on bg.
void DrawBox(Session& s, int top, int left, int bottom, int right, int fill, int style, int fg,
             int bg, int shadow);

// The first column that centres a text of the given length on the screen.
int CenteredColumn(std::size_t length);

// Paints rows 1, 24 and 25 as solid bars of colour bg, the title with today's
// date on row 25 and the legend and caption of the mode. Leaves fg on bg.
void ShowFunctionBar(Session& s, int mode, int fg, int bg);

}  // namespace coinspring
