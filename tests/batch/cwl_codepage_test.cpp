// The code page of the books' text in cwl (--codepage, else
// COINSPRING_CODEPAGE, else 437) through every command that shows or takes
// text, and an unknown COINSPRING_CODEPAGE refused by cwl and coinspring.
// Each case runs the built program with the variable set as asked.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ledger/books.h"
#include "ledger/personal_record.h"
#include "ledger/record_file.h"
#include "ledger/records.h"
#include "support/run_program.h"
#include "support/test_session.h"

namespace coinspring::test {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kEuro = "\xE2\x82\xAC";           // U+20AC, 0xD5 of 858
constexpr std::string_view kFrameCorner = "\xE2\x95\x92";    // U+2552, 0xD5 of 437
constexpr std::string_view kFullBlock = "\xE2\x96\x88";      // U+2588, 0xDB of 437
constexpr std::string_view kLeftHalfBlock = "\xE2\x96\x8C";  // U+258C, 0xDD of 437

using Ran = RunResult;

// Runs `program args...` with COINSPRING_CODEPAGE set to `codePage` (unset
// for nothing) and COLUMNS=80; standard input from `input`, output and
// error through files in `scratch`.
Ran RunWith(const std::string& program, const std::vector<std::string>& args,
            const std::optional<std::string>& codePage, const fs::path& scratch,
            const std::string& input = "") {
  return RunProgram(program, args, scratch, input, {}, false,
                    {{"COINSPRING_CODEPAGE", codePage},
                     {"COLUMNS", "80"},
                     {"COINSPRING_REPORT_TEXT", std::nullopt}});
}

bool Has(const std::string& text, std::string_view part) {
  return text.find(part) != std::string::npos;
}

CategoryRecord Category(std::string code, std::string name) {
  CategoryRecord c;
  c.code = std::move(code);
  c.name = std::move(name);
  return c;
}

// One way of choosing the code page: the option's words and the variable.
struct Choice {
  const char* name;
  std::vector<std::string> option;
  std::optional<std::string> variable;
};

// Books whose text holds 0xD5: the euro sign in 858, a frame corner in 437.
class CwlCodePageTest : public SessionTest, public ::testing::WithParamInterface<Choice> {
 protected:
  CwlCodePageTest() {
    session.personal = PersonalRecord::NewFile("03-15-2026");
    session.personal.setUserName("Z\xD5");
    session.personal.setCurrency(0xD5);
    WritePersonalRecord(SystemFileOps(), session.personalPath(), session.personal);
    WriteCategories(Categories());
    // Fuel's 290.00 out against the largest month's 1,000.00 in: a bar of
    // seven half cells, its half block a drawing character.
    WriteLedger({Entry("03-02-26", "FO", -29000, "\xD5 5 tip"), Entry("03-01-26", "SA", 100000)});
  }
  static std::vector<CategoryRecord> Categories() {
    return {Category("FO", "Fuel \xD5"), Category("SA", "Salary")};
  }

  // cwl `command` on these books with the choice of code page, then `more`.
  Ran Cwl(const std::string& command, std::vector<std::string> more = {},
          const std::string& input = "", const fs::path& books = {}) {
    std::vector<std::string> args = {
        command, "--data-dir", (books.empty() ? dir.path() : books).string(), "--year", "2026"};
    args.insert(args.end(), GetParam().option.begin(), GetParam().option.end());
    args.insert(args.end(), more.begin(), more.end());
    return RunWith(CWL_BINARY, args, GetParam().variable, scratch.path(), input);
  }

