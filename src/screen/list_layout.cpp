#include "screen/list_layout.h"

#include <algorithm>

namespace coinspring {

namespace {

constexpr int kFullNote = 40;
constexpr int kFullName = 16;

// Takes up to `wanted` columns from `spare`.
int Take(int& spare, int wanted) {
  const int taken = std::clamp(wanted, 0, spare);
  spare -= taken;
  return taken;
}

void SetRows(ListLayout& l, int width, int height) {
  l.width = std::max(width, 80);
  l.height = std::max(height, 25);
  l.pageRows = ListPageRows(height);
}

}  // namespace

int ListPageRows(int height) {
  // Between the top bar and the frame's bottom line: the frame, the status
  // line and the bottom bar take the last three rows, the frame's top line
  // the second.
  return std::max(height, 25) - 5;
}

ListLayout MainListLayout(int width, int height, int fixedNoteWidth, int widestAmount) {
  ListLayout l;
  SetRows(l, width, height);
  l.noteWidth = fixedNoteWidth;
  l.panelCategories = l.height - 7;
  if (l.fixed()) return l;
  // The columns past 80 go to the notes, then to the category names, then to
  // a wide amount; the ledger frame keeps the rest.
  int spare = l.width - 80;
  l.noteWidth += Take(spare, kFullNote - fixedNoteWidth);
  const int names = Take(spare, kFullName - l.nameWidth);
  l.nameWidth += names;
  l.amountWidth = kAmountMaskWidth + Take(spare, widestAmount - kAmountMaskWidth);
  l.boxRight = l.width - (20 + names);
  return l;
}

ListLayout CategoryListLayout(int width, int height, int widestAmount) {
  ListLayout l;
  SetRows(l, width, height);
  l.noteWidth = kFullNote;
  l.boxRight = l.width;
  if (l.fixed()) return l;
  // The row at 80 columns has room to spare to the frame: a wide amount
  // takes that first.
  int spare = l.width - 80 + 4;
  l.amountWidth = kAmountMaskWidth + Take(spare, widestAmount - kAmountMaskWidth);
  return l;
}

}  // namespace coinspring
