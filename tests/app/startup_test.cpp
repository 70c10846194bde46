#include "app/startup.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>

#include "ledger/personal_record.h"
#include "ledger/record_file.h"
#include "settings/personal_settings.h"
#include "support/faulty_file_ops.h"
#include "support/file_bytes.h"
#include "support/fixed_clock.h"
#include "support/test_session.h"

namespace coinspring {
namespace {

TEST(EditorCommand, CommandTailOrEdit) {
  EXPECT_EQ(EditorCommandFromArgs({}), "EDIT");
  EXPECT_EQ(EditorCommandFromArgs({"vi"}), "vi");
  EXPECT_EQ(EditorCommandFromArgs({"nano", "-w", "+3"}), "nano -w +3");
}

class StartupTest : public ::testing::Test {
 protected:
  test::TempDir dir;
  MemoryConsole console;
  FixedClock clock{"01-02-2027"};
};

TEST_F(StartupTest, FirstRunInANewYearShowsRemindersThenTheEmptyLedgerThenQuits) {
  console.press(Key::Char('x'));                  // clears the reminders
  console.press({Key::Char(27), Key::Char(13)});  // quit, confirmed
  EXPECT_EQ(RunProgram(console, clock, SystemFileOps(), dir.path(), {}).status, 0);
  EXPECT_EQ(console.pendingKeys(), 0u);
  EXPECT_EQ(std::filesystem::file_size(dir.path() / "PERSONAL.DAT"), 640u);
  EXPECT_EQ(std::filesystem::file_size(dir.path() / "2027CWL.DAT"), 0u);
  EXPECT_EQ(std::filesystem::file_size(dir.path() / "2027CATS.DAT"), 0u);
  // The start makes the year's two files and the settings file, nothing else.
  EXPECT_EQ(test::Names(dir.path()),
            (std::vector<std::string>{"2027CATS.DAT", "2027CWL.DAT", "PERSONAL.DAT"}));
  // The screen is left cleared in light grey on black.
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) {
      ASSERT_EQ(console.cell(r, c).ch, 0);
      ASSERT_EQ(console.cell(r, c).fg, 7);
      ASSERT_EQ(console.cell(r, c).bg, 0);
    }
}

TEST_F(StartupTest, RemindersNameTheEditorOnlyWithoutACommandTail) {
  EXPECT_THROW(RunProgram(console, clock, SystemFileOps(), dir.path(), {}), ScriptExhausted);
  EXPECT_EQ(console.text(20, 14, 53), " No editor specified on command line. Will try: EDIT ");
  EXPECT_EQ(console.text(6, 14, 51), "00-00-0000 your mom's birthday (for example)       ");
  EXPECT_EQ(console.text(17, 13, 22), " Today is: 01-02-2027 ");
  EXPECT_EQ(console.text(22, 21, 39), " Press F10 at main screen to run SETUP ");
  EXPECT_EQ(console.text(4, 13, 17), " Don't Forget... ");

  MemoryConsole other;
  test::TempDir dir2;
  EXPECT_THROW(RunProgram(other, clock, SystemFileOps(), dir2.path(), {"vi", "-n"}),
               ScriptExhausted);
  EXPECT_EQ(other.find("Don't Forget...").first, 4);
  EXPECT_EQ(other.find("No editor").first, 0);
}

TEST_F(StartupTest, ThirdWrongPasscodeEndsTheRun) {
  PersonalRecord r = PersonalRecord::NewFile("12-01-2026");
  r.setPasscode(1);
  WritePersonalRecord(SystemFileOps(), dir.path() / "PERSONAL.DAT", r);
  console.press({Key::Char(13), Key::Char(13), Key::Char(13)});
  EXPECT_NE(RunProgram(console, clock, SystemFileOps(), dir.path(), {}).status, 0);
  EXPECT_EQ(console.pendingKeys(), 0u);
  // The ledger files were never opened.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "2027CWL.DAT"));
}

// File operations that keep what was on the screen when the settings file
// or its work file ("tempset.$$$") was first opened for writing.
class ScreenAtSettingsWrite : public test::FaultyFileOps {
 public:
  explicit ScreenAtSettingsWrite(const MemoryConsole& con) : console_(con) {}
  int Open(const std::filesystem::path& file, int flags, mode_t mode) override {
    if (screen.empty() && (flags & (O_WRONLY | O_RDWR)) != 0 &&
        (file.filename() == "PERSONAL.DAT" || file.filename() == "tempset.$$$"))
      screen = console_.dump();
    return FaultyFileOps::Open(file, flags, mode);
  }
  std::string screen;  // empty: no write was opened

