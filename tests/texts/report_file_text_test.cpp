// The text a report file gets: as built, or as UTF-8 with LF line ends.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "ledger/record_file.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"
#include "texts/report_delivery.h"

namespace coinspring {
namespace {

TEST(ReportFileText, TheCodePageFormIsTheTextAsBuilt) {
  const std::string text = "Rent \xD5\r\nline\r\n\x0C\r\n";
  EXPECT_EQ(ReportFileText(text, ReportFileForm::CodePage, CodePage::Cp858), text);
}

TEST(ReportFileText, Utf8HasLfEndsNoFormFeedAndTheUsersCodePage) {
  const std::string text = "Rent \xD5 \xC4\xC4\r\n\r\nlast\r\n\x0C\r\n";
  EXPECT_EQ(ReportFileText(text, ReportFileForm::Utf8, CodePage::Cp858),
            "Rent \xE2\x82\xAC \xE2\x94\x80\xE2\x94\x80\n\nlast\n");
  EXPECT_EQ(ReportFileText(text, ReportFileForm::Utf8, CodePage::Cp437),
            "Rent \xE2\x95\x92 \xE2\x94\x80\xE2\x94\x80\n\nlast\n");
  // A control code inside a line is the PC's symbol, not a line end.
  EXPECT_EQ(ReportFileText("a\x0C"
                           "b\r\n",
                           ReportFileForm::Utf8, CodePage::Cp437),
            "a\xE2\x99\x80"
            "b\n");
}

// The parts a file gets: the code page text is the text itself, not a copy;
// UTF-8 comes in parts of whole lines that together are the whole text.
TEST(ForEachReportFilePart, TheTextItselfOrWholeLinesInParts) {
  std::string text;
  for (int i = 0; i < 20000; ++i) text += "Rent \xD5 " + std::to_string(i % 10) + "\r\n";
  text += "\x0C\r\n";
  std::vector<std::string_view> views;
  ForEachReportFilePart(text, ReportFileForm::CodePage, CodePage::Cp858, [&](std::string_view p) {
    views.push_back(p);
    return true;
  });
  ASSERT_EQ(views.size(), 1u);
  EXPECT_EQ(views[0].data(), text.data());
  EXPECT_EQ(views[0].size(), text.size());

  std::string expected;
  for (int i = 0; i < 20000; ++i) expected += "Rent \xE2\x82\xAC " + std::to_string(i % 10) + "\n";
  std::vector<std::string> parts;
  ForEachReportFilePart(text, ReportFileForm::Utf8, CodePage::Cp858, [&](std::string_view p) {
    parts.emplace_back(p);
    return true;
  });
  ASSERT_GE(parts.size(), 2u);
  std::string joined;
  for (const std::string& p : parts) {
    EXPECT_EQ(p.back(), '\n');
    EXPECT_LE(p.size(), kReportFilePartBytes + 16);
    joined += p;
  }
  EXPECT_EQ(joined, expected);
  // A sink that says stop gets no more parts.
  int calls = 0;
  ForEachReportFilePart(text, ReportFileForm::Utf8, CodePage::Cp858, [&](std::string_view) {
    ++calls;
    return false;
  });
  EXPECT_EQ(calls, 1);
}

TEST(ReportFileForm, TheEnvironmentChoosesIt) {
  ::unsetenv("COINSPRING_REPORT_TEXT");
  EXPECT_EQ(ReportFileFormOfEnvironment(), ReportFileForm::CodePage);
  ::setenv("COINSPRING_REPORT_TEXT", "utf8", 1);
  EXPECT_EQ(ReportFileFormOfEnvironment(), ReportFileForm::Utf8);
  ::setenv("COINSPRING_REPORT_TEXT", "latin1", 1);
  EXPECT_EQ(ReportFileFormOfEnvironment(), ReportFileForm::CodePage);
  ::unsetenv("COINSPRING_REPORT_TEXT");
}

TEST(DeliverReport, AFileGetsTheTextInTheFormAsked) {
  test::TempDir dir;
  const std::string text =
      "Total \xD5"
      "5\r\n\x0C\r\n";
  DeliverReport(SystemFileOps(), dir.path(), ReportDestination::Named("a.txt"), text,
                ReportFileForm::Utf8, CodePage::Cp858);
  DeliverReport(SystemFileOps(), dir.path(), ReportDestination::Named("b.txt"), text,
                ReportFileForm::CodePage, CodePage::Cp858);
  auto read = [&](const char* name) {
    const std::vector<std::uint8_t> bytes = test::ReadBytes(dir.path() / name);
    return std::string(bytes.begin(), bytes.end());
  };
  EXPECT_EQ(read("a.txt"),
            "Total \xE2\x82\xAC"
            "5\n");
  EXPECT_EQ(read("b.txt"), text);
}

}  // namespace
}  // namespace coinspring
