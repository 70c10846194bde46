/*
 * Lays the year's figures out as rows of fixed width and, for a terminal, turns them into UTF-8.
 * ChartLines measures the widest amount, derives the columns from it, then fills a LineCells per
 * row, where a later put overwrites an earlier one. Each row is cut into spans of like ink and
 * kind, which ChartText decodes, colours and joins. Widths count code page bytes, one per column,
 * so the conversion to UTF-8 has to come last.
 */
#include "texts/chart_text.h"

#include <algorithm>
#include <string_view>

#include "ledger/text.h"
#include "platform/cp437.h"

namespace coinspring {

namespace {

// Holds the product of an amount and a bar's half cells in BarHalves, which may not fit 64 bits.
__extension__ typedef __int128 Wide;

// A chart line being laid out: one character and one ink per column.
class LineCells {
 public:
  explicit LineCells(int width)
      : text_(static_cast<std::size_t>(width), ' '),
        ink_(static_cast<std::size_t>(width), ChartInk::Text),
        drawing_(static_cast<std::size_t>(width), false) {}

  // Writes text from a 1-based column; what runs past the end is cut.
  // `drawing` for bars and rules, which are code page 437 characters.
  void put(int col, std::string_view text, ChartInk ink, bool drawing = false) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      const int at = col + static_cast<int>(i);
      if (at < 1 || at > static_cast<int>(text_.size())) continue;
      text_[static_cast<std::size_t>(at - 1)] = text[i];
      ink_[static_cast<std::size_t>(at - 1)] = ink;
      drawing_[static_cast<std::size_t>(at - 1)] = drawing;
    }
  }
  // Text that ends at a column.
  void putRight(int lastCol, std::string_view text, ChartInk ink) {
    put(lastCol - static_cast<int>(text.size()) + 1, text, ink);
  }

  ChartLine spans() const {
    ChartLine line;
    for (std::size_t i = 0; i < text_.size(); ++i) {
      // A span ends where ink or drawing changes; drawing counts even under the same ink, because
      // it picks the code page ChartText decodes with. The spans' texts together have the line's
      // full width.
      if (line.empty() || line.back().ink != ink_[i] || line.back().drawing != drawing_[i])
        line.push_back({"", ink_[i], drawing_[i]});
      line.back().text += text_[i];
    }
    return line;
  }

 private:
  std::string text_;
  std::vector<ChartInk> ink_;
  std::vector<bool> drawing_;
};

// The bar comes back as one string and is cut at its first shade: the filled part gets the bar's
// ink, the rest Track. With 12 cells and 7 halves the cut is after 4 characters. A full bar holds
// no shade, so the second put writes nothing.
void PutBar(LineCells& cells, int col, Currency value, Currency largest, int width, ChartInk ink) {
  const std::string bar = BarText(BarHalves(value, largest, width), width);
  const std::size_t drawn = bar.find(static_cast<char>(kShade));
  const std::size_t end = drawn == std::string::npos ? bar.size() : drawn;
  cells.put(col, std::string_view(bar).substr(0, end), ink, true);
  cells.put(col + static_cast<int>(end), std::string_view(bar).substr(end), ChartInk::Track, true);
}

// The currency character and the amount right-aligned in the figure's
// other columns (`width` in all), with the decimal mark of the options;
// `ink` for the amount. With `sign`, a minus stands before the digits of an
// amount below zero (one that rounds to 0.00 has none).
void PutMoney(LineCells& cells, int col, int width, const ChartOptions& o, Currency amount,
              ChartInk ink, bool sign = false) {
  cells.put(col, std::string(1, static_cast<char>(o.currency)), ChartInk::Text);
  const std::string digits = PrintedAmount(amount, o.decimalMark);
  const int room = width - 2;  // the currency character and the blank before the figure
  // In a 16-column figure "1,234.56" gets 14 - 8 = 6 blanks before it. ChartFigureWidth leaves at
  // least one, which the minus below replaces.
  std::string text(static_cast<std::size_t>(std::max(0, room - static_cast<int>(digits.size()))),
                   ' ');
  // The limit is half a cent: -0.004 prints as 0.00 and gets no minus.
  if (sign && amount <= -kCurrencyScale / 200 && !text.empty()) text.back() = '-';
  cells.put(col + 1, text + digits, ink);
}

ChartInk InkOf(Currency signedAmount) { return signedAmount < 0 ? ChartInk::Out : ChartInk::In; }

