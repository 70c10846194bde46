#include "texts/report_delivery.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

#include "ledger/record_file.h"
#include "ledger/text.h"
#include "ledger/work_files.h"
#include "platform/interrupt_cleanup.h"
#include "platform/printer.h"
#include "texts/report_destination.h"
#include "texts/report_rules.h"

namespace coinspring {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void FailOn(FileOps& files, const fs::path& file, int errnum) {
  throw StoreError(file, FailureText(files, errnum, file));
}

// Adds the parts after the end of an existing file, in place, and syncs it;
// on any failure (also one that throws from `parts`) the file is cut back
// to its old length. The bytes the file held are never written, so neither
// a failure nor a crash can touch them, and the file keeps its mode, owner
// and links as they are.
void AppendToFile(FileOps& files, const fs::path& file, const FileInfo& info,
                  const std::function<void(const PartSink&)>& parts) {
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
  // An interrupt while the report goes in cuts the file back too.
  InterruptCleanupEntry onInterrupt;
  if (err == 0) onInterrupt.Append(fd, oldLength);
  const auto cutBack = [&] {
    if (at != oldLength && files.FTruncate(fd, oldLength) == 0) files.FSync(fd);
    onInterrupt.Clear();
    files.Close(fd);
  };
  try {
    if (err == 0)
      parts([&](std::string_view part) {
        for (std::string_view rest = part; err == 0 && !rest.empty();) {
          const long wrote = files.PWrite(fd, rest.data(), rest.size(), at);
          if (wrote <= 0) {
            err = wrote < 0 ? static_cast<int>(-wrote) : ENOSPC;
            break;
          }
          rest.remove_prefix(static_cast<std::size_t>(wrote));
          at += static_cast<std::uint64_t>(wrote);
        }
        return err == 0;
      });
  } catch (...) {
    cutBack();
    throw;
  }
  if (err == 0) err = -files.FSync(fd);
  if (err != 0) {
    cutBack();
    FailOn(files, file, err);
  }
  onInterrupt.Clear();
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

void ForEachReportFilePart(std::string_view text, ReportFileForm form, CodePage page,
                           const PartSink& sink) {
  if (form == ReportFileForm::CodePage) {
    sink(text);
    return;
  }
  // Line by line, so that CR LF and the form feed are not taken for the
  // code page's graphic symbols of those codes.
  std::string part;
  part.reserve(kReportFilePartBytes + 256);
  while (!text.empty()) {
    const std::size_t end = text.find(kLineEnd);
    const std::string_view line = text.substr(0, end);
    if (line != std::string_view(&kFormFeed, 1)) {
      part += ToUtf8(page, line);
      part += '\n';
    }
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + kLineEnd.size());
    if (part.size() >= kReportFilePartBytes || text.empty()) {
      if (!part.empty() && !sink(part)) return;
      part.clear();
    }
  }
}

std::string ReportFileText(std::string_view text, ReportFileForm form, CodePage page) {
  std::string out;
  out.reserve(text.size());
  ForEachReportFilePart(text, form, page, [&](std::string_view part) {
    out += part;
    return true;
  });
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
    if (const std::optional<PrinterFailure> failure = PrintOnPort(destination.port, reportText))
      throw StoreError(PrinterPortName(destination.port), failure->told());
    return;
  }
  const fs::path file = fs::path(destination.name).is_absolute()
                            ? fs::path(destination.name)
                            : dataDir / fs::path(destination.name);
  CheckReportFile(files, dataDir, file);
  // Whatever fails, it is the user's file that is named, not the work file
  // the rewrite goes through.
  try {
    FileInfo info;
    const int found = files.Stat(file, info);
    if (found < 0 && found != -ENOENT) FailOn(files, file, -found);
    // A file with content gets the report after it, in place: its old
    // content is never copied or rewritten. The text goes in as it comes,
    // a part at a time in UTF-8, with no second copy of the whole.
    if (found == 0 && info.size > 0)
      return AppendToFile(files, file, info, [&](const PartSink& sink) {
        ForEachReportFilePart(reportText, form, page, sink);
      });
    // A new (or empty) file comes into being whole, through a work file of
    // its own (another run may write a file of the same name in that folder).
    const std::string workFile = file.filename().string() + ".$$$";
    if (form == ReportFileForm::CodePage) {
      ReplaceFileAtomically(files, file, TextBytes(reportText), workFile, WorkFileNaming::kUnique);
    } else {
      ReplaceFileAtomically(files, file, TextBytes(ReportFileText(reportText, form, page)),
                            workFile, WorkFileNaming::kUnique);
    }
  } catch (const StoreError& e) {
    if (e.path() == file) throw;
    throw StoreError(file, e);
  }
}

