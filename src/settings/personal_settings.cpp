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

namespace {

PersonalRecord RecordOf(const std::vector<std::uint8_t>& data) {
  PersonalRecord r;
  std::copy_n(data.begin(), std::min(data.size(), kPersonalRecordLength), r.bytes.begin());
  return r;
}

// Rewrites the file whose bytes are `data` with record 1 replaced.
void StoreRecord(const std::filesystem::path& file, std::vector<std::uint8_t> data,
                 const PersonalRecord& record) {
  if (data.size() < kPersonalRecordLength) data.resize(kPersonalRecordLength, 0);
  std::copy(record.bytes.begin(), record.bytes.end(), data.begin());
  ReplaceFileAtomically(SystemFileOps(), file, data, kSettingsWorkFile);
}

}  // namespace

PersonalRecord ReadPersonalRecord(const std::filesystem::path& file) {
  return RecordOf(ReadFileBytes(SystemFileOps(), file));
}

void WritePersonalRecord(const std::filesystem::path& file, const PersonalRecord& record) {
  StoreRecord(file, ReadFileBytes(SystemFileOps(), file), record);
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
  auto tell = [&](const StoreError& e) {
    // Without a settings file the program still runs on the built-in settings.
    ShowFailure(s, e.what());
    SetColor(s, 7, 0);
    ClearScreen(s);
  };
  // A missing or empty file gets the new-file record, which is already
  // stamped with today; one write then stores it with the start date.
  std::vector<std::uint8_t> data;
  bool readable = true;
  try {
    data = ReadFileBytes(SystemFileOps(), file);
  } catch (const StoreError& e) {
    tell(e);
    readable = false;
  }
  PersonalRecord record = data.empty() ? PersonalRecord::NewFile(today) : RecordOf(data);
  const std::string previousStart = record.lastStart();
  record.setLastStart(today);
  if (readable) {
    try {
      StoreRecord(file, std::move(data), record);
    } catch (const StoreError& e) {
      tell(e);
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
