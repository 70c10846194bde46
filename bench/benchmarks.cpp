// Benchmarks of the commands on the largest ledgers: each one runs the
// command as the program does, on the in-memory console and a data
// directory on disk (under TMPDIR), with ledgers from the generator.
//
//   build/coinspring_bench --benchmark_repetitions=9 --benchmark_report_aggregates_only=true
//
// After the runs a table gives each operation's time at 32,767 records
// (the median when there were repetitions) against its target.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/category_view.h"
#include "app/main_screen.h"
#include "app/startup.h"
#include "app/statement_import_screen.h"
#include "import/category_guess.h"
#include "import/statement_import.h"
#include "import/statement_review.h"
#include "ledger/date_order.h"
#include "ledger/personal_record.h"
#include "ledger/record_file.h"
#include "ledger/text.h"
#include "ledger_generator.h"
#include "platform/clock.h"
#include "platform/memory_console.h"
#include "reports/report_builder.h"
#include "session.h"
#include "settings/personal_settings.h"
#include "tools/date_order_screens.h"
#include "tools/entry_edit.h"
#include "tools/note_search.h"

namespace coinspring::bench {

namespace {

namespace fs = std::filesystem;

constexpr int kYear = 2026;
constexpr const char* kToday = "03-15-2026";
constexpr int kLargest = kMaxRecordCount;

// A fresh directory under TMPDIR, removed with its files afterwards.
class DataDir {
 public:
  DataDir() {
    std::string pattern = (fs::temp_directory_path() / "coinspring-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
  }
  DataDir(const DataDir&) = delete;
  DataDir& operator=(const DataDir&) = delete;
  ~DataDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// The settings file of a user who has been here before: no passcode, no
// reminders, so that a start goes straight to the main screen.
void WriteSettings(const fs::path& dir) {
  PersonalRecord record = PersonalRecord::NewFile(kToday);
  record.setUserName("Pat Example");
  record.setReminderMode(kRemindNever);
  WritePersonalRecord(SystemFileOps(), dir / "PERSONAL.DAT", record);
}

// Generated ledgers, made once for each kind in a run.
const GeneratedLedger& Ledger(int records, LedgerOrder order, int featured = 0) {
  static std::map<std::tuple<int, LedgerOrder, int>, GeneratedLedger> made;
  const auto key = std::make_tuple(records, order, featured);
  auto it = made.find(key);
  if (it == made.end()) {
    LedgerOptions options{.records = records, .year = kYear, .order = order};
    if (featured > 0) {
      options.featuredEntries = featured;
      options.featuredCategory = 37;
    }
    it = made.emplace(key, GenerateLedger(options)).first;
  }
  return it->second;
}

// A session as the program has it after start-up, in its own directory.
struct Bench {
  DataDir dir;
  MemoryConsole console;
  FixedClock clock{kToday};
  Session session{console, clock, SystemFileOps(), dir.path(), kYear};

  explicit Bench(const GeneratedLedger& ledger) {
    WriteSettings(dir.path());
    LoadPersonalSettings(session);
    Write(ledger);
  }
  void Write(const GeneratedLedger& ledger) {
    WriteGeneratedLedger(session.files, dir.path(), ledger);
  }
  // Puts the ledger file back as it was, outside the timing.
  void Restore(benchmark::State& state, const GeneratedLedger& ledger) {
    state.PauseTiming();
    ReplaceLedger(session.files, session.ledgerPath(), ledger.entries, kSortWorkFile);
    state.ResumeTiming();
  }
};

void Fail(benchmark::State& state, const std::string& what) { state.SkipWithError(what.c_str()); }

void WriteText(const fs::path& file, const std::string& text) {
  ReplaceFileAtomically(SystemFileOps(), file,
                        std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
                        "t.$$$");
}

// ---------------------------------------------------------------- the benchmarks

// The rebuild of the main screen: count, total, category panel, bars and
// the first page, read from the files and painted.
void MainScreenRebuild(benchmark::State& state) {
  const auto& ledger = Ledger(static_cast<int>(state.range(0)), LedgerOrder::Sorted);
  Bench b(ledger);
  for (auto _ : state) {
    const MainScreenView view = LoadMainScreen(b.session);
    PaintMainScreen(b.session, view, false);
  }
  const std::string count = " " + std::to_string(ledger.entries.size()) + " ";
  if (b.console.text(24, 8, static_cast<int>(count.size())) != count)
    Fail(state, "status line: " + b.console.text(24));
}

// A new entry placed in the middle of a ledger one record short of n.
void InsertInOrderBench(benchmark::State& state) {
  const auto n = static_cast<int>(state.range(0));
  const auto& ledger = Ledger(n - 1, LedgerOrder::Sorted);
  Bench b(ledger);
  LedgerRecord entry{"06-30-26", "FO", -123'4500, "bench insertion"};
  for (auto _ : state) {
    InsertInOrder(b.session, entry);
    b.Restore(state, ledger);
  }
}

// Deleting the middle entry of a ledger of n records (with the y of the
// question).
void DeleteEntryBench(benchmark::State& state) {
  const auto n = static_cast<int>(state.range(0));
  const auto& ledger = Ledger(n, LedgerOrder::Sorted);
  Bench b(ledger);
  // The bytes the panel read; the ledger is restored after each deletion.
  const LedgerBytes shown = ReadLedgerRecordBytes(b.session.files, b.session.ledgerPath(), n / 2);
  for (auto _ : state) {
    b.console.type("y");
    if (!DeleteEntry(b.session, n / 2, shown)) Fail(state, "not deleted");
    b.Restore(state, ledger);
  }
}

// F5 from the first box to " DONE! ", every pass number on the console.
void ResortBench(benchmark::State& state, LedgerOrder order) {
  const auto& ledger = Ledger(static_cast<int>(state.range(0)), order);
  Bench b(ledger);
  for (auto _ : state) {
    ResortLedger(b.session);
    b.Restore(state, ledger);
  }
  if (b.console.text(20, 37, 7) != " DONE! ") Fail(state, "no DONE!");
}

// What the re-sort is held against: std::stable_sort of the same records in
// memory by their key (each key computed once, beside its record), then one
// rewrite of the file.
void StableSortAndWrite(benchmark::State& state, LedgerOrder order) {
  const auto& ledger = Ledger(static_cast<int>(state.range(0)), order);
  Bench b(ledger);
  for (auto _ : state) {
    std::vector<std::pair<double, LedgerRecord>> keyed;
    keyed.reserve(ledger.entries.size());
    for (const LedgerRecord& r : ledger.entries) keyed.emplace_back(LedgerSortKey(r), r);
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& x, const auto& y) { return x.first > y.first; });
    std::vector<LedgerRecord> records;
    records.reserve(keyed.size());
    for (const auto& [key, record] : keyed) records.push_back(record);
    ReplaceLedger(b.session.files, b.session.ledgerPath(), records, kSortWorkFile);
  }
}

// A full report of all categories, January to December, into a file (a new
// one each time, as a report to an existing file adds to it).
void FullReportToFile(benchmark::State& state) {
  const auto& ledger = Ledger(static_cast<int>(state.range(0)), LedgerOrder::Sorted);
  Bench b(ledger);
  const fs::path report = b.dir.path() / "report.txt";
  ReportRequest request;
  request.categoryList = b.session.categoryPath();
  request.kind = 'F';
  request.destination = ReportDestination::Named("report.txt");
  for (auto _ : state) {
    b.console.type("n");  // no note
    BuildReport(b.session, request);
    state.PauseTiming();
    if (fs::file_size(report) < ledger.entries.size() * 60) Fail(state, "report too short");
    fs::remove(report);
    state.ResumeTiming();
  }
}

// F6 with a word that no note holds: every record looked at, none shown.
void FindInNotesBench(benchmark::State& state) {
  const auto& ledger = Ledger(static_cast<int>(state.range(0)), LedgerOrder::Sorted);
  Bench b(ledger);
  for (auto _ : state) {
    b.session.searchText.clear();
    b.console.type(kAbsentWord).press(Key::Char(keys::Enter));
    FindInNotes(b.session);
  }
  const std::string last = RunningNumber(static_cast<long long>(ledger.entries.size()));
  if (b.console.find("Looking at record: " + last + " of " + last).first != 23)
    Fail(state, "the scan did not reach the last record: " + b.console.text(23));
  if (b.console.beeps() != 0) Fail(state, "a note was found");
}

// The ledger of one category of 1,000 entries: the work file, the count,
// the total and the first page, then Esc.
void CategoryView(benchmark::State& state) {
  const auto& ledger = Ledger(static_cast<int>(state.range(0)), LedgerOrder::Sorted, 1000);
  Bench b(ledger);
  const CategoryRecord& category = ledger.categories[37];
  for (auto _ : state) {
    b.console.press(Key::Char(keys::Esc));
    CategoryLedgerView(b.session, category.name.str(), category.code.str());
  }
  if (b.console.text(24, 2, 7) != " 1000  ") Fail(state, "status line: " + b.console.text(24));
}

// The program from its start to the first main screen, then Esc and Enter
// to quit.
void StartUp(benchmark::State& state) {
  const auto& ledger = Ledger(static_cast<int>(state.range(0)), LedgerOrder::Sorted);
  Bench b(ledger);
  for (auto _ : state) {
    MemoryConsole console;
    console.press({Key::Char(keys::Esc), Key::Char(keys::Enter)});
    const RunResult result = RunProgram(console, b.clock, SystemFileOps(), b.dir.path(), {});
    if (result.status != 0) Fail(state, "the program ended with " + result.message);
  }
}

// A bank statement of n rows (CSV with a rules file, the category from a
// column) into a ledger of 2n entries, from reading the files to the one
// durable rewrite. The counter "rewrites" is its time in rewrites of the
// merged ledger (measured after, "rewrite_ms"), which stays a small
// constant when the import is a sort and a merge. `kind` picks the rules'
// if blocks, each row matched against them all.
enum class ImportRules { OneLiteral, Usual };

void ImportStatementsBench(benchmark::State& state, ImportRules kind) {
  const auto n = static_cast<int>(state.range(0));
  const auto& ledger = Ledger(2 * n, LedgerOrder::Sorted);
  Bench b(ledger);
  std::string csv = "Datum;Empfaenger;Betrag;Kategorie\n";
  for (int i = 0; i < n; ++i) {
    const CategoryRecord& c =
        ledger.categories[static_cast<std::size_t>(i) % ledger.categories.size()];
    csv += std::to_string(1 + i % 28) + "." + std::to_string(1 + i / 28 % 12) + ".2026;Shop " +
           std::to_string(i) + ";-" + std::to_string(i % 500) + "," + std::to_string(10 + i % 90) +
           ";" + c.name.trimmed() + "\n";
  }
  const fs::path statement = b.dir.path() / "statement.csv", rules = b.dir.path() / "bank.rules";
  std::string rulesText =
      "skip 1\nseparator ;\nfields date, payee, amount, cat\ndate-format %d.%m.%Y\n"
      "decimal-mark ,\ndescription %payee\naccount2 expenses:%cat\n";
  if (kind == ImportRules::OneLiteral) {
    rulesText += "if QUIXOTIC\n account2 income:Refunds\n";
  } else {
    // The usual bank's rules: a few if blocks, patterns on one field and
    // on the whole record, literal and regular, one AND'ed pair.
    auto name = [&](std::size_t i) { return std::string(ledger.categories[i].name.trimmed()); };
    rulesText += "if %payee ^Shop 1[0-9]*7$\n account2 expenses:" + name(3) +
                 "\n"
                 "if REWE\nEDEKA\nALDI\n account2 expenses:" +
                 name(5) +
                 "\n"
                 "if %amount ^-4\n& %payee 9$\n description %payee (large)\n"
                 "if Gehalt|Lohn\n account2 income:" +
                 name(7) +
                 "\n"
                 "if %payee Shop 12\n description %payee, the twelves\n"
                 "if QUIXOTIC\n skip\n";
  }
  ReplaceFileAtomically(SystemFileOps(), statement,
                        std::span(reinterpret_cast<const std::uint8_t*>(csv.data()), csv.size()),
                        "t.$$$");
  ReplaceFileAtomically(
      SystemFileOps(), rules,
      std::span(reinterpret_cast<const std::uint8_t*>(rulesText.data()), rulesText.size()),
      "t.$$$");
  const DataDirectoryLock lock = DataDirectoryLock::Acquire(SystemFileOps(), b.dir.path());
  ImportRequest request;
  request.dataDir = b.dir.path();
  request.year = kYear;
  request.files = {statement.string()};
  request.rulesFile = rules.string();

  using Clock = std::chrono::steady_clock;
  double importSeconds = 0;
  int runs = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    std::istringstream none;
    const ImportOutcome outcome = ImportStatements(SystemFileOps(), lock, request, none);
    importSeconds += std::chrono::duration<double>(Clock::now() - start).count();
    ++runs;
    // A row may be an entry of the generated ledger typed by hand: it is
    // matched, not added.
    if (!outcome.problems.empty() || outcome.years.size() != 1 ||
        outcome.years[0].added + static_cast<int>(outcome.years[0].matches.size()) != n)
      Fail(state, outcome.problems.empty() ? "not added" : outcome.problems[0].reason);
    b.Restore(state, ledger);
  }
  // One durable rewrite of the merged ledger, for the ratio.
  std::vector<LedgerRecord> merged = ledger.entries;
  merged.insert(merged.end(), ledger.entries.begin(), ledger.entries.begin() + n);
  const auto start = Clock::now();
  for (int i = 0; i < 5; ++i)
    ReplaceLedger(SystemFileOps(), b.session.ledgerPath(), merged, kSortWorkFile);
  const double rewrite = std::chrono::duration<double>(Clock::now() - start).count() / 5;
  if (runs > 0 && rewrite > 0) state.counters["rewrites"] = importSeconds / runs / rewrite;
  state.counters["rewrite_ms"] = rewrite * 1000;
  state.SetComplexityN(n);
}

// A year of bank notes as statements write them: 300 payees in 40
// categories, each note the payee's name among the bank's words (SEPA,
// Lastschrift, Kartenzahlung), a reference and a date. The guesser learns
// from `history` such entries and guesses 1,000 notes of the same payees
// (and of 30 never seen, whose words others share), from building it to
// the last guess. The counter "right" is the share of the seen payees'
// notes guessed as their category.
std::string BankNote(std::uint32_t& seed, int payee) {
  seed = seed * 1664525u + 1013904223u;
  const std::uint32_t form = (seed >> 8) % 5;
  seed = seed * 1664525u + 1013904223u;
  const std::string reference = std::to_string((seed >> 8) % 100000);
  static const char* const kNames[] = {"Rewe",   "Edeka", "Stadtwerke", "Allianz", "Telekom",
                                       "Amazon", "Aral",  "Thalia",     "Ikea",    "Lidl"};
  const std::string name =
      std::string(kNames[payee % 10]) + " " + static_cast<char>('A' + payee / 10 % 26) +
      static_cast<char>('a' + payee % 7) + static_cast<char>('a' + payee / 7 % 26);
  switch (form) {
    case 0:
      return "SEPA Lastschrift " + name + " REF" + reference;
    case 1:
      return "Kartenzahlung " + name + " " + reference;
    case 2:
      return name + " SAGT DANKE " + reference;
    case 3:
      return name + " Mktp DE*" + reference;
    default:
      return "Dauerauftrag " + name + " Nr " + reference;
  }
}

void GuessCategories(benchmark::State& state) {
  const auto n = static_cast<int>(state.range(0));
  auto codeOf = [](int payee) {
    return std::string{static_cast<char>('A' + payee % 40 / 26),
                       static_cast<char>('A' + payee % 40 % 26)};
  };
  std::uint32_t seed = 7;
  std::vector<LedgerRecord> history;
  for (int i = 0; i < n; ++i) {
    const int payee = static_cast<int>((seed = seed * 69069u + 1u) >> 8) % 300;
    LedgerRecord r;
    r.date = "03-15-26";
    r.code = codeOf(payee);
    r.amount = -100000;
    r.note = BankNote(seed, payee).substr(0, kNoteWidth);
    history.push_back(r);
  }
  std::vector<std::pair<std::string, int>> notes;  // the note, its payee
  for (int i = 0; i < 1000; ++i) {
    const int payee = (i * 37) % 330;
    notes.emplace_back(BankNote(seed, payee), payee);
  }
  int guessed = 0, right = 0, seen = 0;
  for (auto _ : state) {
    const CategoryGuesser guesser(history, CodePage::Cp437);
    guessed = right = seen = 0;
    for (const auto& [note, payee] : notes) {
      const auto guess = guesser.Guess(note);
      guessed += guess.has_value();
      if (payee < 300) {
        ++seen;
        right += guess && guess->str() == codeOf(payee);
      }
    }
    benchmark::DoNotOptimize(guessed);
  }
  if (guessed < 900) Fail(state, "only " + std::to_string(guessed) + " of 1000 notes guessed");
  state.counters["guessed"] = guessed;
  state.counters["right"] = seen > 0 ? static_cast<double>(right) / seen : 0;
}

// A bank statement of 1,000 rows opened for review beside a ledger of
// `records` entries of the year: read, placed (half by the rules' if
// blocks, the rest guessed from the ledger's notes), matched against the
// ledger, and the review list's first page painted on the memory console.
void ReviewStatement(benchmark::State& state) {
  const auto& ledger = Ledger(static_cast<int>(state.range(0)), LedgerOrder::Sorted);
  Bench b(ledger);
  constexpr int kRows = 1000;
  std::string csv;
  for (int i = 0; i < kRows; ++i) {
    const LedgerRecord& seen =
        ledger.entries[static_cast<std::size_t>(i * 7) % ledger.entries.size()];
    const std::string note = i % 2 == 0
                                 ? "Dauerauftrag Miete " + std::to_string(i)
                                 : std::string(seen.note.trimmed()) + " " + std::to_string(i);
    csv += std::to_string(1 + i % 28) + "." + std::to_string(1 + i / 28 % 12) + ".2026;" + note +
           ";-" + std::to_string(i % 500) + "," + std::to_string(10 + i % 90) + "\n";
  }
  const fs::path statement = b.dir.path() / "statement.csv";
  const std::string rules =
      "separator ;\nfields date, payee, amount\ndate-format %d.%m.%Y\ndecimal-mark ,\n"
      "description %payee\nif Miete\n account2 expenses:" +
      std::string(ledger.categories[3].name.trimmed()) + "\n";
  WriteText(statement, csv);
  WriteText(b.dir.path() / "statement.csv.rules", rules);
  ReviewRequest request;
  request.dataDir = b.dir.path();
  request.year = kYear;
  request.statement = statement;
  request.rulesFile = RulesBeside(SystemFileOps(), statement);
  request.page = CodePage::Cp437;
  int placed = 0;
  for (auto _ : state) {
    const StatementReview review = PrepareReview(SystemFileOps(), request);
    PaintStatementReview(b.session, statement, review, FirstRowNeedingCategory(review).value_or(0));
    if (!review.problems.empty() || review.rows.size() != kRows) {
      Fail(state, review.problems.empty() ? "rows missing" : review.problems[0].reason);
      break;
    }
    placed = kRows - RowsNeedingCategory(review);
  }
  if (b.console.text(1).find("Review statement.csv") == std::string::npos)
    Fail(state, "not painted: " + b.console.text(1));
  state.counters["placed"] = placed;
}

// ---------------------------------------------------------------- targets

struct Target {
  std::string name;  // the benchmark's name at the largest size
  std::string operation;
  double targetMs;
};

const std::vector<Target>& Targets() {
  static const std::vector<Target> targets = {
      {"MainScreenRebuild/32767", "main screen rebuild", 2},
      {"InsertInOrder/32767", "InsertInOrder of one entry", 10},
      {"DeleteEntry/32767", "DeleteEntry of one entry", 10},
      {"ResortLedger/shuffled/32767", "ResortLedger, shuffled", 50},
      {"ResortLedger/reversed/32767", "ResortLedger, reversed", 50},
      {"FullReportToFile/32767", "full report to a file", 30},
      {"FindInNotes/32767", "note search without a hit", 10},
      {"CategoryView/32767", "category view, 1,000 entries", 5},
      {"StartUp/32767", "start-up to the first main screen", 50},
      {"ImportStatements/10000", "import 10,000 rows into 20,000", 100},
      {"ImportStatementsRules/10000", "import 10,000, usual rules", 100},
      {"GuessCategories/5000", "guess 1,000 notes from 5,000", 20},
      {"ReviewStatement/32767", "review 1,000 rows: open, first paint", 50},
  };
  return targets;
}

// The console table as usual, then the targets: each operation's time at
// the largest size, the median of the repetitions when there were any.
class TargetReporter : public benchmark::ConsoleReporter {
 public:
  TargetReporter() : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) {
        std::fprintf(stderr, "%s: %s\n", run.benchmark_name().c_str(), run.error_message.c_str());
        ++errors_;
        continue;
      }
      // The name without the "/real_time" the library adds.
      std::string name = run.run_name.function_name;
      if (!run.run_name.args.empty()) name += "/" + run.run_name.args;
      const double ms = run.GetAdjustedRealTime() * Milliseconds(run.time_unit);
      if (run.run_type == Run::RT_Aggregate) {
        if (run.aggregate_name == "median") medians_[name] = ms;
      } else {
        times_[name].push_back(ms);
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  int errors() const { return errors_; }

  void PrintTargets() const {
    std::printf("\n%s\n", medians_.empty()
                              ? "One run each (--benchmark_repetitions=9 gives medians):"
                              : "Medians of the repetitions:");
    std::printf("%-36s %12s %10s  %s\n", "operation at 32,767 records", "time (ms)", "target",
                "met");
    for (const Target& t : Targets()) {
      const std::optional<double> ms = Time(t.name);
      if (!ms) continue;
      std::printf("%-36s %12.3f %10.0f  %s\n", t.operation.c_str(), *ms, t.targetMs,
                  *ms <= t.targetMs ? "yes" : "NO");
    }
    for (const char* order : {"shuffled", "reversed"}) {
      const std::string suffix = std::string(order) + "/32767";
      const std::optional<double> resort = Time("ResortLedger/" + suffix);
      const std::optional<double> baseline = Time("StableSortAndWrite/" + suffix);
      if (!resort || !baseline || *baseline <= 0) continue;
      const double ratio = *resort / *baseline;
      std::printf("%-36s %12.2f %10s  %s\n",
                  ("re-sort / stable_sort, " + std::string(order)).c_str(), ratio, "10x",
                  ratio <= 10 ? "yes" : "NO");
    }
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    std::printf("peak resident memory of this benchmark process: %.1f MB\n",
                static_cast<double>(usage.ru_maxrss) / 1024.0);
  }

 private:
  static double Milliseconds(benchmark::TimeUnit unit) {
    switch (unit) {
      case benchmark::kNanosecond:
        return 1e-6;
      case benchmark::kMicrosecond:
        return 1e-3;
      case benchmark::kMillisecond:
        return 1;
      case benchmark::kSecond:
        return 1e3;
    }
    return 1;
  }

  // The median of the repetitions, or of the single runs when the library
  // gave no aggregate.
  std::optional<double> Time(const std::string& name) const {
    if (auto it = medians_.find(name); it != medians_.end()) return it->second;
    auto it = times_.find(name);
    if (it == times_.end() || it->second.empty()) return std::nullopt;
    std::vector<double> sorted = it->second;
    std::sort(sorted.begin(), sorted.end());
    return sorted[sorted.size() / 2];
  }

  int errors_ = 0;
  std::map<std::string, double> medians_;
  std::map<std::string, std::vector<double>> times_;
};

void RegisterAll() {
  const std::vector<std::int64_t> sizes = {1000, 10000, kLargest};
  auto add = [&](const std::string& name, auto function) {
    auto* b = benchmark::RegisterBenchmark(name.c_str(), function);
    for (const std::int64_t n : sizes) b->Arg(n);
    b->Unit(benchmark::kMillisecond)->UseRealTime();
  };
  add("MainScreenRebuild", MainScreenRebuild);
  add("InsertInOrder", InsertInOrderBench);
  add("DeleteEntry", DeleteEntryBench);
  for (const auto& [label, order] :
       {std::pair{"sorted", LedgerOrder::Sorted}, std::pair{"shuffled", LedgerOrder::Shuffled},
        std::pair{"reversed", LedgerOrder::Reversed}}) {
    const LedgerOrder o = order;
    add(std::string("ResortLedger/") + label, [o](benchmark::State& s) { ResortBench(s, o); });
    if (o != LedgerOrder::Sorted)
      add(std::string("StableSortAndWrite/") + label,
          [o](benchmark::State& s) { StableSortAndWrite(s, o); });
  }
  add("FullReportToFile", FullReportToFile);
  add("FindInNotes", FindInNotesBench);
  add("CategoryView", CategoryView);
  add("StartUp", StartUp);
  benchmark::RegisterBenchmark("ReviewStatement", ReviewStatement)
      ->Arg(5000)
      ->Arg(kLargest)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("GuessCategories", GuessCategories)
      ->Arg(5000)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  // The scaling of the import: n rows into 2n entries, fitted to n log n.
  for (const auto& [label, kind] : {std::pair{"ImportStatements", ImportRules::OneLiteral},
                                    std::pair{"ImportStatementsRules", ImportRules::Usual}}) {
    const ImportRules k = kind;
    benchmark::RegisterBenchmark(label, [k](benchmark::State& s) { ImportStatementsBench(s, k); })
        ->Arg(2500)
        ->Arg(5000)
        ->Arg(10000)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Complexity(benchmark::oNLogN);
  }
}

}  // namespace

}  // namespace coinspring::bench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  coinspring::bench::RegisterAll();
  coinspring::bench::TargetReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintTargets();
  benchmark::Shutdown();
  // A benchmark that failed (its command did not do its work) fails the run.
  return reporter.errors() == 0 ? 0 : 1;
}
