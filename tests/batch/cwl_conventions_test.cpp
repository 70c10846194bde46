// The books' conventions in cwl: COINSPRING.INI in the data directory sets
// the code page, the order of dates and the decimal mark that list, report
// and chart show; the environment and --codepage win over it for one run; a
// file that does not read stops every command but check, which tells it as
// a finding. export keeps ISO dates and the journal's amounts.
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "ledger/personal_record.h"
#include "ledger/record_file.h"
#include "ledger/records.h"
#include "support/file_bytes.h"
#include "support/run_program.h"
#include "support/test_session.h"

namespace coinspring::test {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kEuro = "\xE2\x82\xAC";         // U+20AC, 0xD5 of 858
constexpr std::string_view kFrameCorner = "\xE2\x95\x92";  // U+2552, 0xD5 of 437
const std::string kGermanBook = "codepage = 858\ndates = DMY\ndecimal-mark = ,\n";
const std::string kBars(34, '|');

bool Has(const std::string& text, std::string_view part) {
  return text.find(part) != std::string::npos;
}

std::string E(std::string_view utf8) { return std::string(utf8); }

CategoryRecord Category(std::string code, std::string name) {
  CategoryRecord c;
  c.code = std::move(code);
  c.name = std::move(name);
  return c;
}

// Today as the system clock gives it: "DD.MM.YYYY", or "MM-DD-YYYY".
std::string Today(bool dayFirst) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  char text[32];
  const int a = dayFirst ? local.tm_mday : local.tm_mon + 1;
  const int b = dayFirst ? local.tm_mon + 1 : local.tm_mday;
  std::snprintf(text, sizeof text, "%02d%c%02d%c%04d", a, dayFirst ? '.' : '-', b,
                dayFirst ? '.' : '-', local.tm_year + 1900);
  return text;
}

// Books with the currency character 0xD5 (the euro in 858), a fuel bill of
// 1,234.56 in March and a salary of 2,500.00 in January.
class CwlConventionsTest : public SessionTest {
 protected:
  CwlConventionsTest() {
    session.personal = PersonalRecord::NewFile("03-15-2026");
    session.personal.setUserName("Tester");
    session.personal.setCurrency(0xD5);
    WritePersonalRecord(SystemFileOps(), session.personalPath(), session.personal);
    WriteCategories({Category("FO", "Fuel"), Category("SA", "Salary")});
    WriteLedger({Entry("03-02-26", "FO", -123456, "\xD5 tip"), Entry("01-03-26", "SA", 250000)});
  }

  void WriteIni(const std::string& text) { WriteText(dir / "COINSPRING.INI", text); }

  // cwl `command` on these books and 2026, then `more`; none of the
  // conventions' variables set unless `env` sets them.
  RunResult Cwl(const std::string& command, std::vector<std::string> more = {},
                Environment env = {}, const std::string& input = "") {
    std::vector<std::string> args = {command, "--data-dir", dir.path().string(), "--year", "2026"};
    args.insert(args.end(), more.begin(), more.end());
    Environment all = {{"COINSPRING_CODEPAGE", std::nullopt},
                       {"COINSPRING_DATES", std::nullopt},
                       {"COINSPRING_DECIMAL_MARK", std::nullopt},
                       {"COINSPRING_REPORT_TEXT", std::nullopt},
                       {"COLUMNS", "80"}};
    all.insert(all.end(), env.begin(), env.end());
    return RunProgram(CWL_BINARY, args, scratch.path(), input, {}, false, all);
  }

  TempDir scratch;
};

TEST_F(CwlConventionsTest, ListShowsDayFirstDatesAndTheDecimalComma) {
  WriteIni(kGermanBook);
  const RunResult list = Cwl("list");
  ASSERT_EQ(list.status, 0) << list.err;
  EXPECT_EQ(list.out, "02.03.26  FO        -1234,56  " + E(kEuro) +
                          " tip\n"
                          "03.01.26  SA         2500,00\n");
}

