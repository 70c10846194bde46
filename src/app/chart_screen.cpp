#include "app/chart_screen.h"

#include <algorithm>
#include <string>

#include "ledger/record_file.h"
#include "reports/report_parameters.h"
#include "screen/box.h"
#include "screen/colors.h"
#include "screen/message.h"
#include "screen/text.h"
#include "texts/chart_text.h"

namespace coinspring {

namespace {

constexpr std::string_view kNoRecords = "There are no records to chart";
constexpr int kFirstChartRow = 2;

int ColorOf(const Canvas& c, ChartInk ink) {
  switch (ink) {
    case ChartInk::Heading:
      return c.colors[kSecondaryHighlight];
    case ChartInk::Label:
      return c.colors[kPrimaryHighlight];
    case ChartInk::In:
      return c.colors[kPositiveAmounts];
    case ChartInk::Out:
      return c.colors[kNegativeAmounts];
    case ChartInk::Text:
    case ChartInk::Track:
      break;
  }
  return c.colors[kMainScreenFg];
}

// Text from (row, col) straight to the console, so that it may run past
// column 80 on a wider terminal. The user's text (category names, the
// currency character) shows in the user's code page; the bars, the rule
// and the frame characters of the top bar are drawing.
void Put(Canvas& c, int row, int col, std::string_view text, int fg, int bg,
         Glyphs glyphs = Glyphs::Drawing) {
  for (char ch : text) c.console.put(row, col++, static_cast<std::uint8_t>(ch), fg, bg, glyphs);
}

void TellNoRecords(Canvas& c) {
  DrawBox(c, {.top = 12, .left = 24, .bottom = 14, .right = 56},
          {.fg = c.colors[kWarningBoxFg], .bg = c.colors[kWarningBoxBg], .shadow = true});
  PrintAt(c, 13, 26, kNoRecords);
  c.console.pause(2);
}

// Blanks the whole grid, the columns past 80 included, which the screens
// under this one do not paint.
void Blank(Canvas& c) { c.console.clear(7, 0); }

}  // namespace

std::optional<YearFigures> LoadChart(const Session& s) {
  if (CountRecords(s.files, s.ledgerPath(), kLedgerRecordLength) == 0) return std::nullopt;
  const std::vector<CategoryRecord> categories = ReadCategories(s.files, s.categoryPath());
  return ReadYearFigures(s.files, s.ledgerPath(), categories, s.year, 1, 12);
}

void PaintChart(Session& s, const YearFigures& figures) {
  Canvas& c = s.canvas;
  const int width = std::clamp(c.console.width(), kScreenCols, kChartMaxWidth);
  const int fg = c.colors[kMainScreenFg], bg = c.colors[kMainScreenBg];
  c.console.clear(fg, bg);

  // The bars at the top and bottom, drawn on across a wider terminal.
  const int barFg = c.colors[kMainBarFg], barBg = c.colors[kMainBarBg];
  ShowFunctionBar(c, BarMode::BarsOnly, barFg, barBg, s.clock, s.conventions.dates);
  for (int row : {1, 24, 25})
    for (int col = kScreenCols + 1; col <= width; ++col) c.console.put(row, col, 219, barBg, barBg);
  Put(c, 1, 1, " <ESC>\xB3\x1B\xB3<F4>REPORTS", barFg, barBg);
  const std::string caption = ChartTitle(figures);
  Put(c, 24, (width - static_cast<int>(caption.size())) / 2 + 1, caption, barFg, barBg);

  int row = kFirstChartRow;
  for (const ChartLine& line : ChartLines(
           figures,
           {.width = width, .currency = s.currency(), .decimalMark = s.conventions.decimalMark})) {
    int col = 1;
    for (const ChartSpan& span : line) {
      Put(c, row, col, span.text, ColorOf(c, span.ink), bg,
          span.drawing ? Glyphs::Drawing : Glyphs::Text);
      col += static_cast<int>(span.text.size());
    }
    ++row;
  }
  SetColor(c, fg, bg);
}

void ChartScreen(Session& s) {
  Canvas& c = s.canvas;
  for (;;) {
    std::optional<YearFigures> figures;
    try {
      figures = LoadChart(s);
    } catch (const StoreError& e) {
      ShowFailure(c, e.what(), e.path().filename().string());
      return;
    }
    if (!figures) {
      TellNoRecords(c);
      return;
    }
    PaintChart(s, *figures);
    for (;;) {
      const Key key = c.console.wait();
      if (key == Key::Char(keys::Esc) || key == Key::Ext(scan::Left)) {
        Blank(c);
        return;
      }
      if (key == Key::Ext(scan::F4)) {
        Blank(c);
        ReportParameters(s);
        break;  // the report may have changed nothing, but read afresh
      }
    }
  }
}

}  // namespace coinspring
