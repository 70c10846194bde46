// The real program under tmux with the crash library preloaded: every writing
// command is run once to count the calls that change files, then once for
// every k of them, killed with SIGKILL at the k-th call. After each kill every
// data file holds its old content or its new content, in whole records, and
// the next start of the program works on the folder. Then the k-th write or
// rename fails with ENOSPC, EIO or EACCES: the failure box shows the system's
// failure text, no work file is left, the files are old or new, and the
// program goes on working.
//
// Two commands are judged by more than old or new file by file. A category
// change with re-coding writes a roll-forward note first and the next start
// completes a change whose note is there: so with the note left, the next
// start must bring both files to their new state, and without it both files
// must be old together or new together. A macro play posts its entries one
// by one: the ledger must hold the old entries and a prefix of the macro's
// entries, each at most once. The long macro play is split over several
// test cases, each trying its own slice of the calls.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "e2e/program_harness.h"
#include "e2e/tmux_session.h"
#include "import/undo_record.h"
#include "ledger/record_file.h"
#include "support/built_in_colors.h"
#include "support/temp_dir.h"

namespace coinspring::e2e {
namespace {

namespace fs = std::filesystem;

const std::string kPreload = COINSPRING_CRASH_PRELOAD;

// A folder's files by name (the lock file left out: it holds nothing).
using Snapshot = std::map<std::string, std::string>;

bool DataFile(const std::string& name) { return name.ends_with(".DAT"); }

// An empty data file is left out: the program makes a missing record file
// empty when it first opens it (choosing a year does so before it offers new
// files), and the two hold the same. Files in a folder of the folder (the
// backup's target) are named by their path in it ("STICK/2026CWL.DAT"); a
// link is no file.
Snapshot Take(const fs::path& dir) {
  Snapshot s;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    const std::string name = e.path().lexically_relative(dir).generic_string();
    if (!e.is_regular_file() || e.is_symlink() || name == "CWL.LCK") continue;
    std::string bytes = ReadText(e.path());
    if (DataFile(name) && bytes.empty()) continue;
    s[name] = std::move(bytes);
  }
  return s;
}

// The data files of a snapshot (work files left out).
Snapshot DataOf(const Snapshot& s) {
  Snapshot d;
  for (const auto& [name, bytes] : s)
    if (DataFile(name)) d[name] = bytes;
  return d;
}

std::string Year() { return ThisYear(); }
std::string Yy() { return Year().substr(2); }

std::string NextYear() { return std::to_string(std::stoi(Year()) + 1); }

// The system date as the program reads it, MM-DD-YYYY.
std::string Today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char today[16];
  std::snprintf(today, sizeof today, "%02d-%02d-%04d", (local.tm_mon + 1) % 100,
                local.tm_mday % 100, (local.tm_year + 1900) % 10000);
  return today;
}

std::string SettingsBytes() {
  std::string b(640, '\0');
  b.replace(0, 28, "Tester                      ");
  b.replace(33, 30, std::string(30, ' '));
  b.replace(63, 30, std::string(30, ' '));
  b[94] = '$';
  for (std::size_t i = 0; i < 16; ++i) b[96 + 2 * i] = static_cast<char>(test::kBuiltInColors[i]);
  b[628] = 1;  // no reminders: the main screen comes at once
  // Started today already, so that the start-up writes the same bytes again.
  b.replace(630, 10, Today());
  return b;
}

// A small ledger, out of date order so that a re-sort has work to do.
void WriteStartingFolder(const fs::path& dir) {
  const std::string yy = Yy();
  WriteFile(dir / "PERSONAL.DAT", SettingsBytes());
  WriteFile(dir / (Year() + "CATS.DAT"), "FOFood            RERent            SASalary          ");
  WriteFile(dir / (Year() + "CWL.DAT"), LedgerBytes("03-01-" + yy, "RE", -5000000, "march") +
                                            LedgerBytes("01-15-" + yy, "FO", -125000, "bread") +
                                            LedgerBytes("02-01-" + yy, "SA", 10000000, "wage"));
}

// The macro played: this many entries, after a comment line and an empty
// line, each a group of code, amount and note.
constexpr int kMacroEntries = 50;
// Ledger entries before the play: a hundred or more, so that no insertion
// waits the second a short ledger gets to read its message.
constexpr int kLedgerEntriesBeforePlay = 120;

struct MacroEntryText {
  std::string codeLine, amountLine, noteLine;
  std::string record;  // the ledger record the play posts for it
};

// Entry i of the macro: codes written in either case with blanks around,
// which the play trims and folds to upper case; expenses and income; each
// note its own, so that every posted entry can be told apart.
MacroEntryText MacroEntryAt(int i) {
  static const char* const kCodeLines[] = {" fo ", "RE", "sa"};
  static const char* const kCodes[] = {"FO", "RE", "SA"};
  const int cents = (i + 1) * 101;
  const bool income = i % 3 == 2;
  char amount[32];
  std::snprintf(amount, sizeof amount, "%s%d.%02d", income ? "" : "-", cents / 100, cents % 100);
  char note[32];
  std::snprintf(note, sizeof note, "macro entry %02d", i + 1);
  MacroEntryText e{kCodeLines[i % 3], amount, note, {}};
  // Amounts are stored times 10,000; the date is the one the play is given
  // (today's, the default of its date field).
  e.record = LedgerBytes(Today().substr(0, 6) + Yy(), kCodes[i % 3],
                         (income ? 1 : -1) * std::int64_t{cents} * 100, note);
  return e;
}

std::string MacroFileBytes() {
  std::string text = "' standing orders of the month\r\n\r\n";
  for (int i = 0; i < kMacroEntries; ++i) {
    const MacroEntryText e = MacroEntryAt(i);
    text += e.codeLine + "\r\n" + e.amountLine + "\r\n" + e.noteLine + "\r\n";
  }
  return text;
}

// The starting folder of the macro play: a ledger of its own, in date order,
// and the macro "standard.mcr".
void WriteMacroFolder(const fs::path& dir) {
  WriteStartingFolder(dir);
  static const char* const kCodes[] = {"FO", "RE", "SA"};
  std::string ledger;
  for (int i = 0; i < kLedgerEntriesBeforePlay; ++i) {
    char date[16], note[16];
    std::snprintf(date, sizeof date, "%02d-%02d-", i / 10 + 1, i % 10 * 2 + 1);
    std::snprintf(note, sizeof note, "entry %03d", i + 1);
    ledger += LedgerBytes(date + Yy(), kCodes[i % 3], -std::int64_t{1000} * (i + 1), note);
  }
  WriteFile(dir / (Year() + "CWL.DAT"), ledger);
  WriteFile(dir / "standard.mcr", MacroFileBytes());
}

// One step of a command: keys (tmux names; "=text" is typed as it is), then
// a text to wait for (nothing: no wait).
struct Step {
  std::vector<std::string> keys;
  std::string waitFor;
  bool gone = false;  // wait until the text is gone instead
  std::chrono::milliseconds timeout = 8s;
};

