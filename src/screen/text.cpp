/*
 * Moves one pen, kept in the Canvas, over the console; its colours and position carry over from
 * call to call. Text and frame characters are clipped alike at lastColumn and differ in the Glyphs
 * value passed on.
 */
#include "screen/text.h"

namespace coinspring {

void SetColor(Canvas& c, int fg, int bg) {
  // The low four bits count: 16 becomes 0.
  c.pen.fg = fg & 15;
  c.pen.bg = bg & 15;
}

void SetForeground(Canvas& c, int fg) { c.pen.fg = fg & 15; }

void GotoXY(Canvas& c, int row, int col) {
  c.pen.row = row;
  c.pen.col = col;
}

void Write(Canvas& c, std::string_view text) {
  for (char ch : text) {
    if (c.pen.col <= c.lastColumn)
      c.console.put(c.pen.row, c.pen.col, static_cast<std::uint8_t>(ch), c.pen.fg, c.pen.bg,
                    Glyphs::Text);
    // Moves on past the edge too, so callers can measure by the pen what they wrote.
    ++c.pen.col;
  }
}

void PrintAt(Canvas& c, int row, int col, std::string_view text) {
  GotoXY(c, row, col);
  Write(c, text);
}

void EndLine(Canvas& c) {
  // On the bottom row the pen stays, and the next line overwrites this one.
  if (c.pen.row < c.console.height()) ++c.pen.row;
  c.pen.col = 1;
}

namespace {

void Repeat(Canvas& c, std::uint8_t ch, int count, Glyphs glyphs) {
  for (int i = 0; i < count; ++i) {
    if (c.pen.col <= c.lastColumn)
      c.console.put(c.pen.row, c.pen.col, ch, c.pen.fg, c.pen.bg, glyphs);
    ++c.pen.col;
  }
}

}  // namespace

void WriteRepeated(Canvas& c, std::uint8_t ch, int count) { Repeat(c, ch, count, Glyphs::Text); }

void DrawRepeated(Canvas& c, std::uint8_t ch, int count) { Repeat(c, ch, count, Glyphs::Drawing); }

void ClearScreen(Canvas& c) {
  c.console.clear(c.pen.fg, c.pen.bg);
  GotoXY(c, 1, 1);
}

}  // namespace coinspring
