#include "app/chart_screen.h"

#include <gtest/gtest.h>

#include "app/main_screen.h"
#include "ledger/text.h"
#include "support/test_session.h"
#include "texts/chart_text.h"

namespace coinspring {
namespace {

using test::Entry;
using test::SessionTest;

CategoryRecord Category(std::string code, std::string name) {
  CategoryRecord c;
  c.code = std::move(code);
  c.name = std::move(name);
  return c;
}

class ChartScreenTest : public SessionTest {
 protected:
  ChartScreenTest() {
    session.personal.setCurrency('$');
    WriteCategories({Category("FO", "Food            "), Category("RE", "Rent            "),
                     Category("SA", "Salary          ")});
  }

  // March: salary 2,000.00, rent 500.00, food 250.00; May: food 1,000.00.
  void Year() {
    WriteLedger({Entry("05-02-26", "FO", -100000), Entry("03-20-26", "FO", -25000),
                 Entry("03-10-26", "RE", -50000), Entry("03-01-26", "SA", 200000)});
  }

  // Cells of a row that hold `ch`, and the colour of the first of them.
  int Count(int row, int from, int to, std::uint8_t ch) const {
    int n = 0;
    for (int col = from; col <= to; ++col) n += console.cell(row, col).ch == ch;
    return n;
  }
};

TEST_F(ChartScreenTest, MonthsBarsFiguresAndTotals) {
  Year();
  PaintChart(session, *LoadChart(session));
  const ChartColumns k = ChartColumnsFor(80);
  const ColorTable& colors = session.canvas.colors;
  // Row 3 is January, row 5 March, row 7 May.
  EXPECT_EQ(console.text(3, 2, 3), "Jan");
  EXPECT_EQ(console.text(14, 2, 3), "Dec");
  EXPECT_EQ(console.text(5, k.figures, 48), " $      2,000.00 $        750.00 $      1,250.00");
  EXPECT_EQ(console.text(7, k.figures, 48), " $          0.00 $      1,000.00 $     -1,000.00");
  // March's 2,000.00 in is the largest month: a full bar, in Positive Amounts.
  EXPECT_EQ(Count(5, k.inBar, k.inBar + k.barCells - 1, kFullBlock), k.barCells);
  EXPECT_EQ(console.cell(5, k.inBar).fg, colors[kPositiveAmounts]);
  // Its 750.00 out: 750 / 2000 of 24 halves = 9 halves, in Negative Amounts.
  EXPECT_EQ(Count(5, k.outBar, k.outBar + k.barCells - 1, kFullBlock), 4);
  EXPECT_EQ(console.cell(5, k.outBar + 4).ch, kHalfBlock);
  EXPECT_EQ(console.cell(5, k.outBar + 5).ch, kShade);
  EXPECT_EQ(console.cell(5, k.outBar).fg, colors[kNegativeAmounts]);
  // The net of May is below zero: its minus, in Negative Amounts.
  EXPECT_EQ(console.cell(7, k.figures + 2 * 16 + 15).fg, colors[kNegativeAmounts]);
  EXPECT_EQ(console.cell(7, k.figures + 2 * 16 + 7).fg, colors[kNegativeAmounts]);
  // A month without entries has an empty track.
  EXPECT_EQ(Count(3, k.inBar, k.outBar + k.barCells - 1, kShade), 2 * k.barCells);
  // The totals, then the categories of money out, most first.
  EXPECT_EQ(console.text(16, 2, 5), "Total");
  EXPECT_EQ(console.text(16, k.figures, 48), " $      2,000.00 $      1,750.00 $        250.00");
  EXPECT_EQ(TrimRight(console.text(18)),
            " Largest categories of money out" + std::string(80 - 32 - 6, ' ') + "Share");
  EXPECT_EQ(console.text(19, 2, 16), "Food            ");
  EXPECT_EQ(TrimRight(console.text(19, k.shareAmount, 80 - k.shareAmount + 1)),
            " $      1,250.00  71.43 %");
  EXPECT_EQ(console.text(20, 2, 16), "Rent            ");
  EXPECT_EQ(TrimRight(console.text(21)), "");
  EXPECT_EQ(console.text(24, 21, 40), "Cash flow 2026, January through December");
}

// With code page 858 a category name and the currency character are the
// user's text: the euro sign at 0xD5 shows as the euro, while the bars, the
// rule and the top bar's frame stay the drawing characters of 437 (0xD5 of
// 437 is a frame corner).
TEST_F(ChartScreenTest, NamesAndTheCurrencyShowInTheUsersCodePage) {
  console.setCodePage(CodePage::Cp858);
  session.personal.setCurrency(0xD5);
  WriteCategories({Category("FO", "Food \xD5          "), Category("RE", "Rent            "),
                   Category("SA", "Salary          ")});
  Year();
  PaintChart(session, *LoadChart(session));
  const ChartColumns k = ChartColumnsFor(80);
  // Shown as the terminal shows a cell: Text in the code page, Drawing in 437.
  auto shown = [&](int row, int col) {
    const Cell& cell = console.cell(row, col);
    return cell.glyphs == Glyphs::Text ? ToUnicode(console.codePage(), cell.ch)
                                       : Cp437ToUnicode(cell.ch);
  };
  ASSERT_EQ(console.text(19, 2, 6), "Food \xD5");
  EXPECT_EQ(shown(19, 7), U'\u20AC');
  EXPECT_EQ(shown(19, 2), U'F');
  // The currency before every amount: months, totals, the category.
  EXPECT_EQ(console.cell(5, k.figures + 1).ch, 0xD5);
  EXPECT_EQ(shown(5, k.figures + 1), U'\u20AC');
  EXPECT_EQ(shown(16, k.figures + 1), U'\u20AC');
  EXPECT_EQ(shown(19, k.shareAmount + 1), U'\u20AC');
  // Drawing: a full bar, the track, the rule, the top bar's frame.
  EXPECT_EQ(shown(5, k.inBar), U'\u2588');
  EXPECT_EQ(shown(7, k.inBar), U'\u2591');
  EXPECT_EQ(shown(15, 2), U'\u2500');
  EXPECT_EQ(console.cell(1, 7).ch, 0xB3);
  EXPECT_EQ(shown(1, 7), U'\u2502');
}

TEST_F(ChartScreenTest, UsesTheColumnsOfAWiderTerminal) {
  Year();
  console.setWidth(132);
  PaintChart(session, *LoadChart(session));
  const ChartColumns k = ChartColumnsFor(132);
  EXPECT_GT(k.barCells, ChartColumnsFor(80).barCells);
  EXPECT_EQ(console.text(5, k.figures, 48), " $      2,000.00 $        750.00 $      1,250.00");
  EXPECT_EQ(k.figures + 47, 131);
  EXPECT_EQ(Count(5, k.inBar, k.inBar + k.barCells - 1, kFullBlock), k.barCells);
  // The bars at the top and bottom run on to the last column.
  EXPECT_EQ(console.cell(25, 132).ch, 219);

  console.press(kEsc);
  ChartScreen(session);
  // Leaving blanks the columns past 80, which the main screen does not paint.
  for (int row = 1; row <= 25; ++row)
    for (int col = 81; col <= 132; ++col)
      ASSERT_EQ(console.cell(row, col).ch, 0) << row << "," << col;
}

// A month of 150,000,000.00 is wider than the mask: every figure column
// widens by one, the bars give up a cell each, and no amount is cut or runs
// into the next column (months, totals and categories alike).
TEST_F(ChartScreenTest, AmountsOfNineDigitsShowWhole) {
  WriteLedger({Entry("05-02-26", "FO", -25000), Entry("05-01-26", "RE", -15000000000),
               Entry("03-01-26", "SA", 15000000000)});
  PaintChart(session, *LoadChart(session));
  const std::string full(11, '\xDB'), shade(11, '\xB0');
  EXPECT_EQ(console.text(2), "     Money in    Money out" + std::string(17, ' ') + "In" +
                                 std::string(14, ' ') + "Out" + std::string(14, ' ') + "Net ")
      << console.dump();
  EXPECT_EQ(console.text(5),
            " Mar " + full + " " + shade + " $ 150,000,000.00 $           0.00 $ 150,000,000.00 ");
  EXPECT_EQ(console.text(7, 29, 52), " $           0.00 $ 150,000,250.00 $-150,000,250.00 ");
  EXPECT_EQ(console.text(16, 1, 29), " Total" + std::string(23, ' '));
  EXPECT_EQ(console.text(16, 29, 52), " $ 150,000,000.00 $ 150,000,250.00 $        -250.00 ");
  // The net's minus is in Negative Amounts, as its digits.
  EXPECT_EQ(console.cell(16, 73).ch, '-');
  EXPECT_EQ(console.cell(16, 73).fg, session.canvas.colors[kNegativeAmounts]);
  EXPECT_EQ(console.text(19, 2, 16), "Rent            ");
  EXPECT_EQ(console.text(19, 54, 27), " $ 150,000,000.00 100.00 % ");
  EXPECT_EQ(console.text(20, 54, 27), " $         250.00   0.00 % ");
}

TEST_F(ChartScreenTest, AnEmptyLedgerHasNothingToChart) {
  WriteLedger({});
  ChartScreen(session);  // no key needed: the message goes after its pause
  EXPECT_NE(console.find("There are no records to chart").first, 0) << console.dump();
  EXPECT_EQ(console.pauses(), std::vector<int>{2});
  EXPECT_EQ(console.cell(13, 26).bg, session.canvas.colors[kWarningBoxBg]);
}

TEST_F(ChartScreenTest, OneMonthOnly) {
  WriteLedger({Entry("07-04-26", "FO", -1234)});
  PaintChart(session, *LoadChart(session));
  const ChartColumns k = ChartColumnsFor(80);
  EXPECT_EQ(console.text(9, 2, 3), "Jul");
  EXPECT_EQ(Count(9, k.outBar, k.outBar + k.barCells - 1, kFullBlock), k.barCells);
  EXPECT_EQ(Count(8, k.outBar, k.outBar + k.barCells - 1, kShade), k.barCells);
  EXPECT_EQ(console.text(16, k.figures, 48), " $          0.00 $         12.34 $        -12.34");
  EXPECT_EQ(console.text(19, 2, 16), "Food            ");
  EXPECT_EQ(TrimRight(console.text(19, 71, 10)), " 100.00 %");
}

// F8 on the main screen opens the chart; F4 from the chart opens the
// report dialog, whose Esc comes back to the chart; Esc or Left from the
// chart returns to the main screen.
TEST_F(ChartScreenTest, FromTheMainScreenAndToTheReportDialog) {
  Year();
  console.press({Ext(scan::F8), Ext(scan::F4)});
  EXPECT_THROW(MainScreen(session), ScriptExhausted);
  EXPECT_NE(console.find("(A)ll categories, or (S)elect ?").first, 0) << console.dump();

  console.press({Ext(scan::F8), Ext(scan::F4), kEsc});
  EXPECT_THROW(MainScreen(session), ScriptExhausted);
  EXPECT_EQ(console.text(5, 2, 3), "Mar") << console.dump();
  EXPECT_NE(console.find("Largest categories of money out").first, 0);

  for (const Key back : {kEsc, Ext(scan::Left)}) {
    console.press({Ext(scan::F8), back});
    EXPECT_THROW(MainScreen(session), ScriptExhausted);
    EXPECT_NE(console.find("4  2026 records for all categories").first, 0) << console.dump();
    EXPECT_EQ(console.find("Largest categories of money out").first, 0);
  }
}

}  // namespace
}  // namespace coinspring
