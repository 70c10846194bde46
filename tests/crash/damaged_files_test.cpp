// Damaged files tried on the whole program on the in-memory console: ledger
// and category files of a length that is no whole number of records, records
// of binary garbage and extreme amounts, settings files too short, too long
// or holding colours, modes, dates and passcodes out of their range, and
// macro and browsed text files with zero bytes, a line of a megabyte, no
// line end or CR alone. Each is driven through the screens that read it.
// Every run must end by itself without a crash, with no work file left, and
// every file must hold afterwards exactly what the rules of its format give:
// unchanged unless the user changed it, and then changed only where the
// user's command changes it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "app/startup.h"
#include "import/undo_record.h"
#include "ledger/file_ops.h"
#include "ledger/records.h"
#include "platform/terminal_console.h"
#include "support/file_bytes.h"
#include "support/fixed_clock.h"
#include "support/memory_console.h"
#include "support/temp_dir.h"

namespace coinspring {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kLedgerLen = 58, kCategoryLen = 18, kSettingsLen = 640;
constexpr const char* kLedgerName = "2026CWL.DAT";
constexpr const char* kCategoryName = "2026CATS.DAT";
constexpr const char* kSettingsName = "PERSONAL.DAT";
constexpr const char* kMacroName = "standard.mcr";
constexpr const char* kManualName = "cwl.man";
constexpr const char* kToday = "03-15-2026";

// ---- Bytes of the formats, built here from the record layouts ----------

Bytes Text(std::string_view s) { return Bytes(s.begin(), s.end()); }

// Exactly `width` bytes: the text cut or filled out with blanks.
void PutText(Bytes& b, std::size_t at, std::string_view s, std::size_t width) {
  for (std::size_t i = 0; i < width; ++i)
    b[at + i] = i < s.size() ? static_cast<std::uint8_t>(s[i]) : ' ';
}

void PutLE(Bytes& b, std::size_t at, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b[at + static_cast<std::size_t>(i)] = (v >> (8 * i)) & 0xFF;
}

// A ledger record: date 8, code 2, amount 8 (little-endian), note 40.
Bytes LedgerRec(std::string_view date, std::string_view code, std::int64_t amount,
                std::string_view note) {
  Bytes b(kLedgerLen);
  PutText(b, 0, date, 8);
  PutText(b, 8, code, 2);
  PutLE(b, 10, static_cast<std::uint64_t>(amount), 8);
  PutText(b, 18, note, 40);
  return b;
}

Bytes CategoryRec(std::string_view code, std::string_view name) {
  Bytes b(kCategoryLen);
  PutText(b, 0, code, 2);
  PutText(b, 2, name, 16);
  return b;
}

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

Bytes Random(std::size_t n, unsigned seed) {
  std::mt19937 random(seed);
  Bytes b(n);
  for (auto& x : b) x = static_cast<std::uint8_t>(random() & 0xFF);
  return b;
}

// Amounts are stored times 10,000.
constexpr std::int64_t Money(std::int64_t cents) { return cents * 100; }

Bytes CleanLedger() {
  return Join({LedgerRec("03-10-26", "SA", Money(250000), "salary march"),
               LedgerRec("03-05-26", "RE", Money(-80000), "rent march"),
               LedgerRec("03-01-26", "FO", Money(-1250), "lunch box")});
}

Bytes CleanCategories() {
  return Join({CategoryRec("FO", "Food"), CategoryRec("RE", "Rent"), CategoryRec("SA", "Salary")});
}

constexpr std::array<std::int16_t, 16> kDefaultScheme = {4,  7, 0,  7, 15, 1,  11, 1,
                                                         15, 5, 15, 4, 15, 12, 7,  14};

// The settings record of a new file, field by field.
Bytes NewSettings(std::string_view lastStart) {
  Bytes b(kSettingsLen, 0);
  PutText(b, 0, "Your Name (run SETUP)", 28);
  PutText(b, 33, "", 30);
  PutText(b, 63, "", 30);
  b[94] = '$';
  for (std::size_t i = 0; i < 16; ++i)
    PutLE(b, 96 + 2 * i, static_cast<std::uint16_t>(kDefaultScheme[i]), 2);
  PutText(b, 128, "00-00-0000", 10);
  PutText(b, 138, "your mom's birthday (for example)", 40);
  PutText(b, 630, lastStart, 10);
  return b;
}

// A settings record in use: no passcode, reminders never shown, started
// last on 03-01-2026.
Bytes Settings() {
  Bytes b = NewSettings("03-01-2026");
  PutText(b, 0, "Pat Doe", 28);
  PutLE(b, 628, 1, 2);  // Never
  return b;
}

Bytes WithField(Bytes b, std::size_t at, std::uint64_t v, int width) {
  PutLE(b, at, v, width);
  return b;
}

Bytes WithColor(Bytes b, int entry, std::int16_t value) {
  return WithField(std::move(b), 96 + 2 * static_cast<std::size_t>(entry),
                   static_cast<std::uint16_t>(value), 2);
}

// What a settings file holds after a start of the program: the last start
// is today; a short file is filled out to its record with zero bytes, its
// colour entries that it does not hold whole taking the built-in colours;
// the bytes after the record stay.
Bytes SettingsAfterStart(const Bytes& before) {
  if (before.empty()) return NewSettings(kToday);
  Bytes after = before;
  if (after.size() < kSettingsLen) after.resize(kSettingsLen, 0);
  for (std::size_t i = 0; i < 16; ++i)
    if (before.size() < 96 + 2 * i + 2)
      PutLE(after, 96 + 2 * i, static_cast<std::uint16_t>(kDefaultScheme[i]), 2);
  PutText(after, 630, kToday, 10);
  return after;
}

std::int16_t SettingsWord(const Bytes& record, std::size_t at) {
  return static_cast<std::int16_t>(record[at] | (record[at + 1] << 8));
}

// ---- The date order, from the rules of the key --------------------------

// The key text (year, month, day characters, then the decimal codes of the
// two code characters) read as far as it forms a number.
double SortKey(const std::uint8_t* rec) {
  std::string text;
  for (int i : {6, 7, 0, 1, 3, 4}) text += static_cast<char>(rec[i]);
  text += std::to_string(rec[8]) + std::to_string(rec[9]);
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  double sign = 1;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) sign = text[i++] == '-' ? -1 : 1;
  double value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    value = value * 10 + (text[i] - '0');
  if (i < text.size() && text[i] == '.') {
    double place = 0.1;
    for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, place /= 10)
      value += (text[i] - '0') * place;
  }
  return sign * value;
}

