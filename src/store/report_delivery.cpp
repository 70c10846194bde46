#include "store/report_delivery.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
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

[[noreturn]] void FailOn(FileOps& files, const fs::path& file, int errnum) {
  throw StoreError(file, FailureText(files, errnum, file));
}

// Adds `text` after the end of an existing file, in place, and syncs it;
// on any failure the file is cut back to its old length. The bytes the file
// held are never written, so neither a failure nor a crash can touch them,
// and the file keeps its mode, owner and links as they are.
void AppendToFile(FileOps& files, const fs::path& file, const FileInfo& info,
                  std::string_view text) {
  if (!info.regular()) throw StoreError(file, std::string(kAccessError));
  // A file made read-only is never written, even where the system would let us.
  if ((info.mode & 0222) == 0) FailOn(files, file, EACCES);
  if (const int err = files.Access(file, W_OK); err < 0) FailOn(files, file, -err);
  const int fd = files.Open(file, O_WRONLY | O_NOCTTY | O_NONBLOCK, 0);
  if (fd < 0) FailOn(files, file, -fd);
  FileInfo opened;
  int err = -files.FStat(fd, opened);
  if (err == 0 && !opened.regular()) {
    files.Close(fd);
    throw StoreError(file, std::string(kAccessError));
  }
  const std::uint64_t oldLength = opened.size;
  std::uint64_t at = oldLength;
  for (std::string_view rest = text; err == 0 && !rest.empty();) {
    const long wrote = files.PWrite(fd, rest.data(), rest.size(), at);
    if (wrote <= 0) {
      err = wrote < 0 ? static_cast<int>(-wrote) : ENOSPC;
      break;
    }
    rest.remove_prefix(static_cast<std::size_t>(wrote));
    at += static_cast<std::uint64_t>(wrote);
  }
  if (err == 0) err = -files.FSync(fd);
  if (err != 0) {
    if (at != oldLength && files.FTruncate(fd, oldLength) == 0) files.FSync(fd);
    files.Close(fd);
    FailOn(files, file, err);
  }
  if (const int closed = files.Close(fd); closed < 0) FailOn(files, file, -closed);
}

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
  CheckReportFile(files, dataDir, file);
  const std::string text = ReportFileText(reportText, form, page);
  // Whatever fails, it is the user's file that is named, not the work file
  // the rewrite goes through.
  try {
    FileInfo info;
    const int found = files.Stat(file, info);
    if (found < 0 && found != -ENOENT) FailOn(files, file, -found);
    // A file with content gets the report after it, in place: its old
    // content is never copied or rewritten.
    if (found == 0 && info.size > 0) return AppendToFile(files, file, info, text);
    // A new (or empty) file comes into being whole, through a work file of
    // its own (another run may write a file of the same name in that folder).
    const std::string workFile =
        UniqueWorkFileName(file.filename().string() + ".$$$", NewUniquePart());
    ReplaceFileAtomically(files, file, TextBytes(text), workFile);
  } catch (const StoreError& e) {
    if (e.path() == file) throw;
    throw StoreError(file, e);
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
    throw StoreError(ledgerFile, e.what(), StoreFailure::Damaged);
  }
}

}  // namespace coinspring
