/*
 * Draws boxes and function bars through the session's canvas, then reads the in-memory console
 * back cell by cell. Expected characters are code page 437 numbers: 176 for the shadow, 219 for
 * solid bars, the line-drawing codes for frames. A cell nothing has written holds 0, which text()
 * gives as a blank, so the tests can also tell what was left alone. Rows and columns count from 1
 * on a screen of 25 by 80.
 */
#include "screen/box.h"

#include <gtest/gtest.h>

#include "screen/colors.h"
#include "screen/text.h"
#include "support/built_in_colors.h"
#include "support/test_session.h"

namespace coinspring {
namespace {

using test::SessionTest;

class BoxTest : public SessionTest {};

TEST_F(BoxTest, DoubleFrameWithShadowOneRowBelowAndOneColumnRight) {
  DrawBox(canvas(), {.top = 2, .left = 5, .bottom = 6, .right = 20},
          {.fg = 15, .bg = 4, .style = LineStyle::Double, .shadow = true});
  EXPECT_EQ(console.cell(2, 5).ch, 201);
  EXPECT_EQ(console.cell(2, 20).ch, 187);
  EXPECT_EQ(console.cell(6, 5).ch, 200);
  EXPECT_EQ(console.cell(6, 20).ch, 188);
  EXPECT_EQ(console.cell(2, 6).ch, 205);
  EXPECT_EQ(console.cell(4, 5).ch, 186);
  // The inside takes the box's colours but keeps character 0, so it is coloured without being
  // written with blanks.
  EXPECT_EQ(console.cell(4, 12).ch, 0);
  EXPECT_EQ(Fg(4, 12), 15);
  EXPECT_EQ(Bg(4, 12), 4);
  // Shadow: row 7 from column 6 for 15 cells, column 21 from row 3 to row 7.
  for (int c = 6; c <= 20; ++c) {
    EXPECT_EQ(console.cell(7, c).ch, 176) << c;
    EXPECT_EQ(Fg(7, c), 7);
    EXPECT_EQ(Bg(7, c), 0);
  }
  EXPECT_EQ(console.cell(7, 5).ch, 0);
  for (int r = 3; r <= 7; ++r) EXPECT_EQ(console.cell(r, 21).ch, 176) << r;
  // The shadow starts one row below the top edge, so the cell beside the top right corner stays
  // untouched.
  EXPECT_EQ(console.cell(2, 21).ch, 0);
  // The caller goes on writing in the box's colours.
  EXPECT_EQ(session.canvas.pen.fg, 15);
  EXPECT_EQ(session.canvas.pen.bg, 4);
}

// The terminal shows text cells in the user's code page and the rest as
// code page 437 draws them, so frames stay frames with code page 858.
TEST_F(BoxTest, FramesAndShadowsAreDrawingsWhatIsPrintedIsText) {
  Canvas& c = canvas();
  DrawBox(c, {.top = 2, .left = 2, .bottom = 5, .right = 20},
          {.fg = 14, .bg = 1, .style = LineStyle::Double, .shadow = true});
  // Printing starts at column 4, so the five characters of "Rent " fill columns 4 to 8 and the
  // 0xD5 lands in column 9, checked below.
  PrintAt(c, 3, 4, "Rent \xD5");
  GotoXY(c, 4, 4);
  WriteRepeated(c, 0xD5, 1);  // the currency character
  EXPECT_EQ(console.cell(2, 2).glyphs, Glyphs::Drawing);
  EXPECT_EQ(console.cell(3, 2).glyphs, Glyphs::Drawing);
  EXPECT_EQ(console.cell(5, 20).glyphs, Glyphs::Drawing);
  EXPECT_EQ(console.cell(6, 10).glyphs, Glyphs::Drawing);  // the shadow
  EXPECT_EQ(console.cell(3, 9).glyphs, Glyphs::Text);
  EXPECT_EQ(console.cell(3, 9).ch, 0xD5);
  EXPECT_EQ(console.cell(4, 4).glyphs, Glyphs::Text);
  EXPECT_EQ(console.cell(3, 10).glyphs, Glyphs::Drawing);  // the box's inside, not printed
}

// A shadow needs a free row below and a free column at the right. Bottom 25 or right 80 leaves
// none, and the whole shadow is dropped, not just the side that lacks room; 24/79 is the largest
// box that keeps it.
TEST_F(BoxTest, ShadowOnlyWhenTheBoxLeavesRoomForIt) {
  struct Case {
    int bottom, right;
    bool shadow;
  } cases[] = {{25, 40, false}, {20, 80, false}, {24, 79, true}};
  for (const Case& c : cases) {
    // Without this, a shadow left by the case before would count as drawn.
    console.clear(7, 0);
    DrawBox(canvas(), {.top = 10, .left = 30, .bottom = c.bottom, .right = c.right},
            {.fg = 0, .bg = 7, .style = LineStyle::Single, .shadow = true});
    const int below = c.bottom + 1, beside = c.right + 1;
    // The probes are held to row 25 and column 80, because bottom 25 would look at row 26 and
    // right 80 at column 81. There they meet the box's own frame, which is not 176.
    const bool drawn = console.cell(below > 25 ? 25 : below, 31).ch == 176 ||
                       console.cell(11, beside > 80 ? 80 : beside).ch == 176;
    EXPECT_EQ(drawn, c.shadow) << c.bottom << "," << c.right;
  }
  // The shadow of a box at 24/79 lands on row 25 and column 80.
  EXPECT_EQ(console.cell(25, 31).ch, 176);
  // These checks read what the loop's last case left on the screen, so 24/79 has to stay last in
  // the table.
  EXPECT_EQ(console.cell(25, 79).ch, 176);
  EXPECT_EQ(console.cell(25, 80).ch, 176);
  EXPECT_EQ(console.cell(11, 80).ch, 176);
}

TEST_F(BoxTest, NarrowAndFlatBoxes) {
  DrawBox(canvas(), {.top = 3, .left = 10, .bottom = 6, .right = 11},
          {.fg = 7, .bg = 0, .style = LineStyle::Single});
  // Four cells from column 9 take in one blank on either side of the box, showing that a box two
  // columns wide is two edges with nothing between or beside them.
  EXPECT_EQ(console.text(3, 9, 4), " \xDA\xBF ");
  EXPECT_EQ(console.text(4, 9, 4), " \xB3\xB3 ");
  EXPECT_EQ(console.text(6, 9, 4), " \xC0\xD9 ");

  DrawBox(canvas(), {.top = 10, .left = 1, .bottom = 11, .right = 5},
          {.fg = 7, .bg = 0, .style = LineStyle::Double});
  EXPECT_EQ(console.text(10, 1, 6), "\xC9\xCD\xCD\xCD\xBB ");
  EXPECT_EQ(console.text(11, 1, 6), "\xC8\xCD\xCD\xCD\xBC ");
  // No shadow was asked for, so the row under the flat box stays blank.
  EXPECT_EQ(console.text(12, 1, 6), "      ");
}

TEST_F(BoxTest, StyleZeroUsesTheFillCharacterEverywhere) {
  DrawBox(canvas(), {.top = 5, .left = 5, .bottom = 7, .right = 9},
          {.fg = 3, .bg = 1, .style = LineStyle::Fill, .fill = 176});
  for (int r = 5; r <= 7; ++r)
    for (int c = 5; c <= 9; ++c) EXPECT_EQ(console.cell(r, c).ch, 176);
}

TEST_F(BoxTest, TitleIsCentredOnRow25WithTodaysDate) {
  ShowFunctionBar(canvas(), BarMode::BarsOnly, 4, 7, clock);
  const std::string title = " Coinspring 1.4(E) \x04 Today is: 03-15-2026";
  ASSERT_EQ(title.size(), 41u);
  EXPECT_EQ(console.text(25, 20, 41), title);
  // The title fills columns 20 to 60, and the solid bar goes on right up to it.
  EXPECT_EQ(console.cell(25, 19).ch, 219);
  EXPECT_EQ(Fg(25, 20), 4);
  EXPECT_EQ(Bg(25, 20), 7);
  // Mode 7 leaves row 1 and row 24 solid bars.
  for (int c = 1; c <= 80; ++c) {
    EXPECT_EQ(console.cell(1, c).ch, 219);
    EXPECT_EQ(console.cell(24, c).ch, 219);
    EXPECT_EQ(Fg(1, c), 7);
  }
  // The column is half of what 80 leaves over, with halves going to the even number: 41 gives 19.5
  // and so 20, while 26 gives exactly 27.
  EXPECT_EQ(CenteredColumn(41), 20);
  EXPECT_EQ(CenteredColumn(43), 18);  // 18.5 goes to the even neighbour
  EXPECT_EQ(CenteredColumn(45), 18);  // 17.5 too
  EXPECT_EQ(CenteredColumn(26), 27);
}

TEST_F(BoxTest, LegendsAndCaptions) {
  ShowFunctionBar(canvas(), BarMode::Main, 4, 7, clock);
  EXPECT_EQ(console.text(1, 1, 15), " <ESC>\xB3\x1B\x12\x1A\xB3<F1>");
  EXPECT_NE(console.text(1).find("\xB3<TAB>OPTIONS"), std::string::npos);

  ShowFunctionBar(canvas(), BarMode::Options, 4, 7, clock);
  EXPECT_NE(console.text(1).find("<F10>SETUP\xB3<TAB>"), std::string::npos);
  EXPECT_EQ(console.text(1).find("OPTIONS"), std::string::npos);

  ShowFunctionBar(canvas(), BarMode::NoteSearch, 0, 7, clock);
  // In this mode the three arrow cells between the separators are blank, though the separators
  // keep their places.
  EXPECT_EQ(console.text(1, 1, 11), " <ESC>\xB3   \xB3");

  ShowFunctionBar(canvas(), BarMode::Help, 4, 7, clock);
  const std::string caption = "General Help  (PRESS M *NOW* TO READ MANUAL)";
  // The 44 characters of the caption start in column 18, (80 - 44) / 2.
  EXPECT_EQ(console.text(24, CenteredColumn(caption.size()), static_cast<int>(caption.size())),
            caption);

  ShowFunctionBar(canvas(), BarMode::ColorSetup, 4, 7, clock);
  EXPECT_EQ(console.text(1, 1, 50), "                                Main Function Bar ");
  // The legend is 32 blanks and 18 characters, so column 51 is the first cell where the bar shows
  // again.
  EXPECT_EQ(console.cell(1, 51).ch, 219);
  EXPECT_EQ(console.find("Screen Color Configuration").first, 24);

  ShowFunctionBar(canvas(), static_cast<BarMode>(55), 4, 7,
                  clock);  // not a mode: bars and title only
  EXPECT_EQ(console.cell(1, 1).ch, 219);
  EXPECT_EQ(console.cell(24, 40).ch, 219);
}

TEST_F(BoxTest, DefaultColors) {
  // Starts zeroed, so an entry that SetDefaultColors does not set is compared as zero, not as
  // leftover memory.
  ColorTable t{};
  SetDefaultColors(t);
  for (std::size_t i = 0; i < t.size(); ++i)
    EXPECT_EQ(t[i], test::kBuiltInColors[i]) << "entry " << i;
}

}  // namespace
}  // namespace coinspring
