#include "reports/report_builder.h"

#include <stdexcept>
#include <vector>

#include "ledger/record_file.h"
#include "ledger/records.h"
#include "platform/printer.h"
#include "reports/file_browser.h"
#include "reports/report_destination.h"
#include "reports/report_text.h"
#include "reports/work_files.h"
#include "screen/box.h"
#include "screen/colors.h"
#include "screen/input.h"
#include "screen/text.h"

namespace coinspring {

namespace fs = std::filesystem;

namespace {

std::vector<std::uint8_t> Pack(const std::vector<LedgerRecord>& records) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(records.size() * kLedgerRecordLength);
  for (const LedgerRecord& r : records) {
    const LedgerBytes packed = PackLedger(r);
    bytes.insert(bytes.end(), packed.begin(), packed.end());
  }
  return bytes;
}

std::span<const std::uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

int MonthNumber(const std::string& month) {
  LedgerRecord probe;
  probe.date = month;
  return EntryMonth(probe);
}

void InfoBox(Session& s, int top, std::string_view text) {
  Canvas& c = s.canvas;
  DrawBox(c, {.top = top, .left = 8, .bottom = top + 2, .right = 52},
          {.fg = c.colors[kInfoBoxFg], .bg = c.colors[kInfoBoxBg], .shadow = true});
  PrintAt(c, top + 1, 10, text);
}

std::string AskForNote(Session& s) {
  Canvas& c = s.canvas;
  InfoBox(s, 11, "Add one-line note to top of report? (y/N)");
  std::string note;
  if (ReadAnswer(c) != 'Y') return note;
  DrawBox(c, {.top = 1, .left = 1, .bottom = 3, .right = 80},
          {.fg = c.colors[kInfoBoxFg], .bg = c.colors[kInfoBoxBg], .shadow = true});
  PrintAt(c, 1, 3, " Enter Your Note... ");
  int exitCode = 0;
  EditField(c, FieldMode::Text, note, 2, 3, 76, exitCode);
  return note;
}

}  // namespace

ReportDestination ReportDestination::Named(std::string_view typed) {
  if (typed.empty()) return Printer(1);
  if (const std::optional<int> port = PrinterPortOf(typed)) return Printer(*port);
  return {Kind::File, 1, std::string(typed)};
}

void DeliverReport(FileOps& files, const fs::path& dataDir, const ReportDestination& destination,
                   std::string_view text) {
  if (destination.kind == ReportDestination::Kind::Printer) {
    if (const std::optional<std::string> failure = PrintOnPort(destination.port, text))
      throw StoreError(PrinterPortName(destination.port), *failure);
    return;
  }
  const fs::path file = fs::path(destination.name).is_absolute()
                            ? fs::path(destination.name)
                            : dataDir / fs::path(destination.name);
  CheckReportFile(dataDir, file);
  // Whatever fails, it is the user's file that is named, not the work file
  // the rewrite goes through.
  try {
    std::vector<std::uint8_t> content = ReadFileBytes(files, file);
    // The file may be in any folder, where another run may add to a file
    // of the same name: a work file of its own.
    const std::string workFile =
        UniqueWorkFileName(file.filename().string() + ".$$$", NewUniquePart());
    // A new (or empty) file gets the text as it is, without a copy.
    if (content.empty()) return ReplaceFileAtomically(files, file, Bytes(text), workFile);
    content.insert(content.end(), text.begin(), text.end());
    ReplaceFileAtomically(files, file, content, workFile);
  } catch (const StoreError& e) {
    if (e.path() == file) throw;
    throw StoreError(file, e.what());
  }
}

ReportOptions ReportOptionsFor(const PersonalRecord& personal, std::string today,
                               std::string twoDigitYear, const ReportRequest& request,
                               std::string note) {
  ReportOptions options;
  options.note = std::move(note);
  options.userName = personal.userName();
  for (char& ch : options.userName)
    if (ch == '\0') ch = ' ';
  options.currency = personal.currency();
  options.today = std::move(today);
  options.twoDigitYear = std::move(twoDigitYear);
  options.firstMonth = request.firstMonth;
  options.lastMonth = request.lastMonth;
  options.full = request.kind == 'F';
  options.forScreen = request.destination.kind == ReportDestination::Kind::Screen;
  return options;
}

ReportSections SplitForRequest(std::span<const CategoryRecord> categories,
                               std::span<const LedgerRecord> ledger, const ReportRequest& request,
                               const fs::path& ledgerFile) {
  try {
    return SplitReportEntries(categories, ledger, MonthNumber(request.firstMonth),
                              MonthNumber(request.lastMonth));
  } catch (const std::overflow_error& e) {
    throw StoreError(ledgerFile, e.what());
  }
}

void BuildReport(Session& s, const ReportRequest& request) {
  std::string note = AskForNote(s);

  InfoBox(s, 11, "Building report... please wait...");
  const std::vector<CategoryRecord> categories = ReadCategories(s.files, request.categoryList);
  const std::vector<LedgerRecord> ledger = ReadLedger(s.files, s.ledgerPath());
  const ReportSections sections = SplitForRequest(categories, ledger, request, s.ledgerPath());
  WorkFile income(s.files, s.dataDir, s.scratchFile(std::string(kIncomeWorkFile)));
  WorkFile expense(s.files, s.dataDir, s.scratchFile(std::string(kExpenseWorkFile)));
  income.Write(Pack(sections.income));
  expense.Write(Pack(sections.expense));

  InfoBox(s, 15, "Printing report... hold on...");
  const ReportOptions options =
      ReportOptionsFor(s.personal, s.clock.today(), s.twoDigitYear(), request, std::move(note));
  std::string text;
  try {
    text = ReportText(options, categories, sections);
  } catch (const std::overflow_error& e) {
    throw StoreError(income.spelled(), e.what());
  }

  if (!options.forScreen) {
    DeliverReport(s.files, s.dataDir, request.destination, text);
    return;
  }
  WorkFile screen(s.files, s.dataDir, s.scratchFile(std::string(kReportScreenWorkFile)));
  screen.Write(Bytes(text));
  BrowseFile(s, screen.path(), kBrowserWindow);
}

}  // namespace coinspring