// The records a reader takes from a file: the length divided by the record
// length, rounded to the nearest whole number (halves up), a counted partial
// record completed with zero bytes.
std::vector<Bytes> Records(const Bytes& file, std::size_t len) {
  const std::size_t count = file.size() / len + (2 * (file.size() % len) >= len ? 1 : 0);
  std::vector<Bytes> records;
  for (std::size_t k = 0; k < count; ++k) {
    Bytes r(len, 0);
    for (std::size_t i = 0; i < len && k * len + i < file.size(); ++i) r[i] = file[k * len + i];
    records.push_back(r);
  }
  return records;
}

Bytes Flatten(const std::vector<Bytes>& records) {
  Bytes all;
  for (const Bytes& r : records) all.insert(all.end(), r.begin(), r.end());
  return all;
}

// The full re-sort: the greater key first, equal keys in the order they
// stood.
std::vector<Bytes> Resorted(std::vector<Bytes> records) {
  std::stable_sort(records.begin(), records.end(), [](const Bytes& a, const Bytes& b) {
    return SortKey(a.data()) > SortKey(b.data());
  });
  return records;
}

// Insertion in date order: in front of the first record whose key is not
// greater than the new one's, else at the end.
void InsertInOrder(std::vector<Bytes>& records, const Bytes& entry) {
  const double key = SortKey(entry.data());
  auto at = std::find_if(records.begin(), records.end(),
                         [&](const Bytes& r) { return SortKey(r.data()) <= key; });
  records.insert(at, entry);
}

// ---- The console ---------------------------------------------------------

// What one run showed: the texts of failure boxes, each reminder screen,
// the markers seen and the screen at the first sight of each.
struct Seen {
  std::vector<std::string> failureBoxes;
  std::vector<std::vector<std::string>> reminderScreens;
  std::vector<std::string> noEntryBoxes;
  std::map<std::string, std::array<Cell, kScreenRows * kScreenCols>> screens;
  bool Saw(const std::string& marker) const { return screens.count(marker) != 0; }
};

// Plays a key script. The boxes that only wait for a key (a failure, the
// reminder screen, a category without entries), whose number depends on
// the damage, are answered here and noted, outside the script. After the
// script the console answers Esc until the program ends; a program that does
// not end on them hangs.
class ScriptConsole : public MemoryConsole {
 public:
  ScriptConsole(std::vector<Key> script, std::vector<std::string> markers)
      : script_(std::move(script)), markers_(std::move(markers)) {}

  Key wait() override {
    Observe();
    if (Shows(15, 32, " (any key...) ") && Shows(11, 14, " Error:")) {
      seen.failureBoxes.push_back(Trimmed(text(12, 14, 54)) + " | " + Trimmed(text(13, 14, 54)));
      Erase(15, 32, 14);
      return Key::Char(' ');
    }
    if (Shows(23, 21, "   Press any key to clear this screen  ") &&
        Shows(4, 13, " Don't Forget... ")) {
      std::vector<std::string> rows;
      for (int r = 6; r <= 15; ++r) rows.push_back(text(r, 14, 51));
      seen.reminderScreens.push_back(rows);
      Erase(23, 21, 39);
      return Key::Char(' ');
    }
    if (Shows(13, 30, " (any key...) ") && Shows(12, 8, "There are no ")) {
      seen.noEntryBoxes.push_back(Trimmed(text(12, 8, 60)));
      Erase(13, 30, 14);
      return Key::Char(' ');
    }
    if (next_ < script_.size()) return script_[next_++];
    if (++extra_ > 40)
      throw std::runtime_error("the program does not end on Esc; screen:\n" + dump());
    return Key::Char(keys::Esc);
  }
  std::optional<Key> poll() override {
    Observe();
    return std::nullopt;
  }
  void pause(int) override { Observe(); }

  int extraKeys() const { return extra_; }
  Seen seen;

 private:
  static std::string Trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    while (!s.empty() && s.front() == ' ') s.erase(s.begin());
    return s;
  }
  bool Shows(int row, int col, std::string_view t) const {
    return text(row, col, static_cast<int>(t.size())) == t;
  }
  void Erase(int row, int col, int width) {
    for (int c = col; c < col + width; ++c) put(row, c, ' ', 7, 0);
  }
  void Observe() {
    for (const std::string& m : markers_) {
      if (seen.Saw(m) || find(m).first == 0) continue;
      auto& shot = seen.screens[m];
      for (int r = 1; r <= kScreenRows; ++r)
        for (int c = 1; c <= kScreenCols; ++c)
          shot[static_cast<std::size_t>((r - 1) * kScreenCols + c - 1)] = cell(r, c);
    }
  }

  std::vector<Key> script_;
  std::vector<std::string> markers_;
  std::size_t next_ = 0;
  int extra_ = 0;
};

