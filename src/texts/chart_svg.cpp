/*
 * Builds the year's chart as SVG markup by appending strings, and wraps that same SVG in an HTML
 * page with a table. ChartSvg fits one scale to the monthly bars and another to the balance, turns
 * amounts into pixels through them, then adds the legend and the category bars. Elements are
 * painted in the order they are written, so later ones cover earlier ones. Text and Rect insert
 * their strings as they are, so names and the currency pass through ToUtf8 and then XmlEscaped
 * first.
 */
#include "texts/chart_svg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "ledger/text.h"
#include "platform/cp437.h"
#include "texts/chart_text.h"

namespace coinspring {

namespace {

// The drawing area of the bars and the line, in SVG units (pixels).
constexpr double kWidth = 900, kPlotLeft = 110, kPlotRight = 790, kPlotTop = 70, kPlotBottom = 370;
constexpr double kPlotHeight = kPlotBottom - kPlotTop;
constexpr double kTopRowsAt = 480, kTopRowHeight = 24, kShareBarLeft = 260, kShareBarWidth = 380;

std::string Num(double v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.2f", v);
  return buffer;
}

double Units(Currency c) { return static_cast<double>(c) / static_cast<double>(kCurrencyScale); }

// A step of 1, 2 or 5 times a power of ten that splits `span` into at most
// four parts.
double NiceStep(double span) {
  if (span <= 0) return 1;
  // For a span of 3400, raw is 850 and power 100; 100, 200 and 500 fall short, so the step is
  // 1000. The small tolerance keeps floating-point error from pushing a raw value that is already
  // a round step to the next one.
  const double raw = span / 4;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 5.0, 10.0})
    if (m * power >= raw * (1 - 1e-9)) return m * power;
  return 10 * power;
}

// A tick's value as the axis shows it: the digits grouped, decimals only
// when it has them.
std::string TickText(double value, DecimalMark mark) {
  // Ticks are reached by adding doubles, so the value is rounded back to the currency's fixed
  // point before it is formatted.
  const Currency c = static_cast<Currency>(std::llround(value * kCurrencyScale));
  std::string text = Trim(FormatNumber(c, 30, true, mark));
  const std::string noCents = std::string(1, DecimalChar(mark)) + "00";
  // The mark and two zeros are three characters: "1,500.00" becomes "1,500", while "0.50" stays.
  if (text.size() > 3 && text.ends_with(noCents)) text.resize(text.size() - 3);
  return text;
}

// PrintedAmount gives the absolute value, so the minus is put back here.
std::string SignedAmount(Currency amount, DecimalMark mark) {
  return (amount < 0 ? "-" : "") + PrintedAmount(amount, mark);
}

// Maps a value to an SVG y coordinate, which grows downwards: low lies on kPlotBottom, high on
// kPlotTop. On a scale of 0 to 2000, 500 gives 370 - 0.25 * 300 = 295. high must stay above low,
// or y divides by zero.
struct Scale {
  double low = 0, high = 1, step = 1;
  double y(double value) const { return kPlotBottom - (value - low) / (high - low) * kPlotHeight; }
};

// Widens the range to whole steps, so the end ticks sit on the plot's edges: -300 to 1200 has a
// step of 500 and becomes -500 to 1500. The 1e-9 keeps rounding error from pushing a bound already
// on a step one further.
Scale ScaleOver(double low, double high) {
  Scale s;
  s.step = NiceStep(high - low);
  s.low = std::floor(low / s.step + 1e-9) * s.step;
  if (s.low > 0) s.low = 0;
  s.high = std::ceil(high / s.step - 1e-9) * s.step;
  // With all amounts zero both ends fall on 0; one step of height keeps y and the bar heights from
  // dividing by zero.
  if (s.high <= s.low) s.high = s.low + s.step;
  return s;
}

}  // namespace

// Works byte by byte, which suits UTF-8 because every byte of a multi-byte character is 0x80 or
// more and matches no case here. Text must be escaped only once: a second pass would escape the
// ampersands the first one wrote.
std::string XmlEscaped(std::string_view utf8) {
  std::string out;
  for (char ch : utf8) {
    switch (ch) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      // The cast matters where char is signed: without it the bytes of multi-byte characters would
      // count as negative, fall below 0x20 and turn into blanks.
      default:
        // Control characters have no place in XML 1.0.
        if (static_cast<unsigned char>(ch) < 0x20 && ch != '\t' && ch != '\n')
          out += ' ';
        else
          out += ch;
    }
  }
  return out;
}

