// The settings record of "PERSONAL.DAT": one 640-byte record, packed byte by
// byte. Reserved bytes are kept as read so that a rewrite preserves them.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ledger/books_files.h"
#include "ledger/color_table.h"
#include "ledger/file_ops.h"

namespace coinspring {

constexpr std::size_t kPersonalRecordLength = 640;
constexpr int kReminderSlots = 10;

enum ReminderMode : std::int16_t { kRemindAlways = 0, kRemindNever = 1, kRemindOnNewMonth = 2 };

struct PersonalRecord {
  // The record's bytes as stored; the accessors below read and write fields.
  std::array<std::uint8_t, kPersonalRecordLength> bytes{};

  std::string userName() const;  // 28 characters
  void setUserName(std::string_view);
  std::int16_t passcode() const;
  void setPasscode(std::int16_t);
  std::string scratchPathField() const;  // 30 characters as stored
  void setScratchPathField(std::string_view);
  std::uint8_t currency() const;
  void setCurrency(std::uint8_t);
  ColorTable colors() const;
  void setColors(const ColorTable&);
  std::string reminderDate(int slot) const;  // slot 1..10, 10 characters
  std::string reminderText(int slot) const;  // 40 characters
  void setReminder(int slot, std::string_view date, std::string_view text);
  std::int16_t reminderMode() const;
  void setReminderMode(std::int16_t);
  std::string lastStart() const;  // "MM-DD-YYYY"
  void setLastStart(std::string_view);

  // The record a new settings file gets, dated today.
  static PersonalRecord NewFile(std::string_view today);
  // Record 1 of a settings file of these bytes. Missing bytes of a short
  // file read as zero, except that colour entries the file does not hold
  // take the built-in colours: a zero table would draw black on black.
  static PersonalRecord FromFileBytes(std::span<const std::uint8_t> file);
};

// Record 1 of the settings file (see FromFileBytes); a missing file reads as
// an empty one and is not created. Throws StoreError.
PersonalRecord ReadPersonalRecord(FileOps& files, const std::filesystem::path& file);
// Writes record 1 through the atomic rewrite; the bytes of the file after
// record 1 are kept. `current` is the file's content as just read (so that a
// caller who read it does not read it again). Throws StoreError.
void WritePersonalRecord(FileOps& files, const std::filesystem::path& file,
                         const PersonalRecord& record, std::vector<std::uint8_t> current);
void WritePersonalRecord(FileOps& files, const std::filesystem::path& file,
                         const PersonalRecord& record);

}  // namespace coinspring