  TempDir scratch;
};

class CwlCodePage858Test : public CwlCodePageTest {};
class CwlCodePage437Test : public CwlCodePageTest {};

TEST_P(CwlCodePage858Test, EveryCommandShowsTheEuro) {
  const Ran list = Cwl("list");
  ASSERT_EQ(list.status, 0) << list.err;
  EXPECT_EQ(list.out, "03-02-26  FO         -290.00  " + std::string(kEuro) +
                          " 5 tip\n"
                          "03-01-26  SA         1000.00\n");

  // A code typed on the command line is converted to the code page too.
  WriteLedger({Entry("03-03-26", "\xD5X", -100, "odd code"),
               Entry("03-02-26", "FO", -29000, "\xD5 5 tip"), Entry("03-01-26", "SA", 100000)});
  const Ran picked = Cwl("list", {"--category", std::string(kEuro) + "X"});
  ASSERT_EQ(picked.status, 0) << picked.err;
  EXPECT_EQ(picked.out, "03-03-26  " + std::string(kEuro) + "X           -1.00  odd code\n");
  const Ran check = Cwl("check");
  EXPECT_EQ(check.status, 1);
  EXPECT_EQ(check.out,
            "2026CWL.DAT record 1: no category has the code \"" + std::string(kEuro) + "X\"\n");
  WriteLedger({Entry("03-02-26", "FO", -29000, "\xD5 5 tip"), Entry("03-01-26", "SA", 100000)});

  const Ran csv = Cwl("export", {"--format", "csv"});
  ASSERT_EQ(csv.status, 0) << csv.err;
  EXPECT_TRUE(Has(csv.out, "2026-03-02,FO,Fuel " + std::string(kEuro) + ",-290.00," +
                               std::string(kEuro) + " 5 tip\r\n"))
      << csv.out;
  const Ran journal = Cwl("export", {"--format", "journal"});
  ASSERT_EQ(journal.status, 0) << journal.err;
  EXPECT_TRUE(Has(journal.out, "expenses:Fuel " + std::string(kEuro))) << journal.out;
  EXPECT_TRUE(Has(journal.out, "commodity " + std::string(kEuro))) << journal.out;

  const Ran report = Cwl("report", {"--utf8", "--note", std::string(kEuro) + " the note"});
  ASSERT_EQ(report.status, 0) << report.err;
  EXPECT_TRUE(Has(report.out, std::string(kEuro) + " the note")) << report.out;
  EXPECT_TRUE(Has(report.out, "Z" + std::string(kEuro))) << report.out;
  EXPECT_FALSE(Has(report.out, kFrameCorner)) << report.out;

  const Ran chart = Cwl("chart");
  ASSERT_EQ(chart.status, 0) << chart.err;
  EXPECT_TRUE(Has(chart.out, "Fuel " + std::string(kEuro))) << chart.out;
  EXPECT_TRUE(Has(chart.out, std::string(kEuro) + "      1,000.00")) << chart.out;
  // The bars are drawing, 437's blocks whatever the code page.
  EXPECT_TRUE(Has(chart.out, kFullBlock)) << chart.out;
  EXPECT_TRUE(Has(chart.out, kLeftHalfBlock)) << chart.out;
  EXPECT_FALSE(Has(chart.out, kFrameCorner)) << chart.out;
  for (const char* format : {"svg", "html"}) {
    SCOPED_TRACE(format);
    const Ran picture = Cwl("chart", {"--format", format});
    ASSERT_EQ(picture.status, 0) << picture.err;
    EXPECT_TRUE(Has(picture.out, "Fuel " + std::string(kEuro)));
    EXPECT_TRUE(Has(picture.out, "Z" + std::string(kEuro)));
    EXPECT_TRUE(Has(picture.out, std::string(kEuro) + " 1,000.00"));
    EXPECT_FALSE(Has(picture.out, kFrameCorner));
  }
}

// A note with the euro goes out and comes back as the same byte.
TEST_P(CwlCodePage858Test, AnExportImportsBackWithTheEuro) {
  const Ran csv = Cwl("export", {"--format", "csv"});
  ASSERT_EQ(csv.status, 0) << csv.err;
  TempDir other;
  ReplaceCategories(SystemFileOps(), other / "2026CATS.DAT", Categories(), "t.$$$");
  const Ran in = Cwl("import", {"-"}, csv.out, other.path());
  ASSERT_EQ(in.status, 0) << in.err;
  EXPECT_EQ(ReadFileBytes(SystemFileOps(), other / "2026CWL.DAT"), FileBytes("2026CWL.DAT"));

  // A euro typed in a CSV file is taken, as the byte 0xD5.
  const Ran typed =
      Cwl("import", {"-"}, "date,code,amount,note\n2026-03-05,FO,-2.00,2 \xE2\x82\xAC\n");
  ASSERT_EQ(typed.status, 0) << typed.err;
  const std::vector<LedgerRecord> ledger = ReadLedger(SystemFileOps(), session.ledgerPath());
  ASSERT_EQ(ledger.size(), 3u);
  EXPECT_EQ(ledger[0].note.trimmed(), "2 \xD5");
}

INSTANTIATE_TEST_SUITE_P(
    Choices, CwlCodePage858Test,
    ::testing::Values(Choice{"Option", {"--codepage", "858"}, std::nullopt},
                      Choice{"OptionWithEquals", {"--codepage=858"}, std::nullopt},
                      Choice{"Variable", {}, "858"},
                      Choice{"OptionOverVariable", {"--codepage", "858"}, "437"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_P(CwlCodePage437Test, TheByteIsAFrameCornerAndTheEuroIsRefused) {
  const Ran list = Cwl("list");
  ASSERT_EQ(list.status, 0) << list.err;
  EXPECT_TRUE(Has(list.out, std::string(kFrameCorner) + " 5 tip")) << list.out;
  const std::vector<std::uint8_t> before = FileBytes("2026CWL.DAT");
  const Ran typed =
      Cwl("import", {"-"}, "date,code,amount,note\n2026-03-05,FO,-2.00,2 \xE2\x82\xAC\n");
  EXPECT_EQ(typed.status, 1);
  EXPECT_TRUE(Has(typed.err, "the note has \"" + std::string(kEuro) +
                                 "\" (U+20AC), a character that code page 437 lacks"))
      << typed.err;
  EXPECT_EQ(FileBytes("2026CWL.DAT"), before);
}

INSTANTIATE_TEST_SUITE_P(
    Choices, CwlCodePage437Test,
    ::testing::Values(Choice{"Default", {}, std::nullopt}, Choice{"EmptyVariable", {}, ""},
                      Choice{"Variable", {}, "437"},
                      Choice{"OptionOverVariable", {"--codepage", "437"}, "858"}),
    [](const auto& p) { return std::string(p.param.name); });

// A code page this program does not know is never taken for 437.
TEST(CodePageSettingTest, AnUnknownCodePageIsAUsageError) {
  TempDir books, scratch;
  struct Case {
    std::vector<std::string> args;
    std::optional<std::string> variable;
    int status;
    std::string err;  // the first line of standard error; empty: none
  };
  const std::string data = books.path().string();
  const std::vector<Case> cases = {
      {{"list", "--data-dir", data},
       "850",
       2,
       "cwl list: COINSPRING_CODEPAGE must be 437 or 858, not \"850\""},
      {{"export", "--format", "csv", "--data-dir", data},
       "utf8",
       2,
       "cwl export: COINSPRING_CODEPAGE must be 437 or 858, not \"utf8\""},
      {{"list", "--data-dir", data, "--codepage", "850"},
       std::nullopt,
       2,
       "cwl list: --codepage must be 437 or 858, not \"850\""},
      {{"check", "--data-dir", data, "--codepage", ""},
       "858",
       2,
       "cwl check: --codepage must be 437 or 858, not \"\""},
      // The option wins: the variable is not looked at.
      {{"list", "--data-dir", data, "--codepage", "858"}, "850", 0, ""},
      // Help needs no code page.
      {{"list", "--help"}, "850", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args.back() + " / " + c.variable.value_or("(unset)"));
    const Ran r = RunWith(CWL_BINARY, c.args, c.variable, scratch.path());
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), c.err);
    EXPECT_EQ(Has(r.err, "usage: cwl "), c.status == 2) << r.err;
  }
}

// coinspring says so before it takes the screen, and ends with the status
// of its other start-up failures.
TEST(CodePageSettingTest, CoinspringRefusesToStartWithAnUnknownCodePage) {
  TempDir scratch;
  for (const char* value : {"850", "utf8", "437 "}) {
    SCOPED_TRACE(value);
    const Ran r = RunWith(COINSPRING_BINARY, {}, value, scratch.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "coinspring: COINSPRING_CODEPAGE must be 437 or 858, not \"" +
                         std::string(value) + "\"\n");
    EXPECT_EQ(r.out, "");
  }
  // A known or empty value gets past that check: here to the terminal that
  // is missing.
  for (const char* value : {"858", "437", ""}) {
    SCOPED_TRACE(value);
    const Ran r = RunWith(COINSPRING_BINARY, {}, value, scratch.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "coinspring: needs a terminal to run in\n");
  }
  // --help and --version answer whatever the variable says.
  EXPECT_EQ(RunWith(COINSPRING_BINARY, {"--version"}, "850", scratch.path()).status, 0);
}

}  // namespace
}  // namespace coinspring::test
