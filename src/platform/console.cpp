/*
 * Keeps the grid and the cursor in memory and leaves showing them to the implementation. Each
 * drawing or cursor call changes that state and then calls touched(), the hook by which an
 * implementation learns that its picture is out of date.
 */
#include "platform/console.h"

namespace coinspring {

namespace {

// The grid index of a 1-based row or column already checked to be on the screen.
std::size_t Index(int oneBased) { return static_cast<std::size_t>(oneBased - 1); }

}  // namespace

void Console::put(int row, int col, std::uint8_t ch, int fg, int bg, Glyphs glyphs) {
  // Checked against the size shown now, so Index() gets a valid position.
  if (row < 1 || row > height() || col < 1 || col > width()) return;
  grid_[Index(row)][Index(col)] =
      Cell{ch, static_cast<std::uint8_t>(fg & 15), static_cast<std::uint8_t>(bg & 15), glyphs};
  touched();
}

void Console::clear(int fg, int bg) {
  for (auto& line : grid_)
    for (auto& c : line)
      c = Cell{0, static_cast<std::uint8_t>(fg & 15), static_cast<std::uint8_t>(bg & 15)};
  touched();
}

const Cell& Console::cell(int row, int col) const {
  static const Cell kOff{};
  // The limit here is the whole array, so cells beyond the shown size can still be read.
  if (row < 1 || row > kMaxScreenRows || col < 1 || col > kMaxScreenCols) return kOff;
  return grid_[Index(row)][Index(col)];
}

void Console::blankOutside(int columns, int rows) {
  // Counts from 0: with 80 columns, c = 80 is column 81, the first one blanked.
  for (int r = 0; r < kMaxScreenRows; ++r)
    for (int c = 0; c < kMaxScreenCols; ++c)
      if (r >= rows || c >= columns) grid_[Index(r + 1)][Index(c + 1)] = Cell{};
  touched();
}

void Console::moveCursor(int row, int col) {
  cursor_.row = row;
  cursor_.col = col;
  touched();
}

void Console::showCursor(bool visible) {
  cursor_.visible = visible;
  touched();
}

void Console::setCursorShape(CursorShape shape) {
  cursor_.shape = shape;
  touched();
}

}  // namespace coinspring