// How the files a kill or a refused write leaves are judged.
enum class Outcome {
  OldOrNew,        // every file holds its old or its new content
  CategoryChange,  // that, and without the note of the change the category and
                   // ledger files are old together or new together
  MacroPrefix,     // the ledger holds the old entries and a prefix of the macro's
  Undo,            // every file old or new, and once the next start completed the
                   // undo's note (an import's) the data files are old together or
                   // new together
};

// How a refused write is told: the failure box, the macro play's lines at
// the cursor, or the backup's lines (the failure text, then "Not done!").
enum class Told { Box, PlayLines, BackupLines };

// More environment variables for the program.
using Environment = std::vector<std::pair<std::string, std::string>>;

struct Command {
  const char* name;
  std::vector<Step> steps;
  Outcome outcome = Outcome::OldOrNew;
  void (*prepare)(const fs::path&) = WriteStartingFolder;
  Told told = Told::Box;
  // A long command's calls are split over `parts` test cases; this one
  // tries slice `part` (from 1) of them.
  int part = 1, parts = 1;
  // Refused writes: 1, every write or rename; n, the first few, every n-th
  // and the last.
  int sampleEvery = 1;
  // Refused writes: the steps that lead back to where the command starts,
  // before it is tried again once the fault is gone.
  std::vector<Step> beforeRetry = {};
  Environment env = {};
};

std::string Records(int n, const std::string& year = Year()) {
  return " " + std::to_string(n) + "  " + year + " records";
}

// A value as the colour screen lists it: a blank for the sign, the digits,
// one blank.
std::string Listed(int value) { return " " + std::to_string(value) + " "; }

// Down n times, then the keys given.
std::vector<std::string> Downs(int n, std::vector<std::string> then) {
  std::vector<std::string> keys(static_cast<std::size_t>(n), "Down");
  keys.insert(keys.end(), then.begin(), then.end());
  return keys;
}

// The backup's target: a folder in the data directory that drive A names,
// holding an older copy of this year's ledger.
const std::string kStick = "STICK";

void WriteBackupFolder(const fs::path& dir) {
  WriteStartingFolder(dir);
  fs::create_directory(dir / kStick);
  WriteFile(dir / kStick / (Year() + "CWL.DAT"), LedgerBytes("01-02-" + Yy(), "FO", -1, "old"));
}

// The starting folder with the category FO and its entry removed as one
// change that the note of the last change records: its undo writes both
// files back.
void WriteUndoFolder(const fs::path& dir) {
  WriteStartingFolder(dir);
  FileOps& files = SystemFileOps();
  const int year = std::stoi(Year());
  UndoableChange change = UndoableChange::OfYear(files, dir, year);
  std::vector<CategoryRecord> cats = ReadCategories(files, dir / CategoryFileName(year));
  std::erase_if(cats, [](const CategoryRecord& c) { return c.code.str() == "FO"; });
  ReplaceCategories(files, dir / CategoryFileName(year), cats, "tempkeys.$$$");
  std::vector<LedgerRecord> entries = ReadLedger(files, dir / LedgerFileName(year));
  std::erase_if(entries, [](const LedgerRecord& e) { return e.code.str() == "FO"; });
  ReplaceLedger(files, dir / LedgerFileName(year), entries, "tempfile.$$$");
  change.Record("removal of category FO with 1 entry");
}

std::vector<Command> Commands() {
  std::vector<Command> commands = {
      {"NewEntry",
       {{{"IC"}, "Expense or (I)ncome?"},
        {{"e"}, "SELECT Category"},
        {{"Enter"}, "  FO   Food"},
        {{"Enter"}, "Amount "},
        {{"=12.5", "Enter"}, "scroll through old notes"},
        {{"=rent", "Enter"}, "SAVE? (Y/n)"},
        {{"y"}, Records(4)}}},
      {"Edit",
       {{{"Enter"}, "<F2>SAVE CHANGES"},
        {{"Down", "Down", "Down", "Enter", "=paid", "Enter"}, "paid"},
        {{"F2"}, "<F2>SAVE CHANGES", true}}},
      {"Delete", {{{"Enter"}, "<F2>SAVE CHANGES"}, {{"DC"}, "DELETE? (N/y)"}, {{"y"}, Records(2)}}},
      {"ReSort", {{{"F5"}, " DONE! "}}},
      {"CategoryAdd",
       {{{"Right"}, "SELECT Category"},
        {{"IC"}, "Category Name?"},
        {{"=Travel", "Enter"}, "Two-Letter code?"},
        {{"=tr", "Enter"}, "TR Travel"}}},
      {"CategoryRemovalWithEntries",
       {{{"Right"}, "SELECT Category"},
        {{"DC"}, "REMOVE WHAT ?"},
        {{"Enter"}, "records? (y/N)"},
        {{"y"}, "ARE YOU SURE? (y/N)"},
        {{"y"}, "Done!"}}},
      {"SetupChange",
       {{{"F10"}, "Current User name: Tester"},
        {{"Enter", "=Ann Example", "Enter"}, "Current User name: Ann Example"}}},
      // The next year has no files: Y copies this year's categories to it.
      {"YearCreation",
       {{{"F9"}, "Look at year ->"},
        {{"Up"}, NextYear()},
        {{"Enter"}, "create new data files? (y/n)"},
        {{"y"}, Records(0, NextYear())}},
       Outcome::OldOrNew,
       WriteStartingFolder,
       Told::Box,
       1,
       1,
       1,
       // A copy that failed leaves the new year in use, without categories:
       // back to this year first, whose categories the copy takes.
       {{{"F9"}, "Look at year ->"}, {{"Enter"}, Records(3)}}},
      // The colour screen from the setup screen's row 7: the default colours
      // (so that a second run gives the same file whatever the first left in
      // use), one step of the main function bar's foreground, then save.
      {"ColorSave",
       {{{"F10"}, "Current User name: Tester"},
        {{"Down", "Down", "Down", "Down", "Enter"}, "Screen Color Configuration"},
        {Downs(18, {"Enter", "Enter"}),
         " Main Function Bar FG " + Listed(test::kBuiltInColors[0] + 1)},
        {Downs(17, {"Enter"}), "Screen Color Configuration", true}}},
      // F7 to drive A: every data file is copied into the stick's folder,
      // the older copy there replaced. A copy there is the old one or the
      // new one, never a part.
      {"Backup",
       {{{"F7"}, "target drive?"}, {{"a"}, "Done!"}, {{}, "Done!", true}},
       Outcome::OldOrNew,
       WriteBackupFolder,
       Told::BackupLines,
       1,
       1,
       1,
       {},
       {{"COINSPRING_DRIVE_A", kStick}}},
  };
  // Ctrl+Z puts back the category and its entry: both files in one commit.
  commands.push_back(
      {"Undo",
       {{{"C-z"}, "Undo: removal of category FO with 1 entry? (y/N)"}, {{"y"}, Records(3)}},
       Outcome::Undo,
       WriteUndoFolder});
  // The macro play: F3, Play a Macro, the default name "standard", today's
  // date, go on.
  const Command play{"MacroPlay",
                     {{{"F3"}, "Coinspring Macro Menu"},
                      {{"Enter"}, "Macro Name?"},
                      {{"Enter"}, "Date?"},
                      {{"Enter"}, "Continue? (Y/n)"},
                      {{"y"}, Records(kLedgerEntriesBeforePlay + kMacroEntries), false, 120s}},
                     Outcome::MacroPrefix,
                     WriteMacroFolder,
                     Told::PlayLines};
  // FO Food becomes XF Groceries: its entry is re-coded and the category
  // moves to the end of the code order. Every run stands two seconds on
  // "Done!" and the start after a left note two on its word: two parts.
  const Command rename{"CategoryRenameWithRecoding",
                       {{{"Right"}, "SELECT Category"},
                        {{"F3"}, " SELECT... "},
                        {{"Enter"}, "Category Name?"},
                        {{"=Groceries", "Enter"}, "Two-Letter code?"},
                        {{"=xf", "Enter"}, "Done!"},
                        {{}, "Done!", true}},
                       Outcome::CategoryChange};
  for (int part = 1; part <= 2; ++part) {
    Command c = rename;
    c.part = part;
    c.parts = 2;
    commands.push_back(c);
  }
  constexpr int kPlayParts = 8;
  for (int part = 1; part <= kPlayParts; ++part) {
    Command c = play;
    c.part = part;
    c.parts = kPlayParts;
    // Refused writes are sampled here: three faults for each write or rename
    // tried, a run each, and each run plays up to its fault and stands two
    // seconds on the failure. The first four writes, every third and the
    // last reach every kind of write of the play (the work file, and each
    // insertion's rewrite and its rename, which alternate).
    c.sampleEvery = 3;
    commands.push_back(c);
  }
  return commands;
}

