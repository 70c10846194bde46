// The real terminal console under tmux, through the probe program: glyphs,
// colours, key decoding under several TERMs, resize, cursor shapes, child
// commands, pauses, polling, and the terminal restored on every way out.
#include <signal.h>
#include <sys/types.h>

#include <regex>
#include <string>
#include <vector>

#include "e2e/tmux_session.h"
#include "platform/console.h"

namespace coinspring::e2e {
namespace {

const std::string kProbe = CONSOLE_PROBE_BINARY;

// The probe started from an interactive shell, so that what the shell finds
// after the probe ended can be checked: the command line compares the
// terminal modes before and after and prints the exit status.
class ProbeInShell {
 public:
  explicit ProbeInShell(std::string term = "xterm-256color")
      : session_("/bin/sh", std::move(term)) {
    session_.typeLine("B=$(stty -g); " + kProbe);
  }
  TmuxSession& session() { return session_; }

  ::testing::AssertionResult started() {
    auto r = session_.waitForText("console probe pid=");
    if (!r) return r;
    std::smatch m;
    std::string first = session_.line(1);
    if (!std::regex_search(first, m, std::regex("pid=([0-9]+)")))
      return ::testing::AssertionFailure() << "no pid on row 1: " << first;
    pid_ = std::stoi(m[1]);
    if (session_.foregroundProcessGroup() != pid_)
      return ::testing::AssertionFailure()
             << "the pane's foreground is " << session_.foregroundProcessGroup()
             << ", not the probe";
    return session_.waitForLine(20, "#0 no key yet");
  }
  pid_t pid() const { return pid_; }

  // After the probe ended: the shell saw the same terminal modes as before,
  // the probe's exit status, and it echoes what is typed.
  void expectShellUsable(const std::string& status) {
    ASSERT_TRUE(session_.waitUntil([&] { return session_.foregroundCommand() == "sh"; },
                                   "the shell did not get the terminal back"));
    session_.typeLine(
        "S=$?; [ \"$(stty -g)\" = \"$B\" ] && echo \"tty=same status=$S\" ||"
        " echo \"tty=changed status=$S\"");
    EXPECT_TRUE(session_.waitForText("tty=same status=" + status));
    EXPECT_EQ(session_.format("#{alternate_on}"), "0");
    EXPECT_EQ(session_.format("#{cursor_flag}"), "1");
    session_.typeLine("echo typed''back");
    EXPECT_TRUE(session_.waitForText("echo typed''back"));  // the shell echoes input
    EXPECT_TRUE(session_.waitForText("\ntypedback"));       // and runs it
  }

 private:
  TmuxSession session_;
  pid_t pid_ = 0;
};

// The probe alone in the pane, counting the keys it has shown.
class Probe {
 public:
  explicit Probe(std::string term = "xterm-256color")
      : session_("exec " + kProbe, std::move(term)) {}
  // The probe with more environment for its pane.
  explicit Probe(std::vector<std::pair<std::string, std::string>> environment)
      : session_(
            TmuxOptions{"exec " + kProbe, {}, "xterm-256color", 80, 25, std::move(environment)}) {}
  TmuxSession& session() { return session_; }
  ::testing::AssertionResult started() { return session_.waitForLine(20, "#0 no key yet"); }

  // Sends a key (tmux name) and waits for the probe to show what it read.
  ::testing::AssertionResult press(std::string_view name, bool extended, int code) {
    session_.sendKey(name);
    return shows(extended, code);
  }
  ::testing::AssertionResult typeText(std::string_view text, bool extended, int code) {
    session_.type(text);
    return shows(extended, code);
  }
  ::testing::AssertionResult shows(bool extended, int code) {
    ++keys_;
    return session_.waitForLine(20, "#" + std::to_string(keys_) + " key ext=" +
                                        (extended ? "1" : "0") + " code=" + std::to_string(code));
  }