TEST_F(CwlConventionsTest, TheReportInADayFirstCommaBook) {
  WriteIni(kGermanBook);
  const RunResult report = Cwl("report", {"--full"});
  ASSERT_EQ(report.status, 0) << report.err;
  const std::string& r = report.out;  // code page 858 bytes, as a report file holds them
  EXPECT_TRUE(Has(r, "Cashflow Record for Tester" + std::string(22 + 11, ' ') +
                         "Printed: " + Today(true) + "\r\n"))
      << r;
  EXPECT_TRUE(Has(r, "\r\nFuel            \xD5      1.234,56 (100,00 %) " + kBars + "\r\n")) << r;
  EXPECT_TRUE(Has(r, "\r\n Total Money OUT -> \xD5      1.234,56\r\n")) << r;
  EXPECT_TRUE(Has(r, "\r\nSalary          \xD5      2.500,00 (100,00 %) " + kBars + "\r\n")) << r;
  EXPECT_TRUE(Has(r, "\r\n Total Money IN ->  \xD5      2.500,00\r\n")) << r;
  EXPECT_TRUE(Has(r, "\r\n a SURPLUS of    \xD5      1.265,44\r\n")) << r;
  // The line items: the date in the books' order, the amount's mask as wide.
  EXPECT_TRUE(Has(r, "\r\n 02.03.26  \xD5      1.234,56  \xD5 tip" + std::string(35, ' ') + "\r\n"))
      << r;
  EXPECT_TRUE(Has(r, "\r\n 03.01.26  \xD5      2.500,00  " + std::string(40, ' ') + "\r\n")) << r;
  // The period names months, not days: as it was.
  EXPECT_TRUE(Has(r, "For the period 01/26 through 12/26, inclusive.")) << r;

  // In UTF-8 the currency character is the euro.
  const RunResult utf8 = Cwl("report", {"--utf8"});
  ASSERT_EQ(utf8.status, 0) << utf8.err;
  EXPECT_TRUE(Has(utf8.out, "\n Total Money OUT -> " + E(kEuro) + "      1.234,56\n")) << utf8.out;

  // A report file gets the same text.
  const fs::path file = scratch / "report.txt";
  const RunResult added = Cwl("report", {"--full", "--output", file.string()});
  ASSERT_EQ(added.status, 0) << added.err;
  EXPECT_EQ(ReadText(file), r);
}

TEST_F(CwlConventionsTest, TheChartInADayFirstCommaBook) {
  WriteIni(kGermanBook);
  const RunResult text = Cwl("chart");
  ASSERT_EQ(text.status, 0) << text.err;
  const std::string money = E(kEuro);
  // January's money in, March's money out and its net below zero, their
  // columns as wide as ever.
  EXPECT_TRUE(Has(
      text.out, money + "      2.500,00 " + money + "          0,00 " + money + "      2.500,00\n"))
      << text.out;
  EXPECT_TRUE(Has(
      text.out, money + "          0,00 " + money + "      1.234,56 " + money + "     -1.234,56\n"))
      << text.out;
  EXPECT_TRUE(Has(text.out, money + "      1.234,56 100,00 %\n")) << text.out;

  const RunResult svg = Cwl("chart", {"--format", "svg"});
  ASSERT_EQ(svg.status, 0) << svg.err;
  EXPECT_TRUE(Has(svg.out, "<title>March out 1.234,56</title>")) << svg.out;
  EXPECT_TRUE(Has(svg.out, "<title>January in 2.500,00</title>")) << svg.out;
  EXPECT_TRUE(Has(svg.out, "Total in " + money + " 2.500,00, out " + money + " 1.234,56, net " +
                               money + " 1.265,44"))
      << svg.out;
  // The axis: whole amounts without their decimals, grouped by the point.
  EXPECT_TRUE(Has(svg.out, ">" + money + " 3.000</text>")) << svg.out;
  EXPECT_FALSE(Has(svg.out, "1,234.56")) << svg.out;

  const RunResult html = Cwl("chart", {"--format", "html"});
  ASSERT_EQ(html.status, 0) << html.err;
  EXPECT_TRUE(Has(html.out,
                  "<tr><td>March</td><td class=\"amount\">0,00</td><td "
                  "class=\"amount\">1.234,56</td><td class=\"amount\">-1.234,56</td>"))
      << html.out;
}

// export is for other programs: ISO dates and the point, whatever the
// books show.
TEST_F(CwlConventionsTest, ExportStaysAsItIs) {
  for (const char* format : {"csv", "journal"}) {
    SCOPED_TRACE(format);
    std::filesystem::remove(dir / "COINSPRING.INI");
    const RunResult plain = Cwl("export", {"--format", format}, {{"COINSPRING_CODEPAGE", "858"}});
    ASSERT_EQ(plain.status, 0) << plain.err;
    WriteIni(kGermanBook);
    const RunResult german = Cwl("export", {"--format", format});
    ASSERT_EQ(german.status, 0) << german.err;
    EXPECT_EQ(german.out, plain.out);
    EXPECT_TRUE(Has(german.out, "2026-03-02")) << german.out;
    EXPECT_TRUE(Has(german.out, "-1234.56")) << german.out;
  }
}

