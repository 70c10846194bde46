#include "settings/personal_settings.h"

#include <gtest/gtest.h>

#include <fstream>

#include "ledger/text.h"
#include "support/test_session.h"

namespace coinspring {
namespace {

using test::SessionTest;

class SettingsTest : public SessionTest {
 protected:
  std::filesystem::path File() const { return dir.path() / "PERSONAL.DAT"; }

  // A stored settings record with the given passcode, reminder mode and last start.
  void Store(std::int16_t passcode, std::int16_t mode, std::string lastStart) {
    PersonalRecord r = PersonalRecord::NewFile(lastStart);
    r.setPasscode(passcode);
    r.setReminderMode(mode);
    WritePersonalRecord(SystemFileOps(), File(), r);
  }

  bool RemindersShown() const { return console.find("Don't Forget...").first == 4; }
};

TEST_F(SettingsTest, FirstStartCreatesTheNewFileRecord) {
  console.press(kEnter);  // clears the reminder screen
  LoadPersonalSettings(session);
  std::vector<std::uint8_t> b = FileBytes("PERSONAL.DAT");
  ASSERT_EQ(b.size(), 640u);
  auto text = [&](std::size_t at, std::size_t n) {
    return std::string(reinterpret_cast<const char*>(b.data()) + at, n);
  };
  EXPECT_EQ(text(0, 28), PadField("Your Name (run SETUP)", 28));
  EXPECT_EQ(text(28, 3), std::string(3, '\0'));
  EXPECT_EQ(b[31], 0);
  EXPECT_EQ(b[32], 0);
  EXPECT_EQ(text(33, 30), std::string(30, ' '));
  EXPECT_EQ(text(63, 30), std::string(30, ' '));
  EXPECT_EQ(b[93], 0);
  EXPECT_EQ(b[94], '$');
  EXPECT_EQ(b[95], 0);
  // Colour table, little-endian words: 4, 7, 0, 7, 15, 1, ...
  EXPECT_EQ(b[96], 4);
  EXPECT_EQ(b[97], 0);
  EXPECT_EQ(b[98], 7);
  EXPECT_EQ(b[96 + 2 * 13], 12);
  EXPECT_EQ(b[96 + 2 * 15], 14);
  EXPECT_EQ(text(128, 10), "00-00-0000");
  EXPECT_EQ(text(138, 40), PadField("your mom's birthday (for example)", 40));
  EXPECT_EQ(text(178, 450), std::string(450, '\0'));
  EXPECT_EQ(b[628], 0);
  EXPECT_EQ(b[629], 0);
  EXPECT_EQ(text(630, 10), "03-15-2026");

  // No passcode asked; the reminders shown; the settings in force.
  EXPECT_EQ(console.find("passcode please").first, 0);
  EXPECT_TRUE(RemindersShown());
  EXPECT_EQ(console.pendingKeys(), 0u);
  EXPECT_EQ(session.currency(), '$');
  EXPECT_EQ(session.userName(), PadField("Your Name (run SETUP)", 28));
  EXPECT_EQ(session.scratchPath(), "");
  EXPECT_EQ(session.canvas.colors[kMainScreenBg], 1);
}

TEST_F(SettingsTest, StoredSettingsComeIntoForceAndTheStartIsStamped) {
  PersonalRecord r = PersonalRecord::NewFile("11-30-2025");
  r.setCurrency(156);  // the pound sign of the code page
  r.setScratchPathField("  /tmp/work/  ");
  r.setReminderMode(kRemindNever);
  ColorTable colors{};
  for (std::size_t i = 0; i < colors.size(); ++i) colors[i] = static_cast<std::int16_t>(15 - i);
  r.setColors(colors);
  WritePersonalRecord(SystemFileOps(), File(), r);

  LoadPersonalSettings(session);
  EXPECT_EQ(session.currency(), 156);
  EXPECT_EQ(session.scratchPath(), "/tmp/work/");
  EXPECT_EQ(session.canvas.colors, colors);
  EXPECT_FALSE(RemindersShown());
  PersonalRecord after = ReadPersonalRecord(SystemFileOps(), File());
  EXPECT_EQ(after.lastStart(), "03-15-2026");
  // Everything else is as it was.
  after.setLastStart("11-30-2025");
  EXPECT_EQ(after.bytes, r.bytes);
}

TEST_F(SettingsTest, ReminderModes) {
  struct Case {
    std::int16_t mode;
    const char* lastStart;
    bool shown;
  } cases[] = {
      {kRemindAlways, "03-01-2026", true},      {kRemindNever, "01-01-2020", false},
      {kRemindOnNewMonth, "03-02-2026", false}, {kRemindOnNewMonth, "03-20-2019", false},
      {kRemindOnNewMonth, "02-28-2026", true},  {7, "12-31-2025", true},
  };
  for (const Case& c : cases) {
    Store(0, c.mode, c.lastStart);
    console.clear(7, 0);
    if (c.shown) console.press(kEnter);
    LoadPersonalSettings(session);
    EXPECT_EQ(RemindersShown(), c.shown) << c.mode << " " << c.lastStart;
    EXPECT_EQ(console.pendingKeys(), 0u);
  }
}

TEST_F(SettingsTest, ReloadingInTheSameMonthFindsNoNewMonth) {
  Store(0, kRemindOnNewMonth, "02-10-2026");
  console.press(kEnter);
  LoadPersonalSettings(session);
  EXPECT_TRUE(RemindersShown());
  console.clear(7, 0);
  LoadPersonalSettings(session);  // the hide command reloads
  EXPECT_FALSE(RemindersShown());
}

TEST_F(SettingsTest, RightPasscodeLetsTheUserIn) {
  Store(1234, kRemindNever, "03-01-2026");
  console.type("1234").press(kEnter);
  LoadPersonalSettings(session);
  EXPECT_EQ(console.text(12, 26, 15), "passcode please");
  // The typed digits are black on black.
  EXPECT_EQ(Fg(12, 41), 0);
  EXPECT_EQ(Bg(12, 41), 0);
  EXPECT_EQ(console.beeps(), 0);
  EXPECT_EQ(console.find("Invalid").first, 0);

  // A wrong answer rings, says so in light grey on black and asks again in an empty field.
  Store(9, kRemindNever, "03-01-2026");
  console.type("12").press(kEnter).type("9").press(kEnter);
  LoadPersonalSettings(session);
  EXPECT_EQ(console.beeps(), 1);
  EXPECT_EQ(console.text(14, 20, 28), "Invalid passcode. Try again.");
  EXPECT_EQ(Fg(14, 20), 7);
  EXPECT_EQ(console.text(12, 41, 4), "9   ");

  // Leading zeros give the same number; any key that ends the field ends the answer.
  Store(42, kRemindNever, "03-01-2026");
  console.type("0042").press(kTab);
  LoadPersonalSettings(session);
  EXPECT_EQ(console.beeps(), 1);  // no new one
  EXPECT_EQ(console.pendingKeys(), 0u);
}

TEST_F(SettingsTest, ThreeStrikesEndTheProgram) {
  Store(77, kRemindAlways, "03-01-2026");
  console.press(kEnter);  // empty answer counts as 0
  console.type("78").press(kEnter);
  console.type("7.7").press(kEnter);
  try {
    LoadPersonalSettings(session);
    FAIL() << "the third wrong passcode must end the program";
  } catch (const ProgramExit& e) {
    EXPECT_NE(e.status, 0);
  }
  EXPECT_EQ(console.beeps(), 3);
  EXPECT_EQ(console.pauses(), std::vector<int>{3});
  // The screen is cleared at the end; nothing in the file changed but the date.
  EXPECT_EQ(console.text(12).find_first_not_of(' '), std::string::npos);
  EXPECT_EQ(ReadPersonalRecord(SystemFileOps(), File()).passcode(), 77);
  EXPECT_EQ(ReadPersonalRecord(SystemFileOps(), File()).lastStart(), "03-15-2026");
}

// Remembers the screen at the moment of a pause.
struct SnapshotConsole : MemoryConsole {
  void pause(int seconds) override {
    atPause = text(12);
    colorsAtPause = {cell(12, 20).fg, cell(12, 20).bg};
    MemoryConsole::pause(seconds);
  }
  std::string atPause;
  std::pair<int, int> colorsAtPause;
};

TEST_F(SettingsTest, TheStrikeMessageStandsDuringTheWait) {
  Store(5, kRemindNever, "03-01-2026");
  SnapshotConsole con;
  Session s(con, clock, files, dir.path(), 2026);
  con.type("1").press(kEnter).type("2").press(kEnter).type("3").press(kEnter);
  EXPECT_THROW(LoadPersonalSettings(s), ProgramExit);
  EXPECT_EQ(con.atPause.substr(19, 38), " Sorry. (Three strikes and 'yer OUT!) ");
  EXPECT_EQ(con.colorsAtPause, (std::pair<int, int>{14, 12}));
  // Only the message is left on the screen while it waits.
  EXPECT_EQ(con.atPause.substr(0, 19), std::string(19, ' '));
}

TEST_F(SettingsTest, TwoWrongAnswersThenTheRightOne) {
  // The reminder decision uses the start before this one, not the date this
  // start wrote before the passcode was asked.
  Store(9, kRemindOnNewMonth, "02-27-2026");
  console.type("1").press(kEnter).type("2").press(kEnter).type("9").press(kEnter);
  console.press(kEnter);  // clears the reminders
  LoadPersonalSettings(session);
  EXPECT_EQ(console.beeps(), 2);
  EXPECT_TRUE(RemindersShown());
  EXPECT_EQ(console.pendingKeys(), 0u);
}

TEST(PasscodeValue, LeadingNumberRoundedHalfToEven) {
  struct Case {
    const char* typed;
    long value;
  } cases[] = {{"", 0},    {"0042", 42}, {"12.5", 12}, {"13.5", 14},
               {"-3", -3}, {"7-7", 7},   {".", 0},     {"9999", 9999}};
  for (const Case& c : cases) EXPECT_EQ(PasscodeValue(c.typed), c.value) << c.typed;
}

TEST_F(SettingsTest, ShortFileReadsWithZeroBytesButTheMissingColoursAreTheBuiltInOnes) {
  {
    std::ofstream out(File(), std::ios::binary);
    out << "Jo";
  }
  console.press(kEnter);
  LoadPersonalSettings(session);  // mode 0 from the zero bytes: reminders shown
  EXPECT_EQ(FileBytes("PERSONAL.DAT").size(), 640u);
  EXPECT_EQ(session.userName().substr(0, 2), "Jo");
  EXPECT_EQ(session.currency(), 0);
  EXPECT_EQ(session.canvas.colors, kDefaultColors);  // not black on black
  EXPECT_EQ(ReadPersonalRecord(SystemFileOps(), File()).colors(), kDefaultColors);
}

TEST(PersonalRecordBytes, ColourEntriesTheFileHoldsAreKeptWhateverTheyAre) {
  struct Case {
    std::size_t length;
    std::size_t entriesFromFile;  // the rest take the built-in colours
  } cases[] = {{2, 0}, {96, 0}, {97, 0}, {100, 2}, {127, 15}, {128, 16}, {640, 16}};
  for (const Case& c : cases) {
    const std::vector<std::uint8_t> file(c.length, 0);  // every stored colour 0
    const ColorTable colors = PersonalRecord::FromFileBytes(file).colors();
    for (std::size_t i = 0; i < colors.size(); ++i)
      EXPECT_EQ(colors[i], i < c.entriesFromFile ? 0 : kDefaultColors[i])
          << "length " << c.length << ", entry " << i;
  }
}

TEST_F(SettingsTest, AnUnreadableSettingsFileNeverOpensTheLedgerAtStartUp) {
  std::filesystem::create_directory(File());  // exists, cannot be read as a file
  console.press(Ch('x'));                     // dismisses the failure box
  try {
    LoadPersonalSettings(session);
    FAIL() << "the start must end";
  } catch (const ProgramExit& e) {
    EXPECT_NE(e.status, 0);
    EXPECT_NE(e.message.find("PERSONAL.DAT"), std::string::npos) << e.message;
  }
  EXPECT_FALSE(session.personalLoaded);
  EXPECT_EQ(console.pendingKeys(), 0u);
}

TEST_F(SettingsTest, AfterHideAnUnreadableSettingsFileKeepsThePasscodeLastRead) {
  Store(321, kRemindNever, "03-01-2026");
  console.type("321").press(kEnter);
  LoadPersonalSettings(session);
  ASSERT_EQ(console.pendingKeys(), 0u);

  std::filesystem::remove(File());
  std::filesystem::create_directory(File());
  // The failure is told, then the passcode is asked for all the same.
  console.press(Ch('x')).type("1").press(kEnter).type("2").press(kEnter).type("3").press(kEnter);
  EXPECT_THROW(LoadPersonalSettings(session), ProgramExit);
  EXPECT_EQ(console.pendingKeys(), 0u);

  console.press(Ch('x')).type("321").press(kEnter);
  LoadPersonalSettings(session);
  EXPECT_EQ(console.pendingKeys(), 0u);
  EXPECT_EQ(session.personal.passcode(), 321);
}

}  // namespace
}  // namespace coinspring