// ---- The screens that read the files -------------------------------------

Key Ch(char c) { return Key::Char(static_cast<std::uint8_t>(c)); }
Key Ext(std::uint8_t s) { return Key::Ext(s); }
const Key kEnter = Key::Char(keys::Enter), kEsc = Key::Char(keys::Esc);

enum class LedgerChange { None, Resort, Macro };
enum class SettingsChange { None, ModeStep, ColorStep };

struct Journey {
  std::string name;
  std::vector<Key> keys;
  // Texts that tell a screen of the journey was reached; the first of them
  // must be seen.
  std::vector<std::string> markers;
  LedgerChange ledger = LedgerChange::None;
  SettingsChange settings = SettingsChange::None;
  int status = 0;  // how the program ends
};

std::vector<Key> Keys(std::initializer_list<std::vector<Key>> parts) {
  std::vector<Key> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}
std::vector<Key> Repeat(Key k, int n) { return std::vector<Key>(static_cast<std::size_t>(n), k); }
std::vector<Key> Typed(std::string_view t) {
  std::vector<Key> k;
  for (char c : t) k.push_back(Ch(c));
  return k;
}
// Esc on the main screen, then yes to "Really Quit".
const std::vector<Key> kQuit = {kEsc, Ch('y')};

const Journey kMain{"main screen",
                    Keys({{Ext(scan::PgDn), Ext(scan::PgUp), Ext(scan::End), Ext(scan::Home),
                           Key::Char(keys::Tab), Key::Char(keys::Tab)},
                          kQuit}),
                    {"records for all categories"}};
const Journey kCategoryView{"category view",
                            Keys({{Ext(scan::Right), kEnter, Ext(scan::PgDn), kEsc}, kQuit}),
                            {" SELECT Category ", "records for category ->"}};
const Journey kResort{"re-sort", Keys({{Ext(scan::F5)}, kQuit}), {" DONE! "}, LedgerChange::Resort};
const Journey kReport{"report on the screen",
                      Keys({{Ext(scan::F4), Ch('a'), Ch('1'), kEnter, Ch('1'), Ch('2'), kEnter,
                             Ch('f'), Ext(scan::Down), Ext(scan::Down), Ext(scan::Down), kEnter,
                             Ext(scan::PgDn), Ext(scan::End), kEsc},
                            kQuit}),
                      {"FILE BROWSER"}};
const Journey kNoteSearch{
    "note search", Keys({{Ext(scan::F6)}, Typed("rent"), {kEnter, kEsc}, kQuit}), {"Find what?: "}};
const Journey kMacroPlay{"macro play",
                         Keys({{Ext(scan::F3), kEnter, kEnter, kEnter, Ch('y')}, kQuit}),
                         {"Continue? (Y/n)"},
                         LedgerChange::Macro};
const Journey kBrowser{
    "file browser",
    Keys({{Ext(scan::F1), Ch('m'), Ext(scan::PgDn), Ext(scan::End), Ext(scan::Down), Ext(scan::Up),
           Ext(scan::Home), Ext(scan::PgUp), kEsc, kEsc},
          kQuit}),
    {"FILE BROWSER"}};
const Journey kSetup{"setup", Keys({{Ext(scan::F10), kEsc}, kQuit}), {"Current User name: "}};
const Journey kSetupMode{
    "setup, reminder mode stepped",
    Keys({{Ext(scan::F10)}, Repeat(Ext(scan::Down), 7), {kEnter, kEsc}, kQuit}),
    {"Show Reminders on Start-Up? "},
    LedgerChange::None,
    SettingsChange::ModeStep};
const Journey kColorSave{"colours, first entry stepped and saved",
                         Keys({{Ext(scan::F10)},
                               Repeat(Ext(scan::Down), 4),
                               {kEnter, kEnter},
                               Repeat(Ext(scan::Down), 17),
                               {kEnter, kEsc},
                               kQuit}),
                         {"Save Colors and EXIT"},
                         LedgerChange::None,
                         SettingsChange::ColorStep};
const Journey kHide{"hide and back", Keys({{Ch('h'), Ch(' ')}, kQuit}), {"any key..."}};
const Journey kThreeWrongPasscodes{
    "three wrong passcodes",
    Keys({Typed("1234"), {kEnter}, Typed("1234"), {kEnter}, Typed("1234"), {kEnter}}),
    {"passcode please", "Three strikes"},
    LedgerChange::None,
    SettingsChange::None,
    1};
const Journey kPasscodeMinusOne{"passcode -1 typed",
                                Keys({Typed("-1"), {kEnter}, kQuit}),
                                {"passcode please", "records for all categories"}};

const std::vector<Journey> kLedgerJourneys = {kMain,       kCategoryView, kResort, kReport,
                                              kNoteSearch, kMacroPlay,    kHide};
const std::vector<Journey> kCategoryJourneys = {kMain, kCategoryView, kReport, kNoteSearch};
const std::vector<Journey> kSettingsJourneys = {kMain, kSetup,  kSetupMode, kColorSave,
                                                kHide, kReport, kBrowser};

// ---- The cases -----------------------------------------------------------

// What one run gives a case's own check.
struct Outcome {
  const Journey& journey;
  const Seen& seen;
  const std::map<std::string, Bytes>& before;
  const std::map<std::string, Bytes>& after;
};

