// The harness's wait for keys to be taken, on the console probe (which shows
// every key it reads on row 20): once it returns, what each key did is on
// the screen, also for a lone Esc (held a moment for a sequence that might
// follow) and for a key that runs a child command.
#include <string>

#include "e2e/tmux_session.h"

namespace coinspring::e2e {
namespace {

const std::string kProbe = CONSOLE_PROBE_BINARY;

TEST(HarnessWaits, KeysTakenMeansWhatEachKeyDidIsShown) {
  COINSPRING_REQUIRE_TMUX();
  TmuxSession s("exec " + kProbe);
  ASSERT_TRUE(s.waitForLine(20, "#0 no key yet"));
  struct Press {
    const char* key;
    const char* shows;
  };
  const Press presses[] = {{"x", "key ext=0 code=120"},
                           {"Home", "key ext=1 code=71"},
                           {"Escape", "key ext=0 code=27"},
                           {"7", "key ext=0 code=55"}};
  int n = 0;
  for (int round = 0; round < 5; ++round)
    for (const Press& p : presses) {
      s.sendKey(p.key);
      ASSERT_TRUE(s.waitForKeysTaken()) << p.key;
      EXPECT_EQ(s.line(20), "#" + std::to_string(++n) + " " + p.shows);
    }
  // The child command runs while the probe waits for it, not for a key.
  s.sendKey("r");
  ASSERT_TRUE(s.waitForKeysTaken());
  EXPECT_EQ(s.line(21), "run status=3");
  // A program that has ended has taken every key it will.
  s.sendKey("q");
  ASSERT_TRUE(s.waitForKeysTaken());
  EXPECT_FALSE(s.running());
}

}  // namespace
}  // namespace coinspring::e2e
