// cwl chart: the text chart at a fixed width, the SVG parsed as XML and
// rendered to pixels, and the HTML page in a headless browser.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "ledger/personal_record.h"
#include "ledger/record_file.h"
#include "ledger_generator.h"
#include "support/file_bytes.h"
#include "support/run_program.h"
#include "support/test_session.h"
#include "texts/chart_svg.h"
#include "texts/month_figures.h"

namespace coinspring::test {
namespace {

namespace fs = std::filesystem;

// Found from this source file's own path, from tests/batch up to tests and down to support, so the
// tests need the source tree at run time and not just the built program.
const fs::path kPictureTool =
    fs::path(__FILE__).parent_path().parent_path() / "support" / "picture_tool.py";

// The words of a text, split at blanks.
std::vector<std::string> SplitWords(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// Asks the shell, so a tool counts as present when it is on the PATH; the redirections keep the
// test's output free of the answer.
bool Have(const std::string& tool) {
  return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// A macro and not a function, because GTEST_SKIP returns from the function it stands in: from a
// helper, the test itself would go on. The package must be a string literal, as it is joined to
// the literals around it.
#define REQUIRE_TOOL(tool, package) \
  if (!Have(tool)) GTEST_SKIP() << tool << " is not installed (" package ", scripts/setup --test)"

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Characters of UTF-8 text.
std::size_t Width(const std::string& utf8) {
  std::size_t n = 0;
  // Bytes of the form 10xxxxxx continue a character and are not counted. The full block is E2 96
  // 88 in UTF-8: three bytes, counted once.
  for (char ch : utf8) n += (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
  return n;
}

// An image read from a binary PPM.
struct Image {
  int width = 0, height = 0;
  std::string rgb;
  // Pixels lie row by row, three bytes each: in an image 10 wide, x 1 and y 2 start at byte 3 * 21
  // = 63. The casts keep values above 127 from turning negative where char is signed. The caller
  // keeps x and y inside the image.
  std::array<int, 3> at(int x, int y) const {
    const std::size_t i = 3 * (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                               static_cast<std::size_t>(x));
    return {static_cast<unsigned char>(rgb[i]), static_cast<unsigned char>(rgb[i + 1]),
            static_cast<unsigned char>(rgb[i + 2])};
  }
  // Whether the pixel is (nearly) the colour "#rrggbb".
  // The rows from the first to the last pixel of the colour in a column
  // (the balance line may cross a bar: it does not shorten it).
  int extent(int x, std::string_view hex, int* bottom = nullptr) const {
    // Only the first and last hits count, so a gap is included: hits at rows 10 to 14 and 16 to 20
    // give 11. Without a hit the result is 0 and bottom becomes -1.
    int first = -1, last = -1;
    for (int y = 0; y < height; ++y)
      if (is(x, y, hex)) {
        if (first < 0) first = y;
        last = y;
      }
    if (bottom != nullptr) *bottom = last;
    return first < 0 ? 0 : last - first + 1;
  }
  // Each channel may be off by up to 8, which lets through small differences from rendering. The
  // digits of channel k start at 1 + 2k, after the "#".
  bool is(int x, int y, std::string_view hex) const {
    const std::array<int, 3> p = at(x, y);
    for (int k = 0; k < 3; ++k) {
      const int want =
          std::stoi(std::string(hex.substr(1 + 2 * static_cast<std::size_t>(k), 2)), nullptr, 16);
      if (std::abs(p[static_cast<std::size_t>(k)] - want) > 8) return false;
    }
    return true;
  }
};

Image ReadPpm(const fs::path& file) {
  const std::string bytes = ReadText(file);
  std::istringstream in(bytes);
  std::string magic;
  int max = 0;
  Image image;
  in >> magic >> image.width >> image.height >> max;
  // Reading max stops right behind its digits. Exactly one blank follows in the format, and the
  // next byte is already a pixel; skipping all blanks would eat pixels whose value happens to be
  // that of a blank.
  image.rgb = bytes.substr(static_cast<std::size_t>(in.tellg()) + 1);
  EXPECT_EQ(magic, "P6");
  // Three bytes for each pixel; a wrong start of the pixel data would show up here as a wrong
  // size.
  EXPECT_EQ(image.rgb.size(), 3u * static_cast<std::size_t>(image.width * image.height));
  return image;
}

// A rect of the SVG as the XML parser saw it.
struct SvgRect {
  std::string cls;
  double x = 0, y = 0, width = 0, height = 0;
  // The only link from a rect back to its month and amount; the tests look bars up by it.
  std::string title;
};

class CwlChartTest : public SessionTest {
 protected:
  CwlChartTest() {
    session.personal = PersonalRecord::NewFile("03-15-2026");
    session.personal.setCurrency('$');
    WritePersonal();
  }
  // The program under test is a process of its own and sees only files, so a change to
  // session.personal must be written with this before the next Chart call.
  void WritePersonal() {
    WritePersonalRecord(SystemFileOps(), session.personalPath(), session.personal);
  }

  // cwl chart with the words given and the variables NAME=VALUE of
  // `environment` set, NO_COLOR unset.
  int Chart(const std::string& words, const std::string& environment = "") {
    std::vector<std::string> args = {"chart", "--year", "2026", "--data-dir", dir.path().string()};
    for (std::string& word : SplitWords(words)) args.push_back(std::move(word));
    // nullopt takes the variable out of the child's environment, so a NO_COLOR set where the tests
    // run cannot decide the outcome.
    Environment env = {{"NO_COLOR", std::nullopt}};
    for (const std::string& setting : SplitWords(environment)) {
      const std::size_t is = setting.find('=');
      env.emplace_back(setting.substr(0, is), setting.substr(is + 1));
    }
    // From the scratch folder: a relative --output lands there, not in the
    // data directory.
    RunOptions options;
    options.cwd = scratch.path();
    options.env = env;
    const RunResult r = RunProgram(CWL_BINARY, args, scratch.path(), options);
    out = r.out;
    err = r.err;
    return r.status;
  }

  // A generated year in the data directory, and its figures.
  YearFigures GeneratedYear() {
    const bench::GeneratedLedger year =
        bench::GenerateLedger({.records = 2000, .year = 2026, .categories = 30, .seed = 3});
    bench::WriteGeneratedLedger(SystemFileOps(), dir.path(), year);
    return ComputeYearFigures(year.categories, year.entries, 2026, 1, 12);
  }

  std::vector<SvgRect> Rects(const fs::path& svg, std::string& title) {
    const std::string listing = (scratch.path() / "rects").string();
    // std::system gives back only a status, so the listing goes through a file. The tool fails on
    // XML that it cannot parse, which makes this the check for well-formedness too.
    EXPECT_EQ(std::system(
                  ("python3 " + kPictureTool.string() + " rects " + svg.string() + " > " + listing)
                      .c_str()),
              0)
        << "the SVG is not well-formed XML";
    std::vector<SvgRect> rects;
    for (const std::string& line : SplitLines(ReadText(listing))) {
      std::vector<std::string> f;
      std::istringstream in(line);
      // getline yields no empty field after a final tab, so a line with an empty title has five
      // fields and is passed over below.
      for (std::string part; std::getline(in, part, '\t');) f.push_back(part);
      // The number of fields tells the lines apart: two for the picture's own title, six for a
      // rect. The caller's title stays as it was if there is no such line.
      if (f.size() == 2 && f[0] == "svg") title = f[1];
      if (f.size() == 6)
        rects.push_back(
            {f[0], std::stod(f[1]), std::stod(f[2]), std::stod(f[3]), std::stod(f[4]), f[5]});
    }
    return rects;
  }

  // Turns the PNG into a PPM, which can be read here without an image library.
  Image Pixels(const fs::path& png) {
    const fs::path ppm = scratch.path() / "image.ppm";
    EXPECT_EQ(std::system(
                  ("python3 " + kPictureTool.string() + " ppm " + png.string() + " " + ppm.string())
                      .c_str()),
              0);
    return ReadPpm(ppm);
  }

  TempDir scratch;
  std::string out, err;
};

CategoryRecord Category(std::string code, std::string name) {
  CategoryRecord c;
  c.code = std::move(code);
  c.name = std::move(name);
  return c;
}

TEST_F(CwlChartTest, TextChartAtTheWidthOfColumns) {
  WriteCategories({Category("FO", "Food            "), Category("RE", "Rent            "),
                   Category("SA", "Salary          ")});
  WriteLedger({Entry("05-02-26", "FO", -100000), Entry("03-20-26", "FO", -25000),
               Entry("03-10-26", "RE", -50000), Entry("03-01-26", "SA", 200000)});
  const std::string full = "\u2588", half = "\u258C", shade = "\u2591";
  auto repeat = [](const std::string& s, int n) {
    std::string r;
    for (int i = 0; i < n; ++i) r += s;
    return r;
  };

  // The rows must stay within 79, one less than COLUMNS.
  ASSERT_EQ(Chart("", "COLUMNS=80"), 0) << err;
  std::vector<std::string> lines = SplitLines(out);
  ASSERT_EQ(lines.size(), 20u) << out;
  EXPECT_EQ(lines[0], "Cash flow 2026, January through December");
  // Bars of 12 cells: March's in is the largest month, its out 9 halves.
  EXPECT_EQ(lines[4], " Mar " + repeat(full, 12) + " " + repeat(full, 4) + half + repeat(shade, 7) +
                          "  $      2,000.00 $        750.00 $      1,250.00");
  // May has no income, so its first bar is all shade; 1000 / 2000 * 12 fills six cells of the
  // second. Both bars use March's in as their scale.
  EXPECT_EQ(lines[6], " May " + repeat(shade, 12) + " " + repeat(full, 6) + repeat(shade, 6) +
                          "  $          0.00 $      1,000.00 $     -1,000.00");
  EXPECT_EQ(lines[15],
            " Total                          $      2,000.00 $      1,750.00 $        "
            "250.00");
  EXPECT_EQ(lines[18].substr(0, 17), " Food            ");
  for (const std::string& line : lines) EXPECT_LE(Width(line), 79u) << line;
  // NO_COLOR is unset for this run, so it is the captured output, not that variable, that must
  // keep the escape sequences out.
  EXPECT_EQ(out.find('\x1b'), std::string::npos) << "colours in a file";

  // Food is left out, so March's out is the rent of 500.00 alone and May has nothing.
  ASSERT_EQ(Chart("--from 3 --to 5 --categories RE,SA", "COLUMNS=120"), 0) << err;
  lines = SplitLines(out);
  EXPECT_EQ(lines[0], "Cash flow 2026, March through May");
  ASSERT_EQ(lines.size(), 3u + 1 + 5 + 1u) << out;
  EXPECT_EQ(lines[2].substr(0, 4), " Mar");
  EXPECT_EQ(lines[4].substr(0, 4), " May");
  // Three amounts of 15 characters with two blanks between them make 47. Counting bytes works at
  // this end of the line because it is plain ASCII; the bars before it are not.
  EXPECT_EQ(lines[6].substr(lines[6].size() - 47),
            "$      2,000.00 $        500.00 $      1,500.00");
  for (const std::string& line : lines) EXPECT_LE(Width(line), 119u) << line;
  // The upper limit alone would also hold for a chart that ignored COLUMNS; this shows that the
  // bars grow with the width.
  EXPECT_GT(Width(lines[2]), 110u);

  EXPECT_EQ(Chart("--format png"), 2);
  EXPECT_NE(err.find("--format is text, svg or html"), std::string::npos) << err;
  // A category that is not in the books is refused with the same status as a wrong option.
  EXPECT_EQ(Chart("--categories ZZ"), 2);
}

TEST_F(CwlChartTest, SvgIsXmlAndItsBarsCarryTheFigures) {
  REQUIRE_TOOL("python3", "python3");
  // The ampersand and the angle brackets would break the XML if they were not escaped, and byte
  // 0x82 is é in code page 437. The title is compared after parsing, where all of them must be
  // back as plain characters.
  session.personal.setUserName("Tom & <Jerry> \x82");
  session.personal.setCurrency(156);  // the pound sign
  WritePersonal();
  const YearFigures figures = GeneratedYear();
  ASSERT_EQ(Chart("--format svg --output chart.svg"), 0) << err;
  EXPECT_EQ(out, "");
  // A relative --output belongs to the folder the program runs in, not to the books.
  EXPECT_FALSE(fs::exists(dir / "chart.svg"));
  const std::string svg = ReadText(scratch / "chart.svg");
  // The picture must stand alone, with no script in it and no reference to anything outside.
  EXPECT_EQ(svg.find("<script"), std::string::npos);
  EXPECT_EQ(svg.find("href"), std::string::npos);
  EXPECT_NE(svg.find("\xC2\xA3 "), std::string::npos) << "the currency in UTF-8";

  std::string title;
  const std::vector<SvgRect> rects = Rects(scratch / "chart.svg", title);
  EXPECT_EQ(title, "Cash flow 2026, January through December \u2014 Tom & <Jerry> \u00E9");
  std::map<std::string, SvgRect> byTitle;
  for (const SvgRect& r : rects) byTitle[r.title] = r;
  // One scale for every bar: the largest month's bar is the tallest, the
  // others as tall as their figures on its scale, within a pixel.
  double tallest = 0;
  // The share bars are in this maximum as well, so the check below also fails if one of them is
  // taller than the largest month's bar.
  for (const SvgRect& r : rects) tallest = std::max(tallest, r.height);
  for (const MonthFigures& m : figures.months) {
    for (const auto& [kind, amount] : {std::pair{"in", m.in}, std::pair{"out", m.out}}) {
      const std::string want =
          std::string(MonthName(m.month)) + " " + kind + " " + PrintedAmount(amount);
      // A map holds a title once at most, so this finds missing bars only; a doubled one shows in
      // the count of rects at the end.
      ASSERT_EQ(byTitle.count(want), 1u) << "no bar titled " << want;
      const SvgRect& r = byTitle[want];
      EXPECT_EQ(r.cls, kind);
      ASSERT_GT(amount, 0);
      // The expected height is the tallest bar scaled by the figure's part of the largest month:
      // with a tallest bar of 200, half the amount must give 100.
      EXPECT_NEAR(r.height,
                  tallest * static_cast<double>(amount) / static_cast<double>(figures.largestMonth),
                  1.0)
          << want;
    }
  }
  EXPECT_EQ(
      std::count_if(rects.begin(), rects.end(), [](const SvgRect& r) { return r.cls == "share"; }),
      5);
  // Two bars for each of the 12 months and the five share bars, with no other titled rect.
  EXPECT_EQ(rects.size(), 24u + 5u);
}

TEST_F(CwlChartTest, SvgBarsHaveTheirHeightsInPixels) {
  REQUIRE_TOOL("python3", "python3");
  REQUIRE_TOOL("rsvg-convert", "librsvg2-bin");
  const YearFigures figures = GeneratedYear();
  ASSERT_EQ(Chart("--format svg --output chart.svg"), 0) << err;
  const fs::path png = scratch.path() / "chart.png";
  ASSERT_EQ(
      std::system(
          ("rsvg-convert " + (scratch / "chart.svg").string() + " -o " + png.string()).c_str()),
      0);
  const Image image = Pixels(png);
  std::string title;
  const std::vector<SvgRect> rects = Rects(scratch / "chart.svg", title);
  // Each bar's column of pixels in its colour is as tall as the rect, and
  // as tall as its figure on the scale of the largest bar, within a pixel.
  std::vector<std::pair<int, Currency>> measured;  // pixels, amount
  for (const MonthFigures& m : figures.months) {
    for (const auto& [kind, amount] : {std::pair{"in", m.in}, std::pair{"out", m.out}}) {
      const std::string want =
          std::string(MonthName(m.month)) + " " + kind + " " + PrintedAmount(amount);
      const auto r = std::find_if(rects.begin(), rects.end(),
                                  [&](const SvgRect& s) { return s.title == want; });
      ASSERT_NE(r, rects.end()) << want;
      const std::string_view color =
          std::string_view(kind) == "in" ? kPictureInColor : kPictureOutColor;
      // The middle of the bar stays clear of blended edge pixels. The rect's units are used as
      // pixels directly, which needs a picture rendered at one pixel to the unit.
      const int x = static_cast<int>(r->x + r->width / 2);
      const int pixels = image.extent(x, color);
      EXPECT_NEAR(pixels, r->height, 1.0) << want;
      measured.push_back({pixels, amount});
    }
  }
  ASSERT_EQ(measured.size(), 24u);
  // Chosen by amount, not by height: a small figure drawn too tall must fail against this scale,
  // not become the scale.
  const auto largest =
      *std::max_element(measured.begin(), measured.end(),
                        [](const auto& a, const auto& b) { return a.second < b.second; });
  // With short bars, a tolerance of one pixel would let almost any proportion pass.
  EXPECT_GT(largest.first, 100);
  for (const auto& [pixels, amount] : measured)
    EXPECT_NEAR(pixels,
                largest.first * static_cast<double>(amount) / static_cast<double>(largest.second),
                1.0)
        << PrintedAmount(amount);
}

// The page in a headless browser: the bars of the months stand on one base
// line, in month order, as tall as their figures.
TEST_F(CwlChartTest, HtmlPageShowsTheBarsInABrowser) {
  REQUIRE_TOOL("python3", "python3");
  REQUIRE_TOOL("chromium", "chromium");
  const YearFigures figures = GeneratedYear();
  ASSERT_EQ(Chart("--format html --output chart.html"), 0) << err;
  const std::string html = ReadText(scratch / "chart.html");
  // Searching backwards from position 0 can match only at the very start.
  EXPECT_EQ(html.rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_EQ(html.find("<script"), std::string::npos);
  EXPECT_EQ(html.find("src="), std::string::npos);
  EXPECT_EQ(html.find("<link"), std::string::npos);
  // The months are indexed from 0, so March is at 2.
  EXPECT_NE(html.find("<td>March</td><td class=\"amount\">" + PrintedAmount(figures.months[2].in) +
                      "</td>"),
            std::string::npos);

  const fs::path png = scratch.path() / "shot.png";
  // The scale factor of 1 makes a CSS pixel one pixel of the picture, and the bars must lie inside
  // the window, as only that is captured. The browser's own output goes to a log that is shown if
  // it fails.
  const std::string command =
      "chromium --headless --no-sandbox --disable-gpu --hide-scrollbars "
      "--force-device-scale-factor=1 --window-size=1000,1300 --screenshot=" +
      png.string() + " file://" + (scratch / "chart.html").string() + " > " +
      (scratch.path() / "chromium.log").string() + " 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << ReadText(scratch.path() / "chromium.log");
  const Image image = Pixels(png);

  for (const auto& [color, kind] :
       {std::pair{kPictureInColor, "in"}, std::pair{kPictureOutColor, "out"}}) {
    // Runs of neighbouring columns that hold the colour; each run's height
    // and bottom at its middle column.
    struct Bar {
      int height = 0, bottom = 0;
    };
    std::vector<Bar> bars;
    int runStart = -1;
    // One step past the last column: it holds no colour, so it closes a run that reaches the right
    // edge. The inner loop's test of x keeps that step from reading outside the image.
    for (int x = 0; x <= image.width; ++x) {
      bool has = false;
      for (int y = 0; x < image.width && y < image.height && !has; ++y) has = image.is(x, y, color);
      if (has && runStart < 0) runStart = x;
      if (!has && runStart >= 0) {
        // x is already one past the run. A run over columns 40 to 49 ends at x 50 and is measured
        // at (40 + 49) / 2 = 44.
        const int mid = (runStart + x - 1) / 2;
        Bar b;
        b.height = image.extent(mid, color, &b.bottom);
        bars.push_back(b);
        runStart = -1;
      }
    }
    // The legend's swatch stands elsewhere: keep the bars on the base line.
    std::map<int, int> bottoms;
    for (const Bar& b : bars) ++bottoms[b.bottom];
    // The bottom row shared by the most bars is the base line: the twelve months outnumber a stray
    // patch of the same colour.
    const int base =
        std::max_element(bottoms.begin(), bottoms.end(), [](const auto& a, const auto& b) {
          return a.second < b.second;
        })->first;
    std::vector<int> heights;
    // The runs were found from left to right, so the heights come out in month order and can be
    // matched to the figures by index. One row of difference allows for rounding.
    for (const Bar& b : bars)
      if (std::abs(b.bottom - base) <= 1) heights.push_back(b.height);
    // Fatal, since the loops below index twelve heights; a missing or split bar ends the test
    // here.
    ASSERT_EQ(heights.size(), 12u) << kind;
    Currency largest = 0;
    int tallest = 0;
    for (std::size_t i = 0; i < 12; ++i) {
      const Currency amount =
          std::string_view(kind) == "in" ? figures.months[i].in : figures.months[i].out;
      if (amount > largest) {
        // Takes the height that belongs to the largest amount, not the greatest height, so a bar
        // drawn too tall cannot set the scale. Each colour is measured against its own largest
        // bar.
        largest = amount;
        tallest = heights[i];
      }
    }
    for (std::size_t i = 0; i < 12; ++i) {
      const Currency amount =
          std::string_view(kind) == "in" ? figures.months[i].in : figures.months[i].out;
      // Both heights are whole pixel counts from the screenshot, so the rounding of the tallest
      // adds to that of the bar itself.
      EXPECT_NEAR(heights[i], tallest * static_cast<double>(amount) / static_cast<double>(largest),
                  1.5)
          << kind << " " << MonthName(figures.months[i].month);
    }
  }
}

}  // namespace
}  // namespace coinspring::test
