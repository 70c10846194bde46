#include "settings/personal_settings.h"

#include <cmath>
#include <optional>

#include "ledger/currency.h"
#include "ledger/record_file.h"
#include "screen/input.h"
#include "screen/message.h"
#include "screen/text.h"
#include "settings/reminders.h"

namespace coinspring {

long PasscodeValue(const std::string& typed) {
  std::optional<Currency> v = ParseCurrency(typed);
  if (!v) return 0;
  return static_cast<long>(std::nearbyint(static_cast<double>(*v) / kCurrencyScale));
}

namespace {

// Asks for the passcode until it is right; the third wrong answer ends the program.
void AskPasscode(Canvas& c, std::int16_t passcode) {
  for (int failures = 0;;) {
    PrintAt(c, 12, 26, "passcode please");
    SetColor(c, 0, 0);
    const std::string typed = EditField(c, FieldMode::Numeric, "", 12, 41, 4).text;
    if (PasscodeValue(typed) == passcode) return;
    c.console.beep();
    ++failures;
    SetColor(c, 7, 0);
    PrintAt(c, 14, 20, "Invalid passcode. Try again.");
    if (failures < 3) continue;
    ClearScreen(c);
    SetColor(c, 14, 12);
    PrintAt(c, 12, 20, " Sorry. (Three strikes and 'yer OUT!) ");
    SetColor(c, 7, 0);
    c.console.pause(3);
    ClearScreen(c);
    throw ProgramExit{1, {}};
  }
}

void TellFailure(Canvas& c, const StoreError& e) {
  ShowFailure(c, e.what(), e.path().filename().string());
  SetColor(c, 7, 0);
  ClearScreen(c);
}

}  // namespace

void HideScreen(Session& s) {
  Canvas& c = s.canvas;
  SetColor(c, 7, 0);
  ClearScreen(c);
  PrintAt(c, 12, 35, "any key...");
  c.console.wait();
  LoadPersonalSettings(s);
}

void LoadPersonalSettings(Session& s, StampWrite when) {
  Canvas& c = s.canvas;
  const auto file = s.personalPath();
  const std::string today = s.clock.today();

  std::vector<std::uint8_t> data;
  try {
    data = ReadFileBytes(s.files, file);
  } catch (const StoreError& e) {
    TellFailure(c, e);
    // At start-up nothing is known of the passcode: the ledger stays closed.
    if (!s.personalLoaded) throw ProgramExit{1, file.filename().string() + ": " + e.what()};
    // After the hide command the passcode last read stays in force.
    if (s.personal.passcode() != 0) AskPasscode(c, s.personal.passcode());
    return;
  }

  // A missing or empty file gets the new-file record, already dated today.
  PersonalRecord record =
      data.empty() ? PersonalRecord::NewFile(today) : PersonalRecord::FromFileBytes(data);
  if (data.empty()) record.setCurrency(s.newSettingsCurrency);
  const std::string previousStart = record.lastStart();
  record.setLastStart(today);
  // Without a settings file the program still runs on the built-in settings.
  // True when a failure was told over the screen.
  auto stamp = [&s, file, record, read = std::move(data)]() mutable {
    try {
      WritePersonalRecord(s.files, file, record, std::move(read));
    } catch (const StoreError& e) {
      TellFailure(s.canvas, e);
      return true;
    }
    return false;
  };
  if (when == StampWrite::AfterFirstPaint)
    s.afterFirstPaint = std::move(stamp);
  else
    stamp();

  if (record.passcode() != 0) AskPasscode(c, record.passcode());

  s.personal = record;
  s.personalLoaded = true;
  c.colors = record.colors();

  const std::int16_t mode = record.reminderMode();
  if (mode == kRemindAlways ||
      (mode != kRemindNever && previousStart.substr(0, 2) != today.substr(0, 2)))
    ShowReminders(s);
}

}  // namespace coinspring
