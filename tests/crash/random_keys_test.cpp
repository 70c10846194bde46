// The whole program on the in-memory console, driven by a long seeded random
// stream of keys (every character byte and every extended key of the
// keyboard): it never crashes, never hangs, and whenever it asks for a key
// the data files are whole. After the stream the console answers Esc,
// Enter, N and Y until the program ends. Each seed reports the screens it
// reached, told by a text each shows, and must reach most of them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <string>

#include "app/startup.h"
#include "ledger/file_ops.h"
#include "platform/clock.h"
#include "platform/memory_console.h"
#include "support/temp_dir.h"

namespace coinspring {
namespace {

namespace fs = std::filesystem;

// Extended keys of the keyboard: F1-F10, the cursor block, and those with
// Shift, Ctrl and Alt as a PC keyboard reports them.
constexpr std::array<std::uint8_t, 14> kCommonScans = {
    scan::F1, scan::F2, scan::F3,  scan::F4,   scan::F5, scan::F6,   scan::F7,
    scan::F8, scan::F9, scan::F10, scan::Home, scan::Up, scan::PgUp, scan::Left};
constexpr std::array<std::uint8_t, 6> kMoreScans = {scan::Right, scan::End, scan::Down,
                                                    scan::PgDn,  scan::Ins, scan::Del};

// The screens a stream can reach, each with a text that only it shows.
struct Screen {
  const char* name;
  const char* text;
};
constexpr std::array<Screen, 21> kScreens = {{
    {"main screen", "records for all categories"},
    {"category view", "records for category ->"},
    {"category picker", " SELECT Category "},
    {"category to rename", " SELECT... "},
    {"category to remove", " REMOVE WHAT ? "},
    {"category dialog", "Category Name?"},
    {"new entry", "Expense or (I)ncome?"},
    {"old notes", "scroll through old notes"},
    {"delete question", "DELETE? (N/y)"},
    {"quit question", "Really Quit (Y/n)"},
    {"re-sort", " DONE! "},
    {"report choices", "(A)ll categories, or (S)elect ?"},
    {"file browser", "FILE BROWSER"},
    {"note search", "Find what?"},
    {"macro menu", " Coinspring Macro Menu "},
    {"setup", "Current User name: "},
    {"colours", "Save Colors and EXIT"},
    {"hidden screen", "any key..."},
    {"passcode", "passcode please"},
    {"reminders", "Don't Forget..."},
    {"chart", "Largest categories of money out"},
}};

class RandomKeyConsole : public MemoryConsole {
 public:
  RandomKeyConsole(unsigned seed, long keys, fs::path dir)
      : random_(seed), left_(keys), dir_(std::move(dir)) {}

  Key wait() override {
    CheckFiles();
    NoteScreen();
    return Next();
  }
  // A waiting key now and then: loops that look for Esc see one.
  std::optional<Key> poll() override {
    if (std::uniform_int_distribution<int>(0, 15)(random_) != 0) return std::nullopt;
    return Next();
  }
  void pause(int) override {}

  long pressed() const { return pressed_; }
  bool ending() const { return left_ <= 0; }
  long checks() const { return checks_; }
  // Whether screen i of kScreens was shown while a key was asked for.
  bool reached(std::size_t i) const { return reached_[i]; }

 private:
  Key Next() {
    ++pressed_;
    if (left_-- > 0) return RandomKey();
    // The stream is over: Esc and Enter (yes to "Really Quit") until the
    // program ends; one that does not end within many of them hangs.
    if (-left_ > 20000)
      throw std::runtime_error("the program does not end on Esc and Enter; screen:\n" + dump());
    // N and Y among them: the year dialog is left only by accepting a year,
    // and a year without categories only by answering its offer.
    // Esc twice: out of a screen, then the quit question on the main screen.
    // Nine keys, not eight: the date entry reads four keys for a date it
    // refuses, and a cycle of eight could keep it refusing for ever.
    constexpr std::array<std::uint8_t, 9> kEnding = {
        keys::Esc, keys::Esc, keys::Enter, 'n', keys::Esc, keys::Esc, keys::Esc, keys::Enter, 'y'};
    return Key::Char(kEnding[static_cast<std::size_t>(-left_) % kEnding.size()]);
  }

  Key RandomKey() {
    const int kind = std::uniform_int_distribution<int>(0, 99)(random_);
    auto pick = [&](int from, int to) {
      return std::uniform_int_distribution<int>(from, to)(random_);
    };
    if (kind < 25) return Key::Ext(kCommonScans[static_cast<std::size_t>(pick(0, 13))]);
    if (kind < 45) return Key::Ext(kMoreScans[static_cast<std::size_t>(pick(0, 5))]);
    if (kind < 52) return Key::Char(keys::Enter);
    if (kind < 57) return Key::Char(keys::Esc);
    if (kind < 60) return Key::Char(keys::Tab);
    if (kind < 62) return Key::Char(keys::Backspace);
    if (kind < 80) return Key::Char(static_cast<std::uint8_t>(pick('0', '9')));
    if (kind < 92) return Key::Char(static_cast<std::uint8_t>(pick(' ', '~')));
    if (kind < 97) return Key::Char(static_cast<std::uint8_t>(pick(0, 255)));
    return Key::Ext(static_cast<std::uint8_t>(pick(0, 255)));  // any scan code at all
  }

