#include "reports/report_builder.h"

#include <algorithm>
#include <span>
#include <stdexcept>
#include <vector>

#include "ledger/record_file.h"
#include "ledger/records.h"
#include "ledger/text.h"
#include "ledger/work_files.h"
#include "platform/printer.h"
#include "reports/file_browser.h"
#include "screen/box.h"
#include "screen/colors.h"
#include "screen/input.h"
#include "screen/text.h"
#include "texts/report_text.h"

namespace coinspring {

namespace fs = std::filesystem;

namespace {

// Three rows high with the text on the middle one: top 11 covers rows 11 to 13, which leaves row
// 15 free for the second message of BuildReport.
void InfoBox(Session& s, int top, std::string_view text) {
  Canvas& c = s.canvas;
  DrawBox(c, {.top = top, .left = 8, .bottom = top + 2, .right = 52},
          {.fg = c.colors[kInfoBoxFg], .bg = c.colors[kInfoBoxBg], .shadow = true});
  PrintAt(c, top + 1, 10, text);
}

std::string AskForNote(Session& s) {
  Canvas& c = s.canvas;
  InfoBox(s, 11, "Add one-line note to top of report? (y/N)");
  if (ReadAnswer(c) != 'Y') return "";
  DrawBox(c, {.top = 1, .left = 1, .bottom = 3, .right = 80},
          {.fg = c.colors[kInfoBoxFg], .bg = c.colors[kInfoBoxBg], .shadow = true});
  PrintAt(c, 1, 3, " Enter Your Note... ");
  return EditField(c, FieldMode::Text, "", 2, 3, 76).text;
}

// The records packed one after the other, as PackLedgerRecords gives them,
// in `buffer` (which keeps its room for the next use).
std::span<const std::uint8_t> PackInto(std::vector<std::uint8_t>& buffer,
                                       std::span<const LedgerRecord> records) {
  buffer.resize(records.size() * kLedgerRecordLength);
  std::uint8_t* at = buffer.data();
  for (const LedgerRecord& r : records) {
    const LedgerBytes packed = PackLedger(r);
    at = std::copy(packed.begin(), packed.end(), at);
  }
  return buffer;
}

}  // namespace

void BuildReport(Session& s, const ReportRequest& request) {
  std::string note = AskForNote(s);

  InfoBox(s, 11, "Building report... please wait...");
  const std::vector<CategoryRecord> categories = ReadCategories(s.files, request.categoryList);
  // No big buffer is copied whole, and each is let go as soon as the next
  // step no longer needs it: the ledger is split a part at a time, one
  // buffer takes the records of each work file in turn, and the sections
  // go once the text is made.
  ReportSections sections = SplitLedgerFileForRequest(s.files, categories, s.ledgerPath(), request);
  WorkFile income(s.files, s.dataDir, s.scratchFile(std::string(kIncomeWorkFile)));
  WorkFile expense(s.files, s.dataDir, s.scratchFile(std::string(kExpenseWorkFile)));
  {
    std::vector<std::uint8_t> packed;
    packed.reserve(std::max(sections.income.size(), sections.expense.size()) * kLedgerRecordLength);
    income.Write(PackInto(packed, sections.income));
    expense.Write(PackInto(packed, sections.expense));
  }

  InfoBox(s, 15, "Printing report... hold on...");
  const ReportOptions options = ReportOptionsFor(s.personal, s.clock.today(), s.twoDigitYear(),
                                                 request, std::move(note), s.conventions);
  const std::string text =
      SummingFile(income.spelled(), [&] { return ReportText(options, categories, sections); });
  sections = {};

  if (!options.forScreen) {
    DeliverReport(s.files, s.dataDir, request.destination, text, ReportFileFormOfEnvironment(),
                  s.canvas.console.codePage());
    return;
  }
  WorkFile screen(s.files, s.dataDir, s.scratchFile(std::string(kReportScreenWorkFile)));
  screen.Write(TextBytes(text));
  BrowseFile(s, screen.path(), kBrowserWindow);
}

}  // namespace coinspring
