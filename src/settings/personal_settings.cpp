#include "settings/personal_settings.h"

#include <algorithm>
#include <cmath>

#include "ledger/currency.h"
#include "ledger/record_file.h"
#include "ledger/text.h"
#include "screen/input.h"
#include "screen/message.h"
#include "screen/text.h"
#include "settings/reminders.h"

namespace coinspring {

namespace {
constexpr std::string_view kSettingsWorkFile = "tempset.$$$";
}

PersonalRecord ReadPersonalRecord(const std::filesystem::path& file) {
  std::vector<std::uint8_t> data = ReadFileBytes(file);
  PersonalRecord r;
  std::copy_n(data.begin(), std::min(data.size(), kPersonalRecordLength), r.bytes.begin());
  return r;
}

void WritePersonalRecord(const std::filesystem::path& file, const PersonalRecord& record) {
  std::vector<std::uint8_t> data = ReadFileBytes(file);
  if (data.size() < kPersonalRecordLength) data.resize(kPersonalRecordLength, 0);
  std::copy(record.bytes.begin(), record.bytes.end(), data.begin());
  ReplaceFileAtomically(file, data, kSettingsWorkFile);
}

long PasscodeValue(const std::string& typed) {
  std::optional<Currency> v = ParseCurrency(typed);
  if (!v) return 0;
  return static_cast<long>(std::nearbyint(static_cast<double>(*v) / kCurrencyScale));
}

namespace {

// Asks for the passcode until it is right; the third wrong answer ends the program.
void AskPasscode(Session& s, std::int16_t passcode) {
  for (int failures = 0;;) {
    PrintAt(s, 12, 26, "passcode please");
    SetColor(s, 0, 0);
    std::string typed;
    int exitCode = 0;
    EditField(s, 1, typed, 12, 41, 4, exitCode);
    if (PasscodeValue(typed) == passcode) return;
    s.console.beep();
    ++failures;
    SetColor(s, 7, 0);
    PrintAt(s, 14, 20, "Invalid passcode. Try again.");
    if (failures < 3) continue;
    ClearScreen(s);
    SetColor(s, 14, 12);
    PrintAt(s, 12, 20, " Sorry. (Three strikes and 'yer OUT!) ");
    SetColor(s, 7, 0);
    s.console.pause(3);
    ClearScreen(s);
    throw ProgramExit{1};
  }
}

}  // namespace

void LoadPersonalSettings(Session& s) {
  const auto file = s.dataPath(std::string(kPersonalFileName));
  const std::string today = s.clock.today();
  PersonalRecord record;
  bool stored = true;
  try {
    EnsureFile(file);
    if (ReadFileBytes(file).empty()) {
      record = PersonalRecord::NewFile(today);
      WritePersonalRecord(file, record);
    } else {
      record = ReadPersonalRecord(file);
    }
  } catch (const StoreError& e) {
    // Without a settings file the program still runs on the built-in settings.
    ShowFailure(s, e.what());
    record = PersonalRecord::NewFile(today);
    stored = false;
    SetColor(s, 7, 0);
    ClearScreen(s);
  }
  const std::string previousStart = record.lastStart();
  record.setLastStart(today);
  if (stored) {
    try {
      WritePersonalRecord(file, record);
    } catch (const StoreError& e) {
      ShowFailure(s, e.what());
      SetColor(s, 7, 0);
      ClearScreen(s);
    }
  }

  if (record.passcode() != 0) AskPasscode(s, record.passcode());

  s.personal = record;
  s.userName = record.userName();
  s.scratchPath = Trim(record.scratchPathField());
  s.currency = record.currency();
  s.colors = record.colors();

  const std::int16_t mode = record.reminderMode();
  if (mode == kRemindAlways ||
      (mode != kRemindNever && previousStart.substr(0, 2) != today.substr(0, 2)))
    ShowReminders(s);
}

}  // namespace coinspring