// k.figures is the blank before the first figure, so the currency characters stand 1, w + 1 and 2w
// + 1 columns after it. Only the net can show a minus.
void PutFigures(LineCells& cells, const ChartColumns& k, const ChartOptions& o, Currency in,
                Currency out, Currency net) {
  const int w = k.figureWidth;
  PutMoney(cells, k.figures + 1, w, o, in, ChartInk::In);
  PutMoney(cells, k.figures + w + 1, w, o, out, out > 0 ? ChartInk::Out : ChartInk::In);
  PutMoney(cells, k.figures + 2 * w + 1, w, o, net, InkOf(net), true);
}

std::string_view AnsiOf(ChartInk ink) {
  switch (ink) {
    case ChartInk::Heading:
      return "\x1b[1m";
    case ChartInk::Label:
      return "\x1b[36m";
    case ChartInk::In:
      return "\x1b[32m";
    case ChartInk::Out:
      return "\x1b[31m";
    case ChartInk::Track:
      return "\x1b[2m";
    case ChartInk::Text:
      break;
  }
  return "";
}

}  // namespace

std::string PrintedAmount(Currency amount, DecimalMark mark) {
  // The mask's text without its blanks, and without the "%" it puts before
  // an amount too wide for it: shown here whole, however many digits.
  std::string text = Trim(FormatAmount(amount, mark));
  if (!text.empty() && text.front() == '%') text.erase(0, 1);
  return text;
}

ChartColumns ChartColumnsFor(int width, int figureWidth) {
  ChartColumns k;
  k.figureWidth = std::max(figureWidth, kChartFigureWidth);
  // "Total" (columns 2 to 6) and a blank before the figures at the least.
  const int narrowest = 3 * k.figureWidth + 7;
  // The figures' need wins over the clamp: a width of 64 with figures of 20 columns becomes 3 * 20
  // + 7 = 67.
  k.width = std::max(std::clamp(width, kChartMinWidth, kChartMaxWidth), narrowest);
  k.figures = k.width - 3 * k.figureWidth;
  // At width 80 with 16-column figures, figures is 80 - 48 = 32, barCells (32 - 6 - 1) / 2 = 12
  // and outBar 6 + 12 + 1 = 19. At the narrowest width figures is 7 and the bars have no cells.
  k.barCells = std::max(0, (k.figures - k.inBar - 1) / 2);
  k.outBar = k.inBar + k.barCells + 1;
  // The category's amount is a figure less its leading blank, then a blank
  // and the share ("100.00 %") before the last column.
  k.shareAmount = std::max(k.shareBar, k.width - 9 - k.figureWidth);
  k.shareCells = k.shareAmount - k.shareBar;
  return k;
}

int ChartFigureWidth(const YearFigures& f) {
  std::size_t widest = 0;
  auto take = [&](Currency amount) { widest = std::max(widest, PrintedAmount(amount).size()); };
  for (const MonthFigures& m : f.months) {
    take(m.in);
    take(m.out);
    take(m.net);
  }
  take(f.totalIn);
  take(f.totalOut);
  take(f.net);
  const std::size_t shown =
      std::min<std::size_t>(f.outByCategory.size(), static_cast<std::size_t>(kChartTopCategories));
  for (std::size_t i = 0; i < shown; ++i) take(f.outByCategory[i].out);
  // A blank, the currency character, a blank for a minus, the digits.
  return std::max(kChartFigureWidth, 3 + static_cast<int>(widest));
}

int BarHalves(Currency value, Currency largest, int cells) {
  if (value <= 0 || largest <= 0 || cells <= 0) return 0;
  const Wide halves = 2 * static_cast<Wide>(cells);
  // Adding half the divisor rounds to the nearest: 300 of 1000 over 12 cells is (2 * 300 * 24 +
  // 1000) / 2000 = 7 half cells, from 7.2.
  const Wide scaled = (2 * static_cast<Wide>(value) * halves + largest) / (2 * largest);
  // The lower bound keeps a tiny amount visible as a half block; the upper one holds a value above
  // `largest` inside the bar.
  return static_cast<int>(std::clamp<Wide>(scaled, 1, halves));
}

std::string BarText(int halves, int cells) {
  // `cells` must not be negative. The clamp keeps the blocks within the cells, so the shade count
  // below cannot wrap round: 7 halves in 12 cells give 3 full blocks, a half block and 8 shades.
  halves = std::clamp(halves, 0, 2 * cells);
  std::string bar(static_cast<std::size_t>(halves / 2), static_cast<char>(kFullBlock));
  if (halves % 2 != 0) bar += static_cast<char>(kHalfBlock);
  bar.append(static_cast<std::size_t>(cells) - bar.size(), static_cast<char>(kShade));
  return bar;
}

