#include "settings/quicksum.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "app/category_view.h"
#include "app/main_screen.h"
#include "ledger/text.h"
#include "support/test_session.h"

namespace coinspring {
namespace {

using test::Entry;
using test::SessionTest;

// The ends of the integer range, used below to reach overflow with the smallest possible step.
constexpr Currency kMax = std::numeric_limits<Currency>::max();
constexpr Currency kMin = std::numeric_limits<Currency>::min();

TEST(QuickSumAmount, TheLeadingNumberRoundedToFourDecimalsHalvesToEven) {
  struct Case {
    const char* text;
    Currency value;
  };
  const Case cases[] = {
      {"", 0},
      {"0", 0},
      {"-", 0},
      {".", 0},
      {"10", 100000},
      {"1234.5", 12345000},
      {"-5", -50000},
      {"0.5", 5000},
      {"99999999", 999999990000},
      {"1-2", 10000},
      {"1.5.5", 0},  // a second mark is refused, as in every amount field
      {"0.00005", 0},
      {"0.00015", 2},
      {"0.00025", 2},
      {"1.00005", 10000},
      {"-1.00005", -10000},
      {"-0.00015", -2},
      {"0.000051", 1},
      {"0.00006", 1},
      {"0.000049", 0},
      {"0.00005", 0},
      {"2.50005", 25000},
      {"2.50015", 25002},
  };
  for (const Case& c : cases) EXPECT_EQ(QuickSumAmount(c.text), c.value) << "'" << c.text << "'";
}

TEST(QuickSumResult, TheFourOperations) {
  // Both operands and the result are in units of 0.0001, so a product has to be divided by 10,000
  // and a dividend multiplied by it. 2.5 * 4 is 25000 * 40000 / 10000 = 100000, and 10 / 3 is
  // 100000 * 10000 / 30000, rounded to 33333.
  struct Case {
    Currency first;
    char op;
    Currency second;
    // Empty when there is no amount to give: the result leaves the range, the scaled dividend
    // does, or the divisor is 0.
    std::optional<Currency> result;
  };
  const Case cases[] = {
      {100000, '/', 30000, 33333},  // 10 / 3 = 3.3333
      {12345000, '+', 5000, 12350000},
      {1000000, '-', 1500000, -500000},
      {25000, '*', 40000, 100000},  // 2.5 * 4
      {-25000, '*', 40000, -100000},
      // Products rounded to four decimals, a half to the even neighbour.
      {1, '*', 5000, 0},    // 0.0001 * 0.5 = 0.00005
      {3, '*', 5000, 2},    // 0.00015
      {5, '*', 5000, 2},    // 0.00025
      {-3, '*', 5000, -2},  // -0.00015
      {7, '*', 1000, 1},    // 0.00007
      // Quotients rounded the same way.
      {1, '/', 20000, 0},    // 0.00005
      {3, '/', 20000, 2},    // 0.00015
      {-3, '/', 20000, -2},  // -0.00015
      {20000, '/', 30000, 6667},
      {-100000, '/', 30000, -33333},
      {100000, '/', -30000, -33333},
      {-100000, '/', -30000, 33333},
      {1, '/', -20000, 0},
      {3, '/', -20000, -2},
      // Outside the range of Currency.
      {999999990000, '*', 999999990000, std::nullopt},
      {kMax, '+', 1, std::nullopt},
      {kMin, '-', 1, std::nullopt},
      {kMax, '-', -1, std::nullopt},
      {kMin, '/', -1, std::nullopt},
      {kMax, '/', 1, std::nullopt},  // x10,000 leaves the range
      {kMax, '-', kMax, 0},
      {kMin, '+', kMax, -1},
      // Nothing to divide by.
      {100000, '/', 0, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(QuickSumResult(c.first, c.op, c.second), c.result)
        << c.first << " " << c.op << " " << c.second;
}

TEST(QuickSumMask, TwoDecimalsWithCommasThenWithoutThenLeadingDigits) {
  struct Case {
    std::optional<Currency> value;
    const char* shown;
  };
  const Case cases[] = {
      {33333, "        3.33"},
      {12350000, "    1,235.00"},
      {-12345000, "   -1,234.50"},
      {0, "        0.00"},
      {99999999900, "9,999,999.99"},
      // Eight nines, the largest amount that can be typed: without the commas.
      {999999990000, " 99999999.00"},
      {-99999990000, " -9999999.00"},
      {9999999999900, "999999999.99"},
      {-999999999900, "-99999999.99"},
      // Too wide even so: the leading digits and the power of ten, rounded
      // half away from zero.
      {10000000000000, "1.000000E+09"},
      {-1000000000000, "-1.00000E+08"},
      {9999999999950, "1.000000E+09"},  // 999,999,999.995 rounds up to the next power
      {12345674500000, "1.234567E+09"},
      {12345675000000, "1.234568E+09"},
      {99999999000000, "1.000000E+10"},  // 99,999,999 x 100
      {kMax, "9.223372E+14"},
      {kMin, "-9.22337E+14"},
      // No value: the result left the range of amounts.
      {std::nullopt, "    overflow"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(QuickSumMask(c.value), c.shown) << (c.value ? std::to_string(*c.value) : "none");
  // The two cases never look alike, however narrow.
  for (int width : {12, 8, 4})
    EXPECT_NE(QuickSumMask(kMax, width).find('E'), std::string::npos) << width;
}

class QuickSumTest : public SessionTest {
 protected:
  // Runs the calculator at the anchor the screens use; false when it asked
  // for a key after the script ran out.
  bool Run() {
    // Running out of keys is the normal way to stop in the middle of the calculator. The exception
    // is caught here so that a test can go on to read the screen.
    try {
      QuickSum(canvas(), 3, 63);
      return true;
    } catch (const ScriptExhausted&) {
      return false;
    }
  }

  // Types an amount and ends the field with Enter.
  void Amount(const std::string& text) { console.type(text).press(kEnter); }
  // Steps the operator from "-" with Down arrows, then takes it with Enter.
  void Operator(int downs) {
    // The steps count from the operator showing, in the cycle "-", "+", "*", "/". A new calculator
    // starts at "-", so 3 gives "/"; after Again the count starts at the operator used last.
    for (int i = 0; i < downs; ++i) console.press(Ext(scan::Down));
    console.press(kEnter);
  }

  // These read fixed places inside the box for the anchor at row 3, column 63. The amounts are 12
  // wide from column 65; the result is 14 wide because it starts with "=" in the operator's
  // column.
  std::string First() const { return console.text(3, 65, 12); }
  std::string Op() const { return console.text(4, 63, 1); }
  std::string Second() const { return console.text(4, 65, 12); }
  std::string Result() const { return console.text(5, 63, 14); }
  std::string BottomFrame() const { return console.text(6, 61, 18); }
};

TEST_F(QuickSumTest, TheBox) {
  // No key is queued, so the calculator stops at the first field with the box freshly drawn.
  ASSERT_FALSE(Run());
  const ColorTable& colors = canvas().colors;
  EXPECT_EQ(console.cell(2, 61).ch, 201);
  EXPECT_EQ(console.cell(2, 78).ch, 187);
  EXPECT_EQ(console.cell(6, 61).ch, 200);
  EXPECT_EQ(console.cell(6, 78).ch, 188);
  EXPECT_EQ(console.cell(7, 62).ch, 176);  // shadow
  EXPECT_EQ(console.cell(3, 79).ch, 176);
  EXPECT_EQ(console.text(2, 64, 12), "  QuickSum  ");
  EXPECT_EQ(Fg(2, 61), colors[kPositiveAmounts]);
  EXPECT_EQ(Bg(2, 61), colors[kMainBarBg]);
  // The first field, 8 wide, with the cursor at its start.
  EXPECT_EQ(console.cursorState().row, 3);
  EXPECT_EQ(console.cursorState().col, 66);
  EXPECT_TRUE(console.cursorState().visible);
  EXPECT_EQ(Bg(3, 66), colors[kMainBarBg]);
}

// What closes the calculator is a first amount of 0, however it came about: "0" and "-" both read
// as 0.
TEST_F(QuickSumTest, EnterOrEscOnTheEmptyFirstFieldCloses) {
  console.press(kEnter);
  EXPECT_TRUE(Run());
  console.press(kEsc);
  EXPECT_TRUE(Run());
  Amount("0");
  EXPECT_TRUE(Run());
  Amount("-");
  EXPECT_TRUE(Run());
  // Four runs share one queue, so a key left over would mean that one of them closed too early.
  EXPECT_EQ(console.pendingKeys(), 0u);
}

TEST_F(QuickSumTest, TenDividedByThree) {
  Amount("10");
  ASSERT_FALSE(Run());
  EXPECT_EQ(First(), "       10.00");
  EXPECT_EQ(Op(), "-");
  // While the operator is chosen the bottom frame carries this hint; the question about going on
  // replaces it once there is a result.
  EXPECT_EQ(console.text(6, 64, 12), " (DN Arrow) ");

  Amount("10");
  Operator(3);
  Amount("3");
  ASSERT_FALSE(Run());
  EXPECT_EQ(First(), "       10.00");
  EXPECT_EQ(Op(), "/");
  EXPECT_EQ(Second(), "        3.00");
  EXPECT_EQ(Result(), "=         3.33");
  // The result line has the colour of negative amounts even though 3.33 is positive.
  EXPECT_EQ(Fg(5, 63), canvas().colors[kNegativeAmounts]);
  EXPECT_EQ(Bg(5, 63), canvas().colors[kMainBarBg]);
  EXPECT_EQ(console.text(6, 63, 14), " Again? (y/N) ");
  EXPECT_EQ(Fg(6, 64), canvas().colors[kPositiveAmounts]);

  // Any key but y closes it.
  Amount("10");
  Operator(3);
  Amount("3");
  console.press(Ch('n'));
  EXPECT_TRUE(Run());
}

TEST_F(QuickSumTest, TheOperatorCycles) {
  // Four steps lead back to "-", so the fifth entry repeats the first.
  const char* shown[] = {"-", "+", "*", "/", "-"};
  for (int downs = 0; downs < 5; ++downs) {
    Amount("6");
    for (int i = 0; i < downs; ++i) console.press(Ext(scan::Down));
    ASSERT_FALSE(Run());
    EXPECT_EQ(Op(), shown[downs]) << downs << " Down arrows";
  }
  // Other keys do nothing while the operator is chosen.
  Amount("6");
  // The single Down moves to "+", so 6 and 4 give 10.00. Had Up moved the operator or Esc closed
  // the box, the result below would differ.
  console.press({Ch('x'), Ext(scan::Up), kEsc, Ext(scan::Down)});
  Operator(0);
  Amount("4");
  ASSERT_FALSE(Run());
  EXPECT_EQ(Result(), "=        10.00");
}

TEST_F(QuickSumTest, SumsAndProducts) {
  Amount("1234.5");
  Operator(1);
  Amount("0.5");
  ASSERT_FALSE(Run());
  EXPECT_EQ(Result(), "=     1,235.00");

  // The operator is not remembered from one call to the next: each of these runs counts its steps
  // from "-" again.
  Amount("-5");
  Operator(2);
  Amount("2.5");
  ASSERT_FALSE(Run());
  EXPECT_EQ(First(), "       -5.00");
  EXPECT_EQ(Result(), "=       -12.50");

  Amount("100");
  Operator(0);
  Amount("150");
  ASSERT_FALSE(Run());
  EXPECT_EQ(Result(), "=       -50.00");
}

TEST_F(QuickSumTest, AgainMakesTheResultTheFirstAmount) {
  // 100 + 50, Again: Enter keeps "+" and only the second amount is asked.
  Amount("100");
  Operator(1);
  Amount("50");
  // The keys end right after the answer, so the run stops at the operator, before a second amount
  // is asked for.
  console.press(Ch('y'));
  ASSERT_FALSE(Run());
  EXPECT_EQ(First(), "      150.00");
  EXPECT_EQ(Op(), "+");
  EXPECT_EQ(Second(), std::string(12, ' '));  // the interior was cleared
  EXPECT_EQ(Result(), std::string(14, ' '));
  EXPECT_EQ(BottomFrame().substr(3, 12), " (DN Arrow) ");

  Amount("100");
  Operator(1);
  Amount("50");
  // The capital letter is accepted as well as the small one.
  console.press(Ch('Y'));
  Operator(0);
  Amount("25");
  ASSERT_FALSE(Run());
  EXPECT_EQ(First(), "      150.00");
  EXPECT_EQ(Second(), "       25.00");
  EXPECT_EQ(Result(), "=       175.00");
}

// The mask cuts only what is shown. The amount carried on is 33333 units, and 33333 * 300000000 /
// 10000 is 999990000, or 99,999.00.
TEST_F(QuickSumTest, TheResultGoesOnWithItsFourDecimals) {
  // 10 / 3 = 3.3333, shown as 3.33; times 30,000 it is 99,999.00 (not
  // 99,900.00 as from 3.33, nor 100,000.00 as from a third).
  Amount("10");
  Operator(3);
  Amount("3");
  console.press(Ch('y'));
  Operator(3);  // "/" on to "*"
  Amount("30000");
  ASSERT_FALSE(Run());
  EXPECT_EQ(First(), "        3.33");
  EXPECT_EQ(Op(), "*");
  EXPECT_EQ(Result(), "=    99,999.00");
}

TEST_F(QuickSumTest, HalvesGoToTheEvenNeighbour) {
  // 0.0001 * 0.5 = 0.00005 is 0; times 10,000 it stays 0 (away from zero
  // it would be 1.00).
  Amount("0.0001");
  Operator(2);
  Amount("0.5");
  // A result of 0 carried on by Again is a valid first amount and does not close the calculator,
  // unlike a 0 typed there.
  console.press(Ch('y'));
  Operator(0);
  Amount("10000");
  ASSERT_FALSE(Run());
  EXPECT_EQ(Result(), "=         0.00");
  // 0.0003 * 0.5 = 0.00015 is 0.0002.
  Amount("0.0003");
  Operator(2);
  Amount("0.5");
  console.press(Ch('y'));
  Operator(0);
  Amount("10000");
  ASSERT_FALSE(Run());
  EXPECT_EQ(Result(), "=         2.00");
}

TEST_F(QuickSumTest, ZeroAsTheSecondAmountStartsAfresh) {
  // 10 / 0: no division; a new box, operator "-", a new first amount.
  Amount("10");
  Operator(3);
  Amount("0");
  ASSERT_FALSE(Run());
  EXPECT_EQ(First(), "        " + std::string(4, ' '));
  EXPECT_EQ(console.cursorState().row, 3);
  EXPECT_EQ(Op(), " ");
  EXPECT_EQ(Result(), std::string(14, ' '));

  Amount("10");
  Operator(3);
  Amount("");  // nothing is 0 too
  // This lands in the first field of the new box, not in the second field of the division.
  Amount("5");
  ASSERT_FALSE(Run());
  EXPECT_EQ(First(), "        5.00");
  EXPECT_EQ(Op(), "-");

  // An amount that rounds to 0 is 0.
  Amount("10");
  Operator(3);
  Amount("0.00004");
  // The small divisor has read as 0 and brought up a new box, so this Enter meets an empty first
  // field and closes it.
  console.press(kEnter);
  EXPECT_TRUE(Run());
  EXPECT_EQ(console.pendingKeys(), 0u);
}

TEST_F(QuickSumTest, OnlyAResultBeyondTheRangeShowsOverflow) {
  // 99,999,999 x 99,999,999 leaves the range of amounts.
  Amount("99999999");
  Operator(2);
  Amount("99999999");
  ASSERT_FALSE(Run());
  EXPECT_EQ(First(), " 99999999.00");
  EXPECT_EQ(Second(), " 99999999.00");
  EXPECT_EQ(Result(), "=     overflow");
  // Again then starts afresh: Enter on the first field closes.
  Amount("99999999");
  Operator(2);
  Amount("99999999");
  console.press({Ch('y'), kEnter});
  EXPECT_TRUE(Run());
  EXPECT_EQ(console.pendingKeys(), 0u);

  // 99,999,999 x 100 is an amount, only too wide for the mask: its leading
  // digits.
  Amount("99999999");
  Operator(2);
  Amount("100");
  ASSERT_FALSE(Run());
  EXPECT_EQ(Result(), "= 1.000000E+10");
  // It goes on as the first amount, whole; divided by 1000 it shows again.
  Amount("99999999");
  Operator(2);
  Amount("100");
  console.press(Ch('y'));
  Operator(1);  // "*" on to "/"
  Amount("1000");
  ASSERT_FALSE(Run());
  EXPECT_EQ(First(), "1.000000E+10");
  EXPECT_EQ(Result(), "= 9,999,999.90");
}

TEST_F(QuickSumTest, OnlyTheBoxChanges) {
  // Fills the screen with a marker, so that a stray write outside the box shows up after a full
  // round with Again.
  for (int r = 1; r <= kScreenRows; ++r)
    for (int col = 1; col <= kScreenCols; ++col) console.put(r, col, 'x', 1, 2);
  Amount("10");
  Operator(3);
  Amount("3");
  console.press(Ch('y'));
  Operator(0);
  Amount("2");
  console.press(Ch('n'));
  ASSERT_TRUE(Run());
  for (int r = 1; r <= kScreenRows; ++r)
    for (int col = 1; col <= kScreenCols; ++col) {
      const bool box = r >= 2 && r <= 6 && col >= 61 && col <= 78;
      // The shadow lies one row down and one column right of the box, so the cells at row 2,
      // column 79 and row 7, column 61 must still hold the marker.
      const bool shadow = (r == 7 && col >= 62 && col <= 79) || (col == 79 && r >= 3 && r <= 7);
      if (box || shadow) continue;
      EXPECT_EQ(console.cell(r, col).ch, 'x') << r << "," << col;
    }
}

// Runs the calculator from inside its host screens, with two ledger entries whose texts show
// whether the host has been drawn again.
class QuickSumHostsTest : public SessionTest {
 protected:
  QuickSumHostsTest() {
    session.personal.setCurrency('$');
    WriteCategories({{"FO", "Food            "}});
    WriteLedger({Entry("03-05-26", "FO", -1250, "bread"), Entry("03-04-26", "FO", -300, "milk")});
  }

  // Expects the calculator to be open already, so the Space that opens it must be queued first. It
  // ends at the question, leaving the answer to the caller.
  void TenByThree() {
    console.type("10").press(kEnter);
    console.press({Ext(scan::Down), Ext(scan::Down), Ext(scan::Down), kEnter});
    console.type("3").press(kEnter);
  }
};

TEST_F(QuickSumHostsTest, SpaceOnTheMainScreen) {
  console.press(Key::Char(' '));
  TenByThree();
  // Here the exception passes out through the host screen and the box stays on the console to be
  // read.
  ASSERT_THROW(MainScreen(session), ScriptExhausted);
  EXPECT_EQ(console.text(2, 64, 12), "  QuickSum  ");
  EXPECT_EQ(console.text(5, 63, 14), "=         3.33");

  // After the calculator the main screen is rebuilt over it.
  console.press(Key::Char(' '));
  TenByThree();
  console.press(Ch('n'));
  ASSERT_THROW(MainScreen(session), ScriptExhausted);
  // The pair of zeros means that the text was not found.
  EXPECT_EQ(console.find("QuickSum"), (std::pair<int, int>{0, 0})) << console.dump();
  EXPECT_NE(console.find("bread"), (std::pair<int, int>{0, 0}));
}

TEST_F(QuickSumHostsTest, SpaceInTheCategoryView) {
  console.press(Key::Char(' '));
  TenByThree();
  ASSERT_THROW(CategoryLedgerView(session, "Food            ", "FO"), ScriptExhausted);
  EXPECT_EQ(console.text(2, 64, 12), "  QuickSum  ");
  EXPECT_EQ(console.text(5, 63, 14), "=         3.33");

  console.press(Key::Char(' '));
  TenByThree();
  // With the calculator closed, the keys run out in the category view itself, after it has been
  // drawn again.
  console.press(Ch('n'));
  ASSERT_THROW(CategoryLedgerView(session, "Food            ", "FO"), ScriptExhausted);
  EXPECT_EQ(console.find("QuickSum"), (std::pair<int, int>{0, 0})) << console.dump();
  EXPECT_NE(console.find("bread"), (std::pair<int, int>{0, 0}));
  EXPECT_NE(console.find("milk"), (std::pair<int, int>{0, 0}));
}

}  // namespace
}  // namespace coinspring
