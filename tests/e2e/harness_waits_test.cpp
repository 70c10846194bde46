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

// A program that computes a while before it reads (its process running, or
// ready to run on a busy machine, not blocked anywhere) has not yet taken
// the keys.
TEST(HarnessWaits, KeysTakenWaitsForAProgramThatComputesFirst) {
  COINSPRING_REQUIRE_TMUX();
  TmuxSession s(
      "exec sh -c 'i=0; while [ $i -lt 1000000 ]; do i=$((i+1)); done; echo computed; read x'");
  ASSERT_TRUE(s.waitForKeysTaken(20s));
  EXPECT_NE(s.screen().find("computed"), std::string::npos) << s.screen();
}

}  // namespace
}  // namespace coinspring::e2e
