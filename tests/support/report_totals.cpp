/*
 * Builds a report with fixed options and reads its figures back from the printed lines. The text
 * is split into lines, the two totals are found by their prefixes, and category lines are taken by
 * column position, but only between the money-out heading and its total.
 */
#include "support/report_totals.h"

#include <stdexcept>
#include <string_view>

#include "texts/report_text.h"

namespace coinspring::test {

namespace {

// An amount of the report ("  1,234.56", commas and blanks around it).
Currency Amount(std::string_view text) {
  std::string digits;
  // "  1,234.56" becomes "1234.56" before parsing.
  for (char ch : text)
    if (ch != ',' && ch != ' ') digits += ch;
  const std::optional<Currency> value = ParseCurrency(digits);
  if (!value) throw std::runtime_error("not an amount: " + std::string(text));
  return *value;
}

// Blank lines are kept, but a line end closing the text adds no empty line after it.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(kLineEnd, start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + kLineEnd.size();
  }
  return lines;
}

}  // namespace

ReportTotals ReportTotalsFor(std::span<const CategoryRecord> categories,
                             std::span<const LedgerRecord> ledger, int firstMonth, int lastMonth) {
  const ReportSections sections = SplitReportEntries(categories, ledger, firstMonth, lastMonth);
  ReportOptions options;
  options.userName = std::string(28, ' ');
  options.today = "03-15-2026";
  options.twoDigitYear = "26";
  // The total prefixes and the column check below look for this sign.
  options.currency = '$';
  const std::string text = ReportText(options, categories, sections);

  ReportTotals totals;
  bool inOutSection = false;
  for (const std::string& line : Lines(text)) {
    constexpr std::string_view kOut = " Total Money OUT -> $", kIn = " Total Money IN ->  $";
    if (line.rfind(kOut, 0) == 0) totals.totalOut = Amount(line.substr(kOut.size()));
    if (line.rfind(kIn, 0) == 0) totals.totalIn = Amount(line.substr(kIn.size()));
    if (line == " --- Summary of money that went OUT ---") inOutSection = true;
    if (line.rfind(kOut, 0) == 0) inOutSection = false;
    // A category line: the name, "$", the amount mask, the share mask.
    if (inOutSection && line.size() >= 42 && line[16] == '$' && line[31] == ' ' &&
        line[32] == '(') {
      // Columns 0 to 15 hold the name, 17 to 30 the subtotal and 33 to 38 the share.
      ReportCategoryLine c;
      c.name = line.substr(0, 16);
      c.subtotal = Amount(line.substr(17, 14));
      c.share = Amount(line.substr(33, 6));
      totals.out.push_back(c);
    }
  }
  return totals;
}

}  // namespace coinspring::test
