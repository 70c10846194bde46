#include "screen/text.h"

namespace coinspring {

void SetColor(Session& s, int fg, int bg) {
  s.pen.fg = fg & 15;
  s.pen.bg = bg & 15;
}

void SetForeground(Session& s, int fg) { s.pen.fg = fg & 15; }

void GotoXY(Session& s, int row, int col) {
  s.pen.row = row;
  s.pen.col = col;
}

void Write(Session& s, std::string_view text) {
  for (char c : text) {
    if (s.pen.col <= kScreenCols)
      s.console.put(s.pen.row, s.pen.col, static_cast<std::uint8_t>(c), s.pen.fg, s.pen.bg);
    ++s.pen.col;
  }
}

void PrintAt(Session& s, int row, int col, std::string_view text) {
  GotoXY(s, row, col);
  Write(s, text);
}

void EndLine(Session& s) {
  if (s.pen.row < kScreenRows) ++s.pen.row;
  s.pen.col = 1;
}

void WriteRepeated(Session& s, std::uint8_t ch, int count) {
  for (int i = 0; i < count; ++i) {
    if (s.pen.col <= kScreenCols) s.console.put(s.pen.row, s.pen.col, ch, s.pen.fg, s.pen.bg);
    ++s.pen.col;
  }
}

void ClearScreen(Session& s) {
  s.console.clear(s.pen.fg, s.pen.bg);
  GotoXY(s, 1, 1);
}

}  // namespace coinspring