 private:
  TmuxSession session_;
  int keys_ = 0;
};

TEST(ConsoleProbe, GlyphsComeOutAsTheirUnicodeCharacters) {
  COINSPRING_REQUIRE_TMUX();
  Probe probe;
  ASSERT_TRUE(probe.started());
  auto lines = probe.session().lines();
  ASSERT_GE(lines.size(), 25u) << probe.session().screen();
  EXPECT_EQ(lines[1], "╔════╗");
  EXPECT_EQ(lines[2], "║box ║");
  EXPECT_EQ(lines[3], "╚════╝");
  EXPECT_EQ(lines[5], "glyphs: ░▒▓█ ►↑↓→← ♦");
  // The whole code page, 32 codes a row, as the PC shows it: code 0 as a
  // blank, 1-31 and 127 as the PC's symbols, 201 as U+2554 "╔" and so on,
  // 255 as the no-break space U+00A0.
  const char* const kCodePage[8] = {
      "  0: ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼|",  " 32: !\"#$%&'()*+,-./0123456789:;<=>?|",
      " 64:@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_|", " 96:`abcdefghijklmnopqrstuvwxyz{|}~⌂|",
      "128:ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒ|",  "160:áíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐|",
      "192:└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀|",  "224:αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0|",
  };
  for (std::size_t r = 0; r < 8; ++r)
    EXPECT_EQ(lines[8 + r], kCodePage[r]) << "codes " << r * 32 << " to " << r * 32 + 31;
  // The last cell of row 25 is written without scrolling the screen.
  EXPECT_EQ(lines[24], std::string(79, ' ') + "*");
  EXPECT_NE(lines[0].find("console probe pid="), std::string::npos);
}

struct ColorCase {
  std::string term;
  int lightRedFg;
  bool lightRedBold;
  int whiteFg;
  bool whiteBold;
};

class ConsoleProbeColors : public ::testing::TestWithParam<ColorCase> {};

TEST_P(ConsoleProbeColors, DosColoursBecomeTheMatchingTerminalColours) {
  COINSPRING_REQUIRE_TMUX();
  const ColorCase& c = GetParam();
  if (!TerminfoAvailable(c.term)) GTEST_SKIP() << "no terminfo entry for " << c.term;
  Probe probe(c.term);
  ASSERT_TRUE(probe.started());
  auto rows = probe.session().styledScreen();
  ASSERT_GE(rows.size(), 7u);
  const auto& row = rows[6];
  ASSERT_GE(row.size(), 35u) << probe.session().screenWithColors();
  // DOS 1 is blue (ANSI 4), DOS 4 is red (ANSI 1).
  EXPECT_EQ(row[0].text, "b");
  EXPECT_EQ(row[0].fg, 4);
  EXPECT_FALSE(row[0].bold);
  EXPECT_EQ(row[5].text, "r");
  EXPECT_EQ(row[5].fg, 1);
  EXPECT_EQ(row[5].bg, 0);
  // DOS 12, light red: bright red, or red in bold on 8 colours.
  EXPECT_EQ(row[9].text, "l");
  EXPECT_EQ(row[9].fg, c.lightRedFg);
  EXPECT_EQ(row[9].bold, c.lightRedBold);
  // DOS 15 on 1: white on blue.
  EXPECT_EQ(row[18].text, "w");
  EXPECT_EQ(row[18].fg, c.whiteFg);
  EXPECT_EQ(row[18].bold, c.whiteBold);
  EXPECT_EQ(row[18].bg, 4);
  // A bar of full blocks in light grey on light grey: text in its own
  // background colour is drawn as a blank, so it looks the same.
  EXPECT_EQ(row[32].text, " ");
  EXPECT_EQ(row[32].bg, 7);
  // Light grey on black (the plain text) is explicit, not the default colours.
  EXPECT_EQ(rows[0][0].fg, 7);
  EXPECT_EQ(rows[0][0].bg, 0);
}

INSTANTIATE_TEST_SUITE_P(Terms, ConsoleProbeColors,
                         ::testing::Values(ColorCase{"xterm-256color", 9, false, 15, false},
                                           ColorCase{"screen", 1, true, 7, true}),
                         [](const auto& param_info) {
                           std::string n = param_info.param.term;
                           for (char& ch : n)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

struct KeyCase {
  const char* name;  // as tmux calls it
  bool extended;
  int code;
};

constexpr KeyCase kKeys[] = {
    {"Home", true, 71},   {"End", true, 79},     {"PPage", true, 73}, {"NPage", true, 81},
    {"F1", true, 59},     {"F2", true, 60},      {"F4", true, 62},    {"F5", true, 63},
    {"F10", true, 68},    {"Up", true, 72},      {"Down", true, 80},  {"Left", true, 75},
    {"Right", true, 77},  {"IC", true, 82},      {"DC", true, 83},    {"BSpace", false, 8},
    {"Enter", false, 13}, {"Escape", false, 27}, {"Tab", false, 9},   {"C-c", false, 3},
    {"C-h", false, 8},    {"C-j", false, 13},    {"b", false, 98},
};

class ConsoleProbeKeys : public ::testing::TestWithParam<std::string> {};

TEST_P(ConsoleProbeKeys, KeysDecodeToTheProgramsKeys) {
  COINSPRING_REQUIRE_TMUX();
  if (!TerminfoAvailable(GetParam())) GTEST_SKIP() << "no terminfo entry for " << GetParam();
  Probe probe(GetParam());
  ASSERT_TRUE(probe.started());
  for (const KeyCase& k : kKeys) ASSERT_TRUE(probe.press(k.name, k.extended, k.code)) << k.name;
  // Typed non-ASCII text arrives as code page 437; what the code page lacks
  // (the euro sign, a Polish letter, a CJK character) arrives as the one key
  // that says so, never as nothing and never in pieces.
  ASSERT_TRUE(probe.typeText("é", false, 130));
  ASSERT_TRUE(probe.typeText("½", false, 171));
  ASSERT_TRUE(probe.typeText("£", false, 156));
  for (const char* lacking : {"€", "Ż", "日"})
    ASSERT_TRUE(probe.typeText(lacking, true, scan::Unstorable)) << lacking;
  ASSERT_TRUE(probe.typeText("z", false, 'z'));
}

// Keys the program has no use for, and sequences that no key sends: none of
// them may reach the program in parts (an Esc, then letters). Each is
// followed by a "b", which must be the next key shown.
TEST_P(ConsoleProbeKeys, UnknownKeysAndSequencesNeverArrive) {
  COINSPRING_REQUIRE_TMUX();
  if (!TerminfoAvailable(GetParam())) GTEST_SKIP() << "no terminfo entry for " << GetParam();
  Probe probe(GetParam());
  ASSERT_TRUE(probe.started());
  TmuxSession& s = probe.session();
  // As tmux sends them: keypad 5 in the keypad mode the console asks for is
  // ESC O u, Ctrl+Up ESC [ 1 ; 5 A, Alt+Left ESC [ 1 ; 3 D.
  for (const char* key : {"KP5", "C-Up", "M-Left", "S-F1", "F11", "F12", "C-Home", "BTab"}) {
    s.sendKey(key);
    ASSERT_TRUE(probe.press("b", false, 'b')) << "after " << key;
  }
  for (const char* bytes :
       {"\033Ou", "\033[200~", "\033[201~", "\033[1;5A", "\033O2P", "\033[?1;2c"}) {
    s.sendBytes(bytes);
    ASSERT_TRUE(probe.press("b", false, 'b')) << "after ESC" << (bytes + 1);
  }
  // A lone Esc is still Esc.
  ASSERT_TRUE(probe.press("Escape", false, 27));
}

// An Esc and another key in one write (a fast typist over ssh, pasted keys,
// or Alt with the key, which sends the same bytes) are both keys, the Esc
// first.
TEST_P(ConsoleProbeKeys, AnEscWithAnotherKeyInOneWriteIsBothKeys) {
  COINSPRING_REQUIRE_TMUX();
  if (!TerminfoAvailable(GetParam())) GTEST_SKIP() << "no terminfo entry for " << GetParam();
  Probe probe(GetParam());
  ASSERT_TRUE(probe.started());
  TmuxSession& s = probe.session();
  struct Pair {
    const char* what;
    const char* key;    // a tmux key name, or nullptr
    const char* bytes;  // else these bytes, in one write
    bool extended;
    int code;
  };
  const Pair pairs[] = {
      {"Alt+x", "M-x", nullptr, false, 'x'},
      {"Alt+X", "M-X", nullptr, false, 'X'},
      {"Alt+1", "M-1", nullptr, false, '1'},
      {"Alt+Enter", "M-Enter", nullptr, false, 13},
      {"Alt+Backspace", "M-BSpace", nullptr, false, 8},
      {"Esc and Enter", nullptr, "\033\r", false, 13},
      {"Esc and F6", nullptr, "\033\033[17~", true, 64},
      {"Esc and Up", nullptr, "\033\033[A", true, 72},
      {"Esc and e acute", nullptr, "\033\xC3\xA9", false, 130},
  };
  int shown = 0;
  for (const Pair& p : pairs) {
    if (p.key != nullptr)
      s.sendKey(p.key);
    else
      s.sendBytes(p.bytes);
    shown += 2;
    const std::string number = "#" + std::to_string(shown);
    ASSERT_TRUE(s.waitForLine(
        20, number + " key ext=" + (p.extended ? "1" : "0") + " code=" + std::to_string(p.code)))
        << p.what;
    EXPECT_EQ(s.line(19), "#" + std::to_string(shown - 1) + " key ext=0 code=27") << p.what;
  }
}

INSTANTIATE_TEST_SUITE_P(Terms, ConsoleProbeKeys,
                         ::testing::Values("xterm-256color", "screen", "tmux-256color"),
                         [](const auto& param_info) {
                           std::string n = param_info.param;
                           for (char& ch : n)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

// The probe's locale says nothing of UTF-8: the console reads and writes
// UTF-8 all the same (the terminal, tmux, speaks it).
TEST(ConsoleProbe, TypedCharactersAndGlyphsInAPlainLocale) {
  COINSPRING_REQUIRE_TMUX();
  Probe probe({{"LC_ALL", "C"}, {"LANG", "C"}, {"LC_CTYPE", "C"}});
  ASSERT_TRUE(probe.started());
  EXPECT_EQ(probe.session().line(2), "╔════╗");
  ASSERT_TRUE(probe.typeText("£", false, 156));
  ASSERT_TRUE(probe.typeText("é", false, 130));
  ASSERT_TRUE(probe.typeText("½", false, 171));
  ASSERT_TRUE(probe.typeText("€", true, scan::Unstorable));
  ASSERT_TRUE(probe.typeText("z", false, 'z'));
}

TEST(ConsoleProbe, ResizeShowsTheSizeMessageAndRepaintsWhenBigEnough) {
  COINSPRING_REQUIRE_TMUX();
  Probe probe;
  ASSERT_TRUE(probe.started());
  TmuxSession& s = probe.session();
  s.resize(60, 20);
  ASSERT_TRUE(s.waitForText("Please make the terminal at least 80x25"));
  EXPECT_EQ(s.screen().find("glyphs:"), std::string::npos) << s.screen();
  // Keys typed meanwhile are dropped: the screen they would act on is not
  // shown. A resize is no key either.
  s.sendKey("Home");
  s.type("x");
  ASSERT_TRUE(s.waitForKeysTaken());
  s.resize(80, 25);
  ASSERT_TRUE(s.waitForText("glyphs: ░▒▓█ ►↑↓→← ♦"));
  EXPECT_TRUE(s.waitForTextGone("Please make"));
  EXPECT_EQ(s.line(20), "#0 no key yet");
  ASSERT_TRUE(probe.press("Home", true, 71));
  // A larger terminal shows the screen at its top left, nothing beyond it.
  s.resize(100, 30);
  ASSERT_TRUE(s.waitForLine(25, std::string(79, ' ') + "*"));
  auto lines = s.lines();
  ASSERT_GE(lines.size(), 25u);
  for (std::size_t i = 25; i < lines.size(); ++i) EXPECT_EQ(lines[i], "") << "row " << i + 1;
  EXPECT_EQ(lines[5], "glyphs: ░▒▓█ ►↑↓→← ♦");
  ASSERT_TRUE(probe.press("End", true, 79));
}

TEST(ConsoleProbe, QuitLeavesTheShellUsable) {
  COINSPRING_REQUIRE_TMUX();
  ProbeInShell probe;
  ASSERT_TRUE(probe.started());
  probe.session().sendKey("q");
  probe.expectShellUsable("0");
}

TEST(ConsoleProbe, ExitStatusIsZeroAfterQuit) {
  COINSPRING_REQUIRE_TMUX();
  Probe probe;
  ASSERT_TRUE(probe.started());
  probe.session().sendKey("q");
  ASSERT_TRUE(probe.session().waitForExit());
  EXPECT_EQ(probe.session().exitStatus(), 0);
}

struct SignalCase {
  int signal;
  const char* name;
};

class ConsoleProbeSignals : public ::testing::TestWithParam<SignalCase> {};

TEST_P(ConsoleProbeSignals, SignalRestoresTheTerminalAndKillsWithThatSignal) {
  COINSPRING_REQUIRE_TMUX();
  const SignalCase& c = GetParam();
  {
    ProbeInShell probe;
    ASSERT_TRUE(probe.started());
    probe.session().signalForeground(c.signal);
    probe.expectShellUsable(std::to_string(128 + c.signal));
  }
  // Without a shell around it, tmux sees the signal itself.
  Probe alone;
  ASSERT_TRUE(alone.started());
  std::smatch m;
  std::string first = alone.session().line(1);
  ASSERT_TRUE(std::regex_search(first, m, std::regex("pid=([0-9]+)"))) << first;
  ASSERT_EQ(::kill(std::stoi(m[1]), c.signal), 0);
  ASSERT_TRUE(alone.session().waitForExit());
  EXPECT_EQ(alone.session().exitSignal(), c.signal)
      << alone.session().format("status=#{pane_dead_status} signal=#{pane_dead_signal}");
}

INSTANTIATE_TEST_SUITE_P(Signals, ConsoleProbeSignals,
                         ::testing::Values(SignalCase{SIGTERM, "SIGTERM"},
                                           SignalCase{SIGHUP, "SIGHUP"},
                                           SignalCase{SIGINT, "SIGINT"}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

struct CrashCase {
  const char* key;
  const char* name;
  int status;  // as the shell reports it; 0: any failure
};

class ConsoleProbeCrashes : public ::testing::TestWithParam<CrashCase> {};

TEST_P(ConsoleProbeCrashes, CrashRestoresTheTerminal) {
  COINSPRING_REQUIRE_TMUX();
  const CrashCase& c = GetParam();
  ProbeInShell probe;
  ASSERT_TRUE(probe.started());
  probe.session().sendKey(c.key);
  probe.expectShellUsable(c.status != 0 ? std::to_string(c.status) : "");
  EXPECT_EQ(probe.session().screen().find("tty=same status=0\n"), std::string::npos);
}

#ifdef COINSPRING_E2E_SANITIZED
// The address sanitizer takes the segmentation fault and exits with status 1.
constexpr int kSegvStatus = 0;
#else
constexpr int kSegvStatus = 128 + SIGSEGV;
#endif

INSTANTIATE_TEST_SUITE_P(Crashes, ConsoleProbeCrashes,
                         ::testing::Values(CrashCase{"a", "Abort", 128 + SIGABRT},
                                           CrashCase{"e", "UncaughtException", 128 + SIGABRT},
                                           CrashCase{"s", "SegmentationFault", kSegvStatus}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(ConsoleProbe, CursorShapesDifferForInsertAndOverwrite) {
  COINSPRING_REQUIRE_TMUX();
  Probe probe;
  ASSERT_TRUE(probe.started());
  TmuxSession& s = probe.session();
  EXPECT_EQ(s.format("#{cursor_flag}"), "0");  // hidden until a field asks for it
  s.startOutputLog();
  ASSERT_TRUE(probe.press("i", false, 'i'));
  ASSERT_TRUE(s.waitForLine(18, "cursor=insert"));
  EXPECT_EQ(s.format("#{cursor_flag} #{cursor_x} #{cursor_y}"), "1 19 17");
  EXPECT_TRUE(s.waitForOutput("\033[2 q"));
  ASSERT_TRUE(probe.press("o", false, 'o'));
  EXPECT_TRUE(s.waitForOutput("\033[4 q"));
  ASSERT_TRUE(probe.press("h", false, 'h'));
  ASSERT_TRUE(s.waitForLine(18, "cursor=hidden"));
  EXPECT_EQ(s.format("#{cursor_flag}"), "0");
  s.sendKey("q");
  ASSERT_TRUE(s.waitForExit());
  // The terminal's own cursor shape is back.
  EXPECT_TRUE(s.waitForOutput("\033[0 q"));
}

TEST(ConsoleProbe, ChildCommandGetsTheTerminalAndTheScreenComesBack) {
  COINSPRING_REQUIRE_TMUX();
  Probe probe;
  ASSERT_TRUE(probe.started());
  TmuxSession& s = probe.session();
  s.sendKey("r");
  // The child's output shows while it runs (it sleeps a moment after it).
  ASSERT_TRUE(s.waitUntil([&] { return s.screen().find("child ran") != std::string::npos; },
                          "the child's output did not show"));
  ASSERT_TRUE(s.waitForLine(21, "run status=3"));
  ASSERT_TRUE(probe.shows(false, 'r'));
  EXPECT_EQ(s.screen().find("child ran"), std::string::npos) << s.screen();
  EXPECT_EQ(s.line(6), "glyphs: ░▒▓█ ►↑↓→← ♦");
  // Raw keys and the keypad mode are back.
  ASSERT_TRUE(probe.press("Home", true, 71));
  ASSERT_TRUE(probe.press("Up", true, 72));
  ASSERT_TRUE(probe.press("C-c", false, 3));
}

TEST(ConsoleProbe, PauseEndsOnAKeyAndDropsIt) {
  COINSPRING_REQUIRE_TMUX();
  Probe probe;
  ASSERT_TRUE(probe.started());
  TmuxSession& s = probe.session();
  ASSERT_TRUE(probe.press("p", false, 'p'));
  ASSERT_TRUE(s.waitForLine(21, "pausing"));
  // A resize during the pause repaints and goes on pausing.
  s.resize(60, 20);
  ASSERT_TRUE(s.waitForText("Please make the terminal at least 80x25"));
  s.resize(80, 25);
  ASSERT_TRUE(s.waitForLine(21, "pausing"));
  s.sendKey("x");
  ASSERT_TRUE(s.waitForLine(21, "pause over", 3s));
  EXPECT_EQ(s.line(20), "#1 key ext=0 code=112");  // the x was taken by the pause
  ASSERT_TRUE(probe.press("y", false, 'y'));
}

TEST(ConsoleProbe, PausesForItsTimeWithoutAKey) {
  COINSPRING_REQUIRE_TMUX();
  Probe probe;
  ASSERT_TRUE(probe.started());
  TmuxSession& s = probe.session();
  ASSERT_TRUE(probe.press("p", false, 'p'));
  ASSERT_TRUE(s.waitForLine(21, "pausing"));
  ASSERT_TRUE(s.waitForLine(21, "pause over", 10s));
  ASSERT_TRUE(probe.press("y", false, 'y'));
}

TEST(ConsoleProbe, PollingLoopShowsProgressAndSeesEsc) {
  COINSPRING_REQUIRE_TMUX();
  Probe probe;
  ASSERT_TRUE(probe.started());
  TmuxSession& s = probe.session();
  ASSERT_TRUE(probe.press("l", false, 'l'));
  // The loop never waits for a key, yet its counter reaches the screen.
  ASSERT_TRUE(s.waitUntil([&] { return s.line(21).rfind("loop i=", 0) == 0; }, "no counter"));
  const std::string first = s.line(21);
  ASSERT_TRUE(s.waitUntil(
      [&] {
        std::string now = s.line(21);
        return now != first && now.rfind("loop i=", 0) == 0;
      },
      "the counter did not move", 2s));
  s.sendKey("Escape");
  ASSERT_TRUE(s.waitForLine(21, "loop ended by esc"));
}

}  // namespace
}  // namespace coinspring::e2e