// The text of a row of a screen seen, code 0 shown as a blank.
std::string RowOf(const Seen& seen, const std::string& marker, int row, int col = 1,
                  int width = kScreenCols) {
  const auto it = seen.screens.find(marker);
  if (it == seen.screens.end()) return "(" + marker + " not seen)";
  std::string t;
  for (int c = col; c < col + width && c <= kScreenCols; ++c) {
    const std::uint8_t ch =
        it->second[static_cast<std::size_t>((row - 1) * kScreenCols + c - 1)].ch;
    t += ch == 0 ? ' ' : static_cast<char>(ch);
  }
  return t;
}

Cell CellOf(const Seen& seen, const std::string& marker, int row, int col) {
  return seen.screens.at(marker)[static_cast<std::size_t>((row - 1) * kScreenCols + col - 1)];
}

bool Contains(const std::vector<std::string>& texts, std::string_view part) {
  return std::any_of(texts.begin(), texts.end(),
                     [&](const std::string& t) { return t.find(part) != std::string::npos; });
}

struct Case {
  std::string name;
  // Files of the data directory that differ from the clean ones; an empty
  // optional removes the clean file.
  std::map<std::string, Bytes> files;
  std::vector<Journey> journeys;
  // The entries a macro play posts, when they are known.
  std::optional<std::vector<Bytes>> macroEntries;
  std::function<void(const Outcome&)> check;
  // Journeys that end on another screen than planned: the text that must
  // be seen in place of the journey's first marker.
  std::map<std::string, std::string> reached = {};
};

const Bytes kCleanMacro = Text("' the rent\r\nre\r\n-800.00\r\nrent april\r\n");
const Bytes kCleanManual = Text("Coinspring manual\r\nline one\r\nline two\r\n");
const std::vector<Bytes> kCleanMacroEntries = {
    LedgerRec("03-15-26", "RE", Money(-80000), "rent april")};

void ExpectStatus(const Outcome& run, const std::string& status) {
  if (run.journey.name != kMain.name) return;
  EXPECT_EQ(RowOf(run.seen, "records for all categories", 24, 1, static_cast<int>(status.size())),
            status);
}

void ExpectStrayNotice(const Outcome& run, const std::string& notice) {
  if (run.journey.name != kMain.name) return;
  EXPECT_TRUE(Contains(run.seen.failureBoxes, notice)) << "boxes: " << run.seen.failureBoxes.size();
}

std::vector<Case> LedgerCases() {
  const Bytes clean = CleanLedger();
  const Bytes half = LedgerRec("02-20-26", "FO", Money(-500), "half");
  const Bytes withStray = Join({clean, Bytes{0x41}});
  const Bytes withHalf = Join({clean, Bytes(half.begin(), half.begin() + 29)});
  const Bytes withMost = Join({clean, Bytes(half.begin(), half.begin() + 57)});
  const Bytes garbage =
      Join({LedgerRec(std::string(8, '\0'), std::string(2, '\0'), 0, std::string(40, '\0')),
            LedgerRec("\xFF\xFF-\xFF\xFF-\xFF\xFF", "\xFF\xFF", Money(-100), "\xFF\xFE\xFD"),
            LedgerRec("\x01\x02\x1B[2J\x07\x08", "\x1B\x07", Money(200), "\x1B[31mred\x07\r\n"),
            LedgerRec("12-3x-26", "fo", Money(-300), "rent\0hidden"), clean});
  const std::int64_t max = std::numeric_limits<std::int64_t>::max();
  const std::int64_t min = std::numeric_limits<std::int64_t>::min();
  const Bytes extremes = Join({LedgerRec("03-12-26", "FO", max, "largest"),
                               LedgerRec("03-11-26", "FO", Money(1), "one cent"),
                               LedgerRec("03-02-26", "RE", min, "smallest"), clean});
  const Bytes smallest = Join({clean, LedgerRec("02-01-26", "FO", min, "smallest")});
  const std::string allRecords = "records for all categories";
  return {
      {"ledger with one stray byte",
       {{kLedgerName, withStray}},
       kLedgerJourneys,
       std::nullopt,
       [=](const Outcome& run) {
         ExpectStrayNotice(run, "1 stray bytes after the last whole record");
         ExpectStatus(run,
                      "        3  2026 records for all categories  (Totaling $      1,687.50)");
       }},
      {"ledger with half a record of stray bytes",
       {{kLedgerName, withHalf}},
       kLedgerJourneys,
       std::nullopt,
       [=](const Outcome& run) {
         ExpectStrayNotice(run, "29 stray bytes after the last whole record");
         // The half record counts: its amount is whole, its note cut short.
         ExpectStatus(run,
                      "        4  2026 records for all categories  (Totaling $      1,682.50)");
       }},
      {"ledger with 57 stray bytes",
       {{kLedgerName, withMost}},
       kLedgerJourneys,
       std::nullopt,
       [=](const Outcome& run) {
         ExpectStrayNotice(run, "57 stray bytes after the last whole record");
         ExpectStatus(run,
                      "        4  2026 records for all categories  (Totaling $      1,682.50)");
       }},
      {"ledger of five bytes",
       {{kLedgerName, Bytes{'0', '3', '-', '0', '1'}}},
       kLedgerJourneys,
       std::nullopt,
       [=](const Outcome& run) {
         ExpectStrayNotice(run, "5 stray bytes after the last whole record");
         ExpectStatus(run,
                      "        0  2026 records for all categories  (Totaling $          0.00)");
       }},
      {"ledger records of zero bytes, 0xFF and control bytes",
       {{kLedgerName, garbage}},
       kLedgerJourneys,
       std::nullopt,
       [=](const Outcome& run) {
         ExpectStatus(run,
                      "        7  2026 records for all categories  (Totaling $      1,685.50)");
         if (run.journey.name == kMain.name) {
           // Zero bytes show as blanks; the other bytes as the characters they are.
           EXPECT_EQ(RowOf(run.seen, allRecords, 3, 5, 8), "        ");
           EXPECT_EQ(RowOf(run.seen, allRecords, 4, 5, 8), "\xFF\xFF-\xFF\xFF-\xFF\xFF");
           EXPECT_EQ(RowOf(run.seen, allRecords, 5, 5, 8), "\x01\x02\x1B[2J\x07\x08");
         }
       }},
      {"ledger amounts of the extreme 64-bit values",
       {{kLedgerName, extremes}},
       kLedgerJourneys,
       std::nullopt,
       [=](const Outcome& run) {
         ExpectStatus(run, "        6  2026 records for all categories  (Total out of range)");
       },
       // A report whose totals leave the range of an amount is not made.
       {{kReport.name, "Total out of range"}}},
      {"ledger amount of the smallest 64-bit value",
       {{kLedgerName, smallest}},
       kLedgerJourneys,
       std::nullopt,
       [=](const Outcome& run) {
         // The total fits: -922,337,203,685,477.5808 plus 1,687.50.
         ExpectStatus(
             run,
             "        4  2026 records for all categories  (Totaling $ %922,337,203,683,790.08)");
       },
       // The expenses of March add up beyond the range of an amount.
       {{kReport.name, "Total out of range"}}},
      {"ledger of random records",
       {{kLedgerName, Random(kLedgerLen * 12, 7)}},
       kLedgerJourneys,
       std::nullopt,
       nullptr},
      {"ledger of random bytes, ragged",
       {{kLedgerName, Random(kLedgerLen * 6 + 40, 8)}},
       kLedgerJourneys,
       std::nullopt,
       [=](const Outcome& run) {
         ExpectStrayNotice(run, "40 stray bytes after the last whole record");
       }},
  };
}

