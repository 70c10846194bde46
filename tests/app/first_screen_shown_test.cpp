// The start-up's date stamp (a synced rewrite of the settings file) comes
// after the first screen has reached the terminal, not merely the grid: the
// user does not wait for the sync to see the books.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <string>

#include "app/startup.h"
#include "ledger/personal_record.h"
#include "support/faulty_file_ops.h"
#include "support/file_bytes.h"
#include "support/fixed_clock.h"
#include "support/test_session.h"

namespace coinspring {
namespace {

// A console that keeps what it last showed: the grid at each flush, wait
// and pause, the moments a terminal console draws.
class ShowingConsole : public MemoryConsole {
 public:
  void flush() override { shown = dump(); }
  Key wait() override {
    shown = dump();
    return MemoryConsole::wait();
  }
  void pause(int seconds) override {
    shown = dump();
    MemoryConsole::pause(seconds);
  }
  std::string shown;
};

// What the terminal showed when the settings were first opened for writing.
class ShownAtSettingsWrite : public test::FaultyFileOps {
 public:
  explicit ShownAtSettingsWrite(const ShowingConsole& con) : console_(con) {}
  int Open(const std::filesystem::path& file, int flags, mode_t mode) override {
    if (!written && (flags & (O_WRONLY | O_RDWR)) != 0 &&
        (file.filename() == "PERSONAL.DAT" || file.filename() == "tempset.$$$")) {
      written = true;
      shown = console_.shown;
    }
    return FaultyFileOps::Open(file, flags, mode);
  }
  bool written = false;
  std::string shown;

 private:
  const ShowingConsole& console_;
};

TEST(FirstScreen, IsShownBeforeTheDateStampIsWritten) {
  test::TempDir dir;
  PersonalRecord r = PersonalRecord::NewFile("12-01-2026");
  r.setReminderMode(kRemindNever);
  WritePersonalRecord(SystemFileOps(), dir.path() / "PERSONAL.DAT", r);
  for (const char* name : {"2027CWL.DAT", "2027CATS.DAT"}) test::WriteBytes(dir.path() / name, {});

  ShowingConsole console;
  FixedClock clock{"01-02-2027"};
  ShownAtSettingsWrite files{console};
  console.press({Key::Char(27), Key::Char(13)});  // quit, confirmed
  EXPECT_EQ(RunProgram(console, clock, files, dir.path(), {}).status, 0);
  ASSERT_TRUE(files.written) << "the settings file was never written";
  EXPECT_NE(files.shown.find("records for all categories"), std::string::npos)
      << "shown when the stamp was written:\n"
      << files.shown;
  EXPECT_EQ(ReadPersonalRecord(SystemFileOps(), dir.path() / "PERSONAL.DAT").lastStart(),
            "01-02-2027");
}

}  // namespace
}  // namespace coinspring