ReportOptions ReportOptionsFor(const PersonalRecord& personal, std::string today,
                               std::string twoDigitYear, const ReportRequest& request,
                               std::string note, const Conventions& conventions) {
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
  options.dates = conventions.dates;
  options.decimalMark = conventions.decimalMark;
  return options;
}

ReportSections SplitForRequest(std::span<const CategoryRecord> categories,
                               std::span<const LedgerRecord> ledger, const ReportRequest& request,
                               const fs::path& ledgerFile) {
  return SummingFile(ledgerFile, [&] {
    return SplitReportEntries(categories, ledger, MonthNumber(request.firstMonth),
                              MonthNumber(request.lastMonth));
  });
}

ReportSections SplitLedgerFileForRequest(FileOps& files, std::span<const CategoryRecord> categories,
                                         const fs::path& ledgerFile, const ReportRequest& request) {
  // Each part of the ledger is split on its own. A part's sections hold its
  // entries by category in the list's order, in ledger order within one, so
  // the whole split is, category by category, those of the parts one after
  // the other: a first round counts every category's entries, a second puts
  // them straight into their places. An entry's category is that of its
  // code (FirstCategoryOfCode), as in the split itself.
  const auto splitEachPart = [&](const auto& take) {
    ForEachLedgerPart(files, ledgerFile, [&](std::span<const LedgerRecord> part, int) {
      take(SplitForRequest(categories, part, request, ledgerFile));
    });
  };
  const CategoryOfCode categoryOf = FirstCategoryOfCode(categories);
  const auto categoryIndex = [&](const LedgerRecord& r) {
    return static_cast<std::size_t>(categoryOf[CodeIndex(r.code)]);
  };
  // Per category: where its income and its expense entries begin, then
  // where the next one goes.
  const std::size_t n = categories.size();
  std::vector<std::size_t> incomeAt(n + 1, 0), expenseAt(n + 1, 0);
  splitEachPart([&](const ReportSections& split) {
    for (const LedgerRecord& r : split.income) ++incomeAt[categoryIndex(r) + 1];
    for (const LedgerRecord& r : split.expense) ++expenseAt[categoryIndex(r) + 1];
  });
  for (std::size_t i = 0; i < n; ++i) {
    incomeAt[i + 1] += incomeAt[i];
    expenseAt[i + 1] += expenseAt[i];
  }
  const std::vector<std::size_t> incomeEnd(incomeAt.begin() + 1, incomeAt.end()),
      expenseEnd(expenseAt.begin() + 1, expenseAt.end());
  ReportSections sections;
  sections.income.resize(incomeAt[n]);
  sections.expense.resize(expenseAt[n]);
  bool fits = true;  // the second round found what the first counted
  const auto place = [&](std::vector<LedgerRecord>& into, std::vector<std::size_t>& at,
                         const std::vector<std::size_t>& end, const LedgerRecord& r) {
    const std::size_t category = categoryIndex(r);
    if (at[category] == end[category]) {
      fits = false;
      return;
    }
    into[at[category]++] = r;
  };
  splitEachPart([&](const ReportSections& split) {
    for (const LedgerRecord& r : split.income) place(sections.income, incomeAt, incomeEnd, r);
    for (const LedgerRecord& r : split.expense) place(sections.expense, expenseAt, expenseEnd, r);
  });
  for (std::size_t i = 0; i < n && fits; ++i)
    fits = incomeAt[i] == incomeEnd[i] && expenseAt[i] == expenseEnd[i];
  // A ledger that changed between the two rounds (only another program
  // could write it meanwhile) is split once more as one whole.
  if (!fits) return SplitForRequest(categories, ReadLedger(files, ledgerFile), request, ledgerFile);
  return sections;
}

}  // namespace coinspring