std::string CaseName(const Command& c) {
  std::string name = c.name;
  if (c.parts > 1) name += "_" + std::to_string(c.part) + "of" + std::to_string(c.parts);
  return name;
}

// The command's part of the values to try.
std::vector<std::uint64_t> Slice(const Command& c, const std::vector<std::uint64_t>& all) {
  const std::size_t n = all.size();
  const auto part = static_cast<std::size_t>(c.part - 1), parts = static_cast<std::size_t>(c.parts);
  return {all.begin() + static_cast<std::ptrdiff_t>(n * part / parts),
          all.begin() + static_cast<std::ptrdiff_t>(n * (part + 1) / parts)};
}

std::vector<std::uint64_t> Range(std::uint64_t from, std::uint64_t to) {
  std::vector<std::uint64_t> all;
  for (std::uint64_t k = from; k <= to; ++k) all.push_back(k);
  return all;
}

// Waits for the text, or for the program to have ended.
bool WaitOrEnd(TmuxSession& t, const Step& step) {
  const std::string& text = step.waitFor;
  if (!t.waitUntil(
          [&] { return !t.running() || (t.screen().find(text) != std::string::npos) != step.gone; },
          text, step.timeout))
    return false;
  // Settled, so that the next keys reach the prompt that asks for them.
  return !t.running() || (step.gone ? t.waitForTextGone(text) : t.waitForText(text));
}

void SendKeys(TmuxSession& t, const Step& step) {
  for (const std::string& key : step.keys) {
    if (key.rfind('=', 0) == 0)
      t.type(key.substr(1));
    else
      t.sendKey(key);
  }
}

// Runs the steps; false when the program ended on the way.
bool RunSteps(TmuxSession& t, const Command& c) {
  for (const Step& step : c.steps) {
    if (!t.running()) return false;
    SendKeys(t, step);
    if (!step.waitFor.empty() && !WaitOrEnd(t, step)) return false;
  }
  // The command's last writes are done once the program waits for a key
  // again (after a box that stands a while, too).
  t.waitForKeysTaken(8s);
  return t.running();
}

// The counter file the library counts in.
class Counter {
 public:
  explicit Counter(const fs::path& file) : file_(file) { reset(); }
  void reset() { WriteFile(file_, std::string(16, '\0')); }
  std::uint64_t all() const { return At(0); }
  std::uint64_t writes() const { return At(1); }
  const fs::path& file() const { return file_; }

 private:
  std::uint64_t At(int i) const {
    const std::string b = ReadText(file_);
    std::uint64_t v = 0;
    if (b.size() >= 16) std::memcpy(&v, b.data() + 8 * i, sizeof v);
    return v;
  }
  fs::path file_;
};

std::unique_ptr<TmuxSession> Start(const fs::path& dir,
                                   std::vector<std::pair<std::string, std::string>> env) {
  auto t = std::make_unique<TmuxSession>(
      TmuxOptions{"exec " + kProgram, dir, "xterm-256color", 80, 25, std::move(env)});
  return t;
}

// Goes back to the main screen with Esc from the screens the commands open.
::testing::AssertionResult QuitOrReturn(TmuxSession& t) {
  for (int tries = 0; tries < 4 && t.running(); ++tries) {
    const std::string s = t.screen();
    bool inner = false;
    for (const char* text :
         {"SELECT Category", " SELECT... ", "<F2>SAVE CHANGES", "Current User name", "REMOVE WHAT",
          "Screen Color Configuration", "Coinspring Macro Menu"})
      inner = inner || s.find(text) != std::string::npos;
    if (!inner) break;
    t.sendKey("Escape");
    t.waitForKeysTaken();
  }
  if (!t.waitForText("records for all categories"))
    return ::testing::AssertionFailure() << "not back on the main screen:\n" << t.screen();
  return ::testing::AssertionSuccess();
}

// Quits from the main screen (Esc and Enter), the way a user does.
::testing::AssertionResult QuitCleanly(TmuxSession& t) {
  if (auto back = QuitOrReturn(t); !back) return back;
  // A box that stands a while (" DONE! ") takes the first key.
  bool asked = false;
  for (int tries = 0; tries < 3 && !asked; ++tries) {
    t.sendKey("Escape");
    asked = t.waitForText("Really Quit (Y/n)", 1500ms);
  }
  if (!asked) return ::testing::AssertionFailure() << "no quit question:\n" << t.screen();
  t.sendKey("Enter");
  if (!t.waitForExit()) return ::testing::AssertionFailure() << "did not end";
  if (t.exitStatus() != 0) return ::testing::AssertionFailure() << "status " << *t.exitStatus();
  return ::testing::AssertionSuccess();
}

