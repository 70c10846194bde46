// The year's chart as a picture: a standalone SVG (no scripts, no fonts or
// files from elsewhere) with the monthly bars of money in and out, the line
// of the running balance on its own axis, the month names, axis labels in
// the currency, a legend and the categories with the most money out as a
// list of bars; and an HTML page of that SVG with the table of the figures.
// Every bar of a month is a rect with a <title> child: the month's English
// name, "in" or "out" and the amount as the report prints it
// ("March out 1,234.56").
//
//   WriteFile(name, ChartSvg(figures, {.userName = personal.userName(), .currency = '$'}));
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "ledger/currency.h"
#include "platform/cp437.h"
#include "texts/chart_text.h"  // PrintedAmount
#include "texts/month_figures.h"

namespace coinspring {

struct PictureOptions {
  std::string userName;  // code page bytes, as in the settings (blanks around it dropped)
  std::uint8_t currency = '$';
  CodePage page = CodePage::Cp437;               // of the name, the currency and the category names
  DecimalMark decimalMark = DecimalMark::Point;  // of every amount and share shown
};

// Colours of the picture, for those who look at its pixels.
inline constexpr std::string_view kPictureInColor = "#2e7d32", kPictureOutColor = "#c62828",
                                  kPictureBalanceColor = "#1565c0", kPictureShareColor = "#e57373";

// Text made safe for XML character data and attribute values.
std::string XmlEscaped(std::string_view utf8);

std::string ChartSvg(const YearFigures& figures, const PictureOptions& options);
std::string ChartHtml(const YearFigures& figures, const PictureOptions& options);

}  // namespace coinspring
