#include "ledger/chart_text.h"

#include <gtest/gtest.h>

#include "support/test_session.h"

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

}  // namespace
}  // namespace coinspring