std::vector<ChartLine> ChartLines(const YearFigures& f, const ChartOptions& options) {
  const ChartColumns k = ChartColumnsFor(options.width, ChartFigureWidth(f));
  const int w = k.figureWidth;
  std::vector<ChartLine> lines;

  LineCells heading(k.width);
  // "Out" needs 3 cells and "Money out" 9, so narrower bars get shorter headings or none.
  if (k.barCells >= 3) {
    const bool roomy = k.barCells >= 10;
    heading.put(k.inBar, roomy ? "Money in" : "In", ChartInk::Heading);
    heading.put(k.outBar, roomy ? "Money out" : "Out", ChartInk::Heading);
  }
  heading.putRight(k.figures + w - 1, "In", ChartInk::Heading);
  heading.putRight(k.figures + 2 * w - 1, "Out", ChartInk::Heading);
  heading.putRight(k.figures + 3 * w - 1, "Net", ChartInk::Heading);
  lines.push_back(heading.spans());

  for (const MonthFigures& m : f.months) {
    LineCells row(k.width);
    row.put(k.label, MonthName(m.month).substr(0, 3), ChartInk::Label);
    PutBar(row, k.inBar, m.in, f.largestMonth, k.barCells, ChartInk::In);
    PutBar(row, k.outBar, m.out, f.largestMonth, k.barCells, ChartInk::Out);
    PutFigures(row, k, options, m.in, m.out, m.net);
    lines.push_back(row.spans());
  }

  LineCells rule(k.width);
  rule.put(2, std::string(static_cast<std::size_t>(k.width - 2), static_cast<char>(kRuleCharacter)),
           ChartInk::Text, true);
  lines.push_back(rule.spans());

  LineCells totals(k.width);
  totals.put(k.label, "Total", ChartInk::Label);
  PutFigures(totals, k, options, f.totalIn, f.totalOut, f.net);
  lines.push_back(totals.spans());

  lines.push_back(LineCells(k.width).spans());

  LineCells top(k.width);
  top.put(k.label, "Largest categories of money out", ChartInk::Heading);
  if (!f.outByCategory.empty()) top.putRight(k.width - 1, "Share", ChartInk::Heading);
  lines.push_back(top.spans());
  if (f.outByCategory.empty()) {
    LineCells none(k.width);
    none.put(k.label, "No money out in these months", ChartInk::Text);
    lines.push_back(none.spans());
  }
  const std::size_t shown =
      std::min<std::size_t>(f.outByCategory.size(), static_cast<std::size_t>(kChartTopCategories));
  for (std::size_t i = 0; i < shown; ++i) {
    const CategoryOut& c = f.outByCategory[i];
    LineCells row(k.width);
    // The name goes in first: one too long for its 17 columns runs on, and the bar then covers the
    // surplus.
    row.put(k.label, c.category.name.view(), ChartInk::Label);
    PutBar(row, k.shareBar, c.out, f.outByCategory.front().out, k.shareCells, ChartInk::Out);
    PutMoney(row, k.shareAmount + 1, w, options, c.out, ChartInk::Out);
    row.putRight(k.width - 1, FormatNumber(c.share, 6, false, options.decimalMark) + " %",
                 ChartInk::Text);
    lines.push_back(row.spans());
  }
  return lines;
}

std::string ChartTitle(const YearFigures& f) {
  std::string title = "Cash flow " + std::to_string(f.year) + ", ";
  title += MonthName(f.firstMonth);
  if (f.lastMonth != f.firstMonth) title += " through " + std::string(MonthName(f.lastMonth));
  return title;
}

std::string ChartText(const YearFigures& f, const ChartOptions& options) {
  std::string out;
  if (options.color) out += "\x1b[1m";
  out += ChartTitle(f);
  if (options.color) out += "\x1b[0m";
  out += "\n";
  for (const ChartLine& line : ChartLines(f, options)) {
    // Trailing blanks go, whatever their ink.
    std::size_t keep = line.size();
    while (keep > 0 && TrimRight(line[keep - 1].text).empty()) --keep;
    // Only the last kept span is trimmed, since blanks inside the line hold the columns. A line of
    // blanks keeps no span and comes out as a bare newline.
    std::string text;
    for (std::size_t i = 0; i < keep; ++i) {
      const std::string part = i + 1 == keep ? TrimRight(line[i].text) : line[i].text;
      const std::string_view ansi = options.color ? AnsiOf(line[i].ink) : "";
      // Each span is coloured and reset on its own, so no colour carries over to the next line.
      text += ansi;
      text += line[i].drawing ? Cp437ToUtf8(part) : ToUtf8(options.page, part);
      if (!ansi.empty()) text += "\x1b[0m";
    }
    out += text + "\n";
  }
  return out;
}

}  // namespace coinspring