// A file that names the defaults changes no byte of what cwl shows.
TEST_F(CwlConventionsTest, AFileOfTheDefaultsIsNoFile) {
  const std::vector<std::vector<std::string>> commands = {{"list"},  {"report", "--full"},
                                                          {"chart"}, {"chart", "--format", "svg"},
                                                          {"check"}, {"export", "--format", "csv"}};
  for (const auto& command : commands) {
    SCOPED_TRACE(command[0]);
    const std::vector<std::string> more(command.begin() + 1, command.end());
    std::filesystem::remove(dir / "COINSPRING.INI");
    const RunResult none = Cwl(command[0], more);
    WriteIni("codepage = 437\ndates = MDY\ndecimal-mark = .\n");
    const RunResult defaults = Cwl(command[0], more);
    EXPECT_EQ(defaults.status, none.status);
    EXPECT_EQ(defaults.out, none.out);
    EXPECT_EQ(defaults.err, none.err);
  }
  EXPECT_TRUE(Has(Cwl("list").out, "03-02-26  FO        -1234.56  " + E(kFrameCorner)));
}

TEST_F(CwlConventionsTest, TheEnvironmentAndTheOptionWinOverTheFile) {
  WriteIni(kGermanBook);
  const struct {
    const char* what;
    Environment env;
    std::vector<std::string> options;
    std::string firstLine;
  } cases[] = {
      {"the file", {}, {}, "02.03.26  FO        -1234,56  " + E(kEuro) + " tip"},
      {"the dates",
       {{"COINSPRING_DATES", "MDY"}},
       {},
       "03-02-26  FO        -1234,56  " + E(kEuro) + " tip"},
      {"the mark",
       {{"COINSPRING_DECIMAL_MARK", "."}},
       {},
       "02.03.26  FO        -1234.56  " + E(kEuro) + " tip"},
      {"the code page",
       {{"COINSPRING_CODEPAGE", "437"}},
       {},
       "02.03.26  FO        -1234,56  " + E(kFrameCorner) + " tip"},
      {"an empty variable",
       {{"COINSPRING_DATES", ""}},
       {},
       "02.03.26  FO        -1234,56  " + E(kEuro) + " tip"},
      {"--codepage",
       {},
       {"--codepage", "437"},
       "02.03.26  FO        -1234,56  " + E(kFrameCorner) + " tip"},
      {"--codepage over the variable",
       {{"COINSPRING_CODEPAGE", "858"}},
       {"--codepage", "437"},
       "02.03.26  FO        -1234,56  " + E(kFrameCorner) + " tip"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const RunResult list = Cwl("list", c.options, c.env);
    ASSERT_EQ(list.status, 0) << list.err;
    EXPECT_EQ(list.out.substr(0, list.out.find('\n')), c.firstLine);
  }
  // The same for the report's amounts and dates.
  const RunResult report =
      Cwl("report", {"--full"}, {{"COINSPRING_DATES", "MDY"}, {"COINSPRING_DECIMAL_MARK", "."}});
  ASSERT_EQ(report.status, 0) << report.err;
  EXPECT_TRUE(Has(report.out, " 03-02-26  \xD5      1,234.56  ")) << report.out;
  EXPECT_TRUE(Has(report.out, "Printed: " + Today(false))) << report.out;
}

// Damaged files: every command but check ends with status 2 and the file's
// name and line; nothing is written.
TEST_F(CwlConventionsTest, AFileThatDoesNotReadStopsEveryCommand) {
  const struct {
    std::string file;
    std::string message;
  } damaged[] = {
      {"codepage = 858\ndate = DMY\n",
       "COINSPRING.INI line 2: unknown key \"date\" (the keys are codepage, dates and "
       "decimal-mark)"},
      {"# mine\r\n\r\ndecimal-mark = ;\r\n",
       "COINSPRING.INI line 3: decimal-mark must be \".\" or \",\", not \";\""},
      {"dates DMY\n",
       "COINSPRING.INI line 1: not a setting (a line is \"key = value\"): \"dates DMY\""},
  };
  const std::vector<std::vector<std::string>> commands = {
      {"list"},
      {"report", "--output", (scratch / "report.txt").string()},
      {"chart", "--output", (scratch / "chart.svg").string(), "--format", "svg"},
      {"export", "--format", "csv"},
      {"import", "-"},
      // The option names the code page, not the rest of the file.
      {"list", "--codepage", "858"},
  };
  const std::vector<std::uint8_t> ledger = FileBytes("2026CWL.DAT");
  for (const auto& f : damaged) {
    WriteIni(f.file);
    for (const auto& command : commands) {
      SCOPED_TRACE(command[0] + " / " + f.file);
      const RunResult r =
          Cwl(command[0], std::vector<std::string>(command.begin() + 1, command.end()), {},
              "date,code,amount,note\n2026-03-05,FO,-2.00,more\n");
      EXPECT_EQ(r.status, 2);
      EXPECT_EQ(r.err, "cwl " + command[0] + ": " + f.message + "\n");
      EXPECT_EQ(r.out, "");
    }
    // The variable does not mend the file.
    const RunResult overridden = Cwl("list", {}, {{"COINSPRING_DECIMAL_MARK", ","}});
    EXPECT_EQ(overridden.status, 2) << overridden.err;
  }
  EXPECT_EQ(FileBytes("2026CWL.DAT"), ledger);
  EXPECT_FALSE(fs::exists(scratch / "report.txt"));
  EXPECT_FALSE(fs::exists(scratch / "chart.svg"));

  // A file that cannot be read at all is a file error, named by its path.
  std::filesystem::remove(dir / "COINSPRING.INI");
  std::filesystem::create_directory(dir / "COINSPRING.INI");
  const RunResult folder = Cwl("list");
  EXPECT_EQ(folder.status, 1);
  EXPECT_EQ(folder.err.rfind("cwl list: " + (dir / "COINSPRING.INI").string() + ": ", 0), 0u)
      << folder.err;
  EXPECT_EQ(Cwl("check").status, 2);
}

// A bad variable is a usage error, before the file is looked at.
TEST_F(CwlConventionsTest, AVariableThatNamesNothingIsAUsageError) {
  WriteIni("dates = YMD\n");
  const RunResult r = Cwl("list", {}, {{"COINSPRING_DATES", "day first"}});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err.substr(0, r.err.find('\n')),
            "cwl list: COINSPRING_DATES must be MDY or DMY, not \"day first\"");
  EXPECT_TRUE(Has(r.err, "usage: cwl list")) << r.err;
  EXPECT_EQ(Cwl("check", {}, {{"COINSPRING_DECIMAL_MARK", "x"}}).status, 2);
}

