#include "texts/chart_text.h"

#include <gtest/gtest.h>

#include <limits>

#include "support/test_session.h"
#include "texts/chart_svg.h"

namespace coinspring {
namespace {

TEST(ChartTextTest, BarsRoundToHalfCells) {
  struct Case {
    Currency value, largest;
    int cells, halves;
  };
  const Case cases[] = {
      {100, 100, 10, 20},                     // the largest fills the bar
      {50, 100, 10, 10},   {26, 100, 10, 5},  // 5.2 halves
      {27, 100, 10, 5},    {28, 100, 10, 6},  // 5.6
      {1, 1000000, 10, 1},                    // anything above zero shows
      {0, 100, 10, 0},     {-5, 100, 10, 0},
      {5, 0, 10, 0},       {200, 100, 10, 20},  // never past the end
  };
  for (const Case& c : cases)
    EXPECT_EQ(BarHalves(c.value, c.largest, c.cells), c.halves) << c.value << "/" << c.largest;
  EXPECT_EQ(BarText(5, 4), "\xDB\xDB\xDD\xB0");
  EXPECT_EQ(BarText(0, 2), "\xB0\xB0");
}

YearFigures Figures() {
  YearFigures f;
  f.year = 2026;
  f.firstMonth = 1;
  f.lastMonth = 2;
  f.months = {{1, 1000 * kCurrencyScale, 250 * kCurrencyScale, 750 * kCurrencyScale, 0},
              {2, 0, 2000 * kCurrencyScale, -2000 * kCurrencyScale, 0}};
  f.totalIn = 1000 * kCurrencyScale;
  f.totalOut = 2250 * kCurrencyScale;
  f.net = -1250 * kCurrencyScale;
  f.largestMonth = 2000 * kCurrencyScale;
  return f;
}

// Every line is exactly as wide as asked, whatever the width.
TEST(ChartTextTest, LinesFillTheWidth) {
  for (int width : {kChartMinWidth, 80, 132, kChartMaxWidth}) {
    const std::vector<ChartLine> lines = ChartLines(Figures(), {.width = width});
    for (const ChartLine& line : lines) {
      std::size_t n = 0;
      for (const ChartSpan& span : line) n += span.text.size();
      EXPECT_EQ(n, static_cast<std::size_t>(width));
    }
  }
  EXPECT_EQ(ChartColumnsFor(20).width, kChartMinWidth);
  EXPECT_EQ(ChartColumnsFor(1000).width, kChartMaxWidth);
}

TEST(ChartTextTest, ColourOnlyWhenAsked) {
  const std::string plain = ChartText(Figures(), {.width = 80});
  EXPECT_EQ(plain.find('\x1b'), std::string::npos);
  // The sign of a net below zero is in the text; no category had money out.
  EXPECT_NE(plain.find("$     -2,000.00\n"), std::string::npos) << plain;
  EXPECT_NE(plain.find(" No money out in these months\n"), std::string::npos) << plain;
  const std::string colored = ChartText(Figures(), {.width = 80, .color = true});
  EXPECT_NE(colored.find("\x1b[32m\u2588\u2588\u2588\u2588\u2588\u2588\x1b[0m"), std::string::npos)
      << colored;  // January's 1,000.00 in: half the largest, six cells of twelve
  EXPECT_NE(colored.find("\x1b[31m\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588"
                         "\u2588\u2588\x1b[0m"),
            std::string::npos);
  // Without its escapes the coloured text is the plain one.
  std::string stripped;
  for (std::size_t i = 0; i < colored.size(); ++i) {
    if (colored[i] == '\x1b') {
      i = colored.find('m', i);
      continue;
    }
    stripped += colored[i];
  }
  EXPECT_EQ(stripped, plain);
}

// The text of a line, its spans joined.
std::string Joined(const ChartLine& line) {
  std::string text;
  for (const ChartSpan& span : line) text += span.text;
  return text;
}

// A chart of one month of `in` and one of `out`, and the other ten empty.
YearFigures Large(Currency in, Currency out) {
  YearFigures f;
  f.year = 2026;
  for (int m = 1; m <= 12; ++m) f.months.push_back({m, 0, 0, 0, 0});
  f.months[2] = {3, in, 0, in, in};
  f.months[4] = {5, 0, out, -out, in - out};
  f.totalIn = in;
  f.totalOut = out;
  f.net = in - out;
  f.largestMonth = std::max(in, out);
  CategoryRecord rent;
  rent.code = "RE";
  rent.name = "Rent            ";
  f.outByCategory = {{rent, out, 100 * kCurrencyScale}};
  return f;
}

// Amounts wider than the mask widen every figure column alike: each shows
// whole, under its heading, the net with its minus, and the line keeps its
// width; the bars give up the room.
TEST(ChartTextTest, AmountsTooWideForTheMaskWidenTheFigures) {
  struct Case {
    Currency in, out;
    int figureWidth;
    std::string in_text, out_text, net_text;  // the digits, and the net's sign
  };
  const Case cases[] = {
      {9999999999 * 100, 10 * kCurrencyScale, 16, "99,999,999.99", "10.00", "99,999,989.99"},
      {150000000 * kCurrencyScale, 10 * kCurrencyScale, 17, "150,000,000.00", "10.00",
       "149,999,990.00"},
      {10 * kCurrencyScale, 150000000 * kCurrencyScale, 17, "10.00", "150,000,000.00",
       "-149,999,990.00"},
      {123456789012 * 100, 0, 19, "1,234,567,890.12", "0.00", "1,234,567,890.12"},
  };
  for (const Case& c : cases) {
    const YearFigures f = Large(c.in, c.out);
    ASSERT_EQ(ChartFigureWidth(f), c.figureWidth) << c.in_text;
    const int w = c.figureWidth;
    // A figure after its blank: the currency, the digits at its right end.
    auto figure = [&](const std::string& digits) {
      return "$" + std::string(std::size_t(w - 1) - digits.size() - 1, ' ') + digits;
    };
    for (int width : {kChartMinWidth, 80, 132}) {
      const ChartColumns k = ChartColumnsFor(width, w);
      ASSERT_EQ(k.width, width);
      const std::vector<ChartLine> lines = ChartLines(f, {.width = width});
      for (const ChartLine& line : lines) ASSERT_EQ(Joined(line).size(), std::size_t(width));
      const std::string heading = Joined(lines[0]);
      const std::string totals = Joined(lines[14]);
      ASSERT_EQ(totals.substr(1, 5), "Total");
      EXPECT_EQ(totals.substr(std::size_t(k.figures - 1)),
                " " + figure(c.in_text) + " " + figure(c.out_text) + " " + figure(c.net_text) + " ")
          << width << "\n"
          << totals;
      EXPECT_EQ(heading.substr(std::size_t(k.figures + w - 3), 2), "In");
      EXPECT_EQ(heading.substr(std::size_t(k.figures + 3 * w - 4), 3), "Net");
      // The month with the money in shows it whole too, and May the money out.
      EXPECT_EQ(Joined(lines[3]).substr(std::size_t(k.figures), std::size_t(w - 1)),
                figure(c.in_text));
      EXPECT_EQ(Joined(lines[5]).substr(std::size_t(k.figures + w), std::size_t(w - 1)),
                figure(c.out_text));
      // The category's money out ends before its share.
      if (c.out > 0) {
        const std::string rent = Joined(lines[17]);
        EXPECT_EQ(rent.substr(std::size_t(k.shareAmount), std::size_t(w + 9)),
                  figure(c.out_text) + " 100.00 % ")
            << rent;
      }
    }
  }
}

// A net below zero has its minus, also when its digits fill the mask; one
// that rounds to 0.00 has none.
TEST(ChartTextTest, TheNetHasItsSign) {
  YearFigures f = Large(0, 9999999999 * 100);
  std::string totals = Joined(ChartLines(f, {.width = 80})[14]);
  EXPECT_EQ(totals.substr(64, 15), "$-99,999,999.99") << totals;
  f = Large(0, 40);  // 0.004 out
  totals = Joined(ChartLines(f, {.width = 80})[14]);
  EXPECT_EQ(totals.substr(64, 15), "$          0.00") << totals;
  f = Large(0, 50);  // 0.005 out shows as 0.01
  totals = Joined(ChartLines(f, {.width = 80})[14]);
  EXPECT_EQ(totals.substr(64, 15), "$         -0.01") << totals;
}

// Figures that leave no room for the month names make the chart wider than
// asked rather than cut a digit; the bars are gone, the names stay.
TEST(ChartTextTest, FiguresWiderThanTheChartWidenIt) {
  const Currency huge = std::numeric_limits<Currency>::max() / 2;
  const YearFigures f = Large(huge, huge);
  const int w = ChartFigureWidth(f);
  EXPECT_EQ(w, 3 + static_cast<int>(std::string("461,168,601,842,738.79").size()));
  const ChartColumns k = ChartColumnsFor(kChartMinWidth, w);
  EXPECT_EQ(k.width, 3 * w + 7);
  EXPECT_EQ(k.barCells, 0);
  const std::vector<ChartLine> lines = ChartLines(f, {.width = kChartMinWidth});
  for (const ChartLine& line : lines) ASSERT_EQ(Joined(line).size(), std::size_t(k.width));
  const std::string march = Joined(lines[3]);
  EXPECT_EQ(march.substr(0, 8), " Mar   $") << march;
  EXPECT_NE(march.find(" 461,168,601,842,738.79 "), std::string::npos) << march;
  EXPECT_EQ(Joined(lines[14]).substr(0, 8), " Total $");
}

// The picture and the page name amounts wider than the mask whole, without
// the "%" the mask puts before them.
TEST(ChartTextTest, PicturesShowWideAmountsWhole) {
  const YearFigures f = Large(150000000 * kCurrencyScale, 10 * kCurrencyScale);
  EXPECT_EQ(PrintedAmount(150000000 * kCurrencyScale), "150,000,000.00");
  EXPECT_EQ(PrintedAmount(-1234 * kCurrencyScale), "1,234.00");
  const std::string svg = ChartSvg(f, {});
  EXPECT_NE(svg.find("<title>March in 150,000,000.00</title>"), std::string::npos) << svg;
  EXPECT_NE(svg.find("net $ 149,999,990.00"), std::string::npos) << svg;
  const std::string html = ChartHtml(f, {});
  EXPECT_NE(html.find("<td class=\"amount\">150,000,000.00</td>"), std::string::npos);
  EXPECT_EQ(svg.find('%' + std::string("150")), std::string::npos);
  EXPECT_EQ(html.find('%' + std::string("150")), std::string::npos);
}

}  // namespace
}  // namespace coinspring
