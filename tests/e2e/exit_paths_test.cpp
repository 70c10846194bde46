// The real program under tmux on the ways out that are not its own: every
// signal that ends it leaves the shell a cooked terminal on the normal
// screen with the cursor shown; SIGPIPE and SIGXFSZ do not end it, so a
// file-size limit turns into a failed write with its box.
#include <signal.h>

#include <ostream>
#include <string>

#include "e2e/program_harness.h"
#include "e2e/tmux_session.h"

namespace coinspring::e2e {
namespace {

struct EndingSignal {
  int number;
  const char* name;
  // An interactive shell whose job died of SIGINT drops the rest of the
  // command line, as if it had been interrupted itself.
  bool shellDropsTheLine = false;
};

void PrintTo(const EndingSignal& sig, std::ostream* os) { *os << "SIG" << sig.name; }

class EndingSignalTest : public ::testing::TestWithParam<EndingSignal> {};

// Starts the program on an empty ledger and waits for its main screen.
void StartToTheMainScreen(Program& p) {
  TmuxSession& t = p.tmux();
  p.start();
  ASSERT_TRUE(t.waitUntil([&] { return t.format("#{alternate_on}") == "1"; }, "full screen"));
  ASSERT_TRUE(t.waitForText("records for all categories"));
}

// The terminal modes a shell needs, as `stty -a` shows them.
void ExpectCookedModes(TmuxSession& t) {
  t.typeLine(
      "clear; stty -a | tr ' ' '\\n' | grep -x -e icanon -e echo -e -icanon -e -echo | "
      "tr '\\n' ' '; echo '<modes'");
  EXPECT_TRUE(t.waitForText("icanon echo <modes")) << t.screen();
}

TEST_P(EndingSignalTest, GivesTheTerminalBackAndEndsByTheSignal) {
  COINSPRING_REQUIRE_TMUX();
  const EndingSignal sig = GetParam();
  Program p;
  p.writeSettings(0, 1);
  TmuxSession& t = p.tmux();
  t.typeLine("ulimit -c 0");  // no core files from SIGQUIT, SIGABRT, SIGSYS...
  StartToTheMainScreen(p);
  ASSERT_EQ(t.format("#{cursor_flag}"), "0") << "the program hides the cursor";

  t.signalForeground(sig.number);
  if (sig.shellDropsTheLine) {
    ASSERT_TRUE(t.waitUntil([&] { return t.format("#{alternate_on}") == "0"; }, "normal screen"));
    t.typeLine("[ \"$(stty -g)\" = \"$B\" ] && echo tty''=same || echo tty''=changed");
    EXPECT_TRUE(t.waitForText("\ntty=same"));
  } else {
    p.expectShellUsable(std::to_string(128 + sig.number));
  }
  EXPECT_EQ(t.format("#{cursor_flag}"), "1") << "the cursor is still hidden";
  ExpectCookedModes(t);
}

INSTANTIATE_TEST_SUITE_P(
    Signals, EndingSignalTest,
    ::testing::Values(EndingSignal{SIGHUP, "HUP"}, EndingSignal{SIGINT, "INT", true},
                      EndingSignal{SIGQUIT, "QUIT"}, EndingSignal{SIGTERM, "TERM"},
                      EndingSignal{SIGUSR1, "USR1"}, EndingSignal{SIGUSR2, "USR2"},
                      EndingSignal{SIGALRM, "ALRM"}, EndingSignal{SIGXCPU, "XCPU"},
                      EndingSignal{SIGVTALRM, "VTALRM"}, EndingSignal{SIGPROF, "PROF"},
                      EndingSignal{SIGIO, "IO"}, EndingSignal{SIGSYS, "SYS"},
                      EndingSignal{SIGTRAP, "TRAP"}, EndingSignal{SIGABRT, "ABRT"},
                      EndingSignal{SIGPWR, "PWR"}, EndingSignal{SIGSTKFLT, "STKFLT"},
                      EndingSignal{SIGRTMIN + 3, "RTMIN3"}),
    [](const ::testing::TestParamInfo<EndingSignal>& param) { return param.param.name; });

TEST(ProgramExit, SignalsOfFailedWritesLeaveItRunning) {
  COINSPRING_REQUIRE_TMUX();
  Program p;
  p.writeSettings(0, 1);
  TmuxSession& t = p.tmux();
  StartToTheMainScreen(p);
  for (int sig : {SIGPIPE, SIGXFSZ}) {
    SCOPED_TRACE(sig);
    t.signalForeground(sig);
    // A key sent after the signal is answered: the signal was taken first.
    t.sendKey("Tab");
    ASSERT_TRUE(t.waitForText("<F9>YEAR"));
    t.sendKey("Tab");
    ASSERT_TRUE(t.waitForText("<TAB>OPTIONS"));
    EXPECT_TRUE(t.running());
    EXPECT_EQ(t.screen().find("tty="), std::string::npos) << "the program ended";
    EXPECT_EQ(t.format("#{alternate_on}"), "1");
  }
  // Still answering keys.
  t.sendKey("F5");
  ASSERT_TRUE(t.waitForText(" DONE! "));
  ASSERT_TRUE(t.waitForTextGone(" DONE! "));
  p.quit();
}

TEST(ProgramExit, AFileSizeLimitFailsTheReSortWithItsBoxAndTheLedgerKept) {
  COINSPRING_REQUIRE_TMUX();
  Program p;
  p.writeSettings(0, 1);
  const std::string year = ThisYear(), yy = year.substr(2);
  // 3,000 entries in rising date order (174,000 bytes): a re-sort moves
  // them all and writes the whole file again.
  std::string bytes;
  for (int i = 0; i < 3000; ++i) {
    const int day = i * 336 / 3000;
    const int month = day / 28 + 1, dom = day % 28 + 1;
    char date[9];
    std::snprintf(date, sizeof date, "%02d-%02d-%s", month, dom, yy.c_str());
    bytes += LedgerBytes(date, "FO", -10000 - i, "entry " + std::to_string(i));
  }
  const auto ledger = p.data() / (year + "CWL.DAT");
  WriteFile(ledger, bytes);
  TmuxSession& t = p.tmux();
  // 100 blocks: 51,200 bytes in the shell's 512-byte blocks (102,400 in
  // 1 KiB ones), well below the ledger's size.
  t.typeLine("ulimit -f 100");
  StartToTheMainScreen(p);
  ASSERT_TRUE(t.waitForText("3000  " + year + " records"));

  t.sendKey("F5");
  ASSERT_TRUE(t.waitForText("File too large", 20s));
  EXPECT_TRUE(t.running());
  EXPECT_EQ(ReadText(ledger), bytes);
  EXPECT_FALSE(std::filesystem::exists(p.data() / "tempsort.$$$"));

  t.sendKey("x");
  ASSERT_TRUE(t.waitForTextGone("File too large"));
  ASSERT_TRUE(t.waitForText("records for all categories"));
  p.quit();
  EXPECT_EQ(ReadText(ledger), bytes);
  EXPECT_FALSE(std::filesystem::exists(p.data() / "tempsort.$$$"));
}

}  // namespace
}  // namespace coinspring::e2e