// Every file is as before or as after the command, and a record file holds
// whole records; work files left behind are counted in `strays`.
::testing::AssertionResult OldOrNew(const Snapshot& old, const Snapshot& now, const Snapshot& neu,
                                    int* strays) {
  std::map<std::string, bool> names;
  for (const auto* s : {&old, &now, &neu})
    for (const auto& [name, bytes] : *s) names[name] = true;
  for (const auto& [name, unused] : names) {
    auto get = [&](const Snapshot& s) -> std::optional<std::string> {
      auto it = s.find(name);
      if (it == s.end()) return std::nullopt;
      return it->second;
    };
    const auto o = get(old), c = get(now), n = get(neu);
    if (name == kUndoFileName) {
      // The note of the last change tells the change as far as it went (a
      // category removed before its entries, a part of a macro): any whole
      // note will do.
      if (c && c != o &&
          !UnpackUndoRecord(std::span(reinterpret_cast<const std::uint8_t*>(c->data()), c->size())))
        return ::testing::AssertionFailure() << name << " is not a whole note";
      continue;
    }
    if (!o && !n) {
      ++*strays;
      continue;
    }
    if (c != o && c != n)
      return ::testing::AssertionFailure()
             << name << " is neither old nor new (" << (c ? c->size() : 0) << " bytes)";
    if (c && name.ends_with("CWL.DAT") && c->size() % 58 != 0)
      return ::testing::AssertionFailure() << name << " holds a part of a record";
    if (c && name.ends_with("CATS.DAT") && c->size() % 18 != 0)
      return ::testing::AssertionFailure() << name << " holds a part of a record";
  }
  return ::testing::AssertionSuccess();
}

std::vector<std::string> LedgerRecords(const std::string& bytes) {
  std::vector<std::string> records;
  for (std::size_t at = 0; at + 58 <= bytes.size(); at += 58)
    records.push_back(bytes.substr(at, 58));
  return records;
}

// The ledger holds the old entries and the first j entries of the macro, for
// some j, each once, in whole records; `posted` receives j.
::testing::AssertionResult OldAndMacroPrefix(const std::string& old, const std::string& now,
                                             int* posted) {
  if (now.size() % 58 != 0)
    return ::testing::AssertionFailure() << "the ledger holds a part of a record";
  const auto oldCount = static_cast<long>(old.size() / 58);
  const long j = static_cast<long>(now.size() / 58) - oldCount;
  if (j < 0 || j > kMacroEntries)
    return ::testing::AssertionFailure()
           << "the ledger holds " << now.size() / 58 << " records, the old ones were " << oldCount;
  std::vector<std::string> expected = LedgerRecords(old);
  for (int i = 0; i < j; ++i) expected.push_back(MacroEntryAt(i).record);
  std::vector<std::string> held = LedgerRecords(now);
  std::sort(expected.begin(), expected.end());
  std::sort(held.begin(), held.end());
  if (held != expected)
    return ::testing::AssertionFailure()
           << "the ledger's " << held.size() << " records are not the old ones and the first " << j
           << " of the macro";
  *posted = static_cast<int>(j);
  return ::testing::AssertionSuccess();
}

const std::string kNote = "tempcode.$$$";
// The note of a commit of several files (an import's, an undo's).
const std::string kCommitNote = "tempimpt.$$$";

// What a kill or a refused write may leave, by the command's outcome.
::testing::AssertionResult Acceptable(const Command& c, const Snapshot& old, const Snapshot& now,
                                      const Snapshot& neu, int* strays) {
  if (c.outcome == Outcome::MacroPrefix) {
    const std::string ledger = Year() + "CWL.DAT";
    Snapshot o = old, n = now, w = neu;
    for (Snapshot* s : {&o, &n, &w}) s->erase(ledger);
    if (auto rest = OldOrNew(o, n, w, strays); !rest) return rest;
    int posted = 0;
    return OldAndMacroPrefix(old.at(ledger), now.count(ledger) ? now.at(ledger) : "", &posted);
  }
  if (auto each = OldOrNew(old, now, neu, strays); !each) return each;
  if (c.outcome == Outcome::CategoryChange && !now.count(kNote) && DataOf(now) != DataOf(old) &&
      DataOf(now) != DataOf(neu))
    return ::testing::AssertionFailure()
           << "without the note, the category and ledger files are not old together or new "
              "together";
  return ::testing::AssertionSuccess();
}

// The program starts on the folder and shows its main screen, after showing
// `first` when that is given.
::testing::AssertionResult NextStartWorks(const fs::path& dir, const std::string& first = "") {
  auto t = Start(dir, {});
  if (!first.empty() &&
      !t->waitUntil([&] { return t->screen().find(first) != std::string::npos; }, first))
    return ::testing::AssertionFailure() << "the start did not say \"" << first << "\"";
  if (!t->waitForText("records for all categories"))
    return ::testing::AssertionFailure() << "no main screen:\n" << t->screen();
  return QuitCleanly(*t);
}

class CrashFixture : public ::testing::Test {
 protected:
  void SetUp() override {
#ifdef COINSPRING_E2E_SANITIZED
    GTEST_SKIP() << "the crash library is preloaded into the plain build only: under "
                    "AddressSanitizer its interposed write and rename would run before the "
                    "sanitizer's runtime is set up";
#endif
    if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  }

  // The program with the library, counting from zero, killed at call `at`
  // (0: never), or with `fault` at the at-th write or rename.
  std::unique_ptr<TmuxSession> Launch(const fs::path& dir, std::uint64_t at, const char* fault,
                                      const Environment& more = {}) {
    counter_.reset();
    Environment env = {{"LD_PRELOAD", kPreload},
                       {"COINSPRING_CRASH_COUNTER", counter_.file().string()},
                       {"COINSPRING_CRASH_AT", std::to_string(at)}};
    if (fault) env.emplace_back("COINSPRING_CRASH_FAULT", fault);
    env.insert(env.end(), more.begin(), more.end());
    return Start(dir, env);
  }

  // One run; the session is left as the command left it.
  std::unique_ptr<TmuxSession> Run(const fs::path& dir, std::uint64_t at, const char* fault,
                                   std::uint64_t* startAll, std::uint64_t* startWrites,
                                   const Environment& more = {}) {
    auto t = Launch(dir, at, fault, more);
    EXPECT_TRUE(t->waitForText("records for all categories"));
    // The main screen shows before the start-up's date stamp is written and
    // synced: its calls are all counted once the program waits for a key.
    EXPECT_TRUE(t->waitForKeysTaken());
    if (startAll) *startAll = counter_.all();
    if (startWrites) *startWrites = counter_.writes();
    return t;
  }

  TempDir work_{"coinspring-crash"};
  Counter counter_{work_.path() / "counter"};
};

class CrashTest : public CrashFixture, public ::testing::WithParamInterface<Command> {};

struct Fault {
  const char* name;
  const char* text;
};
const Fault kFaults[] = {
    {"ENOSPC", "Disk full"}, {"EIO", "Device I/O error"}, {"EACCES", "Permission denied"}};

// The harness's own ground: the calls a start makes are all counted before a
// run reads them, so that the first call after them is the command's. With
// every sync slowed (a busy disk) the start's date stamp is still on its way
// when the main screen shows; a kill at the call after the counted ones must
// then find the program idle, waiting for a key, and the count unchanged.
class CrashHarnessTest : public CrashFixture {};

