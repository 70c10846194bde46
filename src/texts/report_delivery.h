// What a report is asked for and where it goes, without a console: the
// destination, the dialog's answers, the report's options and sections, and
// the delivery of a finished text to a printer port or a file. Both the
// report builder and cwl use these.
#pragma once

#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "ledger/conventions.h"
#include "ledger/file_ops.h"
#include "ledger/personal_record.h"
#include "ledger/records.h"
#include "platform/cp437.h"
#include "texts/report_text.h"

namespace coinspring {

// Where a report goes.
struct ReportDestination {
  enum class Kind { Printer, Screen, File };
  Kind kind = Kind::Printer;
  int port = 1;      // Printer: 1 to 3
  std::string name;  // File: the name as typed (relative names from the data directory)

  // A typed name: "LPT1" to "LPT3" (also "LPT1:", any case) and the empty
  // name are printer ports (the empty one LPT1), any other names a file.
  static ReportDestination Named(std::string_view typed);
  static ReportDestination Printer(int port) { return {Kind::Printer, port, {}}; }
  static ReportDestination Screen() { return {Kind::Screen, 1, {}}; }
};

// The answers of the report dialog.
struct ReportRequest {
  // A file of category records: the year's category file, or the work file
  // of picked categories.
  std::filesystem::path categoryList;
  std::string firstMonth = "01", lastMonth = "12";  // two digits each
  char kind = 'S';                                  // 'S' summary, 'F' full
  ReportDestination destination;
};

// How a report goes into a file.
enum class ReportFileForm {
  CodePage,  // as built: code page bytes, CR LF line ends, the closing form feed
  Utf8,      // the terminal's own text: UTF-8, LF line ends, no form feed
};

// The form COINSPRING_REPORT_TEXT asks for: "utf8" is Utf8; unset or
// anything else is CodePage.
ReportFileForm ReportFileFormOfEnvironment();

// Takes one part of a text; false stops the parts that follow.
using PartSink = std::function<bool(std::string_view part)>;

// About how much text ForEachReportFilePart hands over at a time in UTF-8.
inline constexpr std::size_t kReportFilePartBytes = 64 * 1024;

// A report's text (code page bytes of `page`, lines ended by CR LF, a form
// feed line at the end) as it goes into a file of that form, handed to
// `sink` in order: the CodePage form is the text itself, in one part; the
// Utf8 form comes in parts of whole lines of about kReportFilePartBytes,
// so that no second copy of the whole text is made.
void ForEachReportFilePart(std::string_view text, ReportFileForm form, CodePage page,
                           const PartSink& sink);

// The parts of ForEachReportFilePart as one text.
std::string ReportFileText(std::string_view text, ReportFileForm form, CodePage page);

// Writes a finished report's text to a printer port or a file, without a
// console: the file is created when missing (whole, through the atomic
// rewrite) and otherwise the report is added after its old contents in
// place and synced; a failure cuts the file back to its old length, so its
// old contents are never touched. A file
// of the books, a work file or a directory is refused (CheckReportFile)
// and nothing is written. Throws StoreError: for a file its path is the
// file (relative names under `dataDir`) whatever step failed; for a printer
// its path is the port's name ("LPT1") and its text the printer's failure
// and its cause ("Device timeout (\"lp\" not found)").
//
// A file gets the text in `form` (see ForEachReportFilePart): one that has
// content gets it a part at a time, a new or empty one whole through its
// work file (for Utf8 the one copy made is the converted text); a printer
// port always gets the code page text.
void DeliverReport(FileOps& files, const std::filesystem::path& dataDir,
                   const ReportDestination& destination, std::string_view text,
                   ReportFileForm form = ReportFileFormOfEnvironment(),
                   CodePage page = CodePageOfEnvironment());

// What a report of these answers prints besides its records: the settings'
// user name (zero bytes as blanks) and currency character, today
// ("MM-DD-YYYY"), the two digits of the year in use, the months, summary or
// full, and the note, shown in the books' `conventions`. For the screen
// when the destination is the screen.
ReportOptions ReportOptionsFor(const PersonalRecord& personal, std::string today,
                               std::string twoDigitYear, const ReportRequest& request,
                               std::string note, const Conventions& conventions = {});

// SplitReportEntries for the request's months. An expense that cannot be
// made positive is a StoreError (kTotalOutOfRange) naming `ledgerFile`.
ReportSections SplitForRequest(std::span<const CategoryRecord> categories,
                               std::span<const LedgerRecord> ledger, const ReportRequest& request,
                               const std::filesystem::path& ledgerFile);

// SplitForRequest of the records of the ledger file (those ReadLedger
// gives), read and split a part at a time: the whole ledger is never held,
// packed or unpacked, beside the sections. Throws StoreError as ReadLedger
// and SplitForRequest do.
ReportSections SplitLedgerFileForRequest(FileOps& files, std::span<const CategoryRecord> categories,
                                         const std::filesystem::path& ledgerFile,
                                         const ReportRequest& request);

}  // namespace coinspring
