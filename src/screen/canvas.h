// What the screen toolkit draws with: the console, the pen (current colour
// and write position) and the colour table in use. Every screen owns one
// through the session; the toolkit knows nothing of the screens above it.
#pragma once

#include "ledger/color_table.h"
#include "platform/console.h"

namespace coinspring {

// Current text colour and write position, as the print routines use them.
struct Pen {
  int fg = 7, bg = 0;
  int row = 1, col = 1;
};

struct Canvas {
  explicit Canvas(Console& con) : console(con) {}

  Console& console;
  Pen pen;
  // The colours in use; they start as the built-in scheme, so that a message
  // shown before the settings are read is readable.
  ColorTable colors = kDefaultColors;
  // The last column that text reaches: 80 for the screens laid out on the
  // 80x25 grid, which cut their text there; wider while a screen that grows
  // with the terminal draws (WideText).
  int lastColumn = kScreenCols;
};

// Lets the canvas's text run to the terminal's last column while it stands.
class WideText {
 public:
  explicit WideText(Canvas& c) : c_(c), was_(c.lastColumn) { c.lastColumn = c.console.width(); }
  ~WideText() { c_.lastColumn = was_; }
  WideText(const WideText&) = delete;
  WideText& operator=(const WideText&) = delete;

 private:
  Canvas& c_;
  int was_;
};

}  // namespace coinspring
