#include "app/year_selection.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "ledger/record_file.h"
#include "ledger/records.h"
#include "ledger/text.h"
#include "screen/box.h"
#include "screen/colors.h"
#include "screen/input.h"
#include "screen/message.h"
#include "screen/text.h"

namespace coinspring {

namespace fs = std::filesystem;

namespace {

// The copy of the categories is written here before it takes the new
// category file's name.
constexpr std::string_view kYearCopyWorkFile = "tempyear.$$$";

// The current year: the last four characters of the system date, kept to
// the years a file name can hold.
int CurrentYear(const Clock& clock) {
  const std::string today = clock.today();
  int year = 0;
  for (char ch : std::string_view(today).substr(today.size() < 4 ? 0 : today.size() - 4)) {
    if (ch < '0' || ch > '9') return kFirstYear;
    year = year * 10 + (ch - '0');
  }
  return std::clamp(year, kFirstYear, kLastYear);
}

void DrawDialog(Canvas& c) {
  DrawBox(c, {.top = 12, .left = 18, .bottom = 15, .right = 54},
          {.fg = c.colors[kInfoBoxFg], .bg = c.colors[kInfoBoxBg], .style = LineStyle::Double});
}

// Steps the year shown with Up and Down until Enter; the bell at either end
// of the four-digit years.
int ChooseYear(Canvas& c, int year) {
  for (;;) {
    PrintAt(c, 13, 25, " Look at year -> " + RunningNumber(year));
    PrintAt(c, 15, 25, " (use arrows to select) ");
    const Key key = c.console.wait();
    if (!key.extended && key.code == keys::Enter) return year;
    if (!key.extended) continue;
    if (key.code == scan::Up) {
      if (year < kLastYear)
        ++year;
      else
        c.console.beep();
    } else if (key.code == scan::Down) {
      if (year > kFirstYear)
        --year;
      else
        c.console.beep();
    }
  }
}

// The offer of new data files for the year; the answer folded to upper
// case.
char OfferNewFiles(Canvas& c, int year) {
  DrawDialog(c);
  PrintAt(c, 13, 22, "you have no records for " + std::to_string(year));
  PrintAt(c, 14, 22, "create new data files? (y/n)");
  return ReadAnswer(c);
}

// The year switched to has a ledger file, empty when it had none.
void EnsureLedger(Session& s) {
  try {
    EnsureFile(s.files, s.ledgerPath());
  } catch (const StoreError& e) {
    ShowFailure(s.canvas, e.what(), e.path().filename().string());
  }
}

}  // namespace

void SelectYear(Session& s) {
  Canvas& c = s.canvas;
  const int current = CurrentYear(s.clock);
  DrawDialog(c);
  int shown = current;
  // The year in use changes only once a year is accepted.
  for (;;) {
    shown = ChooseYear(c, shown);
    const fs::path categories = s.dataPath(CategoryFileName(shown));
    try {
      // Looking at a year makes its category file, empty, when it is
      // missing: a declined year keeps it.
      EnsureFile(s.files, categories);
      if (InspectRecordFile(s.files, categories, kCategoryRecordLength).length != 0) {
        s.year = shown;
        EnsureLedger(s);
        return;
      }
    } catch (const StoreError& e) {
      // The year cannot be looked at: the files in use stay.
      ShowFailure(c, e.what(), e.path().filename().string());
      return;
    }
    const char answer = OfferNewFiles(c, shown);
    if (answer == 'Y') {
      const fs::path previous = s.categoryPath();
      s.year = shown;
      try {
        // The previous categories, byte for byte, written whole before they
        // take the new name. The new year's ledger is left as it is.
        const std::vector<std::uint8_t> bytes = ReadFileBytes(s.files, previous);
        ReplaceFileAtomically(s.files, categories, bytes, kYearCopyWorkFile);
      } catch (const StoreError& e) {
        // The new year stays in use, without categories.
        ShowFailure(c, e.what(), e.path().filename().string());
      }
      EnsureLedger(s);
      return;
    }
    // Back to choosing: N at the current year, any other key at this one.
    if (answer == 'N') shown = current;
    DrawDialog(c);
  }
}

}  // namespace coinspring