namespace {

// The caller escapes the text beforehand, and `extra` holds ready-made attributes. An anchor of
// "start" is SVG's default and is left out.
std::string Text(double x, double y, std::string_view anchor, std::string_view escaped,
                 std::string_view extra = {}) {
  std::string t = "<text x=\"" + Num(x) + "\" y=\"" + Num(y) + "\"";
  if (anchor != "start") t += " text-anchor=\"" + std::string(anchor) + "\"";
  if (!extra.empty()) t += " " + std::string(extra);
  return t + ">" + std::string(escaped) + "</text>\n";
}

std::string Rect(std::string_view cls, double x, double y, double w, double h,
                 std::string_view fill, std::string_view title) {
  return "<rect class=\"" + std::string(cls) + "\" x=\"" + Num(x) + "\" y=\"" + Num(y) +
         "\" width=\"" + Num(w) + "\" height=\"" + Num(h) + "\" fill=\"" + std::string(fill) +
         "\"><title>" + std::string(title) + "</title></rect>\n";
}

// Returns plain UTF-8, still to be escaped by the caller. The name is trimmed while in its code
// page, so one of blanks alone adds no dash.
std::string TitleOf(const YearFigures& f, const PictureOptions& o) {
  std::string title = ChartTitle(f);
  const std::string name = Trim(o.userName);
  if (!name.empty()) title += " \xE2\x80\x94 " + ToUtf8(o.page, name);
  return title;
}

}  // namespace