std::vector<Case> CategoryCases() {
  const Bytes clean = CleanCategories();
  const Bytes garbage = Join({CategoryRec(std::string(2, '\0'), std::string(16, '\0')),
                              CategoryRec("\xFF\xFF", "\xFF\xFE\xFD\xFC"),
                              CategoryRec("\x1B[", "\x07\x08\r\n\t"), clean});
  return {
      {"category file with one stray byte",
       {{kCategoryName, Join({clean, Bytes{'Z'}})}},
       kCategoryJourneys,
       std::nullopt,
       [](const Outcome& run) {
         ExpectStrayNotice(run, "1 stray bytes after the last whole record");
       }},
      {"category file with half a record of stray bytes",
       {{kCategoryName, Join({clean, Text("XXExtra  ")})}},
       kCategoryJourneys,
       std::nullopt,
       [](const Outcome& run) {
         ExpectStrayNotice(run, "9 stray bytes after the last whole record");
         // The half record counts as a category, its name cut short.
         if (run.journey.name == kMain.name) {
           EXPECT_EQ(RowOf(run.seen, "records for all categories", 7, 64, 10), "XX Extra  ");
         }
       }},
      {"category file of 17 bytes",
       {{kCategoryName, Bytes(clean.begin(), clean.begin() + 17)}},
       kCategoryJourneys,
       std::nullopt,
       [](const Outcome& run) {
         ExpectStrayNotice(run, "17 stray bytes after the last whole record");
       }},
      {"category records of zero bytes, 0xFF and control bytes",
       {{kCategoryName, garbage}},
       kCategoryJourneys,
       std::nullopt,
       [](const Outcome& run) {
         // The first category, all zero bytes, has no entries.
         if (run.journey.name == kCategoryView.name) {
           EXPECT_EQ(run.seen.noEntryBoxes.size(), 1u);
         }
       }},
      {"category file of random bytes",
       {{kCategoryName, Random(kCategoryLen * 10 + 5, 9)}},
       kCategoryJourneys,
       std::nullopt,
       nullptr},
  };
}

// The colour the terminal shows for a cell.
TerminalColor Shown(const Cell& cell) { return MapDosColor(cell.fg, cell.bg, 16); }

