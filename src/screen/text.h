// Printing on the screen the way the screens describe it: a current colour and
// a write position that advances as text is written.
#pragma once

#include <string_view>

#include "app/session.h"

namespace coinspring {

void SetColor(Session& s, int fg, int bg);
void SetForeground(Session& s, int fg);
void GotoXY(Session& s, int row, int col);
// Writes text at the write position in the current colour and advances it.
// Text that runs past column 80 is cut; the screen never scrolls.
void Write(Session& s, std::string_view text);
// Writes text at (row, col).
void PrintAt(Session& s, int row, int col, std::string_view text);
// Ends the line: the write position moves to column 1 of the next row.
void EndLine(Session& s);
// Writes count copies of a character.
void WriteRepeated(Session& s, std::uint8_t ch, int count);
// Clears the screen in the current colours and homes the write position.
void ClearScreen(Session& s);

}  // namespace coinspring