// check tells the file's fault as its first finding, in the same words,
// and checks the year all the same.
TEST_F(CwlConventionsTest, CheckTellsWhatTheFileHoldsThatDoesNotRead) {
  WriteLedger({Entry("03-02-26", "XX", -100, "no such code")});
  WriteIni("codepage = 858\ndates = YMD\n");
  const RunResult check = Cwl("check");
  EXPECT_EQ(check.status, 1);
  EXPECT_EQ(check.out,
            "COINSPRING.INI line 2: dates must be MDY or DMY, not \"YMD\"\n"
            "2026CWL.DAT record 1: no category has the code \"XX\"\n");
  EXPECT_EQ(check.err, "");

  // A file that reads is no finding.
  WriteLedger({Entry("03-02-26", "FO", -100, "fuel")});
  WriteIni(kGermanBook);
  const RunResult clean = Cwl("check");
  EXPECT_EQ(clean.status, 0) << clean.out << clean.err;
  EXPECT_EQ(clean.out, "");
  WriteIni("dates = YMD\n");
  const RunResult onlyTheFile = Cwl("check");
  EXPECT_EQ(onlyTheFile.status, 1);
  EXPECT_EQ(onlyTheFile.out, "COINSPRING.INI line 1: dates must be MDY or DMY, not \"YMD\"\n");
}

// The conventions file is one of the books: no report or chart goes into
// it, by any name.
TEST_F(CwlConventionsTest, NoReportOrChartGoesIntoTheConventionsFile) {
  WriteIni(kGermanBook);
  fs::create_symlink(dir / "COINSPRING.INI", scratch / "settings.txt");
  for (const fs::path& target :
       {dir / "COINSPRING.INI", dir / "coinspring.ini", scratch / "settings.txt"}) {
    SCOPED_TRACE(target.string());
    const RunResult report = Cwl("report", {"--output", target.string()});
    EXPECT_EQ(report.status, 1);
    EXPECT_EQ(report.err,
              "cwl report: " + target.string() + ": Is a data file, not for a report\n");
    const RunResult chart = Cwl("chart", {"--output", target.string()});
    EXPECT_EQ(chart.status, 1);
    EXPECT_EQ(chart.err, "cwl chart: " + target.string() + ": Is a data file, not for a report\n");
  }
  EXPECT_EQ(ReadText(dir / "COINSPRING.INI"), kGermanBook);
  EXPECT_FALSE(fs::exists(dir / "coinspring.ini"));
}

}  // namespace
}  // namespace coinspring::test
