/*
 * Gives typed access to a settings record that stays in its stored byte form: getters and setters
 * work directly on fixed offsets in bytes. Since nothing is parsed into separate members, bytes
 * without an accessor survive reading, changing and writing back. Reading copies the front of the
 * file into a record and fills in missing colours. Writing lays the record over the front of the
 * file's contents and replaces the file as a whole.
 */
#include "ledger/personal_record.h"

#include <algorithm>

#include "ledger/record_file.h"
#include "ledger/text.h"

namespace coinspring {

namespace {

// Offsets count from 0 and are part of the file format, so moving one makes existing files
// unreadable. The gaps, such as bytes 28 to 30, 93 and 95, belong to no field named here.
constexpr std::size_t kUserName = 0, kUserNameLen = 28;
constexpr std::size_t kPasscode = 31;
constexpr std::size_t kReserved33 = 33, kReserved33Len = 30;
constexpr std::size_t kScratch = 63, kScratchLen = 30;
constexpr std::size_t kCurrency = 94;
constexpr std::size_t kColors = 96;
// A slot is a 10-byte date followed by a 40-byte text. Ten slots fill bytes 128 to 627, right up
// to the reminder mode.
constexpr std::size_t kReminders = 128, kSlotLen = 50, kSlotDateLen = 10, kSlotTextLen = 40;
constexpr std::size_t kReminderMode = 628;
constexpr std::size_t kLastStart = 630, kLastStartLen = 10;

constexpr std::string_view kSettingsWorkFile = "tempset.$$$";

}  // namespace

std::string PersonalRecord::userName() const {
  // The full 28 bytes are returned, padding included; trimming is left to the caller.
  return std::string(bytes.begin() + kUserName, bytes.begin() + kUserName + kUserNameLen);
}

void PersonalRecord::setUserName(std::string_view v) {
  std::string f = PadField(v, kUserNameLen);
  // The copy writes as many bytes as PadField returns, so its length must be the field's: a longer
  // text would run into the following bytes.
  std::copy(f.begin(), f.end(), bytes.begin() + kUserName);
}

std::int16_t PersonalRecord::passcode() const { return GetLE16(bytes.data() + kPasscode); }

void PersonalRecord::setPasscode(std::int16_t v) { PutLE16(bytes.data() + kPasscode, v); }

std::string PersonalRecord::scratchPathField() const {
  return std::string(bytes.begin() + kScratch, bytes.begin() + kScratch + kScratchLen);
}

void PersonalRecord::setScratchPathField(std::string_view v) {
  std::string f = PadField(v, kScratchLen);
  std::copy(f.begin(), f.end(), bytes.begin() + kScratch);
}

std::uint8_t PersonalRecord::currency() const { return bytes[kCurrency]; }

void PersonalRecord::setCurrency(std::uint8_t c) { bytes[kCurrency] = c; }

ColorTable PersonalRecord::colors() const {
  ColorTable t{};
  // Entry i takes two bytes from 96 + 2 * i, so entry 3 lies at 102 and 103.
  for (std::size_t i = 0; i < t.size(); ++i) t[i] = GetLE16(bytes.data() + kColors + 2 * i);
  return t;
}

void PersonalRecord::setColors(const ColorTable& t) {
  for (std::size_t i = 0; i < t.size(); ++i) PutLE16(bytes.data() + kColors + 2 * i, t[i]);
}

std::string PersonalRecord::reminderDate(int slot) const {
  // Slots are numbered from 1 and must not exceed 10. Slot 3 starts at 128 + 50 * 2 = 228.
  auto at = bytes.begin() + kReminders + kSlotLen * static_cast<std::size_t>(slot - 1);
  return std::string(at, at + kSlotDateLen);
}

std::string PersonalRecord::reminderText(int slot) const {
  auto at =
      bytes.begin() + kReminders + kSlotLen * static_cast<std::size_t>(slot - 1) + kSlotDateLen;
  return std::string(at, at + kSlotTextLen);
}

void PersonalRecord::setReminder(int slot, std::string_view date, std::string_view text) {
  auto at = bytes.begin() + kReminders + kSlotLen * static_cast<std::size_t>(slot - 1);
  // Both parts are padded to full width, so a shorter reminder leaves nothing of the previous one
  // behind.
  std::string d = PadField(date, kSlotDateLen), t = PadField(text, kSlotTextLen);
  std::copy(d.begin(), d.end(), at);
  std::copy(t.begin(), t.end(), at + kSlotDateLen);
}

std::int16_t PersonalRecord::reminderMode() const { return GetLE16(bytes.data() + kReminderMode); }

void PersonalRecord::setReminderMode(std::int16_t m) { PutLE16(bytes.data() + kReminderMode, m); }

std::string PersonalRecord::lastStart() const {
  return std::string(bytes.begin() + kLastStart, bytes.begin() + kLastStart + kLastStartLen);
}

void PersonalRecord::setLastStart(std::string_view v) {
  std::string f = PadField(v, kLastStartLen);
  std::copy(f.begin(), f.end(), bytes.begin() + kLastStart);
}

PersonalRecord PersonalRecord::NewFile(std::string_view today) {
  PersonalRecord r;  // every byte zero, as the reserved fields are stored
  r.setPasscode(0);
  r.setUserName("Your Name (run SETUP)");
  r.setColors(kDefaultColors);
  r.setCurrency('$');
  // This field starts as blanks, unlike the untouched zero bytes. Reminder slots 2 to 10 do stay
  // zero, so reminderDate(2) of a new record gives ten zero characters, not blanks.
  std::string blanks(kReserved33Len, ' ');
  std::copy(blanks.begin(), blanks.end(), r.bytes.begin() + kReserved33);
  r.setScratchPathField("");
  r.setReminder(1, "00-00-0000", "your mom's birthday (for example)");
  r.setReminderMode(kRemindAlways);
  r.setLastStart(today);
  return r;
}

PersonalRecord PersonalRecord::FromFileBytes(std::span<const std::uint8_t> file) {
  PersonalRecord r;
  // A short file leaves the remaining fields zero; bytes beyond the record's length are not taken
  // over.
  std::copy_n(file.begin(), std::min(file.size(), kPersonalRecordLength), r.bytes.begin());
  // A colour entry whose two bytes are not both in the file takes the default.
  ColorTable colors = r.colors();
  // Entry 2 needs bytes 100 and 101, hence a file of at least 102 bytes. With 101 bytes only half
  // of it was read, and the default replaces that half value.
  for (std::size_t i = 0; i < colors.size(); ++i)
    if (file.size() < kColors + 2 * i + 2) colors[i] = kDefaultColors[i];
  r.setColors(colors);
  return r;
}

PersonalRecord ReadPersonalRecord(FileOps& files, const std::filesystem::path& file) {
  return PersonalRecord::FromFileBytes(ReadFileBytes(files, file));
}

void WritePersonalRecord(FileOps& files, const std::filesystem::path& file,
                         const PersonalRecord& record, std::vector<std::uint8_t> current) {
  // A short file grows to a full record, while a longer one keeps its tail, because only the
  // leading record bytes are overwritten below.
  if (current.size() < kPersonalRecordLength) current.resize(kPersonalRecordLength, 0);
  std::copy(record.bytes.begin(), record.bytes.end(), current.begin());
  ReplaceFileAtomically(files, file, current, kSettingsWorkFile);
}

void WritePersonalRecord(FileOps& files, const std::filesystem::path& file,
                         const PersonalRecord& record) {
  // Reads the file again just to preserve what follows the record. A caller already holding the
  // contents can pass them to the other overload.
  WritePersonalRecord(files, file, record, ReadFileBytes(files, file));
}

}  // namespace coinspring