std::vector<Case> SettingsCases() {
  const Bytes record = Settings();
  auto prefix = [&](std::size_t n) {
    return Bytes(record.begin(), record.begin() + static_cast<long>(n));
  };
  // The reminders are shown at the start when the record's mode (missing
  // from a short file: 0, "Always") says so.
  auto reminders = [](std::size_t shown) {
    return [shown](const Outcome& run) {
      if (run.journey.name == kMain.name) {
        EXPECT_EQ(run.seen.reminderScreens.size(), shown);
      }
    };
  };
  Bytes colors = record;
  colors = WithColor(colors, 0, 200);     // Main Function Bar FG
  colors = WithColor(colors, 1, -32768);  // Main Function Bar BG
  colors = WithColor(colors, 4, 16);      // Main Screen FG
  colors = WithColor(colors, 5, 200);     // Main Screen BG
  colors = WithColor(colors, 12, -1);     // Positive Amounts
  colors = WithColor(colors, 13, 255);    // Negative Amounts
  colors = WithColor(colors, 15, 32767);  // Secondary Highlight
  Bytes mode77 = WithField(record, 628, 77, 2);
  Bytes mode77NewMonth = mode77;
  PutText(mode77NewMonth, 630, "02-28-2026", 10);
  Bytes badStart = WithField(record, 628, 2, 2);
  for (std::size_t i = 0; i < 10; ++i)
    badStart[630 + i] = static_cast<std::uint8_t>("\xFF\0\x1B\x07\x01\x02\xFE\r\n\t"[i]);
  Bytes badReminders = WithField(record, 628, 0, 2);
  for (std::size_t i = 128; i < 628; ++i) badReminders[i] = static_cast<std::uint8_t>(i % 32);
  Bytes randomRecord = Random(kSettingsLen, 11);
  randomRecord[31] = randomRecord[32] = 0;  // no passcode, so that the screens can be reached
  const std::string allRecords = "records for all categories";
  return {
      {"settings file of 0 bytes",
       {{kSettingsName, {}}},
       kSettingsJourneys,
       std::nullopt,
       [](const Outcome& run) {
         if (run.journey.name != kMain.name) return;
         ASSERT_EQ(run.seen.reminderScreens.size(), 1u);
         EXPECT_EQ(run.seen.reminderScreens[0][0].substr(0, 44),
                   "00-00-0000 your mom's birthday (for example)");
       }},
      {"settings file of 1 byte",
       {{kSettingsName, prefix(1)}},
       kSettingsJourneys,
       std::nullopt,
       reminders(1)},
      {"settings file of 95 bytes",
       {{kSettingsName, prefix(95)}},
       kSettingsJourneys,
       std::nullopt,
       [=](const Outcome& run) {
         reminders(1)(run);
         // No colour is in the file: the built-in ones are used.
         if (run.journey.name == kMain.name) {
           EXPECT_EQ(CellOf(run.seen, "records for all categories", 3, 5).bg, kDefaultScheme[5]);
         }
       }},
      {"settings file of 97 bytes",
       {{kSettingsName, prefix(97)}},
       kSettingsJourneys,
       std::nullopt,
       reminders(1)},
      {"settings file of 300 bytes",
       {{kSettingsName, prefix(300)}},
       kSettingsJourneys,
       std::nullopt,
       reminders(1)},
      {"settings file of 639 bytes",
       {{kSettingsName, prefix(639)}},
       kSettingsJourneys,
       std::nullopt,
       reminders(0)},
      {"settings file of 641 bytes",
       {{kSettingsName, Join({record, Bytes{0xAB}})}},
       kSettingsJourneys,
       std::nullopt,
       reminders(0)},
      {"settings file of 100 KB",
       {{kSettingsName, Join({record, Random(100 * 1024 - 640, 10)})}},
       kSettingsJourneys,
       std::nullopt,
       reminders(0)},
      {"settings colours out of 0-15",
       {{kSettingsName, colors}},
       kSettingsJourneys,
       std::nullopt,
       [=](const Outcome& run) {
         if (run.journey.name != kMain.name) return;
         // Each colour number is taken modulo its range: 16 for a
         // foreground, 8 for a background.
         const auto expect = [&](int row, int col, int fg, int bg) {
           const TerminalColor shown = Shown(CellOf(run.seen, allRecords, row, col));
           const TerminalColor wanted = MapDosColor(fg, bg, 16);
           EXPECT_EQ(shown.fg, wanted.fg) << "row " << row << " col " << col;
           EXPECT_EQ(shown.bg, wanted.bg) << "row " << row << " col " << col;
         };
         expect(3, 5, 16 % 16, 200 % 8);     // the first list row's date
         expect(3, 20, 15, 200 % 8);         // a positive amount: -1 is 15
         expect(4, 20, 255 % 16, 200 % 8);   // a negative amount
         expect(3, 3, 32767 % 16, 200 % 8);  // the pointer
         expect(24, 1, 16 % 16, 200 % 8);    // the status line
         expect(1, 40, 200 % 16, 0);         // the title bar: -32768 is 0 modulo 8
       }},
      {"settings reminder mode 77, same month",
       {{kSettingsName, mode77}},
       kSettingsJourneys,
       std::nullopt,
       [=](const Outcome& run) {
         // An unknown mode works as "On New Month".
         EXPECT_TRUE(run.seen.reminderScreens.empty()) << run.journey.name;
         if (run.journey.name == kSetup.name) {
           EXPECT_EQ(RowOf(run.seen, "Current User name: ", 10, 10, 40),
                     "Show Reminders on Start-Up? On New Month");
         }
       }},
      {"settings reminder mode 77, new month",
       {{kSettingsName, mode77NewMonth}},
       kSettingsJourneys,
       std::nullopt,
       reminders(1)},
      {"settings date of the last start of garbage",
       {{kSettingsName, badStart}},
       kSettingsJourneys,
       std::nullopt,
       reminders(1)},
      {"settings reminders of control bytes",
       {{kSettingsName, badReminders}},
       kSettingsJourneys,
       std::nullopt,
       [](const Outcome& run) {
         if (run.journey.name != kMain.name) return;
         ASSERT_EQ(run.seen.reminderScreens.size(), 1u);
         // Slot 1 from offset 128: bytes 0 to 9, shown as they are (0 as a blank).
         EXPECT_EQ(run.seen.reminderScreens[0][0].substr(0, 10),
                   std::string(" \x01\x02\x03\x04\x05\x06\x07\x08\t"));
       }},
      {"settings passcode of garbage",
       {{kSettingsName, WithField(record, 31, 0x4141, 2)}},
       {kThreeWrongPasscodes},
       std::nullopt,
       nullptr},
      {"settings passcode -1",
       {{kSettingsName, WithField(record, 31, 0xFFFF, 2)}},
       {kPasscodeMinusOne},
       std::nullopt,
       nullptr},
      {"settings record of random bytes",
       {{kSettingsName, randomRecord}},
       {kMain, kSetup, kHide, kReport, kBrowser},
       std::nullopt,
       nullptr,
       // Its scratch-file path names no folder: the work files cannot be made.
       {{kReport.name, "Path not found"}, {kBrowser.name, "Path not found"}}},
  };
}

