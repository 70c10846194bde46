// The setup screen in the real program under tmux: the settings changed
// there (a user name, a currency character typed as "£", a passcode) are
// written at once and are in force at the next start.
#include <cstdint>
#include <fstream>
#include <string>
#include <thread>

#include "e2e/tmux_session.h"
#include "support/documented_colors.h"

namespace coinspring::e2e {
namespace {

const std::string kProgram = COINSPRING_BINARY;

// The program started from a shell in a data directory of its own. After
// each run the shell prints "run N tty=same|changed status=S", so that the
// end of each run can be told from the earlier ones.
class ShellRun {
 public:
  ShellRun() : tmux_(TmuxOptions{"/bin/sh", data_.path(), "xterm-256color", 80, 25, {}}) {}

  TmuxSession& tmux() { return tmux_; }
  const std::filesystem::path& data() const { return data_.path(); }

  void start() {
    ++runs_;
    const std::string tag = "run " + std::to_string(runs_);
    tmux_.typeLine("B=$(stty -g); " + kProgram + "; S=$?; [ \"$(stty -g)\" = \"$B\" ] && echo \"" +
                   tag + " tty=same status=$S\" || echo \"" + tag + " tty=changed status=$S\"");
  }

  // The shell is back with the terminal as it was and takes a command.
  void expectShellUsable(const std::string& status) {
    EXPECT_TRUE(tmux_.waitForText("run " + std::to_string(runs_) + " tty=same status=" + status));
    EXPECT_EQ(tmux_.format("#{alternate_on}"), "0");
    tmux_.typeLine("echo typed''back" + std::to_string(runs_));
    EXPECT_TRUE(tmux_.waitForText("\ntypedback" + std::to_string(runs_)));
  }

  // Esc goes alone: with another key right behind it in one write it would
  // be an Alt key.
  void quit() {
    tmux_.sendKey("Escape");
    ASSERT_TRUE(tmux_.waitForText("Really Quit (Y/n)"));
    tmux_.sendKey("Enter");
    expectShellUsable("0");
  }

 private:
  TempDir data_{"coinspring-data"};
  TmuxSession tmux_;
  int runs_ = 0;
};

// A settings file of user "Tester", no passcode, "$", the built-in colours,
// reminders never shown (so the main screen comes at once).
std::string SettingsBytes() {
  std::string b(640, '\0');
  b.replace(0, 28, "Tester                      ");
  b.replace(33, 30, std::string(30, ' '));
  b.replace(63, 30, std::string(30, ' '));
  b[94] = '$';
  for (std::size_t i = 0; i < 16; ++i)
    b[96 + 2 * i] = static_cast<char>(test::kDocumentedDefaultColors[i]);
  b[628] = 1;
  b.replace(630, 10, "01-01-2000");
  return b;
}

std::string ReadAll(const std::filesystem::path& file) {
  std::string bytes(std::filesystem::file_size(file), '\0');
  std::ifstream(file, std::ios::binary)
      .read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

// The text of cells from..from+width-1 of a row (1-based columns).
std::string Cells(TmuxSession& t, int row, int from, int width) {
  std::string out;
  for (int c = from; c < from + width; ++c) {
    std::string ch = t.cellAt(row, c).text;
    out += ch.empty() ? " " : ch;
  }
  return out;
}

TEST(Setup, ChangedSettingsAreWrittenAndAskedForAtTheNextStart) {
  COINSPRING_REQUIRE_TMUX();
  ShellRun p;
  std::ofstream(p.data() / "PERSONAL.DAT", std::ios::binary) << SettingsBytes();
  TmuxSession& t = p.tmux();
  p.start();
  ASSERT_TRUE(t.waitForText("records for all categories"));
  EXPECT_TRUE(t.waitForText("(Totaling $          0.00)"));

  t.sendKey("F10");
  ASSERT_TRUE(t.waitForText("Current User name: Tester"));
  EXPECT_EQ(Cells(t, 2, 6, 2), "╔═");
  EXPECT_EQ(Cells(t, 3, 8, 1), "►");
  EXPECT_EQ(Cells(t, 5, 10, 21), "Current passcode :  0");

  // The user name, typed over the old one.
  t.sendKey("Enter");
  t.type("Ann Example");
  t.sendKey("Enter");
  ASSERT_TRUE(t.waitForText("Current User name: Ann Example"));

  // The currency character, typed as the pound sign.
  t.sendKeys({"Down", "Down", "Down", "Enter"});
  t.type("£");
  t.sendKey("Enter");
  ASSERT_TRUE(t.waitForText("Currency Character = £"));
  EXPECT_EQ(Cells(t, 6, 31, 1), "£");

  // The passcode: typed under its note, never on the screen nor sent to the terminal.
  t.sendKeys({"Down", "Down", "Enter"});
  ASSERT_TRUE(t.waitForText("NOTE: make passcode of numbers 0 through 9 ONLY."));
  t.startOutputLog();
  t.type("2468");
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(t.screen().find("2468"), std::string::npos) << t.screen();
  t.sendKey("Enter");
  ASSERT_TRUE(t.waitForText("Current passcode :  ****"));
  EXPECT_EQ(t.screen().find("2468"), std::string::npos) << t.screen();
  const std::string sent = t.outputLog();
  EXPECT_FALSE(sent.empty());  // the redraw after the passcode was sent
  EXPECT_EQ(sent.find("2468"), std::string::npos);

  // Every change is on disk already.
  const std::string settings = ReadAll(p.data() / "PERSONAL.DAT");
  ASSERT_EQ(settings.size(), 640u);
  EXPECT_EQ(settings.substr(0, 28), "Ann Example                 ");
  EXPECT_EQ(settings.substr(31, 2), std::string("\xA4\x09", 2));  // 2468, little-endian
  EXPECT_EQ(static_cast<unsigned char>(settings[94]), 156);

  // Esc goes back to the main screen, which shows the new currency.
  t.sendKey("Escape");
  ASSERT_TRUE(t.waitForText("records for all categories"));
  EXPECT_TRUE(t.waitForText("(Totaling £          0.00)"));
  p.quit();

  // The next start asks for the passcode, then the main screen shows "£".
  p.start();
  ASSERT_TRUE(t.waitForText("passcode please"));
  t.type("2468");
  t.sendKey("Enter");
  ASSERT_TRUE(t.waitForText("records for all categories"));
  EXPECT_TRUE(t.waitForText("(Totaling £          0.00)"));
  p.quit();

  // Three wrong answers end the program and leave a usable shell.
  p.start();
  ASSERT_TRUE(t.waitForText("passcode please"));
  for (const char* wrong : {"1111", "2222", "3333"}) {
    t.type(wrong);
    t.sendKey("Enter");
  }
  ASSERT_TRUE(t.waitForText("Sorry. (Three strikes and 'yer OUT!)"));
  p.expectShellUsable("1");
  EXPECT_EQ(ReadAll(p.data() / "PERSONAL.DAT").substr(31, 2), std::string("\xA4\x09", 2));
}

}  // namespace
}  // namespace coinspring::e2e