std::string ChartSvg(const YearFigures& f, const PictureOptions& o) {
  const std::string money =
      XmlEscaped(ToUtf8(o.page, std::string(1, static_cast<char>(o.currency))));
  const std::size_t topCount =
      std::min<std::size_t>(f.outByCategory.size(), static_cast<std::size_t>(kChartTopCategories));
  // Five categories give 480 + 24 * 5 + 20 = 620. At least one row is counted, to leave room for
  // the line that says there are none.
  const double height =
      kTopRowsAt + kTopRowHeight * static_cast<double>(std::max<std::size_t>(topCount, 1)) + 20;

  std::string s;
  s += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  s += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Num(kWidth) + "\" height=\"" +
       Num(height) + "\" viewBox=\"0 0 " + Num(kWidth) + " " + Num(height) +
       "\" font-family=\"sans-serif\" font-size=\"12\">\n";
  const std::string title = XmlEscaped(TitleOf(f, o));
  s += "<title>" + title + "</title>\n";
  s += "<rect x=\"0\" y=\"0\" width=\"" + Num(kWidth) + "\" height=\"" + Num(height) +
       "\" fill=\"#ffffff\"/>\n";
  s += Text(kWidth / 2, 30, "middle", title, "font-size=\"18\" font-weight=\"bold\"");

  // The left axis: money in and out of a month, from zero.
  const Scale bars = ScaleOver(0, Units(f.largestMonth));
  s += "<g class=\"axis-money\" fill=\"#333333\">\n";
  s += Text(kPlotLeft, kPlotTop - 12, "end", "In and out, " + money);
  // Half a step of slack keeps the top tick, which repeated addition may carry slightly past
  // bars.high, without letting in a further one.
  for (double v = bars.low; v <= bars.high + bars.step / 2; v += bars.step) {
    const double y = bars.y(v);
    s += "<line x1=\"" + Num(kPlotLeft) + "\" y1=\"" + Num(y) + "\" x2=\"" + Num(kPlotRight) +
         "\" y2=\"" + Num(y) + "\" stroke=\"#dddddd\"/>\n";
    s += Text(kPlotLeft - 6, y + 4, "end", money + " " + TickText(v, o.decimalMark));
  }
  s += "</g>\n";

  // The right axis: the running balance, which may go below zero.
  double low = 0, high = 0;
  // Both ends start at 0, so zero stays on the axis even if every balance has the same sign.
  for (const MonthFigures& m : f.months) {
    low = std::min(low, Units(m.balance));
    high = std::max(high, Units(m.balance));
  }
  const Scale line = ScaleOver(low, high);
  s += "<g class=\"axis-balance\" fill=\"" + std::string(kPictureBalanceColor) + "\">\n";
  s += Text(kPlotRight, kPlotTop - 12, "start", "Balance, " + money);
  for (double v = line.low; v <= line.high + line.step / 2; v += line.step)
    s += Text(kPlotRight + 6, line.y(v) + 4, "start", money + " " + TickText(v, o.decimalMark));
  s += "</g>\n";
  s += "<line x1=\"" + Num(kPlotLeft) + "\" y1=\"" + Num(kPlotTop) + "\" x2=\"" + Num(kPlotLeft) +
       "\" y2=\"" + Num(kPlotBottom) + "\" stroke=\"#333333\"/>\n";
  s += "<line x1=\"" + Num(kPlotRight) + "\" y1=\"" + Num(kPlotTop) + "\" x2=\"" + Num(kPlotRight) +
       "\" y2=\"" + Num(kPlotBottom) + "\" stroke=\"" + std::string(kPictureBalanceColor) +
       "\"/>\n";

  // The bars, two to a month.
  const double slot =
      (kPlotRight - kPlotLeft) / static_cast<double>(std::max<std::size_t>(f.months.size(), 1));
  // Twelve months give slots of 680 / 12 = 56.67 and bars of 18 pixels. The bars start at 0.16 and
  // 0.52 of the slot, which leaves about 0.04 of it between the pair and 0.16 on either side.
  const double barWidth = std::round(slot * 0.32);
  s += "<line x1=\"" + Num(kPlotLeft) + "\" y1=\"" + Num(kPlotBottom + 0.5) + "\" x2=\"" +
       Num(kPlotRight) + "\" y2=\"" + Num(kPlotBottom + 0.5) + "\" stroke=\"#333333\"/>\n";
  s += "<g class=\"months\">\n";
  std::string points;
  for (std::size_t i = 0; i < f.months.size(); ++i) {
    const MonthFigures& m = f.months[i];
    const std::string name(MonthName(m.month));
    const double left = kPlotLeft + slot * static_cast<double>(i);
    // Whole pixels, so that the edges are sharp: within half a pixel of the
    // figure.
    const double inHeight = std::round(Units(m.in) / bars.high * kPlotHeight);
    const double outHeight = std::round(Units(m.out) / bars.high * kPlotHeight);
    // A rect is placed by its top edge, so the height is taken off the baseline. Month names and
    // amounts hold nothing XML reserves, and go in unescaped.
    s += Rect("in", std::round(left + slot * 0.16), kPlotBottom - inHeight, barWidth, inHeight,
              kPictureInColor, name + " in " + PrintedAmount(m.in, o.decimalMark));
    s += Rect("out", std::round(left + slot * 0.52), kPlotBottom - outHeight, barWidth, outHeight,
              kPictureOutColor, name + " out " + PrintedAmount(m.out, o.decimalMark));
    s += Text(left + slot / 2, kPlotBottom + 18, "middle", name.substr(0, 3));
    // The line's points are gathered here, at the middle of each slot, but written after the loop
    // so that the line is painted over all the bars.
    if (!points.empty()) points += " ";
    points += Num(left + slot / 2) + "," + Num(line.y(Units(m.balance)));
  }
  s += "</g>\n";
  s += "<polyline class=\"balance\" fill=\"none\" stroke=\"" + std::string(kPictureBalanceColor) +
       "\" stroke-width=\"2\" points=\"" + points + "\"/>\n";
  // A second pass, so the dots lie on top of the line; i + 0.5 slots is the same middle as the
  // polyline's points.
  for (std::size_t i = 0; i < f.months.size(); ++i) {
    const MonthFigures& m = f.months[i];
    s += "<circle cx=\"" + Num(kPlotLeft + slot * (static_cast<double>(i) + 0.5)) + "\" cy=\"" +
         Num(line.y(Units(m.balance))) + "\" r=\"3\" fill=\"" + std::string(kPictureBalanceColor) +
         "\"><title>" + std::string(MonthName(m.month)) + " balance " +
         SignedAmount(m.balance, o.decimalMark) + "</title></circle>\n";
  }

  // The legend.
  const double legendY = kPlotBottom + 40;
  s += "<g class=\"legend\">\n";
  s += "<rect x=\"" + Num(kPlotLeft) + "\" y=\"" + Num(legendY - 10) +
       "\" width=\"12\" height=\"12\" fill=\"" + std::string(kPictureInColor) + "\"/>\n";
  s += Text(kPlotLeft + 18, legendY, "start", "Money in");
  s += "<rect x=\"" + Num(kPlotLeft + 110) + "\" y=\"" + Num(legendY - 10) +
       "\" width=\"12\" height=\"12\" fill=\"" + std::string(kPictureOutColor) + "\"/>\n";
  s += Text(kPlotLeft + 128, legendY, "start", "Money out");
  s += "<line x1=\"" + Num(kPlotLeft + 220) + "\" y1=\"" + Num(legendY - 4) + "\" x2=\"" +
       Num(kPlotLeft + 244) + "\" y2=\"" + Num(legendY - 4) + "\" stroke=\"" +
       std::string(kPictureBalanceColor) + "\" stroke-width=\"2\"/>\n";
  s += Text(kPlotLeft + 250, legendY, "start", "Running balance");
  s += Text(kPlotLeft, legendY + 22, "start",
            "Total in " + money + " " + PrintedAmount(f.totalIn, o.decimalMark) + ", out " + money +
                " " + PrintedAmount(f.totalOut, o.decimalMark) + ", net " + money + " " +
                SignedAmount(f.net, o.decimalMark));
  s += "</g>\n";

  // The categories with the most money out.
  s += "<g class=\"categories\">\n";
  s += Text(kPlotLeft, kTopRowsAt - 12, "start", "Largest categories of money out",
            "font-weight=\"bold\"");
  if (topCount == 0) s += Text(kPlotLeft, kTopRowsAt + 14, "start", "No money out in these months");
  for (std::size_t i = 0; i < topCount; ++i) {
    const CategoryOut& c = f.outByCategory[i];
    const double y = kTopRowsAt + kTopRowHeight * static_cast<double>(i);
    const std::string name = XmlEscaped(ToUtf8(o.page, TrimRight(c.category.name.str())));
    const std::string share = Trim(FormatNumber(c.share, 6, false, o.decimalMark)) + " %";
    // The first category fills the 380 pixels and the others are measured against it, so the list
    // must come largest first: 250 beside a first of 1000 is 95 pixels wide. The printed
    // percentage comes from c.share instead.
    const double w = Units(c.out) / Units(f.outByCategory.front().out) * kShareBarWidth;
    s += Text(kPlotLeft, y + 13, "start", name);
    s += Rect("share", kShareBarLeft, y, w, 16, kPictureShareColor,
              name + " out " + PrintedAmount(c.out, o.decimalMark) + " (" + share + ")");
    s += Text(kShareBarLeft + kShareBarWidth + 10, y + 13, "start",
              money + " " + PrintedAmount(c.out, o.decimalMark) + "  " + share);
  }
  s += "</g>\n";
  s += "</svg>\n";
  return s;
}