TEST_F(CrashHarnessTest, TheStartUpIsCountedWholeOnASlowDisk) {
  const Environment slow = {{"COINSPRING_CRASH_SLOW_SYNC", "300000"}};
  TempDir dir{"coinspring-crash-run"};
  WriteStartingFolder(dir.path());
  std::uint64_t all0 = 0;
  {
    auto t = Run(dir.path(), 0, nullptr, &all0, nullptr, slow);
    ASSERT_TRUE(QuitCleanly(*t));
  }
  // The stamp replaces the settings file: a write, its sync and a rename.
  ASSERT_GE(all0, 3u);
  auto t = Run(dir.path(), all0 + 1, nullptr, nullptr, nullptr, slow);
  ASSERT_TRUE(t->waitForKeysTaken());
  EXPECT_TRUE(t->running()) << "the start-up went on past the calls counted as its own";
  EXPECT_EQ(counter_.all(), all0);
  EXPECT_TRUE(QuitCleanly(*t));
}

TEST_P(CrashTest, KilledAtEveryCallLosesNothing) {
  const Command& command = GetParam();
  // The uninterrupted run: the new content and the calls to try.
  TempDir base{"coinspring-crash-base"};
  command.prepare(base.path());
  const Snapshot old = Take(base.path());
  std::uint64_t all0 = 0, writes0 = 0;
  std::uint64_t all1 = 0;
  {
    auto t = Run(base.path(), 0, nullptr, &all0, &writes0, command.env);
    ASSERT_TRUE(RunSteps(*t, command)) << t->screen();
    all1 = counter_.all();
    ASSERT_TRUE(QuitCleanly(*t));
  }
  const Snapshot neu = Take(base.path());
  ASSERT_NE(old, neu) << "the command changed nothing";
  ASSERT_GT(all1, all0);
  int strays = 0;
  ASSERT_TRUE(Acceptable(command, old, neu, neu, &strays)) << "the uninterrupted run";
  if (command.outcome == Outcome::MacroPrefix) {
    int posted = 0;
    const std::string ledger = Year() + "CWL.DAT";
    ASSERT_TRUE(OldAndMacroPrefix(old.at(ledger), neu.at(ledger), &posted));
    ASSERT_EQ(posted, kMacroEntries) << "the uninterrupted play posted only a part";
  }
  ASSERT_EQ(strays, 0) << "the uninterrupted run left a work file";

  int tried = 0, survived = 0, withNote = 0, runAgain = 0;
  std::optional<std::string> note;  // the note of the change, the same whenever it is seen
  for (const std::uint64_t k : Slice(command, Range(all0 + 1, all1))) {
    SCOPED_TRACE("killed at call " + std::to_string(k));
    TempDir dir{"coinspring-crash-run"};
    command.prepare(dir.path());
    std::uint64_t start = 0;
    {
      auto t = Run(dir.path(), k, nullptr, &start, nullptr, command.env);
      ASSERT_EQ(start, all0) << "the start-up made a different number of calls";
      RunSteps(*t, command);
      ASSERT_TRUE(t->waitForExit()) << "not killed at call " << k;
      ASSERT_EQ(t->exitSignal(), SIGKILL);
    }
    ++tried;
    const Snapshot now = Take(dir.path());
    const auto check = Acceptable(command, old, now, neu, &strays);
    EXPECT_TRUE(check);
    // A change whose note is left is completed by the next start, which says
    // so when a file still lacked it.
    const bool undo = command.outcome == Outcome::Undo;
    const bool noted = (command.outcome == Outcome::CategoryChange && now.count(kNote) > 0) ||
                       (undo && now.count(kCommitNote) > 0);
    if (noted) {
      ++withNote;
      // The undo's note names new versions with unique parts: no two alike.
      if (!undo) {
        if (!note) note = now.at(kNote);
        EXPECT_EQ(now.at(kNote), *note) << "the note is not whole";
      }
    }
    const char* completed = undo ? "An interrupted import or undo has been completed"
                                 : "An interrupted category change has been completed";
    const auto next =
        NextStartWorks(dir.path(), noted && DataOf(now) != DataOf(neu) ? completed : "");
    EXPECT_TRUE(next);
    const Snapshot after = Take(dir.path());
    int ignored = 0;
    auto settled = Acceptable(command, old, after, neu, &ignored);
    if (settled && undo && DataOf(after) != DataOf(old) && DataOf(after) != DataOf(neu))
      settled = ::testing::AssertionFailure()
                << "after the next start the files are not old together or new together";
    if (settled && noted &&
        (DataOf(after) != DataOf(neu) || after.count(undo ? kCommitNote : kNote)))
      settled = ::testing::AssertionFailure()
                << "the next start did not complete the change of the note left";
    if (settled && !noted && DataOf(after) != DataOf(now))
      settled = ::testing::AssertionFailure() << "the next start changed a data file";
    EXPECT_TRUE(settled) << "after the next start";
    // Where the kill left the old data, what it left besides (a work file, a
    // lock) does not stand in the way: the command run again gives the new
    // data.
    auto again = ::testing::AssertionSuccess();
    if (settled && DataOf(after) == DataOf(old)) {
      auto t = Run(dir.path(), 0, nullptr, nullptr, nullptr, command.env);
      if (!RunSteps(*t, command))
        again = ::testing::AssertionFailure() << "the command run again did not end:\n"
                                              << t->screen();
      else if (auto quit = QuitCleanly(*t); !quit)
        again = quit;
      else if (DataOf(Take(dir.path())) != DataOf(neu))
        again = ::testing::AssertionFailure() << "the command run again did not give the new data";
      ++runAgain;
    }
    EXPECT_TRUE(again);
    if (check && next && settled && again) ++survived;
  }
  std::cout << "crash: " << CaseName(command) << ": " << survived << " kills survived of " << tried
            << " tried (" << strays << " work files left by a kill, the command run again after "
            << runAgain;
  if (command.outcome == Outcome::CategoryChange || command.outcome == Outcome::Undo)
    std::cout << ", " << withNote << " kills left the note of the change";
  std::cout << ")\n";
  RecordProperty("kills_tried", tried);
  RecordProperty("kills_survived", survived);
}

