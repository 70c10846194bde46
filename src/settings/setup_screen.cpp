#include "settings/setup_screen.h"

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <string>

#include "ledger/conventions.h"
#include "ledger/record_file.h"
#include "screen/box.h"
#include "screen/input.h"
#include "screen/message.h"
#include "screen/text.h"
#include "settings/color_setup.h"
#include "settings/conventions_screen.h"
#include "settings/personal_settings.h"

namespace coinspring {

namespace {

constexpr int kNameRow = 3, kPasscodeRow = 5, kCurrencyRow = 6, kColorsRow = 7, kScratchRow = 9,
              kModeRow = 10, kFirstReminderRow = 11;
constexpr int kScratchCol = 30;
constexpr int kHintRow = 23;               // under the list's frame and shadow
constexpr std::size_t kScratchWidth = 30;  // the width of the path in the settings record

// The label of a reminder mode; a value the program does not know works as
// "On New Month" (see LoadPersonalSettings), so it is shown as that.
const char* ModeLabel(std::int16_t mode) {
  if (mode == kRemindAlways) return "Always";
  if (mode == kRemindNever) return "Never";
  return "On New Month";
}

// Always -> On New Month -> Never -> Always.
std::int16_t NextMode(std::int16_t mode) {
  if (mode == kRemindAlways) return kRemindOnNewMonth;
  if (mode == kRemindNever) return kRemindAlways;
  return kRemindNever;
}

// A stored text as the field starts with it: zero bytes (an unwritten
// field) show as blanks, so the field is edited as it is seen.
std::string AsShown(std::string text) {
  std::replace(text.begin(), text.end(), '\0', ' ');
  return text;
}

// A reminder's date as it is kept, from the text typed. The settings file
// keeps "MM-DD-YYYY", as typed in month-first books; day-first books show
// (ShownDate) and take "DD.MM.YYYY" (or "DD.MM.YY"), and anything else is
// kept as typed, as it always was.
std::string StoredReminderDate(const std::string& typed, DateOrder order) {
  const bool shaped =
      (typed.size() == 8 || typed.size() == 10) && typed[2] == '.' && typed[5] == '.';
  if (order == DateOrder::MDY || !shaped) return typed;
  return typed.substr(3, 2) + "-" + typed.substr(0, 2) + "-" + typed.substr(6);
}

// The line under the list that names the way to the conventions and the
// ones in force.
std::string ConventionsHint(const Conventions& c) {
  return std::string("F2 Conventions: dates ") +
         (c.dates == DateOrder::DMY ? "DD.MM.YY" : "MM-DD-YY") + ", amounts " +
         FormatNumber(12345600, 8, true, c.decimalMark) + ", code page " +
         std::string(CodePageName(c.codePage));
}

void DrawSetupScreen(Canvas& c, const PersonalRecord& r, const Conventions& conventions) {
  SetColor(c, 7, 0);
  ClearScreen(c);
  DrawBox(c, {.top = 2, .left = 6, .bottom = 21, .right = 72}, {.fg = 7, .bg = 0, .shadow = true});
  PrintAt(c, kNameRow, 10, "Current User name: " + r.userName());
  // Only whether a passcode is set shows, never its digits.
  PrintAt(c, kPasscodeRow, 10,
          std::string("Current passcode : ") + (r.passcode() == 0 ? " 0" : " ****"));
  PrintAt(c, kCurrencyRow, 10, "Currency Character = ");
  WriteRepeated(c, r.currency(), 1);
  PrintAt(c, kColorsRow, 10, "Change Screen Colors?");
  PrintAt(c, kScratchRow, 10, "Scratch File Path : " + r.scratchPathField());
  PrintAt(c, kModeRow, 10,
          std::string("Show Reminders on Start-Up? ") + ModeLabel(r.reminderMode()));
  for (int slot = 1; slot <= kReminderSlots; ++slot)
    PrintAt(c, kFirstReminderRow + slot - 1, 10,
            "Remember: " + ShownDate(r.reminderDate(slot), conventions.dates) + " " +
                r.reminderText(slot));
  PrintAt(c, kHintRow, 10, ConventionsHint(conventions));
}

// A framed note of four or five lines at column 12, in white on black.
void ShowNote(Canvas& c, int top, int bottom, std::initializer_list<const char*> lines) {
  DrawBox(c, {.top = top, .left = 8, .bottom = bottom, .right = 68},
          {.fg = 15, .bg = 0, .shadow = true});
  int row = top + 1;
  for (const char* line : lines) PrintAt(c, row++, 12, line);
}

// Plain line entry at (row, col), starting empty: typed characters are
// echoed, Backspace takes back the last one, Enter ends it. Takes at most
// `width` characters (the bell refuses more). Esc gives up: nothing is
// returned and the caller keeps what it had.
std::optional<std::string> ReadLine(Canvas& c, int row, int col, std::size_t width) {
  Console& con = c.console;
  GotoXY(c, row, col);
  WriteRepeated(c, ' ', static_cast<int>(width));
  std::string line;
  con.setCursorShape(CursorShape::Overwrite);
  for (;;) {
    con.moveCursor(row, col + static_cast<int>(line.size()));
    con.showCursor(true);
    const Key key = con.wait();
    if (key.extended) continue;
    if (key.code == keys::Enter) break;
    if (key.code == keys::Esc) {
      con.showCursor(false);
      return std::nullopt;
    }
    if (key.code == keys::Backspace) {
      if (line.empty()) continue;
      line.pop_back();
      PrintAt(c, row, col + static_cast<int>(line.size()), " ");
    } else if (key.code >= 32 && key.code <= 254) {
      if (line.size() >= width) {
        con.beep();
        continue;
      }
      PrintAt(c, row, col + static_cast<int>(line.size()),
              std::string(1, static_cast<char>(key.code)));
      line.push_back(static_cast<char>(key.code));
    }
  }
  con.showCursor(false);
  return line;
}

// Writes the changed record as record 1 of the settings file; the session's
// record takes the change once it is on disk. A failure is told in a box and
// the setting stays as it was (as it is in the file).
void Save(Session& s, const PersonalRecord& changed) {
  try {
    WritePersonalRecord(s.files, s.personalPath(), changed);
  } catch (const StoreError& e) {
    ShowFailure(s.canvas, e.what(), e.path().filename().string());
    return;
  }
  s.personal = changed;
}

}  // namespace

void SetupScreen(Session& s) { SetupScreen(s, ProcessEnvironment()); }

void SetupScreen(Session& s, const Environment& env) {
  Canvas& c = s.canvas;
  // What was typed at the last passcode change of this visit: the passcode
  // field starts with it (unseen, black on black).
  std::string passcodeTyped;
  for (;;) {
    DrawSetupScreen(c, s.personal, s.conventions);
    const Selection selection = PointAndSelect(c, 3, 8, 20, 15, 0);
    if (selection.is(Action::Escape)) return;
    if (selection.is(Action::F2)) {
      ConventionsScreen(s, env);
      continue;
    }
    if (!selection.isRow()) continue;  // other command keys: drawn again
    const int choice = selection.row;
    PersonalRecord changed = s.personal;
    if (choice == kNameRow) {
      changed.setUserName(
          EditField(c, FieldMode::Text, AsShown(changed.userName()), kNameRow, 29, 28).text);
    } else if (choice == kPasscodeRow) {
      ShowNote(c, 6, 11,
               {" NOTE: make passcode of numbers 0 through 9 ONLY.    ",
                " Maximum of 4 characters long, no spaces. (ie: 1234) ",
                " NOTE: Set Passcode to <zero> to skip upon start-up. ",
                " If forgotten, delete the file -> PERSONAL.DAT.      "});
      // Black on black: what is typed does not show.
      SetColor(c, 0, 0);
      passcodeTyped = EditField(c, FieldMode::Numeric, passcodeTyped, kPasscodeRow, 29, 4).text;
      // Nor does it stay in the screen's cells behind a failure box.
      PrintAt(c, kPasscodeRow, 29, "    ");
      // Four characters of digits, "." and "-" give -999 to 9999.
      changed.setPasscode(static_cast<std::int16_t>(PasscodeValue(passcodeTyped)));
    } else if (choice == kCurrencyRow) {
      std::string currency(1, static_cast<char>(changed.currency()));
      currency = AsShown(currency);
      currency = EditField(c, FieldMode::Text, currency, kCurrencyRow, 31, 1).text;
      changed.setCurrency(currency.empty() ? ' ' : static_cast<std::uint8_t>(currency[0]));
    } else if (choice == kColorsRow) {
      ColorSetup(s);
      continue;
    } else if (choice == kScratchRow) {
      ShowNote(c, 17, 23,
               {" This program makes extensive use of temporary files.",
                " If you have a RAM drive set up, try using it for    ",
                " handling these Scratch Files. Save wear and tear on ",
                " your hard disk!                                     ",
                " Format: [drive letter]:\\ (ie: D:\\) * See the manual *"});
      std::optional<std::string> path = ReadLine(c, kScratchRow, kScratchCol, kScratchWidth);
      if (!path) continue;
      changed.setScratchPathField(*path);
    } else if (choice == kModeRow) {
      changed.setReminderMode(NextMode(changed.reminderMode()));
    } else if (choice >= kFirstReminderRow && choice < kFirstReminderRow + kReminderSlots) {
      const int slot = choice - kFirstReminderRow + 1;
      if (s.conventions.dates == DateOrder::DMY)
        ShowNote(c, 3, 8,
                 {" NOTE: Reminder DATE must be in format DD.MM.YYYY    ",
                  " (however, only the month (MM) is used by the       ",
                  " program to remind you of things).                  ",
                  " * See the manual for more information *             "});
      else
        ShowNote(c, 3, 8,
                 {" NOTE: Reminder DATE must be in format MM-DD-YYYY    ",
                  " (however, only the first two characters (month) are ",
                  " used by the program to remind you of things).       ",
                  " * See the manual for more information *             "});
      const std::string date = StoredReminderDate(
          EditField(c, FieldMode::Numeric,
                    AsShown(ShownDate(changed.reminderDate(slot), s.conventions.dates)), choice, 20,
                    10)
              .text,
          s.conventions.dates);
      const std::string text =
          EditField(c, FieldMode::Text, AsShown(changed.reminderText(slot)), choice, 31, 40).text;
      changed.setReminder(slot, date, text);
    } else {
      continue;  // rows 4 and 8: drawn again
    }
    Save(s, changed);
  }
}

}  // namespace coinspring
