// Amount texts in books with either decimal mark: read, grouped in
// thousands, or refused; and the masks with the marks traded.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "ledger/currency.h"
#include "ledger/text.h"

namespace coinspring {
namespace {

constexpr Currency kMax = std::numeric_limits<Currency>::max();
constexpr Currency kMin = std::numeric_limits<Currency>::min();

// What one book makes of a text: a value, or a refusal of its marks or its size.
struct Reading {
  AmountFault fault;
  Currency value;
};
constexpr Reading Taken(Currency value) { return {AmountFault::None, value}; }
constexpr Reading kMarks{AmountFault::Marks, 0};
constexpr Reading kRange{AmountFault::Range, 0};

const char* FaultName(AmountFault fault) {
  switch (fault) {
    case AmountFault::None:
      return "taken";
    case AmountFault::Marks:
      return "refused for its marks";
    case AmountFault::Range:
      return "out of range";
  }
  return "?";
}

struct MarksCase {
  const char* text;
  Reading point;  // in a book with the decimal point
  Reading comma;  // in a book with the decimal comma
};

TEST(ParseAmount, EachBookTakesItsOwnMarkAndTheOtherOnlyAsThousands) {
  const MarksCase cases[] = {
      // The cases: the other mark is never dropped.
      {"850,00", kMarks, Taken(8500000)},
      {"850.00", Taken(8500000), kMarks},
      {"2.845,60", kMarks, Taken(28456000)},
      {"2,845.60", Taken(28456000), kMarks},
      {"-14,82", kMarks, Taken(-148200)},
      {"-14.82", Taken(-148200), kMarks},
      // Thousands alone: the same digits, two readings.
      {"2,845", Taken(28450000), Taken(28450)},
      {"2.845", Taken(28450), Taken(28450000)},
      {"1,234,567.89", Taken(12345678900), kMarks},
      {"1.234.567,89", kMarks, Taken(12345678900)},
      {"-1,250.00", Taken(-12500000), kMarks},
      {"+1.000", Taken(10000), Taken(10000000)},
      {"999,999", Taken(9999990000), Taken(9999990)},
      // Groups of other than three digits, a first group too long or with a
      // leading zero, a mark with no digit before it.
      {"1,2345", kMarks, Taken(12345)},
      {"1,23", kMarks, Taken(12300)},
      {"1234,567", kMarks, Taken(12345670)},
      {"0,500", kMarks, Taken(5000)},
      {"00.500", Taken(5000), kMarks},
      {",5", kMarks, Taken(5000)},
      {"-,5", kMarks, Taken(-5000)},
      {".5", Taken(5000), kMarks},
      {",", kMarks, Taken(0)},
      {"1,234,56", kMarks, kMarks},
      {"1,234567", kMarks, Taken(12346)},
      {"1,,234", kMarks, kMarks},
      {"12,", kMarks, Taken(120000)},
      {"12.", Taken(120000), kMarks},
      // Either mark after the number would be lost with it.
      {"1.000.000", kMarks, Taken(10000000000)},
      {"1,000,000", Taken(10000000000), kMarks},
      {"1.5.3", kMarks, kMarks},
      {"12.50,3", kMarks, kMarks},
      {"1,234,", kMarks, kMarks},
      {"5 (1,5 kg)", kMarks, kMarks},
      {"1,23x", kMarks, Taken(12300)},
      // Texts without a mark read as they always have.
      {"", Taken(0), Taken(0)},
      {"abc", Taken(0), Taken(0)},
      {"-", Taken(0), Taken(0)},
      {"12", Taken(120000), Taken(120000)},
      {"   12xyz", Taken(120000), Taken(120000)},
      {"12 34", Taken(120000), Taken(120000)},
      {"1 234", Taken(10000), Taken(10000)},
      {"--5", Taken(0), Taken(0)},
      // Rounding and the range, with grouping.
      {"1,234.56785", Taken(12345679), kMarks},
      {"1.234,56785", kMarks, Taken(12345679)},
      {"922,337,203,685,477.5807", Taken(kMax), kMarks},
      {"-922.337.203.685.477,5808", kMarks, Taken(kMin)},
      {"922,337,203,685,478", kRange, kMarks},
      {"922.337.203.685.478", kMarks, kRange},
      {"922337203685477,5808", kMarks, kRange},
      // A refusal of the marks goes before one of the size.
      {"99999999999999999999,5", kMarks, kRange},
  };
  for (const MarksCase& c : cases) {
    for (const auto& [mark, want] :
         {std::pair{DecimalMark::Point, c.point}, std::pair{DecimalMark::Comma, c.comma}}) {
      SCOPED_TRACE(std::string(c.text) + (mark == DecimalMark::Point ? " (point)" : " (comma)"));
      const ParsedAmount got = ParseAmount(c.text, mark);
      EXPECT_STREQ(FaultName(got.fault), FaultName(want.fault));
      EXPECT_EQ(static_cast<bool>(got), want.fault == AmountFault::None);
      if (want.fault == AmountFault::None) {
        EXPECT_EQ(got.value, want.value);
      }
    }
  }
}

TEST(ParseAmount, APointBookReadsWhatParseCurrencyReadsWhenNoMarkIsRefused) {
  // The texts of the plain reader's own table that hold at most one point.
  for (const char* text : {"",
                           "abc",
                           "-",
                           "+",
                           ".",
                           "-.",
                           " - 5",
                           "--5",
                           "12",
                           "+3",
                           "-12.5",
                           "   12.5xyz",
                           "5.",
                           ".5",
                           "0000000000000000000000012.5",
                           "1.23455",
                           "-0.00005",
                           "2.00005000000000000000001",
                           "922337203685477.5807",
                           "-922337203685477.5808",
                           "922337203685478"}) {
    SCOPED_TRACE(text);
    const ParsedAmount got = ParseAmount(text, DecimalMark::Point);
    const std::optional<Currency> plain = ParseCurrency(text);
    ASSERT_NE(got.fault, AmountFault::Marks);
    EXPECT_EQ(plain.has_value(), static_cast<bool>(got));
    if (plain) {
      EXPECT_EQ(got.value, *plain);
    }
  }
}

// A text with its points and commas traded.
std::string Traded(std::string text) {
  for (char& ch : text) ch = ch == '.' ? ',' : ch == ',' ? '.' : ch;
  return text;
}

TEST(FormatAmount, TheCommaMaskTradesTheMarksAndKeepsTheWidth) {
  const struct {
    Currency value;
    const char* expected;
  } cases[] = {
      {0, "          0,00"},
      {12345000, "      1.234,50"},
      {-12345000, "      1.234,50"},
      {9999000, "        999,90"},
      {12345678900, "  1.234.567,89"},
      {999999999900, " 99.999.999,99"},
      {999999999950, " %100.000.000,00"},
      {kMin, " %922.337.203.685.477,58"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(FormatAmount(c.value, DecimalMark::Comma), c.expected);
    char text[kFormattedNumberRoom + 1];
    EXPECT_EQ(std::string(text, FormatAmountTo(text, c.value, DecimalMark::Comma)), c.expected);
  }
  EXPECT_EQ(FormatNumber(-12345000, 12, true, DecimalMark::Comma), "   -1.234,50");
  EXPECT_EQ(FormatNumber(-12345000, 12, false, DecimalMark::Comma), "    -1234,50");
  EXPECT_EQ(FormatNumber(123400, 6, false, DecimalMark::Comma), " 12,34");
  EXPECT_EQ(FormatNumber(-99999990000, 12, true, DecimalMark::Comma), "%-9.999.999,00");
  EXPECT_EQ(PrintedNumber(-455000, DecimalMark::Comma), "-45,5");
  EXPECT_EQ(PrintedNumber(12500000, DecimalMark::Comma), "1250");
  EXPECT_EQ(PrintedNumber(-12345678, DecimalMark::Comma), "-1234,5678");
}

TEST(FormatAmount, EveryMaskOfACommaBookIsThePointMaskTradedAndReadsBack) {
  for (const Currency value :
       {Currency{0}, Currency{-1}, Currency{50}, Currency{-455000}, Currency{12345000},
        Currency{999999999949}, Currency{999999999950}, Currency{-1234567890123}, kMax, kMin}) {
    SCOPED_TRACE(value);
    EXPECT_EQ(FormatAmount(value, DecimalMark::Comma), Traded(FormatAmount(value)));
    for (const bool grouped : {false, true})
      for (const int width : {0, 6, 13, 30})
        EXPECT_EQ(FormatNumber(value, width, grouped, DecimalMark::Comma),
                  Traded(FormatNumber(value, width, grouped)));
    EXPECT_EQ(PrintedNumber(value, DecimalMark::Comma), Traded(PrintedNumber(value)));
    // What a book shows, it reads back as the amount to the cent.
    for (const DecimalMark mark : {DecimalMark::Point, DecimalMark::Comma}) {
      const std::string shown = Trim(FormatNumber(value, 30, true, mark));
      const ParsedAmount back = ParseAmount(shown, mark);
      ASSERT_TRUE(back) << shown;
      EXPECT_EQ(FormatNumber(back.value, 30, true, mark), FormatNumber(value, 30, true, mark));
      EXPECT_EQ(ParseAmount(PrintedNumber(value, mark), mark).value, value);
    }
  }
}

}  // namespace
}  // namespace coinspring