std::vector<Case> MacroCases() {
  const std::string mega(1 << 20, 'x');
  const std::string megaA(1 << 20, 'a');
  auto macro = [](std::string_view text) { return Bytes(text.begin(), text.end()); };
  using namespace std::string_literals;
  return {
      {"macro with zero bytes",
       {{kMacroName, macro("F\0O\r\n-12.5\0junk\r\nlunch\0box\r\n\0\0\r\n\0\r\n\0\r\n"s)}},
       {kMacroPlay},
       std::vector<Bytes>{LedgerRec("03-15-26", "F\0"s, -125000, "lunch\0box"s),
                          LedgerRec("03-15-26", "\0\0"s, 0, "\0"s)},
       nullptr},
      {"macro with lines of a megabyte",
       {{kMacroName,
         macro("RE\r\n-80" + mega + "\r\nrent " + mega + "\r\n" + megaA + "\r\n7\r\nn\r\n")}},
       {kMacroPlay},
       std::vector<Bytes>{LedgerRec("03-15-26", "RE", Money(-8000), "rent " + mega.substr(0, 35)),
                          LedgerRec("03-15-26", "AA", Money(700), "n")},
       nullptr},
      {"macro without a line end",
       {{kMacroName, macro("SA\r\n2500\r\nsalary")}},
       {kMacroPlay},
       std::vector<Bytes>{LedgerRec("03-15-26", "SA", Money(250000), "salary")},
       nullptr},
      {"macro with CR alone as line end",
       {{kMacroName, macro("FO\r-5\rlunch\r")}},
       {kMacroPlay},
       // One line: its code, no amount, no note.
       std::vector<Bytes>{LedgerRec("03-15-26", "FO", 0, "")},
       nullptr},
      {"macro of random bytes",
       {{kMacroName, Random(4000, 12)}},
       {kMacroPlay},
       std::nullopt,
       nullptr},
  };
}

// The first window of the browser on the manual: the heading on row 1, the
// text lines from row 2.
std::function<void(const Outcome&)> ExpectWindow(std::vector<std::string> rows) {
  return [rows](const Outcome& run) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
      std::string wanted = rows[i];
      wanted.resize(kScreenCols, ' ');
      EXPECT_EQ(RowOf(run.seen, "FILE BROWSER", static_cast<int>(i) + 1), wanted)
          << "row " << i + 1;
    }
  };
}

std::vector<Case> BrowserCases() {
  using namespace std::string_literals;
  const std::string mega(1 << 20, 'x');
  auto text = [](std::string_view t) { return Bytes(t.begin(), t.end()); };
  return {
      {"browsed file with zero bytes",
       {{kManualName, text("Manual\0title\r\nline\0one\r\n\0\r\nlast\r\n"s)}},
       {kBrowser},
       std::nullopt,
       ExpectWindow({"Manual title", "line one", "", "last", ""})},
      {"browsed file with a line of a megabyte",
       {{kManualName, text("Heading\r\n" + mega + "\r\nafter\r\n")}},
       {kBrowser},
       std::nullopt,
       ExpectWindow({"Heading", mega.substr(0, 80), "after", ""})},
      {"browsed file with a heading of a megabyte",
       {{kManualName, text(mega + "\r\nbody\r\n")}},
       {kBrowser},
       std::nullopt,
       ExpectWindow({mega.substr(0, 80), "body", ""})},
      {"browsed file without a line end",
       {{kManualName, text("Heading\r\nonly line")}},
       {kBrowser},
       std::nullopt,
       ExpectWindow({"Heading", "only line", ""})},
      {"browsed file with CR alone as line end",
       {{kManualName, text("Heading\rline one\rline two\r")}},
       {kBrowser},
       std::nullopt,
       // One line, the heading; the window is empty.
       ExpectWindow({"Heading\rline one\rline two", "", ""})},
      {"browsed file of random bytes",
       {{kManualName, Random(5000, 13)}},
       {kBrowser},
       std::nullopt,
       nullptr},
  };
}

// ---- The runs --------------------------------------------------------------

std::map<std::string, Bytes> CleanFiles() {
  return {{kLedgerName, CleanLedger()},
          {kCategoryName, CleanCategories()},
          {kSettingsName, Settings()},
          {kMacroName, kCleanMacro},
          {kManualName, kCleanManual}};
}

std::map<std::string, Bytes> ReadDirectory(const fs::path& dir) {
  std::map<std::string, Bytes> files;
  for (const std::string& name : test::Names(dir)) files[name] = test::ReadBytes(dir / name);
  return files;
}

// The mode the setup screen steps to: Always, On New Month, Never, Always;
// a mode it does not know is shown as "On New Month".
std::int16_t NextMode(std::int16_t mode) { return mode == 0 ? 2 : mode == 1 ? 0 : 1; }

// What the settings file must hold after the journey.
Bytes ExpectedSettings(const Journey& j, const Bytes& before) {
  Bytes after = SettingsAfterStart(before);
  if (j.settings == SettingsChange::ModeStep)
    PutLE(after, 628, static_cast<std::uint16_t>(NextMode(SettingsWord(after, 628))), 2);
  if (j.settings == SettingsChange::ColorStep) {
    const int next = SettingsWord(after, 96) + 1;
    PutLE(after, 96, static_cast<std::uint16_t>(next > 15 ? 0 : next), 2);
  }
  return after;
}

