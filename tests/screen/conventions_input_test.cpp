// The toolkit in books of other conventions: dates typed day first and
// shown "DD.MM.YY", amounts typed and shown with the decimal comma, and the
// other mark never dropped from an amount field.
#include <gtest/gtest.h>

#include <limits>

#include "screen/box.h"
#include "screen/entry_fields.h"
#include "screen/input.h"
#include "screen/ledger_rows.h"
#include "screen/text.h"
#include "support/test_session.h"

namespace coinspring {
namespace {

using test::Entry;
using test::SessionTest;

constexpr Conventions kDayFirstComma{.dates = DateOrder::DMY, .decimalMark = DecimalMark::Comma};

class DayFirstDateTest : public SessionTest {
 protected:
  std::string Date(std::string_view typed, std::initializer_list<Key> more = {kEnter}) {
    console.type(typed);
    console.press(more);
    return EnterDate(canvas(), clock, session.year, 10, 13, DateOrder::DMY);
  }
};

TEST_F(DayFirstDateTest, TheOfferedDateIsShownDayFirstAndTakenAsStored) {
  // Today is 15 March 2026.
  EXPECT_EQ(Date(""), "03-15-26");
  EXPECT_EQ(console.text(10, 13, 8), "15.03.26");
  EXPECT_EQ(Date("", {kEsc}), "03-15-26");
  // A common year in use offers 29 February as the 28th, day first.
  clock.set("02-29-2028");
  session.year = 2027;
  EXPECT_EQ(Date(""), "02-28-27");
  EXPECT_EQ(console.text(10, 13, 8), "28.02.27");
}

TEST_F(DayFirstDateTest, TheDayIsTypedFirstAndTheDateStoredMonthFirst) {
  struct Case {
    const char* typed;
    const char* stored;
    const char* shown;
  } const cases[] = {
      {"0601", "01-06-26", "06.01.26"},  // 6 January, not 1 June
      {"3112", "12-31-26", "31.12.26"},
      {"509", "09-05-26", "05.09.26"},  // a day digit above 3 completes the day
      {"495", "05-04-26", "04.05.26"},  // any month key but 1 gives month 0x
      {"1011", "11-10-26", "10.11.26"},
      {"0205"
       "1112",
       "12-11-26", "11.12.26"},  // a second date after the first replaces it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(Date(c.typed), c.stored);
    EXPECT_EQ(console.text(10, 13, 8), c.shown);
    EXPECT_EQ(console.beeps(), 0);
    EXPECT_EQ(console.pendingKeys(), 0u);
  }
}

TEST_F(DayFirstDateTest, ADayTheMonthLacksOrAWrongKeyRingsAndStartsFromToday) {
  struct Case {
    int year;
    std::vector<Key> keys;
  } const cases[] = {
      {2026, {Ch('2'), Ch('9'), Ch('0'), Ch('2')}},  // 29 February of a common year
      {2026, {Ch('3'), Ch('1'), Ch('0'), Ch('4')}},  // 31 April
      {2026, {Ch('0'), Ch('0'), Ch('0'), Ch('1')}},  // day 00
      {2026, {Ch('0'), Ch('5'), Ch('1'), Ch('3')}},  // month 13
      {2026, {Ch('0'), Ch('5'), Ch('0'), Ch('0')}},  // month 00
      {2026, {Ch('x'), Ch('5'), Ch('0'), Ch('1')}},  // no digit for the day's first
      {2026, {Ch('1'), Ext(scan::Up), Ch('0'), Ch('1')}},
      {2026, {Ch('1'), Ch('5'), Ch('0'), Ch('x')}},  // no digit for the month's second
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(&c - cases));
    session.year = c.year;
    const int beeps = console.beeps();
    for (Key k : c.keys) console.press(k);
    console.press(kEnter);
    EXPECT_EQ(EnterDate(canvas(), clock, session.year, 10, 13, DateOrder::DMY), "03-15-26");
    EXPECT_EQ(console.text(10, 13, 8), "15.03.26");
    EXPECT_EQ(console.beeps() - beeps, 1);
    EXPECT_EQ(console.pendingKeys(), 0u);
  }
  // 29 February in a leap year passes.
  session.year = 2028;
  EXPECT_EQ(Date("2902"), "02-29-28");
}

TEST_F(DayFirstDateTest, TheDateSoFarIsShownAfterEachKey) {
  struct Case {
    const char* typed;
    const char* shown;
  } const cases[] = {
      {"1", "1       "}, {"15", "15.     "}, {"151", "15.1    "},
      {"7", "07.     "}, {"72", "07.0    "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    console.clear(7, 0);
    console.type(c.typed);
    EXPECT_THROW(EnterDate(canvas(), clock, session.year, 10, 13, DateOrder::DMY), ScriptExhausted);
    EXPECT_EQ(console.text(10, 13, 8), c.shown);
  }
}

// An amount field left with Enter, in books of either mark: the value taken,
// or the bell and the field typed again from empty. After a refusal "7" is
// typed alone: it gives 7 only when the field was empty.
class AmountFieldTest : public SessionTest {};

TEST_F(AmountFieldTest, TheOtherMarkIsTakenOnlyAsAThousandsSeparator) {
  constexpr Currency kRefused = std::numeric_limits<Currency>::max();
  struct Case {
    DecimalMark mark;
    const char* typed;
    Currency value;  // kRefused: the bell, typed again
  } const cases[] = {
      // Books of the decimal point.
      {DecimalMark::Point, "850.00", 8500000},
      {DecimalMark::Point, "-14.82", -148200},
      {DecimalMark::Point, "12", 120000},
      {DecimalMark::Point, "2,845.60", 28456000},  // taken as thousands
      {DecimalMark::Point, "1,234,567", 12345670000},
      {DecimalMark::Point, "850,00", kRefused},  // a group of two
      {DecimalMark::Point, "-14,82", kRefused},
      {DecimalMark::Point, "2.845,60", kRefused},
      {DecimalMark::Point, "1,2345", kRefused},
      {DecimalMark::Point, "1234,567", kRefused},  // a first group of four
      {DecimalMark::Point, ",5", kRefused},
      {DecimalMark::Point, "1.5,000", kRefused},  // the other mark among the decimals
      // Books of the decimal comma.
      {DecimalMark::Comma, "850,00", 8500000},
      {DecimalMark::Comma, "-14,82", -148200},
      {DecimalMark::Comma, "2.845,60", 28456000},  // taken as thousands
      {DecimalMark::Comma, "1.000", 10000000},
      {DecimalMark::Comma, "1.234.567", 12345670000},
      {DecimalMark::Comma, "850.00", kRefused},
      {DecimalMark::Comma, "2,845.60", kRefused},
      {DecimalMark::Comma, "0.500", kRefused},  // a first group with a leading zero
      {DecimalMark::Comma, ".5", kRefused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + " with \"" + DecimalChar(c.mark) + "\"");
    console.clear(7, 0);
    const int beeps = console.beeps();
    std::string text;
    console.type(c.typed).press(kEnter);
    if (c.value == kRefused) console.type("7").press(kEnter);
    const Currency value = AskAmount(canvas(), text, 11, 20, 10, c.mark);
    EXPECT_EQ(console.pendingKeys(), 0u);
    if (c.value == kRefused) {
      EXPECT_EQ(value, 70000);
      EXPECT_EQ(text, "7");
      EXPECT_EQ(console.text(11, 20, 10), "7         ");
      EXPECT_EQ(console.beeps() - beeps, 1);
    } else {
      EXPECT_EQ(value, c.value);
      EXPECT_EQ(text, c.typed);
      EXPECT_EQ(console.beeps(), beeps);
    }
  }
}

TEST_F(AmountFieldTest, AnAmountFieldTakesTheCommaANumericFieldDoesNot) {
  console.type("1,5x ").press(kEnter);
  EXPECT_EQ(EditField(canvas(), FieldMode::Amount, "", 5, 5, 8).text, "1,5");
  console.type("1,5x ").press(kEnter);
  EXPECT_EQ(EditField(canvas(), FieldMode::Numeric, "", 5, 5, 8).text, "15");
}

class ConventionsShownTest : public SessionTest {};

TEST_F(ConventionsShownTest, ALedgerRowShowsTheDateDayFirstAndTheAmountWithTheComma) {
  const std::vector<LedgerRecord> rows = {Entry("01-06-26", "RE", -284560, "rent"),
                                          Entry("03-07-26", "SA", 123456789, "pay")};
  int row = 3;
  ShowLedgerRows(canvas(), rows, row, 5, 24, '$', kDayFirstComma);
  EXPECT_EQ(console.text(3, 5, 34), "06.01.26 $      2.845,60  RE  rent");
  EXPECT_EQ(console.text(4, 5, 34), "07.03.26 $  1.234.567,89  SA  pay ");
  // A damaged date is shown as it is stored.
  row = 5;
  ShowLedgerRows(canvas(), std::vector<LedgerRecord>{Entry("3/7/26  ", "RE", 0)}, row, 5, 24, '$',
                 kDayFirstComma);
  EXPECT_EQ(console.text(5, 5, 8), "3/7/26  ");
}

TEST_F(ConventionsShownTest, TheTotalAndTheMoneyOfACardUseTheBooksMark) {
  GotoXY(canvas(), 24, 1);
  WriteTotaling(canvas(), '$', -123456789, DecimalMark::Comma);
  EXPECT_EQ(console.text(24, 1, 27), " (Totaling $     12.345,68)");
  GotoXY(canvas(), 11, 14);
  WriteMoney(canvas(), '$', 5000, DecimalMark::Point);
  EXPECT_EQ(console.text(11, 14, 15), "$          0.50");
}

TEST_F(ConventionsShownTest, TheBarsShowTodayInTheBooksOrder) {
  ShowFunctionBar(canvas(), BarMode::BarsOnly, 4, 7, clock, DateOrder::DMY);
  EXPECT_EQ(console.text(25, 20, 41), " Coinspring 1.4(E) \x04 Today is: 15.03.2026");
}

}  // namespace
}  // namespace coinspring
