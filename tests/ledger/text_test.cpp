/*
 * Pins down the exact bytes that the text and number helpers produce. Padding, trimming and
 * upper-casing work on bytes, with only the blank treated as filler. The little-endian functions
 * are checked first against bytes written out by hand and then by putting a value and getting it
 * back, since a round trip alone would also pass if both directions had the order wrong.
 */
#include "ledger/text.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdint>
#include <limits>

#include "platform/case_fold.h"

namespace coinspring {
namespace {

using namespace std::string_literals;

TEST(PadField, PadsWithBlanksOrCuts) {
  EXPECT_EQ(PadField("abc", 6), "abc   ");
  EXPECT_EQ(PadField("abcdef", 4), "abcd");
  EXPECT_EQ(PadField("abcd", 4), "abcd");
  EXPECT_EQ(PadField("", 2), "  ");
  EXPECT_EQ(PadField("ab", 0), "");
  // The s suffix keeps the zero byte inside the string; a plain literal would end at it and lose
  // the b.
  EXPECT_EQ(PadField("a\0b"s, 5), "a\0b  "s);
}

TEST(Trim, RemovesOnlyBlanks) {
  EXPECT_EQ(TrimRight("  ab c  "), "  ab c");
  EXPECT_EQ(TrimLeft("  ab c  "), "ab c  ");
  EXPECT_EQ(Trim("  ab c  "), "ab c");
  EXPECT_EQ(Trim("    "), "");
  EXPECT_EQ(TrimRight(""), "");
  // Zero bytes and tabs are not blanks.
  EXPECT_EQ(TrimRight("ab\0\0"s), "ab\0\0"s);
  EXPECT_EQ(TrimRight("ab\0 "s), "ab\0"s);
  EXPECT_EQ(Trim("\t x \t"), "\t x \t");
}

TEST(ToUpperAscii, FoldsOnlyLowerCaseAsciiLetters) {
  // The backquote and the brace are the neighbours of a and z in ASCII, so they catch a range that
  // is one too wide.
  EXPECT_EQ(ToUpperAscii("az`{AZ09 \x84\xa4"), "AZ`{AZ09 \x84\xa4");
}

TEST(RunningNumber, BlankOrMinusThenDigitsThenBlank) {
  EXPECT_EQ(RunningNumber(45), " 45 ");
  EXPECT_EQ(RunningNumber(-3), "-3 ");
  EXPECT_EQ(RunningNumber(0), " 0 ");
  EXPECT_EQ(RunningNumber(32767), " 32767 ");
  // The smallest value has no positive counterpart in long long, so negating it before printing
  // would overflow.
  EXPECT_EQ(RunningNumber(LLONG_MIN), "-9223372036854775808 ");
}

TEST(LittleEndian, SixteenBitLeastSignificantByteFirst) {
  std::array<std::uint8_t, 2> bytes{};
  PutLE16(bytes.data(), -2);
  EXPECT_EQ(bytes, (std::array<std::uint8_t, 2>{0xFE, 0xFF}));
  PutLE16(bytes.data(), 0x1234);
  EXPECT_EQ(bytes, (std::array<std::uint8_t, 2>{0x34, 0x12}));
  // 258 is 0x0102, two different bytes, so a swapped order would show.
  for (std::int16_t v : {std::int16_t{0}, std::int16_t{-1}, std::int16_t{32767},
                         std::int16_t{-32768}, std::int16_t{258}}) {
    PutLE16(bytes.data(), v);
    EXPECT_EQ(GetLE16(bytes.data()), v);
  }
}

TEST(LittleEndian, SixtyFourBitLeastSignificantByteFirst) {
  std::array<std::uint8_t, 8> bytes{};
  PutLE64(bytes.data(), 0x0102030405060708);
  EXPECT_EQ(bytes, (std::array<std::uint8_t, 8>{8, 7, 6, 5, 4, 3, 2, 1}));
  const std::array<std::uint8_t, 8> minusOne{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(GetLE64(minusOne.data()), -1);
  // The shifted value sets a bit only in the sixth byte, which catches a value cut to 32 bits.
  for (std::int64_t v :
       {std::int64_t{0}, std::int64_t{-125000}, std::int64_t{1} << 40,
        std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()}) {
    PutLE64(bytes.data(), v);
    EXPECT_EQ(GetLE64(bytes.data()), v);
  }
}

}  // namespace
}  // namespace coinspring