// Compares the files after the run with what the journey may change.
void ExpectFiles(const Case& c, const Journey& j, const std::map<std::string, Bytes>& before,
                 const std::map<std::string, Bytes>& after) {
  const Bytes& ledgerBefore = before.at(kLedgerName);
  std::optional<Bytes> ledgerWanted = ledgerBefore;
  bool rewritten = false;
  if (j.ledger == LedgerChange::Resort) {
    const std::vector<Bytes> records = Records(ledgerBefore, kLedgerLen);
    const std::vector<Bytes> sorted = Resorted(records);
    // Nothing moved: the file is not written at all.
    if (sorted != records) {
      ledgerWanted = Flatten(sorted);
      rewritten = true;
    }
  } else if (j.ledger == LedgerChange::Macro) {
    const std::vector<Bytes> entries = c.macroEntries.value_or(kCleanMacroEntries);
    if (c.files.count(kMacroName) != 0 && !c.macroEntries) {
      // Entries not known: the old records stay, in order, among the new
      // ones, which carry the date of the play.
      ledgerWanted.reset();
      rewritten = true;
    } else if (!entries.empty()) {
      std::vector<Bytes> records = Records(ledgerBefore, kLedgerLen);
      for (const Bytes& e : entries) InsertInOrder(records, e);
      ledgerWanted = Flatten(records);
      rewritten = true;
    }
  }

  std::set<std::string> names;
  for (const auto& [name, bytes] : before) names.insert(name);
  for (const auto& [name, bytes] : after) names.insert(name);
  const std::string where = c.name + ", " + j.name + ": ";
  for (const std::string& name : names) {
    const auto was = before.find(name);
    const auto is = after.find(name);
    if (is == after.end()) {
      ADD_FAILURE() << where << name << " is gone";
      continue;
    }
    if (name.ends_with("$$$")) {
      ADD_FAILURE() << where << "work file " << name << " left behind";
      continue;
    }
    if (name == std::string(kLedgerName) + ".damaged") {
      // The kept copy of a ledger of a damaged length that was rewritten.
      EXPECT_TRUE(rewritten && ledgerBefore.size() % kLedgerLen != 0) << where << name;
      EXPECT_EQ(is->second, ledgerBefore) << where << name;
      continue;
    }
    if (name == kUndoFileName) {
      // The note of the last change that a journey which changed the books
      // leaves: a whole one.
      EXPECT_TRUE(UnpackUndoRecord(is->second)) << where << name;
      continue;
    }
    if (was == before.end()) {
      ADD_FAILURE() << where << "new file " << name;
      continue;
    }
    if (name == kSettingsName) {
      EXPECT_EQ(is->second, ExpectedSettings(j, was->second)) << where << name;
    } else if (name == kLedgerName && ledgerWanted) {
      EXPECT_EQ(is->second, *ledgerWanted) << where << name;
    } else if (name == kLedgerName) {
      const std::vector<Bytes> old = Records(ledgerBefore, kLedgerLen);
      const std::vector<Bytes> now = Records(is->second, kLedgerLen);
      EXPECT_EQ(is->second.size() % kLedgerLen, 0u) << where;
      std::size_t k = 0;
      for (const Bytes& r : now) {
        if (k < old.size() && r == old[k])
          ++k;
        else
          EXPECT_EQ(std::string(r.begin(), r.begin() + 8), "03-15-26") << where;
      }
      EXPECT_EQ(k, old.size()) << where << "old records lost";
    } else {
      EXPECT_EQ(is->second, was->second) << where << name << " changed";
    }
  }
  const bool keptCopy = after.count(std::string(kLedgerName) + ".damaged") != 0;
  if (rewritten && ledgerBefore.size() % kLedgerLen != 0 && after.at(kLedgerName) != ledgerBefore) {
    EXPECT_TRUE(keptCopy) << where << "no copy of the damaged ledger kept";
  }
}

std::vector<Case> AllCases() {
  std::vector<Case> all;
  for (auto make : {LedgerCases, CategoryCases, SettingsCases, MacroCases, BrowserCases})
    for (Case& c : make()) all.push_back(std::move(c));
  return all;
}

// One test per damaged file, named by its case.
class DamagedFiles : public ::testing::TestWithParam<Case> {};

TEST_P(DamagedFiles, IsReadByTheRulesAndNothingElseIsWritten) {
  FixedClock clock(kToday);
  const Case& c = GetParam();
  for (const Journey& j : c.journeys) {
    SCOPED_TRACE(c.name + ", " + j.name);
    test::TempDir dir;
    std::map<std::string, Bytes> files = CleanFiles();
    for (const auto& [name, bytes] : c.files) files[name] = bytes;
    for (const auto& [name, bytes] : files) test::WriteBytes(dir / name, bytes);
    const std::map<std::string, Bytes> before = ReadDirectory(dir.path());

    std::vector<std::string> markers = j.markers;
    if (const auto it = c.reached.find(j.name); it != c.reached.end()) markers.front() = it->second;
    ScriptConsole console(j.keys, markers);
    RunResult result;
    try {
      result = RunProgram(console, clock, SystemFileOps(), dir.path(), {"true"});
    } catch (const std::exception& e) {
      ADD_FAILURE() << "the program failed: " << e.what();
      continue;
    }
    EXPECT_EQ(result.status, j.status) << result.message;
    // A journey whose screens end sooner than planned leaves keys over;
    // one that needs many more Esc keys than planned to end is wrong.
    EXPECT_LE(console.extraKeys(), 3);
    for (const std::string& m : markers)
      if (m == markers.front() || j.status != 0) {
        EXPECT_TRUE(console.seen.Saw(m)) << m;
      }
    ExpectFiles(c, j, before, ReadDirectory(dir.path()));
    if (c.check) c.check(Outcome{j, console.seen, before, ReadDirectory(dir.path())});
  }
}

// A case's name as a test's name: letters and digits, the rest "_".
std::string TestName(const ::testing::TestParamInfo<Case>& info) {
  std::string name = info.param.name;
  for (char& ch : name)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedFiles, ::testing::ValuesIn(AllCases()), TestName);

}  // namespace
}  // namespace coinspring
