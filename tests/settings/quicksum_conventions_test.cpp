// QuickSum in books of the decimal comma: amounts typed with "," and shown
// with the group and decimal characters traded, and a misplaced mark typed
// again rather than read as another number.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "settings/quicksum.h"
#include "support/test_session.h"

namespace coinspring {
namespace {

using test::SessionTest;

// Currency counts ten-thousandths, so "12,5" is 125000. Digits past the fourth decimal round half
// to even: "2,50015" is 25001.5 units and becomes 25002, while "1.234,00005" is 12340000.5 and
// stays 12340000. A refused text gives 0, the same value as an empty one.
TEST(QuickSumCommaAmount, TheCommaIsThePointAndThePointGroupsThousands) {
  struct Case {
    const char* text;
    DecimalMark mark;
    Currency value;
  } const cases[] = {
      {"12,5", DecimalMark::Comma, 125000},
      {"1.234,5", DecimalMark::Comma, 12345000},
      {"-0,75", DecimalMark::Comma, -7500},
      {"0,00025", DecimalMark::Comma, 2},  // a half goes to the even neighbour
      {"1.234,00005", DecimalMark::Comma, 12340000},
      {"2,50015", DecimalMark::Comma, 25002},
      {"12.50", DecimalMark::Comma, 0},  // refused
      {"12,50", DecimalMark::Point, 0},  // refused
      {"1,234.00005", DecimalMark::Point, 12340000},
  };
  for (const Case& c : cases)
    EXPECT_EQ(QuickSumAmount(c.text, c.mark), c.value)
        << "'" << c.text << "' with " << DecimalChar(c.mark);
}

// At width 12 the grouped form of 99999999 needs 13 characters, so the group marks go first;
// 1000000000 does not fit even without them and takes the power-of-ten form.
TEST(QuickSumCommaMask, TheMarksTradePlacesAndTheWidthsStay) {
  struct Case {
    std::optional<Currency> value;
    const char* shown;
  } const cases[] = {
      {12350000, "    1.235,00"},     {-12345000, "   -1.234,50"},
      {999999990000, " 99999999,00"}, {10000000000000, "1,000000E+09"},
      {std::nullopt, "    overflow"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(QuickSumMask(c.value, 12, DecimalMark::Comma), c.shown)
        << (c.value ? std::to_string(*c.value) : "none");
}

class QuickSumCommaTest : public SessionTest {
 protected:
  // True means the calculator closed by itself; false means it wanted another key, which leaves
  // the screen as it stood for the checks.
  bool Run() {
    try {
      QuickSum(canvas(), 3, 63, DecimalMark::Comma);
      return true;
    } catch (const ScriptExhausted&) {
      return false;
    }
  }
};

TEST_F(QuickSumCommaTest, AmountsAreTypedAndShownWithTheComma) {
  // The lone Enter takes the operator "-", so the sum is 1000,50 - 0,25.
  console.type("1.000,5").press(kEnter).press(kEnter).type("0,25").press(kEnter);
  ASSERT_FALSE(Run());
  EXPECT_EQ(console.text(3, 65, 12), "    1.000,50");
  EXPECT_EQ(console.text(4, 65, 12), "        0,25");
  EXPECT_EQ(console.text(5, 63, 14), "=     1.000,25");
  EXPECT_EQ(console.beeps(), 0);
}

TEST_F(QuickSumCommaTest, AMisplacedMarkRingsAndIsTypedAgainFromEmpty) {
  console.type("12.50").press(kEnter);
  // A first amount of 0 would close the box and return true, so false shows the refused text was
  // not taken as 0.
  ASSERT_FALSE(Run());
  EXPECT_EQ(console.beeps(), 1);
  EXPECT_EQ(console.text(3, 66, 8), std::string(8, ' '));
  console.clear(7, 0);
  // The first Enter ends the 7, the second takes the operator.
  console.type("12.50").press(kEnter).type("7").press({kEnter, kEnter});
  ASSERT_FALSE(Run());
  EXPECT_EQ(console.text(3, 65, 12), "        7,00");
}

}  // namespace
}  // namespace coinspring
