// The setup screen in the real program under tmux: the settings changed
// there (a user name, a currency character typed as "£", a passcode) are
// written at once and are in force at the next start.
#include <cstdint>
#include <string>

#include "e2e/program_harness.h"

namespace coinspring::e2e {
namespace {

TEST(Setup, ChangedSettingsAreWrittenAndAskedForAtTheNextStart) {
  COINSPRING_REQUIRE_TMUX();
  Program p;
  p.writeSettings(0, 1);  // user "Tester", no passcode, "$", no reminders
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
  ASSERT_TRUE(t.waitForKeysTaken());
  EXPECT_EQ(t.screen().find("2468"), std::string::npos) << t.screen();
  t.sendKey("Enter");
  ASSERT_TRUE(t.waitForText("Current passcode :  ****"));
  EXPECT_EQ(t.screen().find("2468"), std::string::npos) << t.screen();
  const std::string sent = t.outputLog();
  EXPECT_FALSE(sent.empty());  // the redraw after the passcode was sent
  EXPECT_EQ(sent.find("2468"), std::string::npos);

  // Every change is on disk already.
  const std::string settings = ReadText(p.data() / "PERSONAL.DAT");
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
  EXPECT_EQ(ReadText(p.data() / "PERSONAL.DAT").substr(31, 2), std::string("\xA4\x09", 2));
}

}  // namespace
}  // namespace coinspring::e2e
