/*
 * Checks how amounts are read from text, added and turned back into text, with an amount held as a
 * whole number of ten-thousandths, so 12 is 120000. Reading and amount formatting run through
 * tables of input and expected result, where a trace names the row that failed; adding and the
 * other two formatters use single expectations. Input that may not fit comes back as an optional,
 * empty when out of range. The cases crowd around the points where behaviour changes: half a unit,
 * the ends of the range, and the width of the printed field.
 */
#include "ledger/currency.h"

#include <gtest/gtest.h>

#include <limits>

namespace coinspring {
namespace {

// With four decimals the range runs from -922337203685477.5808 to 922337203685477.5807. The
// negative side reaches one unit further, which the limit cases below depend on.
constexpr Currency kMax = std::numeric_limits<Currency>::max();
constexpr Currency kMin = std::numeric_limits<Currency>::min();

struct ParseCase {
  const char* text;
  Currency expected;
};

// Text without a leading number gives 0, not an empty result, and reading stops at the first
// character that does not fit: "1,234" is 1. Halves round away from zero, so 1.23455 gives 12346
// and -1.23455 gives -12346. The long 2.00004999... must stay 20000, which rules out rounding
// digit by digit.
TEST(ParseCurrency, ReadsTheLeadingNumberAndRoundsToTenThousandths) {
  const ParseCase cases[] = {
      {"", 0},
      {"abc", 0},
      {"-", 0},
      {"+", 0},
      {".", 0},
      {"-.", 0},
      {" - 5", 0},
      {"--5", 0},
      {"12", 120000},
      {"+3", 30000},
      {"-12.5", -125000},
      {"   12.5xyz", 125000},
      {"12 34", 120000},
      {"1,234", 10000},
      {"5.", 50000},
      {".5", 5000},
      {"-.5", -5000},
      {"0000000000000000000000012.5", 125000},
      {"1.2345", 12345},
      {"0.00005", 1},
      {"0.00004999999", 0},
      {"-0.00005", -1},
      {"-0.00004999999", 0},
      {"1.23455", 12346},
      {"-1.23455", -12346},
      {"1.234549", 12345},
      {"0.99995", 10000},
      {"9.99999", 100000},
      {"2.00004999999999999999999999999999999999999", 20000},
      {"2.00005000000000000000000000000000000000001", 20001},
      {"922337203685477.5807", kMax},
      {"922337203685477.58074999", kMax},
      {"-922337203685477.5808", kMin},
      {"-922337203685477.58084", kMin},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.text);
    const auto value = ParseCurrency(c.text);
    // Ends the test on an empty result, because the next line dereferences it.
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(*value, c.expected);
  }
}

TEST(ParseCurrency, ValuesOutsideTheRangeAreRejected) {
  for (const char* text : {
           "99999999999999999999",
           "922337203685478",
           "922337203685477.5808",
           "922337203685477.58075",
           "-922337203685477.5809",
           "-922337203685477.58085",
           "-99999999999999999999999999999999999999.5",
       }) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(ParseCurrency(text).has_value());
  }
}

TEST(AddCurrency, AddsAndDetectsOverflowBothWays) {
  EXPECT_EQ(AddCurrency(125000, -5000), 120000);
  EXPECT_EQ(AddCurrency(kMax, kMin), -1);
  EXPECT_EQ(AddCurrency(kMax - 1, 1), kMax);
  EXPECT_EQ(AddCurrency(kMin + 1, -1), kMin);
  EXPECT_FALSE(AddCurrency(kMax, 1).has_value());
  EXPECT_FALSE(AddCurrency(1, kMax).has_value());
  EXPECT_FALSE(AddCurrency(kMin, -1).has_value());
  EXPECT_FALSE(AddCurrency(kMin, kMin).has_value());
}

struct FormatCase {
  Currency value;
  const char* expected;
};

// Two decimals are shown, with halves rounded up: 49 units (0.0049) print as 0.00 and 50 as 0.01.
// The field is 14 characters; 999999999950 rounds to 100,000,000.00, which no longer fits the mask
// and gets a percent sign. kMin matters because its absolute value does not fit in a Currency.
TEST(FormatAmount, AppliesTheMaskToTheAbsoluteValue) {
  const FormatCase cases[] = {
      {0, "          0.00"},
      {12345000, "      1,234.50"},
      {-12345000, "      1,234.50"},
      {1, "          0.00"},
      {-1, "          0.00"},
      {49, "          0.00"},
      {50, "          0.01"},
      {-50, "          0.01"},
      {9999950, "      1,000.00"},
      {9999000, "        999.90"},
      {10000000, "      1,000.00"},
      {12345678900, "  1,234,567.89"},
      {999999999900, " 99,999,999.99"},
      {-999999999900, " 99,999,999.99"},
      {999999999949, " 99,999,999.99"},
      {999999999950, " %100,000,000.00"},
      {1000000000000, " %100,000,000.00"},
      {1234567890000, " %123,456,789.00"},
      {kMin, " %922,337,203,685,477.58"},
      {kMax, " %922,337,203,685,477.58"},
  };
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(FormatAmount(c.value), c.expected);
  }
}

// Commas count towards the width as well: 1,234,567.89 fills 12 exactly. A number too long for its
// width is printed in full behind a percent sign, not cut.
TEST(FormatNumber, SignsCommasWidthAndOverflowMark) {
  EXPECT_EQ(FormatNumber(-12345000, 12, true), "   -1,234.50");
  EXPECT_EQ(FormatNumber(-12345000, 12, false), "    -1234.50");
  EXPECT_EQ(FormatNumber(12345678900, 12, false), "  1234567.89");
  EXPECT_EQ(FormatNumber(12345678900, 12, true), "1,234,567.89");
  // A negative value that rounds to zero shows no minus sign.
  EXPECT_EQ(FormatNumber(-49, 6, false), "  0.00");
  EXPECT_EQ(FormatNumber(-50, 6, false), " -0.01");
  // The minus sign counts towards the width.
  EXPECT_EQ(FormatNumber(-99999990000, 13, true), "-9,999,999.00");
  EXPECT_EQ(FormatNumber(-99999990000, 12, true), "%-9,999,999.00");
  EXPECT_EQ(FormatNumber(10000, 0, true), "%1.00");
  EXPECT_EQ(FormatNumber(kMin, 30, true), "       -922,337,203,685,477.58");
}

// Up to four decimals are kept, and the point goes when none remain. Zeros of the whole part stay:
// 12500000 gives "1250".
TEST(PrintedNumber, SignedNumberWithoutTrailingZeros) {
  EXPECT_EQ(PrintedNumber(-455000), "-45.5");
  EXPECT_EQ(PrintedNumber(12500000), "1250");
  EXPECT_EQ(PrintedNumber(0), "0");
  EXPECT_EQ(PrintedNumber(1), "0.0001");
  EXPECT_EQ(PrintedNumber(-12345678), "-1234.5678");
  EXPECT_EQ(PrintedNumber(std::numeric_limits<Currency>::min()), "-922337203685477.5808");
}

}  // namespace
}  // namespace coinspring