TEST_P(CrashTest, RefusedWritesAreToldAndChangeNothing) {
  const Command& command = GetParam();
  TempDir base{"coinspring-crash-base"};
  command.prepare(base.path());
  const Snapshot old = Take(base.path());
  std::uint64_t writes0 = 0;
  std::uint64_t writes1 = 0;
  {
    auto t = Run(base.path(), 0, nullptr, nullptr, &writes0, command.env);
    ASSERT_TRUE(RunSteps(*t, command)) << t->screen();
    writes1 = counter_.writes();
    ASSERT_TRUE(QuitCleanly(*t));
  }
  const Snapshot neu = Take(base.path());
  ASSERT_GT(writes1, writes0);

  std::vector<std::uint64_t> tried;
  for (std::uint64_t k = writes0 + 1; k <= writes1; ++k) {
    const std::uint64_t nth = k - writes0;
    if (command.sampleEvery <= 1 || nth <= 4 ||
        nth % static_cast<std::uint64_t>(command.sampleEvery) == 0 || k == writes1)
      tried.push_back(k);
  }

  // What stands on the screen once the failure is told.
  const std::string told = command.told == Told::Box         ? " Error:"
                           : command.told == Told::PlayLines ? "can't find macro file"
                                                             : "Not done!";
  int injected = 0;
  for (const std::uint64_t k : Slice(command, tried)) {
    for (const Fault& f : kFaults) {
      SCOPED_TRACE(std::string(f.name) + " at write or rename " + std::to_string(k));
      TempDir dir{"coinspring-crash-run"};
      command.prepare(dir.path());
      auto t = Run(dir.path(), k, f.name, nullptr, nullptr, command.env);
      // The steps stop at the failure.
      for (const Step& step : command.steps) {
        SendKeys(*t, step);
        if (!step.waitFor.empty())
          t->waitUntil(
              [&] {
                const std::string s = t->screen();
                return (s.find(step.waitFor) != std::string::npos) != step.gone ||
                       s.find(told) != std::string::npos;
              },
              step.waitFor, step.timeout);
        if (t->screen().find(told) != std::string::npos) break;
      }
      ++injected;
      ASSERT_TRUE(t->waitForText(f.text)) << "the failure is not told";
      if (command.told == Told::Box) {
        EXPECT_TRUE(t->waitForText("(any key...)"));
        t->sendKey("x");
        // The key takes the box away: the screen under it is painted again.
        ASSERT_TRUE(t->waitForTextGone("(any key...)")) << t->screen();
      } else {
        // The play's lines (or the backup's) stand two seconds, then the
        // main screen comes back.
        ASSERT_TRUE(t->waitForTextGone(told, 8s));
      }
      ASSERT_TRUE(t->running());
      ASSERT_TRUE(QuitOrReturn(*t));
      ASSERT_TRUE(t->waitForTextGone(told));
      const Snapshot now = Take(dir.path());
      int strays = 0;
      EXPECT_TRUE(Acceptable(command, old, now, neu, &strays));
      EXPECT_EQ(strays, 0) << "a work file is left";
      // When nothing changed, the same command succeeds now that the fault
      // is gone.
      if (now == old) {
        ASSERT_TRUE(RunSteps(*t, Command{"back", command.beforeRetry})) << t->screen();
        ASSERT_TRUE(RunSteps(*t, command)) << t->screen();
        EXPECT_EQ(Take(dir.path()), neu);
      }
      EXPECT_TRUE(QuitCleanly(*t));
    }
  }
  std::cout << "crash: " << CaseName(command) << ": " << injected << " refused writes injected\n";
  RecordProperty("faults_injected", injected);
}

// Puts a snapshot's files into a folder.
void Restore(const fs::path& dir, const Snapshot& s) {
  for (const auto& [name, bytes] : s) WriteFile(dir / name, bytes);
}

// The start that completes a category change left with its note, itself
// killed at every call or refused every write: the change is never lost.
// While its note is there a file may still be old; once the note is gone
// both files hold the change; and the start after that completes whatever
// is left.
class CompletionTest : public CrashFixture {
 protected:
  void SetUp() override {
    CrashFixture::SetUp();
    if (IsSkipped()) return;
    Command change;
    for (const Command& c : Commands())
      if (c.outcome == Outcome::CategoryChange) change = c;
    ASSERT_FALSE(change.steps.empty());

    TempDir base{"coinspring-crash-base"};
    WriteStartingFolder(base.path());
    old_ = Take(base.path());
    std::uint64_t all0 = 0;
    {
      auto t = Run(base.path(), 0, nullptr, &all0, nullptr);
      ASSERT_TRUE(RunSteps(*t, change)) << t->screen();
      ASSERT_TRUE(QuitCleanly(*t));
    }
    neu_ = Take(base.path());

    // The earliest kill that leaves the note with both files still old.
    for (std::uint64_t k = all0 + 1; !noted_ && k < all0 + 40; ++k) {
      TempDir dir{"coinspring-crash-run"};
      WriteStartingFolder(dir.path());
      {
        auto t = Run(dir.path(), k, nullptr, nullptr, nullptr);
        RunSteps(*t, change);
        ASSERT_TRUE(t->waitForExit());
      }
      const Snapshot now = Take(dir.path());
      if (now.count(kNote) && DataOf(now) == DataOf(old_)) noted_ = now;
    }
    ASSERT_TRUE(noted_) << "no kill left the note before the files changed";

    // The completing start, uninterrupted: its calls and writes.
    TempDir dir{"coinspring-crash-run"};
    Restore(dir.path(), *noted_);
    auto t = Launch(dir.path(), 0, nullptr);
    ASSERT_TRUE(t->waitForText("An interrupted category change has been completed"));
    ASSERT_TRUE(t->waitForText("records for all categories"));
    ASSERT_TRUE(t->waitForKeysTaken());
    calls_ = counter_.all();
    writes_ = counter_.writes();
    ASSERT_TRUE(QuitCleanly(*t));
    ASSERT_EQ(DataOf(Take(dir.path())), DataOf(neu_));
  }

  // Whatever a stopped completion leaves: each file old or new, and once
  // the note is gone, the change whole.
  ::testing::AssertionResult Judge(const Snapshot& now) const {
    int strays = 0;
    if (auto each = OldOrNew(old_, now, neu_, &strays); !each) return each;
    if (now.count(kNote) && now.at(kNote) != noted_->at(kNote))
      return ::testing::AssertionFailure() << "the note is not whole";
    if (!now.count(kNote) && DataOf(now) != DataOf(neu_))
      return ::testing::AssertionFailure() << "the note is gone before the change was made";
    return ::testing::AssertionSuccess();
  }

  ::testing::AssertionResult NextStartCompletes(const fs::path& dir) const {
    if (auto next = NextStartWorks(dir); !next) return next;
    const Snapshot after = Take(dir);
    if (DataOf(after) != DataOf(neu_) || after.count(kNote))
      return ::testing::AssertionFailure() << "the next start did not complete the change";
    return ::testing::AssertionSuccess();
  }

  Snapshot old_, neu_;
  std::optional<Snapshot> noted_;
  std::uint64_t calls_ = 0, writes_ = 0;
};

