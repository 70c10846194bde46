/*
 * Draws ledger records on the test console and reads the cells back to check column layout, note
 * width by file name, and field colours.
 */
#include "screen/ledger_rows.h"

#include <gtest/gtest.h>

#include "screen/text.h"
#include "support/test_session.h"

namespace coinspring {
namespace {

using test::Entry;
using test::SessionTest;

class LedgerRowsTest : public SessionTest {};

const std::string kLongNote = "rent for March, paid by transfer on time";  // 40 characters

TEST_F(LedgerRowsTest, AWorkFileShowsTheWholeNoteTheLedgerItsFirst24Characters) {
  ASSERT_EQ(kLongNote.size(), 40u);
  struct Case {
    const char* file;
    std::size_t noteWidth;
  } cases[] = {{"2026CWL.DAT", 24}, {"tempcont.$$$", 40}, {"temp.$$$", 40}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // The last two cases draw identical text, so without clearing, a third call that drew nothing
    // would still pass.
    console.clear(7, 0);
    const std::vector<LedgerRecord> rows = {Entry("03-07-26", "RE", -95000, kLongNote)};
    int row = 3;
    ShowLedgerRows(canvas(), rows, row, 5, NoteWidthOf(dir / c.file), '$');
    EXPECT_EQ(row, 4);
    EXPECT_EQ(console.text(3, 5, 30), "03-07-26 $        950.00  RE  ");
    // At width 24 the other 16 cells must be blank, which shows the note was cut.
    EXPECT_EQ(console.text(3, 35, 40),
              kLongNote.substr(0, c.noteWidth) + std::string(40 - c.noteWidth, ' '));
  }
}

TEST_F(LedgerRowsTest, AmountAndCodeTakeTheirColours) {
  SetColor(canvas(), 15, 1);
  const std::vector<LedgerRecord> rows = {Entry("03-07-26", "RE", -95000, "rent"),
                                          Entry("03-06-26", "SA", 120000, "pay")};
  int row = 3;
  ShowLedgerRows(canvas(), rows, row, 5, 24, 156);
  const ColorTable& colors = session.canvas.colors;
  EXPECT_EQ(console.cell(3, 14).ch, 156);  // the currency character
  EXPECT_EQ(Fg(3, 14), 15);
  // The amount prints as 950.00 without a minus sign, so its colour marks -95000 as negative.
  EXPECT_EQ(Fg(3, 25), colors[kNegativeAmounts]);
  EXPECT_EQ(Fg(4, 25), colors[kPositiveAmounts]);
  EXPECT_EQ(Fg(3, 31), colors[kPrimaryHighlight]);
  // The note must return to the 15 on 1 set before the call, not keep the code's highlight.
  EXPECT_EQ(Fg(3, 35), 15);
  EXPECT_EQ(Bg(3, 35), 1);
}

}  // namespace
}  // namespace coinspring