 private:
  const MemoryConsole& console_;
};

class StampAfterPaintTest : public StartupTest {
 protected:
  StampAfterPaintTest() {
    PersonalRecord r = PersonalRecord::NewFile("12-01-2026");
    r.setReminderMode(kRemindNever);
    WritePersonalRecord(SystemFileOps(), settings(), r);
    before = test::ReadBytes(settings());
    // The year's files exist, so the start writes nothing else.
    for (const char* name : {"2027CWL.DAT", "2027CATS.DAT"})
      test::WriteBytes(dir.path() / name, {});
  }
  std::filesystem::path settings() const { return dir.path() / "PERSONAL.DAT"; }
  ScreenAtSettingsWrite files{console};
  std::vector<std::uint8_t> before;
};

TEST_F(StampAfterPaintTest, TheMainScreenIsPaintedBeforeTheDateIsStamped) {
  console.press({Key::Char(27), Key::Char(13)});  // quit, confirmed
  EXPECT_EQ(RunProgram(console, clock, files, dir.path(), {}).status, 0);
  ASSERT_FALSE(files.screen.empty()) << "the settings file was never written";
  // The whole main screen was up: the status line, the ledger box's bottom
  // row and the function bar.
  EXPECT_NE(files.screen.find("records for all categories"), std::string::npos) << files.screen;
  EXPECT_NE(files.screen.find("F1"), std::string::npos) << files.screen;
  EXPECT_EQ(ReadPersonalRecord(SystemFileOps(), settings()).lastStart(), "01-02-2027");
}

TEST_F(StampAfterPaintTest, AFailedStampIsToldOverThePaintedScreenWhichIsThenPaintedAgain) {
  files.Fail(test::FileOp::PWrite, 1, ENOSPC);
  // The script runs out at the failure box.
  EXPECT_THROW(RunProgram(console, clock, files, dir.path(), {}), ScriptExhausted);
  EXPECT_NE(console.find("tempset.$$$").first, 0) << console.dump();
  EXPECT_EQ(test::ReadBytes(settings()), before);  // the old file, whole

  MemoryConsole again;
  ScreenAtSettingsWrite files2{again};
  files2.Fail(test::FileOp::PWrite, 1, ENOSPC);
  again.press(Key::Char('x'));  // the failure box
  // The script runs out at the main screen's keys, on the whole screen again.
  EXPECT_THROW(RunProgram(again, clock, files2, dir.path(), {}), ScriptExhausted);
  EXPECT_EQ(again.find("tempset.$$$").first, 0) << again.dump();
  EXPECT_NE(again.find("records for all categories").first, 0) << again.dump();
  EXPECT_EQ(again.pendingKeys(), 0u);
  EXPECT_EQ(test::ReadBytes(settings()), before);
}

TEST_F(StampAfterPaintTest, ARunEndedAtThePasscodeStillStampsTheDate) {
  PersonalRecord r = ReadPersonalRecord(SystemFileOps(), settings());
  r.setPasscode(1);
  WritePersonalRecord(SystemFileOps(), settings(), r);
  console.press({Key::Char(13), Key::Char(13), Key::Char(13)});
  EXPECT_NE(RunProgram(console, clock, files, dir.path(), {}).status, 0);
  EXPECT_EQ(ReadPersonalRecord(SystemFileOps(), settings()).lastStart(), "01-02-2027");
}

}  // namespace
}  // namespace coinspring

namespace coinspring {
namespace {

TEST(StartupFailures, MissingDataDirectoryGivesMessagesNotACrash) {
  test::TempDir dir;
  MemoryConsole console;
  FixedClock clock{"05-05-2026"};
  // Every file operation fails: the settings file cannot be created, nor the ledger.
  const auto gone = dir.path() / "no" / "such" / "folder";
  console.press(Key::Char('x'));  // the settings failure
  console.press(Key::Char('x'));  // the reminders of the built-in settings
  // The script runs out at the main screen's failure box.
  EXPECT_THROW(RunProgram(console, clock, SystemFileOps(), gone, {}), ScriptExhausted);
  auto [row, col] = console.find("Path not found");
  ASSERT_NE(row, 0) << console.dump();
  // Readable before any settings were read: the built-in warning colours.
  EXPECT_EQ(console.cell(row, col).fg, 15);
  EXPECT_EQ(console.cell(row, col).bg, 4);

  // The user can still quit normally.
  MemoryConsole again;
  again.press({Key::Char('x'), Key::Char('x'), Key::Char('x')});
  again.press({Key::Char(27), Key::Char(13)});
  EXPECT_EQ(RunProgram(again, clock, SystemFileOps(), gone, {}).status, 0);
  EXPECT_EQ(again.pendingKeys(), 0u);
  EXPECT_FALSE(std::filesystem::exists(gone));
}

}  // namespace
}  // namespace coinspring
