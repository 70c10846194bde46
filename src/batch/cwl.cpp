#include "batch/cwl.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <sstream>
#include <string_view>

#include "batch/options.h"
#include "import/import_commit.h"
#include "import/statement_import.h"
#include "import/undo_record.h"
#include "ledger/books.h"
#include "ledger/books_lock.h"
#include "ledger/books_reader.h"
#include "ledger/check.h"
#include "ledger/conventions.h"
#include "ledger/data_lock.h"
#include "ledger/file_ops.h"
#include "ledger/personal_record.h"
#include "ledger/record_file.h"
#include "ledger/records.h"
#include "ledger/work_files.h"
#include "platform/clock.h"
#include "platform/cp437.h"
#include "platform/text_basics.h"
#include "texts/chart_svg.h"
#include "texts/chart_text.h"
#include "texts/entries_text.h"
#include "texts/month_figures.h"
#include "texts/report_delivery.h"
#include "texts/report_destination.h"
#include "texts/report_text.h"

namespace cwl {

namespace fs = std::filesystem;
using namespace coinspring;

namespace {

constexpr std::string_view kUsage =
    "usage: cwl COMMAND [OPTIONS]\n"
    "\n"
    "The ledger of a Coinspring data directory, for scripts.\n"
    "\n"
    "commands:\n"
    "  report   write the cash-flow report of the interactive program\n"
    "  chart    the months' money in and out as a chart, an SVG or an HTML page\n"
    "  list     one line per entry in ledger order\n"
    "  export   the entries as CSV or as a ledger/hledger journal\n"
    "  import   add the entries of a CSV file in date order\n"
    "  check    look for damage in a year's files\n"
    "  undo     undo the last change of the books (or redo it once undone)\n"
    "\n"
    "Every command takes --data-dir DIR (default: the current directory),\n"
    "--year YYYY (default: this year), --codepage 437|858 (default:\n"
    "$COINSPRING_CODEPAGE, else the folder's COINSPRING.INI, else 437) and\n"
    "--help (-h). Dates and amounts are shown as COINSPRING.INI says (dates,\n"
    "decimal-mark; $COINSPRING_DATES and $COINSPRING_DECIMAL_MARK win), but for\n"
    "export. Exit status: 0 done, 1 failure, 2 usage error (or a COINSPRING.INI\n"
    "that does not read), 3 the directory is in use by another coinspring or\n"
    "cwl. A relative FILE is taken from the current directory.\n"
    "report, chart, list, export and check only read the books and run while\n"
    "coinspring has the folder open; import and undo are refused then.\n"
    "cwl --version (-V) shows the version.\n";

constexpr std::string_view kCommonHelp =
    "  --data-dir DIR   the data directory (default: the current directory)\n"
    "  --year YYYY      the year of the data files (default: this year)\n"
    "  --codepage PAGE  the code page of the books' text: 437 or 858 (858 has the\n"
    "                   euro sign; default: $COINSPRING_CODEPAGE, else codepage of\n"
    "                   the data directory's COINSPRING.INI, else 437)\n"
    "  -h, --help       show this text\n";

// The books a command works on (their paths and conventions from Books),
// today's date and the code page of the books' text.
struct Context : Books {
  Context(FileOps& fileOps, fs::path dir, int yearInUse, std::string date)
      : Books{std::move(dir), yearInUse}, files(fileOps), today(std::move(date)) {}

  // The ledger and category file as one whole state, without the lock (see
  // ReadBooksUnlocked); a command that reads them its own way does so in
  // `alongside`.
  BooksView books(const std::function<void()>& alongside = {}) const {
    return ReadBooksUnlocked(files, *this, alongside);
  }

