// Printing on the screen the way the screens describe it: a current colour and
// a write position that advances as text is written.
#pragma once

#include <cstdint>
#include <string_view>

#include "screen/canvas.h"

namespace coinspring {

void SetColor(Canvas& c, int fg, int bg);
void SetForeground(Canvas& c, int fg);
void GotoXY(Canvas& c, int row, int col);
// Writes text at the write position in the current colour and advances it.
// Text that runs past column 80 is cut; the screen never scrolls. What the
// print routines write is text (Glyphs::Text): shown in the user's code page.
void Write(Canvas& c, std::string_view text);
// Writes text at (row, col).
void PrintAt(Canvas& c, int row, int col, std::string_view text);
// Ends the line: the write position moves to column 1 of the next row.
void EndLine(Canvas& c);
// Writes count copies of a character.
void WriteRepeated(Canvas& c, std::uint8_t ch, int count);
// Draws count copies of a frame, shade or block character: always shown as
// code page 437 draws it, whatever the code page of the text.
void DrawRepeated(Canvas& c, std::uint8_t ch, int count);
// Clears the screen in the current colours and homes the write position.
void ClearScreen(Canvas& c);

}  // namespace coinspring
