// Where the ledger lists (the main screen and the ledger of one category)
// put their parts on a terminal of a given size. At 80x25 every figure is
// that of the fixed layout; a larger terminal gives the list more rows, then
// more of each note, whole category names and a column as wide as the
// widest amount.
#pragma once

namespace coinspring {

// The amount mask's width (" ##,###,###.##").
inline constexpr int kAmountMaskWidth = 14;

struct ListLayout {
  int width = 80, height = 25;
  int pageRows = 20;  // list rows, from row 3
  int noteWidth = 24;
  // The amount column's width; 0 leaves each amount as wide as it is (the
  // fixed layout, where a wider amount pushes the note to the right).
  int amountWidth = 0;
  // The main screen's ledger frame ends at boxRight, the category panel
  // fills boxRight + 1 to the last column.
  int boxRight = 60;
  int nameWidth = 10;        // of each category name in the panel
  int panelCategories = 18;  // categories the panel lists

  int listTop() const { return 3; }
  int listBottom() const { return 2 + pageRows; }
  int boxBottom() const { return height - 2; }
  int statusRow() const { return height - 1; }
  int panelLeft() const { return boxRight + 1; }
  bool fixed() const { return width == 80 && height == 25; }
  friend bool operator==(const ListLayout&, const ListLayout&) = default;
};

// The list rows of either list on a terminal `height` rows tall (at least
// 25 are counted).
int ListPageRows(int height);

// The main screen on a width x height terminal (at least 80x25) for a
// ledger whose rows show `fixedNoteWidth` note characters at 80 columns and
// whose widest amount on the page takes `widestAmount` characters.
ListLayout MainListLayout(int width, int height, int fixedNoteWidth, int widestAmount);

// The ledger of one category (the whole width is the list; all 40 note
// characters at every size).
ListLayout CategoryListLayout(int width, int height, int widestAmount);

}  // namespace coinspring