std::string ChartHtml(const YearFigures& f, const PictureOptions& o) {
  const std::string money =
      XmlEscaped(ToUtf8(o.page, std::string(1, static_cast<char>(o.currency))));
  std::string svg = ChartSvg(f, o);
  svg.erase(0, svg.find("<svg"));  // no XML declaration inside the page

  const std::string title = XmlEscaped(TitleOf(f, o));
  std::string h;
  h += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
  h += "<title>" + title + "</title>\n";
  h += "<style>\n"
       "body { font-family: sans-serif; margin: 0; padding: 16px; background: #ffffff; color: "
       "#222222; }\n"
       "svg { display: block; }\n"
       "table { border-collapse: collapse; margin-top: 16px; }\n"
       "th, td { padding: 2px 12px; border-bottom: 1px solid #dddddd; }\n"
       "td.amount, th.amount { text-align: right; font-variant-numeric: tabular-nums; }\n"
       "tr.total td { font-weight: bold; border-top: 2px solid #333333; }\n"
       "</style>\n</head>\n<body>\n";
  h += svg;
  h += "<table>\n<thead><tr><th>Month</th><th class=\"amount\">In, " + money +
       "</th><th class=\"amount\">Out, " + money + "</th><th class=\"amount\">Net, " + money +
       "</th><th class=\"amount\">Balance, " + money + "</th></tr></thead>\n<tbody>\n";
  for (const MonthFigures& m : f.months)
    h += "<tr><td>" + std::string(MonthName(m.month)) + "</td><td class=\"amount\">" +
         PrintedAmount(m.in, o.decimalMark) + "</td><td class=\"amount\">" +
         PrintedAmount(m.out, o.decimalMark) + "</td><td class=\"amount\">" +
         SignedAmount(m.net, o.decimalMark) + "</td><td class=\"amount\">" +
         SignedAmount(m.balance, o.decimalMark) + "</td></tr>\n";
  // The balance is a running figure with no sum, so its cell in the total row stays empty.
  h += "<tr class=\"total\"><td>Total</td><td class=\"amount\">" +
       PrintedAmount(f.totalIn, o.decimalMark) + "</td><td class=\"amount\">" +
       PrintedAmount(f.totalOut, o.decimalMark) + "</td><td class=\"amount\">" +
       SignedAmount(f.net, o.decimalMark) + "</td><td></td></tr>\n";
  h += "</tbody>\n</table>\n</body>\n</html>\n";
  return h;
}

}  // namespace coinspring