TEST_F(CompletionTest, KilledAtEveryCallLosesNothing) {
  int tried = 0, survived = 0;
  for (std::uint64_t k = 1; k <= calls_; ++k) {
    SCOPED_TRACE("completing start killed at call " + std::to_string(k));
    TempDir dir{"coinspring-crash-run"};
    Restore(dir.path(), *noted_);
    {
      auto t = Launch(dir.path(), k, nullptr);
      ASSERT_TRUE(t->waitForExit(8s)) << "not killed at call " << k;
      ASSERT_EQ(t->exitSignal(), SIGKILL);
    }
    ++tried;
    const auto check = Judge(Take(dir.path()));
    EXPECT_TRUE(check);
    const auto next = NextStartCompletes(dir.path());
    EXPECT_TRUE(next);
    if (check && next) ++survived;
  }
  std::cout << "crash: CategoryChangeCompletion: " << survived << " kills survived of " << tried
            << " tried\n";
  RecordProperty("kills_tried", tried);
  RecordProperty("kills_survived", survived);
}

TEST_F(CompletionTest, RefusedWritesAreToldAndLoseNothing) {
  int injected = 0;
  for (std::uint64_t k = 1; k <= writes_; ++k) {
    for (const Fault& f : kFaults) {
      SCOPED_TRACE(std::string(f.name) + " at write or rename " + std::to_string(k) +
                   " of the completing start");
      TempDir dir{"coinspring-crash-run"};
      Restore(dir.path(), *noted_);
      auto t = Launch(dir.path(), k, f.name);
      ++injected;
      // The failure box tells the fault; then the main screen comes.
      ASSERT_TRUE(t->waitUntil([&] { return t->screen().find(" Error:") != std::string::npos; },
                               "the failure box"));
      EXPECT_TRUE(t->waitForText(f.text));
      t->sendKey("x");
      ASSERT_TRUE(t->waitForText("records for all categories"));
      const Snapshot now = Take(dir.path());
      EXPECT_TRUE(Judge(now));
      Snapshot withoutNote = now;
      withoutNote.erase(kNote);
      int strays = 0;
      EXPECT_TRUE(OldOrNew(old_, withoutNote, neu_, &strays));
      EXPECT_EQ(strays, 0) << "a work file is left";
      ASSERT_TRUE(QuitCleanly(*t));
      EXPECT_TRUE(NextStartCompletes(dir.path()));
    }
  }
  std::cout << "crash: CategoryChangeCompletion: " << injected << " refused writes injected\n";
  RecordProperty("faults_injected", injected);
}

// cwl import of a statement over the new year, killed at every call that
// changes a file: each year's files are old or new, and the same import run
// again brings every year to the new state, adding nothing twice.
::testing::AssertionResult RunCwl(const std::vector<std::string>& args, const Environment& env,
                                  bool* killed) {
  test::RunOptions options;
  for (const auto& [name, value] : env) options.env.emplace_back(name, value);
  // The output into no regular file: the crash library counts writes to those.
  options.inChild = [] {
    if (std::freopen("/dev/null", "w", stdout) == nullptr) ::_exit(126);
  };
  const test::TempDir scratch;
  const test::RunResult r = test::RunProgram(CWL_BINARY, args, scratch.path(), options);
  if (r.status < 0 && r.signal == 0) return ::testing::AssertionFailure() << "cwl did not run";
  *killed = r.signal == SIGKILL;
  if (!*killed && r.status != 0)
    return ::testing::AssertionFailure()
           << "cwl ended with " << (r.signal != 0 ? "signal " : "status ")
           << (r.signal != 0 ? r.signal : r.status);
  return ::testing::AssertionSuccess();
}

TEST(CwlImportCrash, KilledAtEveryCallLeavesEachYearOldOrNew) {
#ifdef COINSPRING_E2E_SANITIZED
  GTEST_SKIP() << "the crash library is preloaded into the plain build only";
#endif
  TempDir work{"coinspring-crash-import"};
  const fs::path statement = work.path() / "statement.csv", rules = work.path() / "bank.rules";
  WriteFile(statement,
            "Datum;Text;Betrag\n30.12.2025;Bakery;-1,00\n31.12.2025;Rent;-800,00\n"
            "02.01.2026;Bakery;-2,00\n02.01.2026;Bakery;-2,00\n");
  WriteFile(rules,
            "skip 1\nseparator ;\nfields date, description, amount\ndate-format %d.%m.%Y\n"
            "decimal-mark ,\naccount2 expenses:Food\nif rent\n account2 expenses:Rent\n"
            "if bakery\n account2 expenses:Bread\n");
  auto fill = [&](const fs::path& dir) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    WriteFile(dir / "2026CATS.DAT", std::string("FOFood            RERent            "));
    WriteFile(dir / "2026CWL.DAT",
              std::string("01-01-26SA") + std::string(8, '\x10') + std::string(40, ' '));
  };
  auto args = [&](const fs::path& dir) {
    return std::vector<std::string>{
        "import",  "--data-dir",   dir.string(),       "--year",          "2026",
        "--rules", rules.string(), "--new-categories", statement.string()};
  };
  const fs::path base = work.path() / "base", dir = work.path() / "data";
  fill(base);
  const Snapshot old = Take(base);
  Counter counter(work.path() / "counter");
  bool killed = false;
  ASSERT_TRUE(RunCwl(
      args(base), {{"LD_PRELOAD", kPreload}, {"COINSPRING_CRASH_COUNTER", counter.file().string()}},
      &killed));
  const Snapshot neu = Take(base);
  const std::uint64_t calls = counter.all();
  ASSERT_GE(calls, 8u);
  ASSERT_EQ(neu.count("2025CWL.DAT"), 1u);
  for (std::uint64_t k = 1; k <= calls; ++k) {
    SCOPED_TRACE("killed at call " + std::to_string(k));
    fill(dir);
    counter.reset();
    ASSERT_TRUE(RunCwl(args(dir),
                       {{"LD_PRELOAD", kPreload},
                        {"COINSPRING_CRASH_COUNTER", counter.file().string()},
                        {"COINSPRING_CRASH_AT", std::to_string(k)}},
                       &killed));
    EXPECT_TRUE(killed);
    for (const auto& [name, bytes] : DataOf(Take(dir))) {
      const bool isOld = old.count(name) != 0 && old.at(name) == bytes;
      const bool isNew = neu.count(name) != 0 && neu.at(name) == bytes;
      EXPECT_TRUE(isOld || isNew) << name << " is neither old nor new";
    }
    ASSERT_TRUE(RunCwl(args(dir), {}, &killed));
    EXPECT_EQ(DataOf(Take(dir)), DataOf(neu));
  }
}

