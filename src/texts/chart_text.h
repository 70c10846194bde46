// The year's chart as lines of text, for the chart screen and for a
// terminal: a heading, one row per month with a bar of money in and a bar
// of money out (scaled to the largest month) and the month's in, out and
// net, a rule, the totals, and the categories with the most money out with
// their share. The lines are code page text in spans that say how each
// piece is coloured and whether it is drawing (the bars and the rule, code
// page 437 whatever the setting) or text (names and the currency character,
// in the user's code page); the screen paints them in its colour table,
// ChartText turns them into UTF-8 with ANSI colours.
//
//   std::vector<ChartLine> lines = ChartLines(figures, {.width = 80, .currency = '$'});
//   std::cout << ChartText(figures, {.width = 100, .currency = '$', .color = true});
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ledger/currency.h"
#include "platform/cp437.h"
#include "texts/month_figures.h"

namespace coinspring {

// What a span of a chart line is, for its colour.
enum class ChartInk {
  Text,     // labels, the currency character, the rule
  Heading,  // column headings and the heading of the categories
  Label,    // the month and category names, "Total"
  In,       // bars of money in, and amounts of zero and more
  Out,      // bars of money out, and amounts below zero
  Track,    // the empty rest of a bar
};

struct ChartSpan {
  std::string text;  // code page bytes
  ChartInk ink = ChartInk::Text;
  bool drawing = false;  // bars and the rule: code page 437 characters
};
using ChartLine = std::vector<ChartSpan>;

// Bar characters of code page 437: full block, left half block, light shade.
inline constexpr std::uint8_t kFullBlock = 0xDB, kHalfBlock = 0xDD, kShade = 0xB0;
inline constexpr std::uint8_t kRuleCharacter = 0xC4;
// The narrowest and widest chart; other widths are taken to the nearer.
inline constexpr int kChartMinWidth = 64, kChartMaxWidth = 240;
// How many categories of money out the chart lists.
inline constexpr int kChartTopCategories = 5;

struct ChartOptions {
  int width = 80;  // columns
  std::uint8_t currency = '$';
  bool color = false;  // ChartText only: ANSI colour escapes
  // ChartText only: the code page of the names and the currency character.
  CodePage page = CodePage::Cp437;
  // The amounts' and shares' decimal mark (the other one groups the digits).
  DecimalMark decimalMark = DecimalMark::Point;
};

// An amount as the report prints it, without the blanks of the mask:
// "1,234.56" (the absolute value), whole however many digits it has
// ("150,000,000.00"); "1.234,56" with the decimal comma.
std::string PrintedAmount(Currency amount, DecimalMark mark = DecimalMark::Point);

// The columns of one figure: a blank, the currency character and the amount
// mask " ##,###,###.##", widened when an amount shown has more digits.
inline constexpr int kChartFigureWidth = 16;

// The columns of a chart `width` wide (1-based): the month name, the two
// bars, the three amounts of `figureWidth` columns each, and for the
// categories the bar and the amount. Wider figures take their room from the
// bars; a chart whose figures leave no room for the month names is made
// wider than asked. The last column stays blank.
struct ChartColumns {
  int width = 80;
  int label = 2;
  int inBar = 6, outBar = 19, barCells = 12;
  int figureWidth = kChartFigureWidth;
  int figures = 32;  // the blank before the in figure; out and net figureWidth columns on
  int shareBar = 19, shareCells = 36, shareAmount = 55;
};
ChartColumns ChartColumnsFor(int width, int figureWidth = kChartFigureWidth);

// The figure width that shows every amount of the chart whole: the months'
// and the totals' in, out and net and the listed categories' money out.
int ChartFigureWidth(const YearFigures& figures);

// The length in half cells of the bar of `value` on a scale where
// `largest` fills `cells` cells: rounded to the nearest half cell, at least
// one half for a value above zero, none for zero or less (or no scale).
int BarHalves(Currency value, Currency largest, int cells);

// The bar itself: full blocks, a half block for an odd half, the light
// shade for the rest of its `cells`.
std::string BarText(int halves, int cells);

// Every line of the chart, each exactly ChartColumnsFor(width,
// ChartFigureWidth(figures)).width columns: the heading, the months of the
// figures, the rule, the totals, an empty line, the heading of the
// categories and up to five of them (or a line saying there is no money
// out). A net below zero has its minus before the digits, besides its ink.
std::vector<ChartLine> ChartLines(const YearFigures& figures, const ChartOptions& options);

// A title line ("Cash flow 2026, January through December"), then the
// chart's lines in UTF-8, trailing blanks removed, each ended by "\n";
// coloured with ANSI escapes (no terminfo) when options.color.
std::string ChartText(const YearFigures& figures, const ChartOptions& options);

// "Cash flow 2026, January through December" ("..., March" for one month).
std::string ChartTitle(const YearFigures& figures);

}  // namespace coinspring
