// The chart behind F8 in the real program under tmux: at 80x25 and on a
// wider terminal, back with Esc, and for an empty ledger.
#include <string>

#include "e2e/program_harness.h"
#include "e2e/tmux_session.h"
#include "ledger/records.h"

namespace coinspring::e2e {
namespace {

// Packs one category with the program's own PackCategory, so that joined results form a CATS.DAT.
// Callers pad the name with blanks to 16 characters, and the chart rows are later compared with
// that padding.
std::string CategoryBytes(const std::string& code, const std::string& name) {
  CategoryRecord c;
  c.code = code;
  c.name = name;
  const auto b = PackCategory(c);
  return std::string(b.begin(), b.end());
}

// March: salary 2,000.00, rent 500.00, food 250.00; May: food 1,000.00.
void WriteYear(const std::filesystem::path& data, bool oneMonth = false) {
  // Amounts are in ten-thousandths: 20000000 is 2,000.00 and -123400 is -12.34, the minus being
  // money out. Call this before launch(), or after quit() and before the next launch, so that no
  // running program has the files in use.
  const std::string yy = ThisYear().substr(2);
  WriteFile(data / (ThisYear() + "CATS.DAT"), CategoryBytes("FO", "Food            ") +
                                                  CategoryBytes("RE", "Rent            ") +
                                                  CategoryBytes("SA", "Salary          "));
  std::string ledger;
  if (oneMonth) {
    ledger = LedgerBytes("07-04-" + yy, "FO", -123400, "");
  } else {
    // Records go in newest first. March's money out is split over two records and two categories,
    // so its 750.00 appears only if the chart adds them up.
    ledger = LedgerBytes("05-02-" + yy, "FO", -10000000, "") +
             LedgerBytes("03-20-" + yy, "FO", -2500000, "") +
             LedgerBytes("03-10-" + yy, "RE", -5000000, "") +
             LedgerBytes("03-01-" + yy, "SA", 20000000, "");
  }
  WriteFile(data / (ThisYear() + "CWL.DAT"), ledger);
}

TEST(Chart, F8ShowsTheYearAt80x25AndEscReturns) {
  COINSPRING_REQUIRE_TMUX();
  Program p;
  WriteYear(p.data());
  TmuxSession& t = p.launch();
  ASSERT_TRUE(t.waitForText("records for all categories"));
  t.sendKey("F8");
  ASSERT_TRUE(t.waitForText("Largest categories of money out"));
  // A month m stands on row m + 2. Both bars are 12 cells wide and share one scale, the largest
  // amount: 2,000.00 fills all 12, while 750.00 gives 12 * 750 / 2000 = 4.5, so four full blocks,
  // a half block and seven shaded cells.
  EXPECT_EQ(t.line(5),
            " Mar \u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588"
            " \u2588\u2588\u2588\u2588\u258C\u2591\u2591\u2591\u2591\u2591\u2591\u2591"
            "  $      2,000.00 $        750.00 $      1,250.00");
  EXPECT_EQ(Cells(t, 16, 1, 79),
            " Total                          $      2,000.00 $      1,750.00 $        250.00");
  // Largest money out first: Food has 250.00 + 1,000.00 = 1,250.00, ahead of Rent with 500.00,
  // though Rent was the larger in March.
  EXPECT_EQ(Cells(t, 19, 1, 17), " Food            ");
  EXPECT_EQ(Cells(t, 20, 1, 17), " Rent            ");
  // Money in and money out in two colours.
  EXPECT_NE(t.cellAt(5, 6).fg, t.cellAt(5, 19).fg);
  EXPECT_EQ(t.cellAt(5, 6).text, "\u2588");
  t.sendKey("Escape");
  ASSERT_TRUE(t.waitForTextGone("Largest categories of money out"));
  ASSERT_TRUE(t.waitForText("records for all categories"));
  p.quit();
}

TEST(Chart, UsesTheWholeWidthOfAWiderTerminal) {
  COINSPRING_REQUIRE_TMUX();
  Program p;
  WriteYear(p.data());
  // Resized before launch, so the program starts at this size and no resize while running is
  // involved.
  p.tmux().resize(132, 43);
  TmuxSession& t = p.launch();
  ASSERT_TRUE(t.waitForText("records for all categories"));
  t.sendKey("F8");
  ASSERT_TRUE(t.waitForText("Largest categories of money out"));
  // The figures end at column 131; the bars grew.
  EXPECT_EQ(Cells(t, 5, 84, 48), " $      2,000.00 $        750.00 $      1,250.00") << t.screen();
  // The 52 extra columns go to the two bars, 26 each: 12 + 26 = 38 cells, so the full bar of money
  // in covers columns 6 to 43.
  EXPECT_EQ(Cells(t, 5, 6, 1), "\u2588");
  EXPECT_EQ(Cells(t, 5, 43, 1), "\u2588");
  EXPECT_EQ(Cells(t, 16, 84, 48), " $      2,000.00 $      1,750.00 $        250.00");
  // The Left key closes the chart as Esc does.
  t.sendKey("Left");
  ASSERT_TRUE(t.waitForTextGone("Largest categories of money out"));
  ASSERT_TRUE(t.waitForText("records for all categories"));
  // Nothing of the chart stays: the main screen, which grows with the
  // terminal too, covers every cell, and no bar of the chart is left
  // between its bars.
  const std::vector<std::string> rows = t.lines();
  ASSERT_EQ(rows.size(), 43u) << t.screen();
  // Indexes count from 0, so this checks terminal rows 2 to 41 of 43 and skips the main screen's
  // own bars at the top and bottom. Adding 2 to r, not subtracting it from the unsigned size,
  // cannot wrap around.
  for (std::size_t r = 1; r + 2 < rows.size(); ++r)
    EXPECT_EQ(rows[r].find("\u2588"), std::string::npos) << rows[r];
  EXPECT_EQ(Cells(t, 2, 132, 1), "\u2510") << t.screen();
  p.quit();
}

TEST(Chart, AnEmptyLedgerAndALedgerOfOneMonth) {
  COINSPRING_REQUIRE_TMUX();
  Program p;
  TmuxSession& t = p.launch();
  ASSERT_TRUE(t.waitForText("records for all categories"));
  t.sendKey("F8");
  ASSERT_TRUE(t.waitForText("There are no records to chart"));
  // No key is sent here: the message must go away by itself.
  ASSERT_TRUE(t.waitForTextGone("There are no records to chart"));
  ASSERT_TRUE(t.waitForText("records for all categories"));
  p.quit();

  WriteYear(p.data(), true);
  // The returned session is not taken; t from the first launch goes on serving the second run.
  p.launch();
  ASSERT_TRUE(t.waitForText("records for all categories"));
  t.sendKey("F8");
  ASSERT_TRUE(t.waitForText("Largest categories of money out"));
  EXPECT_EQ(Cells(t, 9, 1, 4), " Jul");
  // With no money in at all, the net is the money out with a minus.
  EXPECT_EQ(Cells(t, 16, 1, 79),
            " Total                          $          0.00 $         12.34 $        -12.34");
  EXPECT_EQ(Cells(t, 19, 1, 17), " Food            ");
  t.sendKey("Escape");
  ASSERT_TRUE(t.waitForText("records for all categories"));
  p.quit();
}

// A month of 150,000,000.00: each figure column one wider, every amount
// whole and in its column, the net's minus on the screen.
TEST(Chart, AmountsOfNineDigitsShowWholeAt80x25) {
  COINSPRING_REQUIRE_TMUX();
  Program p;
  const std::string yy = ThisYear().substr(2);
  WriteFile(p.data() / (ThisYear() + "CATS.DAT"),
            CategoryBytes("RE", "Rent            ") + CategoryBytes("SA", "Salary          "));
  // 1500000000000 is 150,000,000.00 in ten-thousandths, far beyond 32 bits. The small rent in
  // March keeps the totals from cancelling out: the net is -250.00, not zero.
  WriteFile(p.data() / (ThisYear() + "CWL.DAT"),
            LedgerBytes("05-01-" + yy, "RE", -1500000000000, "") +
                LedgerBytes("03-02-" + yy, "RE", -2500000, "") +
                LedgerBytes("03-01-" + yy, "SA", 1500000000000, ""));
  TmuxSession& t = p.launch();
  ASSERT_TRUE(t.waitForText("records for all categories"));
  t.sendKey("F8");
  ASSERT_TRUE(t.waitForText("Largest categories of money out"));
  EXPECT_EQ(Cells(t, 2, 1, 80),
            "     Money in    Money out                 In              Out              Net ")
      << t.screen();
  // Three figures of 17 columns and a closing blank make 52. They still end at column 79 but start
  // at 29 instead of 32, so the bars give up the three columns.
  EXPECT_EQ(Cells(t, 5, 29, 52), " $ 150,000,000.00 $         250.00 $ 149,999,750.00 ");
  EXPECT_EQ(Cells(t, 7, 29, 52), " $           0.00 $ 150,000,000.00 $-150,000,000.00 ");
  EXPECT_EQ(Cells(t, 16, 1, 80),
            " Total                       $ 150,000,000.00 $ 150,000,250.00 $        -250.00 ");
  // Rent is the only category with money out, so its share is 100.00 % and its bar fills all 35
  // cells, columns 19 to 53.
  EXPECT_EQ(Cells(t, 19, 1, 80),
            " Rent             \u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588"
            "\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588"
            "\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588"
            "\u2588 $ 150,000,250.00 100.00 % ");
  // The minus shows in the colour of the net's digits.
  EXPECT_EQ(t.cellAt(16, 73).text, "-");
  EXPECT_EQ(t.cellAt(16, 73).fg, t.cellAt(16, 74).fg);
  // Column 40 is a digit of the total money in, so a negative net must differ in colour from that
  // figure.
  EXPECT_NE(t.cellAt(16, 73).fg, t.cellAt(16, 40).fg);
  t.sendKey("Escape");
  ASSERT_TRUE(t.waitForText("records for all categories"));
  p.quit();
}

// With code page 858 a category name's 0xD5 is the euro sign on the
// terminal, while the bars keep the blocks of 437.
TEST(Chart, NamesShowInCodePage858AndTheBarsStayBlocks) {
  COINSPRING_REQUIRE_TMUX();
  Program p("xterm-256color", "", {{"COINSPRING_CODEPAGE", "858"}});
  const std::string yy = ThisYear().substr(2);
  // In code page 437 the same byte is a box-drawing corner, so the euro sign shows that the
  // setting reached the names.
  WriteFile(p.data() / (ThisYear() + "CATS.DAT"),
            CategoryBytes("FO", "Fuel \xD5          ") + CategoryBytes("SA", "Salary          "));
  WriteFile(p.data() / (ThisYear() + "CWL.DAT"),
            LedgerBytes("03-02-" + yy, "FO", -2900000, "") +
                LedgerBytes("03-01-" + yy, "SA", 10000000, ""));
  TmuxSession& t = p.launch();
  ASSERT_TRUE(t.waitForText("records for all categories"));
  t.sendKey("F8");
  ASSERT_TRUE(t.waitForText("Largest categories of money out"));
  EXPECT_EQ(Cells(t, 19, 1, 17), " Fuel \u20AC          ");
  // 290.00 of 1,000.00: seven half cells of twelve.
  EXPECT_EQ(Cells(t, 5, 19, 12),
            "\u2588\u2588\u2588\u258C\u2591\u2591\u2591\u2591\u2591\u2591\u2591\u2591");
  t.sendKey("Escape");
  ASSERT_TRUE(t.waitForTextGone("Largest categories of money out"));
  ASSERT_TRUE(t.waitForText("records for all categories"));
  p.quit();
}

}  // namespace
}  // namespace coinspring::e2e