// cwl import of a statement over three years, killed at every call: after
// the next start (here cwl list, which completes a pending import first)
// all three years are old or all new, never a mix.
TEST(CwlImportCrash, KilledAtEveryCallOfAThreeYearImportLeavesAllOldOrAllNew) {
#ifdef COINSPRING_E2E_SANITIZED
  GTEST_SKIP() << "the crash library is preloaded into the plain build only";
#endif
  TempDir work{"coinspring-crash-import3"};
  const fs::path statement = work.path() / "statement.csv", rules = work.path() / "bank.rules";
  WriteFile(statement,
            "date,text,amount\n2024-12-30,Bakery,-1.00\n2025-06-01,Rent,-800.00\n"
            "2026-01-02,Bakery,-2.00\n");
  WriteFile(rules,
            "skip 1\nfields date, description, amount\ndate-format %Y-%m-%d\n"
            "account2 expenses:Food\nif rent\n account2 expenses:Rent\n");
  auto fill = [&](const fs::path& dir) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const std::string year : {"2024", "2025", "2026"}) {
      WriteFile(dir / (year + "CATS.DAT"), std::string("FOFood            "));
      WriteFile(dir / (year + "CWL.DAT"),
                "01-01-" + year.substr(2) + "FO" + std::string(8, '\x10') + std::string(40, ' '));
    }
  };
  auto args = [&](const fs::path& dir) {
    return std::vector<std::string>{
        "import",  "--data-dir",   dir.string(),       "--year",          "2026",
        "--rules", rules.string(), "--new-categories", statement.string()};
  };
  const fs::path base = work.path() / "base", dir = work.path() / "data";
  fill(base);
  const Snapshot old = DataOf(Take(base));
  Counter counter(work.path() / "counter");
  bool killed = false;
  ASSERT_TRUE(RunCwl(
      args(base), {{"LD_PRELOAD", kPreload}, {"COINSPRING_CRASH_COUNTER", counter.file().string()}},
      &killed));
  const Snapshot neu = DataOf(Take(base));
  const std::uint64_t calls = counter.all();
  ASSERT_NE(old, neu);
  for (std::uint64_t k = 1; k <= calls; ++k) {
    SCOPED_TRACE("killed at call " + std::to_string(k));
    fill(dir);
    counter.reset();
    ASSERT_TRUE(RunCwl(args(dir),
                       {{"LD_PRELOAD", kPreload},
                        {"COINSPRING_CRASH_COUNTER", counter.file().string()},
                        {"COINSPRING_CRASH_AT", std::to_string(k)}},
                       &killed));
    EXPECT_TRUE(killed);
    ASSERT_TRUE(RunCwl({"list", "--data-dir", dir.string(), "--year", "2026"}, {}, &killed));
    const Snapshot now = DataOf(Take(dir));
    EXPECT_TRUE(now == old || now == neu) << "the years are a mix of old and new";
    EXPECT_FALSE(fs::exists(dir / "tempimpt.$$$")) << "the note stayed";
  }
}

// cwl on the folder a killed category change left, before the program is
// started again: nobody holds the lock, so cwl completes a change whose note
// is there and reports the new books; without the note it reports the books
// the files hold, old or new, and changes nothing. cwl check finds nothing
// either way. The ledger is in date order and stays so when FO becomes XF
// (each entry has a day of its own), so that check has nothing to say.
void WriteOrderedFolder(const fs::path& dir) {
  WriteStartingFolder(dir);
  const std::string yy = Yy();
  WriteFile(dir / (Year() + "CWL.DAT"), LedgerBytes("03-01-" + yy, "RE", -5000000, "march") +
                                            LedgerBytes("02-01-" + yy, "SA", 10000000, "wage") +
                                            LedgerBytes("01-15-" + yy, "FO", -125000, "bread"));
}

class CwlAfterKillTest : public CrashFixture {};

TEST_F(CwlAfterKillTest, ARenameKilledAtEveryCallIsCompletedOrLeftWholeByCwl) {
  Command rename;
  for (const Command& c : Commands())
    if (c.outcome == Outcome::CategoryChange) rename = c;
  ASSERT_FALSE(rename.steps.empty());
  // The change ends on "Done!", before its two seconds are over: the kills
  // come before it.
  rename.steps.pop_back();

  TempDir base{"coinspring-crash-base"};
  WriteOrderedFolder(base.path());
  const Snapshot old = Take(base.path());
  const test::RunResult oldReport = CwlOn(base.path(), {"report", "--full"});
  ASSERT_EQ(oldReport.status, 0) << oldReport.out;
  ASSERT_EQ(CwlOn(base.path(), {"check"}).status, 0);
  std::uint64_t all0 = 0, all1 = 0;
  {
    auto t = Run(base.path(), 0, nullptr, &all0, nullptr);
    ASSERT_TRUE(RunSteps(*t, rename)) << t->screen();
    ASSERT_TRUE(t->waitForTextGone("Done!"));
    all1 = counter_.all();
    ASSERT_TRUE(QuitCleanly(*t));
  }
  const Snapshot neu = Take(base.path());
  const test::RunResult newReport = CwlOn(base.path(), {"report", "--full"});
  ASSERT_EQ(newReport.status, 0) << newReport.out;
  ASSERT_NE(newReport.out, oldReport.out);
  const test::RunResult newCheck = CwlOn(base.path(), {"check"});
  ASSERT_EQ(newCheck.status, 0) << newCheck.out;

  int tried = 0, noted = 0, completed = 0;
  for (std::uint64_t k = all0 + 1; k <= all1; ++k) {
    SCOPED_TRACE("killed at call " + std::to_string(k));
    TempDir dir{"coinspring-crash-run"};
    WriteOrderedFolder(dir.path());
    {
      auto t = Run(dir.path(), k, nullptr, nullptr, nullptr);
      RunSteps(*t, rename);
      ASSERT_TRUE(t->waitForExit()) << "not killed at call " << k;
      ASSERT_EQ(t->exitSignal(), SIGKILL);
    }
    ++tried;
    const Snapshot now = Take(dir.path());
    const bool withNote = now.count(kNote) > 0;
    noted += withNote;
    const test::RunResult report = CwlOn(dir.path(), {"report", "--full"});
    EXPECT_EQ(report.status, 0) << report.out;
    const Snapshot after = Take(dir.path());
    if (withNote) {
      EXPECT_EQ(report.out, newReport.out) << "the report of a left note is not the new one";
      EXPECT_EQ(DataOf(after), DataOf(neu)) << "cwl did not complete the change";
      EXPECT_EQ(after.count(kNote), 0u) << "cwl left the note";
      completed += DataOf(now) != DataOf(neu);
    } else {
      EXPECT_TRUE(DataOf(now) == DataOf(old) || DataOf(now) == DataOf(neu))
          << "without the note, the files are not old together or new together";
      EXPECT_EQ(report.out, DataOf(now) == DataOf(neu) ? newReport.out : oldReport.out)
          << "the report is not that of the files";
      EXPECT_EQ(DataOf(after), DataOf(now)) << "cwl changed a data file";
    }
    const test::RunResult check = CwlOn(dir.path(), {"check"});
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_EQ(DataOf(Take(dir.path())), DataOf(after)) << "cwl check changed a data file";
  }
  EXPECT_GT(noted, 0) << "no kill left the note";
  std::cout << "crash: CwlAfterKill: " << tried << " kills, " << noted << " left the note, "
            << completed << " changes completed by cwl\n";
}

INSTANTIATE_TEST_SUITE_P(Commands, CrashTest, ::testing::ValuesIn(Commands()),
                         [](const auto& p) { return CaseName(p.param); });

}  // namespace
}  // namespace coinspring::e2e