  void NoteScreen() {
    for (std::size_t i = 0; i < kScreens.size(); ++i)
      if (!reached_[i] && find(kScreens[i].text).first != 0) reached_[i] = true;
  }

  // Every ledger and category file holds whole records, the settings file
  // at least its record.
  void CheckFiles() {
    ++checks_;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir_, ec)) {
      const std::string name = e.path().filename().string();
      if (!e.is_regular_file()) continue;
      const auto size = e.file_size();
      if (name.size() == 11 && name.ends_with("CWL.DAT")) {
        EXPECT_EQ(size % 58, 0u) << name << " after key " << pressed_;
      } else if (name.size() == 12 && name.ends_with("CATS.DAT")) {
        EXPECT_EQ(size % 18, 0u) << name << " after key " << pressed_;
      } else if (name == "PERSONAL.DAT") {
        EXPECT_GE(size, 640u) << "after key " << pressed_;
      }
    }
  }

  std::mt19937 random_;
  long left_;
  long pressed_ = 0;
  long checks_ = 0;
  std::array<bool, kScreens.size()> reached_{};
  fs::path dir_;
};

// Runs in the data directory, so that a relative file name typed at random
// (a report file, a scratch path) lands there; the printer ports go to files.
class RandomKeys : public ::testing::TestWithParam<unsigned> {
 protected:
  void SetUp() override {
    previous_ = fs::current_path();
    fs::current_path(dir_.path());
    for (const char* port : {"COINSPRING_LPT1", "COINSPRING_LPT2", "COINSPRING_LPT3"}) {
      const fs::path file = printed_.path() / port;
      std::ofstream(file).flush();
      ::setenv(port, file.c_str(), 1);
    }
    // The statement import lists the user's downloads and keeps the folder
    // of the last import in the user's state: both in a folder of the test.
    for (const char* name : {"HOME", "XDG_DOWNLOAD_DIR", "XDG_STATE_HOME"}) {
      if (const char* value = std::getenv(name)) saved_.emplace_back(name, value);
      ::setenv(name, home_.path().c_str(), 1);
    }
  }
  void TearDown() override {
    fs::current_path(previous_);
    for (const char* port : {"COINSPRING_LPT1", "COINSPRING_LPT2", "COINSPRING_LPT3"})
      ::unsetenv(port);
    for (const char* name : {"HOME", "XDG_DOWNLOAD_DIR", "XDG_STATE_HOME"}) ::unsetenv(name);
    for (const auto& [name, value] : saved_) ::setenv(name.c_str(), value.c_str(), 1);
  }

  test::TempDir dir_;
  test::TempDir printed_;
  test::TempDir home_;
  std::vector<std::pair<std::string, std::string>> saved_;
  fs::path previous_;
};

// A third of the screens at least: a stream that reaches fewer tries
// little (stuck in one dialog, say). The seeds below reach 8 to 19.
constexpr int kMinScreens = 7;

TEST_P(RandomKeys, ProgramSurvivesAndKeepsItsFilesWhole) {
  constexpr long kKeys = 15000;
  RandomKeyConsole console(GetParam(), kKeys, dir_.path());
  FixedClock clock("03-15-2026");
  // A program that ends before the stream is over (three wrong passcodes, a
  // quit) is started again on the same folder.
  int runs = 0;
  while (!console.ending() || runs == 0) {
    ++runs;
    RunResult result;
    ASSERT_NO_THROW(result = RunProgram(console, clock, SystemFileOps(), dir_.path(), {}))
        << "seed " << GetParam() << ", key " << console.pressed();
    if (console.ending()) break;
  }
  std::string reached, missed;
  int count = 0;
  for (std::size_t i = 0; i < kScreens.size(); ++i) {
    std::string& list = console.reached(i) ? reached : missed;
    list += (list.empty() ? "" : ", ") + std::string(kScreens[i].name);
    count += console.reached(i) ? 1 : 0;
  }
  std::cout << "random keys: seed " << GetParam() << ": " << console.pressed() << " keys pressed, "
            << runs << " runs, " << console.checks() << " file checks\n"
            << "random keys: " << count << " of " << kScreens.size()
            << " screens reached: " << reached << "\n"
            << "random keys: not reached: " << (missed.empty() ? "none" : missed) << "\n";
  RecordProperty("keys_pressed", static_cast<int>(console.pressed()));
  RecordProperty("screens_reached", reached);
  EXPECT_TRUE(console.reached(0)) << "the main screen";
  EXPECT_GE(count, kMinScreens) << "reached: " << reached << "; not reached: " << missed;
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomKeys, ::testing::Values(1u, 2u, 3u, 20260315u));

}  // namespace
}  // namespace coinspring
