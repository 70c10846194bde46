// The settings decoder. The input is a whole "PERSONAL.DAT" of any length.
// Decoded, record 1 holds the file's first 640 bytes, zero bytes where the
// file is shorter and the built-in colour for an entry the file does not
// hold whole. Read at start-up on the in-memory console, it is stamped with
// today's date and written back with nothing else changed (the bytes after
// record 1 kept), whatever colours, reminder mode or passcode it holds; the
// reminders, the setup screen and the colour setup then draw from it, and
// leaving either screen with Esc writes nothing.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "ledger/color_table.h"
#include "ledger/file_ops.h"
#include "ledger/personal_record.h"
#include "ledger/record_file.h"
#include "session.h"
#include "settings/color_setup.h"
#include "settings/personal_settings.h"
#include "settings/setup_screen.h"
#include "support/fixed_clock.h"
#include "support/memory_console.h"

namespace {

namespace cs = coinspring;
using cs::fuzz::Require;
using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kColorsAt = 96;  // where the colour table starts in the record
constexpr std::size_t kLastStartAt = 630, kLastStartWidth = 10;
constexpr const char* kToday = "03-15-2026";

void CheckDecoded(std::span<const std::uint8_t> file) {
  const cs::PersonalRecord record = cs::PersonalRecord::FromFileBytes(file);
  const cs::ColorTable colors = record.colors();
  for (std::size_t i = 0; i < cs::kPersonalRecordLength; ++i) {
    const std::size_t entry = (i - kColorsAt) / 2;
    const bool colorByte = i >= kColorsAt && entry < colors.size();
    if (colorByte && file.size() < kColorsAt + 2 * entry + 2) continue;
    Require(record.bytes[i] == (i < file.size() ? file[i] : 0),
            "record 1 holds the file's bytes, zero beyond its end");
  }
  for (std::size_t entry = 0; entry < colors.size(); ++entry)
    if (file.size() < kColorsAt + 2 * entry + 2)
      Require(colors[entry] == cs::kDefaultColors[entry],
              "a colour the file does not hold whole is the built-in one");
  // Every field can be read from any record.
  (void)record.userName();
  (void)record.scratchPathField();
  (void)record.lastStart();
  for (int slot = 1; slot <= cs::kReminderSlots; ++slot) {
    Require(record.reminderDate(slot).size() == 10, "a reminder date is 10 characters");
    Require(record.reminderText(slot).size() == 40, "a reminder text is 40 characters");
  }
}

Bytes ReadBack(const std::filesystem::path& file) {
  return cs::ReadFileBytes(cs::SystemFileOps(), file);
}

// Types the passcode the record asks for (as far as four characters type
// it), then keys enough for the reminders and the setup screen.
void Script(cs::MemoryConsole& console, std::int16_t passcode) {
  if (passcode != 0)
    for (int attempt = 0; attempt < 3; ++attempt)
      console.type(std::to_string(passcode).substr(0, 4)).press(cs::Key::Char(cs::keys::Enter));
  console.press(cs::Key::Char(cs::keys::Esc));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> file(data, size);
  CheckDecoded(file);

  const std::filesystem::path& dir = cs::fuzz::Scratch();
  const std::filesystem::path path = dir / cs::kPersonalFileName;
  static cs::fuzz::UnsyncedFileOps files;
  cs::fuzz::WriteFile(path, file);

  cs::MemoryConsole console;
  cs::FixedClock clock(kToday);
  cs::Session session(console, clock, files, dir, 2026);
  const cs::PersonalRecord decoded =
      size == 0 ? cs::PersonalRecord::NewFile(kToday) : cs::PersonalRecord::FromFileBytes(file);
  Script(console, decoded.passcode());

  bool loaded = false;
  try {
    cs::LoadPersonalSettings(session);
    loaded = true;
  } catch (const cs::ProgramExit&) {
    // Only a passcode that four typed characters cannot give (the setup
    // screen sets -999 to 9999) keeps the ledger shut.
    Require(decoded.passcode() < -999 || decoded.passcode() > 9999,
            "a passcode of four characters opens the ledger when typed");
  } catch (const cs::ScriptExhausted&) {
    Require(false, "the start-up asks for no more keys than the passcode and the reminders");
  }

  // Written back: record 1 with today's date, every other byte as it was.
  Bytes expected(decoded.bytes.begin(), decoded.bytes.end());
  std::copy_n(kToday, kLastStartWidth, expected.begin() + kLastStartAt);
  if (size > cs::kPersonalRecordLength)
    expected.insert(expected.end(), file.begin() + cs::kPersonalRecordLength, file.end());
  const Bytes written = ReadBack(path);
  Require(written == expected, "the settings file is written back with only today's date changed");
  if (!loaded) return 0;
  Require(
      std::equal(session.personal.bytes.begin(), session.personal.bytes.end(), expected.begin()),
      "the session holds the record written");

  cs::MemoryConsole setupConsole;
  cs::Session setup(setupConsole, clock, files, dir, 2026);
  setup.personal = session.personal;
  setup.personalLoaded = true;
  setup.canvas.colors = session.canvas.colors;
  setupConsole.press(cs::Key::Char(cs::keys::Esc));
  try {
    cs::SetupScreen(setup);
  } catch (const cs::ScriptExhausted&) {
    Require(false, "Esc leaves the setup screen");
  }
  Require(ReadBack(path) == written, "leaving the setup screen writes nothing");

  // The colour setup shows the colours as read, whatever their numbers.
  setupConsole.press(cs::Key::Char(cs::keys::Esc));
  try {
    cs::ColorSetup(setup);
  } catch (const cs::ScriptExhausted&) {
    Require(false, "Esc leaves the colour setup");
  }
  Require(setup.canvas.colors == session.canvas.colors, "leaving with Esc changes no colour");
  Require(ReadBack(path) == written, "leaving the colour setup with Esc writes nothing");
  return 0;
}