  FileOps& files;
  std::string today;
  // The code page of the books' text, as their conventions give it.
  CodePage page() const { return conventions.codePage; }
  // For check: what the books' COINSPRING.INI holds that does not read.
  std::optional<std::string> conventionsFault;
  // The directory's lock, for a command that changes the books (held for
  // the whole command); null for the reading commands.
  const DataDirectoryLock* lock = nullptr;
};

struct Streams {
  std::istream& in;
  std::ostream& out;
  std::ostream& err;
};

// --from and --to.
std::pair<int, int> MonthsOf(const ParsedOptions& opts) {
  const int first = opts.has("from") ? NumberOption("from", *opts.get("from"), 1, 12) : 1;
  int last = opts.has("to") ? NumberOption("to", *opts.get("to"), 1, 12) : 12;
  // As in the dialog: a report from December runs through December.
  if (first == 12) last = 12;
  if (last < first) throw UsageError("--to must not come before --from");
  return {first, last};
}

// --output: nothing (or "-") for standard output, else the file as named,
// a relative name taken from the current directory.
std::optional<fs::path> OutputOf(const ParsedOptions& opts) {
  const std::optional<std::string> output = opts.get("output");
  if (!output || *output == "-") return std::nullopt;
  if (output->empty()) throw UsageError("--output needs a file name");
  return fs::path(*output);
}

// Runs a write into the output file `named`, given to the store as a whole
// path (the store takes relative names from the data directory); a failure
// names the file as it was typed, whatever step failed (never the work file
// it is written through).
template <typename Write>
void IntoOutput(const fs::path& named, Write write) {
  const fs::path whole = fs::absolute(named);
  try {
    write(whole);
  } catch (const StoreError& e) {
    throw StoreError(named, e);
  }
}

// The categories of --categories, in its order, or all of the year's.
std::vector<CategoryRecord> ChosenCategories(const Context& ctx, const ParsedOptions& opts,
                                             const std::vector<CategoryRecord>& all) {
  std::vector<CategoryRecord> chosen = all;
  if (const std::optional<std::string> list = opts.get("categories")) {
    chosen.clear();
    std::stringstream codes(*list);
    std::string code;
    while (std::getline(codes, code, ',')) {
      const std::string cp = FromUtf8(ctx.page(), code);
      const auto it = std::find_if(all.begin(), all.end(), [&](const CategoryRecord& c) {
        return cp.size() <= kCodeWidth && !cp.empty() && c.code == FixedText<kCodeWidth>(cp);
      });
      if (it == all.end())
        throw UsageError("no category of " + std::to_string(ctx.year) + " has the code \"" + code +
                         "\"");
      chosen.push_back(*it);
    }
    if (chosen.empty()) throw UsageError("--categories names no category");
  }
  return chosen;
}

// The settings, read without creating the file; a missing one gives the
// settings of a new file.
PersonalRecord PersonalOf(const Context& ctx) {
  return Exists(ctx.files, ctx.personalPath()) ? ReadPersonalRecord(ctx.files, ctx.personalPath())
                                               : PersonalRecord::NewFile(ctx.today);
}

int Report(const Context& ctx, const ParsedOptions& opts, const Streams& io) {
  const auto [first, last] = MonthsOf(opts);
  const std::optional<fs::path> output = OutputOf(opts);
  if (opts.has("utf8") && output)
    throw UsageError(
        "--utf8 is for standard output only; a file gets the report as coinspring writes it");
  const std::string note = FromUtf8(ctx.page(), opts.get("note").value_or(""));
  if (note.size() > 76) throw UsageError("--note is longer than 76 characters");

  // The entries are tallied as they are read, not kept (but for the line
  // items of a full report).
  struct Tallying : LedgerSink {
    Tallying(const Context& c, const ParsedOptions& o, int from, int to)
        : ctx(c), opts(o), first(from), last(to) {}
    void Start(std::span<const CategoryRecord> categories, std::size_t) override {
      tally.reset();
      tally.emplace(
          ChosenCategories(ctx, opts,
                           std::vector<CategoryRecord>(categories.begin(), categories.end())),
          first, last, opts.has("full"));
    }
    void Add(std::span<const LedgerRecord> records) override { tally->Add(records); }
    void AddBytes(std::span<const std::uint8_t> records) override { tally->AddBytes(records); }
    const Context& ctx;
    const ParsedOptions& opts;
    int first, last;
    std::optional<ReportTally> tally;
  } tallying(ctx, opts, first, last);

  ReportRequest request;
  request.firstMonth = TwoDigits(first);
  request.lastMonth = TwoDigits(last);
  request.kind = opts.has("full") ? 'F' : 'S';

  SummingFile(ctx.ledgerPath(), [&] { ReadBooksUnlocked(ctx.files, ctx, tallying); });
  const PersonalRecord personal = PersonalOf(ctx);
  const ReportOptions options = ReportOptionsFor(
      personal, ctx.today, std::to_string(ctx.year).substr(2, 2), request, note, ctx.conventions);
  if (output) {
    const std::string text = tallying.tally->Text(options);
    IntoOutput(*output, [&](const fs::path& file) {
      DeliverReport(ctx.files, ctx.dataDir, {ReportDestination::Kind::File, 1, file.string()}, text,
                    ReportFileFormOfEnvironment(), ctx.page());
    });
    return 0;
  }
  // Standard output gets the text a part (of whole lines) at a time.
  const bool utf8 = opts.has("utf8");
  tallying.tally->Write(options, [&](std::string_view part) {
    if (utf8)
      io.out << ReportFileText(part, ReportFileForm::Utf8, ctx.page());
    else
      io.out.write(part.data(), static_cast<std::streamsize>(part.size()));
  });
  return 0;
}

// The width of the terminal: $COLUMNS, else the terminal's own, else 80.
int TerminalWidth() {
  if (const char* columns = std::getenv("COLUMNS"); columns != nullptr && *columns != '\0') {
    char* end = nullptr;
    const long n = std::strtol(columns, &end, 10);
    if (*end == '\0' && n > 0 && n < 10000) return static_cast<int>(n);
  }
  winsize size{};
  if (::isatty(STDOUT_FILENO) && ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
    return size.ws_col;
  return 80;
}

int Chart(const Context& ctx, const ParsedOptions& opts, const Streams& io) {
  const auto [first, last] = MonthsOf(opts);
  const std::string format = opts.get("format").value_or("text");
  if (format != "text" && format != "svg" && format != "html")
    throw UsageError("--format is text, svg or html, not \"" + format + "\"");
  const std::optional<fs::path> output = OutputOf(opts);

  const BooksView books = ctx.books();
  const std::vector<CategoryRecord> chosen = ChosenCategories(ctx, opts, books.categories);
  const YearFigures figures = SummingFile(ctx.ledgerPath(), [&] {
    return ComputeYearFigures(chosen, books.ledger, ctx.year, first, last);
  });
  const PersonalRecord personal = PersonalOf(ctx);
  std::string text;
  if (format == "text") {
    const char* noColor = std::getenv("NO_COLOR");
    const bool color = !output && ::isatty(STDOUT_FILENO) && (noColor == nullptr || !*noColor);
    text = ChartText(figures, {.width = TerminalWidth(),
                               .currency = personal.currency(),
                               .color = color,
                               .page = ctx.page(),
                               .decimalMark = ctx.conventions.decimalMark});
  } else {
    const PictureOptions picture{.userName = personal.userName(),
                                 .currency = personal.currency(),
                                 .page = ctx.page(),
                                 .decimalMark = ctx.conventions.decimalMark};
    text = format == "svg" ? ChartSvg(figures, picture) : ChartHtml(figures, picture);
  }
  if (!output) {
    io.out << text;
    return 0;
  }
  IntoOutput(*output, [&](const fs::path& file) {
    // As a report: never into the books, and through a work file of this
    // run's own beside the file.
    CheckReportFile(ctx.files, ctx.dataDir, file);
    ReplaceFileAtomically(
        ctx.files, file, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
        file.filename().string() + ".$$$", WorkFileNaming::kUnique);
  });
  return 0;
}

int List(const Context& ctx, const ParsedOptions& opts, const Streams& io) {
  std::optional<FixedText<kCodeWidth>> code;
  if (const std::optional<std::string> c = opts.get("category")) {
    const std::string cp = FromUtf8(ctx.page(), *c);
    if (cp.empty() || cp.size() > kCodeWidth)
      throw UsageError("--category takes a code of one or two characters");
    code = cp;
  }
  const std::optional<int> month =
      opts.has("month") ? std::optional<int>(NumberOption("month", *opts.get("month"), 1, 12))
                        : std::nullopt;
  std::string text;
  for (const LedgerRecord& entry : ctx.books().ledger) {
    if (code && entry.code != *code) continue;
    if (month && EntryMonth(entry) != *month) continue;
    text += ListLine(entry, ctx.conventions) + "\n";
  }
  io.out << text;
  return 0;
}

int Export(const Context& ctx, const ParsedOptions& opts, const Streams& io) {
  const std::optional<std::string> format = opts.get("format");
  if (!format) throw UsageError("--format csv or --format journal is needed");
  if (*format != "csv" && *format != "journal")
    throw UsageError("--format is csv or journal, not \"" + *format + "\"");
  const BooksView books = ctx.books();
  std::vector<ExportError> errors;
  std::string text;
  if (*format == "csv") {
    text = EntriesCsv(books.categories, books.ledger, ctx.year, errors, ctx.page());
  } else {
    // The journal's commodity is the currency character of the settings.
    text = EntriesJournal(books.categories, books.ledger, ctx.year, PersonalOf(ctx).currency(),
                          errors, ctx.page());
  }
  // Every other entry is exported; each impossible one is named.
  io.out << text;
  for (const ExportError& e : errors)
    io.err << "cwl export: " << LedgerFileName(ctx.year) << " record " << e.record << ": "
           << e.reason << "; not exported (cwl check lists such entries)\n";
  return errors.empty() ? 0 : kExitFailure;
}

int Import(const Context& ctx, const ParsedOptions& opts, const Streams& io) {
  if (opts.arguments.empty()) throw UsageError("import takes one or more files");
  const std::optional<StatementFormat> format =
      opts.has("format") ? StatementFormatNamed(*opts.get("format")) : StatementFormat::Detect;
  if (!format) throw UsageError("--format is csv, bank-csv, ofx or qif");
  const bool dryRun = opts.has("dry-run");
  const int matchDays =
      opts.has("match-days") ? NumberOption("match-days", *opts.get("match-days"), 0, 31) : 3;
  // A change of a category that an interruption left is completed first, so
  // that the entries are matched against the books as they are meant to be.
  if (!dryRun) SettlePendingChange(ctx.files, ctx.dataDir);
  ImportRequest request;
  request.dataDir = ctx.dataDir;
  request.year = ctx.year;
  // Relative file names are the system's: from the current directory.
  request.files = opts.arguments;
  request.format = *format;
  request.rulesFile = opts.get("rules");
  request.newCategories = opts.has("new-categories");
  request.defaultCategory = opts.get("default-category").value_or("");
  request.dryRun = dryRun;
  request.matchDays = matchDays;
  request.strictText = opts.has("strict");
  request.guess = opts.has("guess");
  request.page = ctx.page();
  const ImportOutcome outcome = ImportStatements(ctx.files, *ctx.lock, request, io.in);
  for (const std::string& line : ImportSummaryLines(outcome, dryRun, ctx.conventions))
    (outcome.problems.empty() ? io.out : io.err)
        << (outcome.problems.empty() ? "" : "cwl import: ") << line << "\n";
  return outcome.problems.empty() ? 0 : kExitFailure;
}

int Check(const Context& ctx, const ParsedOptions&, const Streams& io) {
  // The conventions file is told as the first finding; the year is
  // checked all the same.
  if (ctx.conventionsFault) io.out << *ctx.conventionsFault << "\n";
  std::vector<CheckFinding> findings;
  // The checks read the files themselves, between the reader's two reads.
  ctx.books([&] { findings = CheckYear(ctx.files, ctx.dataDir, ctx.year); });
  for (const CheckFinding& f : findings) io.out << ToUtf8(ctx.page(), FindingLine(f)) << "\n";
  return findings.empty() && !ctx.conventionsFault ? 0 : kExitFailure;
}

int Undo(const Context& ctx, const ParsedOptions& opts, const Streams& io) {
  // A category change an interruption left is completed first: the files
  // are then as the last change left them.
  if (!opts.has("dry-run")) SettlePendingChange(ctx.files, ctx.dataDir);
  const UndoOffer offer = LookAtUndo(ctx.files, ctx.dataDir);
  const bool undo = offer.kind == UndoOffer::Kind::kUndo;
  if (!undo && offer.kind != UndoOffer::Kind::kRedo) {
    io.err << "cwl undo: " << RefusalText(offer) << "\n";
    return kExitFailure;
  }
  const std::string what = ToUtf8(ctx.page(), offer.what);
  if (opts.has("dry-run")) {
    io.out << (undo ? "Would undo: " : "Would redo: ") << what << "\n";
    return 0;
  }
  try {
    UndoLastChange(ctx.files, ctx.dataDir);
  } catch (const UndoRefused& e) {
    io.err << "cwl undo: " << e.what() << "\n";
    return kExitFailure;
  }
  io.out << (undo ? "Undid: " : "Redid: ") << what << "\n";
  return 0;
}

using RunFunction = int (*)(const Context&, const ParsedOptions&, const Streams&);

struct Command {
  std::string_view name;
  std::string_view synopsis;
  std::string_view help;
  std::vector<OptionSpec> options;
  RunFunction run = nullptr;
  bool takesFile = false;              // plain arguments: the command's input files
  bool writes = false;                 // changes the books: takes the lock, refused while in use
  int fileErrorStatus = kExitFailure;  // the exit status for a file that fails
  // A COINSPRING.INI that does not read is a finding, not the end.
  bool findsConventionsFaults = false;
};

const std::vector<OptionSpec> kCommonOptions = {
    {"data-dir", true}, {"year", true}, {"codepage", true}, {"help", false}};

// Takes its own copy, so the shared list is left unchanged while a command's options are put in
// front of it.
std::vector<OptionSpec> With(std::vector<OptionSpec> more) {
  more.insert(more.end(), kCommonOptions.begin(), kCommonOptions.end());
  return more;
}

const std::vector<Command>& Commands() {
  static const std::vector<Command> commands = {
      {.name = "report",
       .synopsis =
           "cwl report [--year YYYY] [--from M] [--to M] [--full] [--categories CODE,CODE]\n"
           "           [--note TEXT] [--output FILE] [--utf8] [--data-dir DIR]",
       .help = "Writes the cash-flow report exactly as coinspring writes it into a file:\n"
               "in the code page, CR LF line ends, a form feed at the end.\n"
               "\n"
               "  --from M, --to M        the months, 1 to 12 (default 1 and 12)\n"
               "  --full                  list every entry as a line item\n"
               "  --categories CODE,...   only these categories, in this order (default all)\n"
               "  --note TEXT             the one-line note for the top (76 characters)\n"
               "  --output FILE           add the report at the end of FILE, as coinspring\n"
               "                          does (a relative name is taken from the current\n"
               "                          directory); \"-\" or none writes to standard\n"
               "                          output; the data files, work files (*.$$$) and\n"
               "                          folders are refused\n"
               "  --utf8                  standard output in UTF-8 with LF ends, no form feed\n",
       .options = With({{"from", true},
                        {"to", true},
                        {"full", false},
                        {"categories", true},
                        {"note", true},
                        {"output", true},
                        {"utf8", false}}),
       .run = Report},
      {.name = "chart",
       .synopsis = "cwl chart [--year YYYY] [--from M] [--to M] [--categories CODE,CODE]\n"
                   "          [--format text|svg|html] [--output FILE] [--data-dir DIR]",
       .help = "Shows each month's money in, money out and net as bars, the totals and the\n"
               "five categories with the most money out, counted as the report counts them.\n"
               "The text chart is as wide as the terminal (or $COLUMNS), in colour on a\n"
               "terminal unless NO_COLOR is set.\n"
               "\n"
               "  --from M, --to M        the months, 1 to 12 (default 1 and 12)\n"
               "  --categories CODE,...   only these categories (default all)\n"
               "  --format FORMAT         text (default), svg (a standalone picture with\n"
               "                          the running balance) or html (the picture and\n"
               "                          the table of the figures in one page)\n"
               "  --output FILE           write to FILE (a relative name is taken from the\n"
               "                          current directory); \"-\" or none: standard output;\n"
               "                          the data files, work files and folders are refused\n",
       .options = With({{"from", true},
                        {"to", true},
                        {"categories", true},
                        {"format", true},
                        {"output", true}}),
       .run = Chart},
      {.name = "list",
       .synopsis = "cwl list [--year YYYY] [--category CODE] [--month M] [--data-dir DIR]",
       .help = "Prints one line per entry in ledger order: date, code, signed amount, note\n"
               "(UTF-8).\n"
               "\n"
               "  --category CODE   only the entries of this code\n"
               "  --month M         only the entries of this month, 1 to 12\n",
       .options = With({{"category", true}, {"month", true}}),
       .run = List},
      {.name = "export",
       .synopsis = "cwl export [--year YYYY] --format csv|journal [--data-dir DIR]",
       .help = "Writes the year's entries to standard output, UTF-8:\n"
               "  csv       RFC 4180 with a header row: date (YYYY-MM-DD), code, category,\n"
               "            amount (signed, two decimals), note\n"
               "  journal   a plain-text journal for ledger and hledger: the note as the\n"
               "            description, expenses:<category> or income:<category> and\n"
               "            assets:cash for the other side, the currency character of the\n"
               "            settings as the commodity\n",
       .options = With({{"format", true}}),
       .run = Export},
      {.name = "import",
       .synopsis =
           "cwl import [--year YYYY] [--dry-run] [--rules FILE] [--format csv|bank-csv|ofx|qif]\n"
           "           [--new-categories] [--default-category NAME] [--match-days N] [--strict]\n"
           "           [--guess] [--data-dir DIR] FILE...",
       .help = "Adds the entries of a CSV file (columns date, code, amount, note, as export\n"
               "writes them; \"-\" reads standard input; a relative name is taken from the\n"
               "current directory) to the year's ledger, each at its place in date order,\n"
               "in one rewrite. Every row is checked first: when any is bad, each bad row\n"
               "is told with its line number and nothing is written. A code or note must\n"
               "be UTF-8 of characters that the code page has, with no control characters\n"
               "(no line breaks inside quotes). Header names are matched in any case; a\n"
               "byte order mark and CR, LF or CR LF line ends are fine. Refused while\n"
               "coinspring or another cwl import has the folder open.\n"
               "\n"
               "A bank's statement (CSV with an hledger rules file, OFX/QFX, QIF) goes into\n"
               "the ledgers of its dates' years; an entry the ledger holds already (same\n"
               "date, code, amount and note) is not added again. A row that the ledger\n"
               "does not hold is the entry typed by hand of its category and amount dated\n"
               "nearest to it, at most 3 days away and taken by no other row: that entry\n"
               "stays as typed, the row is not added, and the pair is told.\n"
               "\n"
               "  --dry-run                check the rows and tell what would be added\n"
               "  --rules FILE             hledger CSV rules: layout, accounts, categories\n"
               "  --format FORMAT          csv (cwl's own), bank-csv, ofx or qif (default:\n"
               "                           found from the content)\n"
               "  --new-categories         add each missing category (with a code no\n"
               "                           category or entry of the year has)\n"
               "  --default-category NAME  the category of a transaction no rule places\n"
               "  --guess                  a transaction no rule places gets the category\n"
               "                           of the entries (of the year and the year\n"
               "                           before) whose notes have the most words of its\n"
               "                           own, when any has; each guess is told\n"
               "  --strict                 a bank's note with a character the code page\n"
               "                           lacks is a bad row (default: the letter\n"
               "                           without its accent, else \"?\", and told)\n"
               "  --match-days N           days between a row and an entry typed by hand\n"
               "                           that may be the same (0 to 31, default 3;\n"
               "                           0: none)\n",
       .options = With({{"dry-run", false},
                        {"match-days", true},
                        {"strict", false},
                        {"rules", true},
                        {"format", true},
                        {"new-categories", false},
                        {"default-category", true},
                        {"guess", false}}),
       .run = Import,
       .takesFile = true,
       .writes = true},
      {.name = "undo",
       .synopsis = "cwl undo [--dry-run] [--data-dir DIR]",
       .help = "Undoes the last change of the books, made by coinspring or by cwl import:\n"
               "the files it changed get back the bytes they had before it, all at once.\n"
               "Run again, it makes the change again (redo). Refused when a file was\n"
               "changed since by another program, and while coinspring has the folder\n"
               "open. Tells what it undid.\n"
               "\n"
               "  --dry-run   tell what would be undone (or redone), change nothing\n",
       .options = With({{"dry-run", false}}),
       .run = Undo,
       .writes = true},
      {.name = "check",
       .synopsis = "cwl check [--year YYYY] [--data-dir DIR]",
       .help = "Checks the year's ledger and category file and PERSONAL.DAT: lengths in\n"
               "whole records, dates of the year, codes no category has, entries out of\n"
               "date order, category codes used twice. Prints each finding with its\n"
               "record number, and first what COINSPRING.INI holds that does not read\n"
               "(with its line). Exit status 0 clean, 1 findings, 2 usage or file error.\n",
       .options = kCommonOptions,
       .run = Check,
       .fileErrorStatus = kExitUsage,
       .findsConventionsFaults = true},
  };
  return commands;
}

std::string HelpText(const Command& c) {
  return "usage: " + std::string(c.synopsis) + "\n\n" + std::string(c.help) + "\n" +
         std::string(kCommonHelp);
}

// The arguments with each option -h spelt --help: an -h that is the value
// of an option (--note -h) or comes after "--" stays as it is.
std::vector<std::string> WithLongHelp(std::vector<std::string> args,
                                      const std::vector<OptionSpec>& specs) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--") break;
    if (arg == "-h") {
      args[i] = "--help";
    } else if (arg.rfind("--", 0) == 0 && arg.find('=') == std::string::npos) {
      const auto spec = std::find_if(specs.begin(), specs.end(),
                                     [&](const OptionSpec& o) { return "--" + o.name == arg; });
      if (spec != specs.end() && spec->takesValue) ++i;
    }
  }
  return args;
}

// The code page --codepage names, if given; a value that names no code
// page this program knows is a usage error.
std::optional<CodePage> CodePageOption(const ParsedOptions& opts) {
  const std::optional<std::string> named = opts.get("codepage");
  if (!named) return std::nullopt;
  if (const std::optional<CodePage> page = ParseCodePage(*named)) return *page;
  throw UsageError("--codepage must be 437 or 858, not \"" + *named + "\"");
}

// The environment the conventions are read under: with --codepage, the
// option wins and COINSPRING_CODEPAGE is not looked at. A variable that
// names nothing is a usage error.
Environment ConventionsEnvironment(std::optional<CodePage> codePage) {
  Environment env = [codePage, process = ProcessEnvironment()](const std::string& name) {
    return codePage && name == "COINSPRING_CODEPAGE" ? std::nullopt : process(name);
  };
  try {
    ResolveConventions({}, env);
  } catch (const ConventionsError& e) {
    throw UsageError(e.what());
  }
  return env;
}

// The books' conventions: their COINSPRING.INI under `env`
// (LoadConventions), --codepage over both. For a command that finds
// faults, the file's fault is kept in `ctx` and the environment and the
// defaults stand in for the file. Throws ConventionsError or StoreError.
void LoadConventionsInto(Context& ctx, const Environment& env, std::optional<CodePage> codePage,
                         bool findsFaults) {
  try {
    ctx.conventions = LoadConventions(ctx.files, ctx.dataDir, env);
  } catch (const ConventionsError& e) {
    if (!findsFaults) throw;
    ctx.conventions = ResolveConventions({}, env);
    ctx.conventionsFault = e.what();
  }
  if (codePage) ctx.conventions.codePage = *codePage;
}

// An import that an interruption left half renamed is completed before the
// command reads or writes the books. A reading command takes the lock for
// it; while another run holds the lock, that run may be the import itself,
// and the files are left to it.
void CompleteInterruptedImport(const Context& ctx, const BooksLock& held, const std::string& prefix,
                               const Streams& io) {
  FileInfo info;
  if (ctx.files.LStat(ctx.dataDir / kPendingImportFile, info) != 0) return;
  std::vector<std::string> renamed;
  if (held.held()) {
    renamed = CompletePendingImport(ctx.files, ctx.dataDir);
  } else {
    const BooksLock lock = BooksLock::Acquire(ctx.files, ctx.dataDir);
    if (!lock.held()) return;
    renamed = CompletePendingImport(ctx.files, ctx.dataDir);
  }
  if (renamed.empty()) return;
  io.err << prefix << "an interrupted import or undo has been completed:";
  for (const std::string& name : renamed) io.err << " " << name;
  io.err << "\n";
}

int RunCommand(const Command& command, const std::vector<std::string>& args, const Streams& io) {
  const std::string prefix = "cwl " + std::string(command.name) + ": ";
  ParsedOptions opts;
  std::optional<Context> ctx;
  std::optional<CodePage> codePage;
  Environment env;
  try {
    opts = ParseOptions(WithLongHelp(args, command.options), command.options);
    if (opts.has("help")) {
      io.out << HelpText(command);
      return 0;
    }
    if (!command.takesFile && !opts.arguments.empty())
      throw UsageError("unexpected argument \"" + opts.arguments[0] + "\"");
    const std::string today = SystemClock().today();
    const int year = opts.has("year")
                         ? NumberOption("year", *opts.get("year"), kFirstYear, kLastYear)
                         : YearOfDate(today);
    const fs::path dir = opts.get("data-dir").value_or(".");
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) throw UsageError("no such directory: " + dir.string());
    codePage = CodePageOption(opts);
    env = ConventionsEnvironment(codePage);
    ctx.emplace(SystemFileOps(), dir, year, today);
  } catch (const UsageError& e) {
    io.err << prefix << e.what() << "\n"
           << "usage: " << command.synopsis << "\n"
           << "(cwl " << command.name << " --help tells more)\n";
    return kExitUsage;
  }

