/*
 * Checks calendar lengths, digit strings and trimming, mostly at the edges where a simple version
 * would go wrong. IsDay and DaysInMonth are tried on some of the same leap years, so that the two
 * cannot drift apart there. The tests share no state and can run in any order.
 */
#include "platform/text_basics.h"

#include <gtest/gtest.h>

#include <string>

namespace coinspring {
namespace {

using namespace std::string_literals;

// A century year is a leap year only if 400 divides it: 2000 is, 1900 is not. Month 257 is refused
// because cut to a byte it would be 1.
TEST(TextBasics, DaysOfTheCalendar) {
  struct Case {
    int year, month, day;
    bool valid;
  } const cases[] = {
      {2024, 2, 29, true},
      {2023, 2, 29, false},
      {1900, 2, 29, false},
      {2000, 2, 29, true},
      {2026, 4, 30, true},
      {2026, 4, 31, false},
      {2026, 12, 31, true},
      {2026, 1, 0, false},
      {2026, 0, 10, false},
      {2026, 13, 1, false},
      {2026, -1, 5, false},
      {2026, 5, -3, false},
      {2026, 1, 32, false},
      // Numbers that would wrap round in a byte to a valid month or day.
      {2026, 257, 1, false},
      {2026, 1, 257, false},
      // Beyond std::chrono::year's range the calendar's 400-year cycle holds.
      {40000, 2, 29, true},
      {40100, 2, 29, false},
      {-400, 2, 29, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsDay(c.year, c.month, c.day), c.valid) << c.year << "-" << c.month << "-" << c.day;
  const int days2026[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  for (int m = 1; m <= 12; ++m) EXPECT_EQ(DaysInMonth(2026, m), days2026[m - 1]) << m;
  EXPECT_EQ(DaysInMonth(2024, 2), 29);
  EXPECT_EQ(DaysInMonth(2100, 2), 28);
  EXPECT_EQ(DaysInMonth(40000, 2), 29);
  EXPECT_EQ(DaysInMonth(40100, 2), 28);
}

TEST(TextBasics, DigitsAndTwoDigitNumbers) {
  EXPECT_TRUE(AllDigits("0123456789"));
  EXPECT_FALSE(AllDigits(""));
  EXPECT_FALSE(AllDigits("12a"));
  EXPECT_FALSE(AllDigits("1 2"));
  EXPECT_FALSE(AllDigits("/:"));  // the bytes either side of 0-9
  // Leading zeros do not mean octal, which would make this 34.
  EXPECT_EQ(DigitsValue("0042"), 42);
  EXPECT_EQ(DigitsValue("2026"), 2026);
  EXPECT_EQ(TwoDigits(7), "07");
  // Only the last two digits are kept: 2026 % 100 is 26.
  EXPECT_EQ(TwoDigits(2026), "26");
  EXPECT_EQ(TwoDigits(2000), "00");
}

TEST(TextBasics, TrimsByTheSetTheyAreGiven) {
  EXPECT_EQ(Trimmed("  ab c  "), "ab c");
  EXPECT_EQ(TrimmedLeft("  ab c  "), "ab c  ");
  EXPECT_EQ(TrimmedRight("  ab c  "), "  ab c");
  EXPECT_EQ(Trimmed("\t x\0 \t"s), "\t x\0 \t"s);  // the blank alone by default
  // The s suffix keeps the NUL inside the string, and as NUL is not in kWhiteSpace, trimming stops
  // there.
  EXPECT_EQ(Trimmed(" \t x\0 \r\n"s, kWhiteSpace), "x\0"s);
  EXPECT_EQ(Trimmed(" \r\n\t ", kWhiteSpace), "");
  EXPECT_EQ(TrimmedRight(""), "");
}

}  // namespace
}  // namespace coinspring
