#include "store/report_delivery.h"

#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <vector>

#include "ledger/record_file.h"
#include "ledger/text.h"
#include "platform/printer.h"
#include "store/report_destination.h"
#include "store/work_files.h"

namespace coinspring {

namespace fs = std::filesystem;

namespace {

int MonthNumber(const std::string& month) {
  LedgerRecord probe;
  probe.date = month;
  return EntryMonth(probe);
}

}  // namespace

ReportFileForm ReportFileFormOfEnvironment() {
  const char* value = std::getenv("COINSPRING_REPORT_TEXT");
  return value != nullptr && std::string_view(value) == "utf8" ? ReportFileForm::Utf8
                                                               : ReportFileForm::CodePage;
}

std::string ReportFileText(std::string_view text, ReportFileForm form, CodePage page) {
  if (form == ReportFileForm::CodePage) return std::string(text);
  // Line by line, so that CR LF and the form feed are not taken for the
  // code page's graphic symbols of those codes.
  std::string out;
  while (!text.empty()) {
    const std::size_t end = text.find(kLineEnd);
    const std::string_view line = text.substr(0, end);
    if (line != std::string_view(&kFormFeed, 1)) out += ToUtf8(page, line) + "\n";
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + kLineEnd.size());
  }
  return out;
}

ReportDestination ReportDestination::Named(std::string_view typed) {
  if (typed.empty()) return Printer(1);
  if (const std::optional<int> port = PrinterPortOf(typed)) return Printer(*port);
  return {Kind::File, 1, std::string(typed)};
}

void DeliverReport(FileOps& files, const fs::path& dataDir, const ReportDestination& destination,
                   std::string_view reportText, ReportFileForm form, CodePage page) {
  if (destination.kind == ReportDestination::Kind::Printer) {
    if (const std::optional<std::string> failure = PrintOnPort(destination.port, reportText))
      throw StoreError(PrinterPortName(destination.port), *failure);
    return;
  }
  const fs::path file = fs::path(destination.name).is_absolute()
                            ? fs::path(destination.name)
                            : dataDir / fs::path(destination.name);
  CheckReportFile(dataDir, file);
  const std::string text = ReportFileText(reportText, form, page);
  // Whatever fails, it is the user's file that is named, not the work file
  // the rewrite goes through.
  try {
    std::vector<std::uint8_t> content = ReadFileBytes(files, file);
    // The file may be in any folder, where another run may add to a file
    // of the same name: a work file of its own.
    const std::string workFile =
        UniqueWorkFileName(file.filename().string() + ".$$$", NewUniquePart());
    // A new (or empty) file gets the text as it is, without a copy.
    if (content.empty()) return ReplaceFileAtomically(files, file, TextBytes(text), workFile);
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

}  // namespace coinspring