  try {
    LoadConventionsInto(*ctx, env, codePage, command.findsConventionsFaults);
  } catch (const ConventionsError& e) {
    // As a command line that cannot be taken: the command does not start.
    io.err << prefix << e.what() << "\n";
    return kExitUsage;
  } catch (const StoreError& e) {
    io.err << prefix << e.path().string() << ": " << e.what() << "\n";
    return command.fileErrorStatus;
  }

  try {
    // A command that changes the books holds the lock, as the interactive
    // program does for its whole run; the reading commands take none (they
    // read whole states, see ReadBooksUnlocked).
    // The lock covers the folders that the data files link into as well:
    // the books of another folder may link there too.
    BooksLock lock;
    if (command.writes) {
      lock = BooksLock::Acquire(ctx->files, ctx->dataDir);
      if (lock.state() == LockState::kBusy) {
        if (lock.busyFolder() == ctx->dataDir)
          io.err << prefix << "the ledger in " << ctx->dataDir.string()
                 << " is in use by another coinspring or cwl; try again once it has ended\n";
        else
          io.err << prefix << lock.busyFolder().string() << ", where data files of "
                 << ctx->dataDir.string()
                 << " link to, is in use by another coinspring or cwl; try again once it has "
                    "ended\n";
        return kExitLocked;
      }
      // A directory that may be neither opened nor written can still be
      // read, but not changed.
      if (lock.state() == LockState::kReadOnly) throw StoreError(ctx->dataDir, EACCES);
      ctx->lock = &lock.dataDirectory();
    }
    CompleteInterruptedImport(*ctx, lock, prefix, io);
    return command.run(*ctx, opts, io);
  } catch (const UsageError& e) {
    io.err << prefix << e.what() << "\n";
    return kExitUsage;
  } catch (const PendingChangeError& e) {
    io.err << prefix << e.path().string() << ": " << e.what() << "\n";
    return e.problem() == PendingChangeProblem::kInFlight ? kExitLocked : command.fileErrorStatus;
  } catch (const StoreError& e) {
    io.err << prefix << e.path().string() << ": " << FailureLine(e) << "\n";
    return command.fileErrorStatus;
  }
}

}  // namespace

std::vector<std::string_view> CommandNames() {
  std::vector<std::string_view> names;
  for (const Command& command : Commands()) names.push_back(command.name);
  return names;
}

int Run(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
        std::ostream& err) {
  if (args.empty()) {
    err << kUsage;
    return kExitUsage;
  }
  if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    out << kUsage;
    return 0;
  }
  if (args[0] == "--version" || args[0] == "-V") {
    out << "cwl " << COINSPRING_VERSION << "\n";
    return 0;
  }
  for (const Command& command : Commands())
    if (command.name == args[0])
      return RunCommand(command, std::vector<std::string>(args.begin() + 1, args.end()),
                        {in, out, err});
  err << "cwl: unknown command \"" << args[0] << "\"\n\n" << kUsage;
  return kExitUsage;
}

}  // namespace cwl
