// The terminal console on a pseudo-terminal: the keys that the terminals of
// several TERM types send, what reaches the terminal and when, resize, the
// child command, and the terminal restored however the process ends.
#include "platform/terminal_console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/child_signals.h"
#include "platform/signals.h"
#include "support/test_waits.h"

namespace coinspring {
namespace {

using namespace std::chrono_literals;

bool HasTerminfo(const std::string& term) {
  for (const char* dir : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"})
    if (std::filesystem::exists(std::filesystem::path(dir) / term.substr(0, 1) / term)) return true;
  return false;
}

// A pseudo-terminal whose output is collected by a thread.
class Pty {
 public:
  // `reading`: start the thread that collects the output now; a test that
  // forks starts it after the fork, since a child forked while another
  // thread allocates memory may find the allocator locked forever.
  explicit Pty(bool reading = true) {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) std::abort();
    slave_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY);
    if (slave_ < 0) std::abort();
    resize(25, 80);
    if (reading) startReading();
  }
  void startReading() {
    reader_ = std::thread([this] {
      char buf[4096];
      for (;;) {
        ssize_t n = ::read(master_, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        std::lock_guard lock(mutex_);
        output_.append(buf, static_cast<std::size_t>(n));
      }
    });
  }
  ~Pty() {
    ::close(slave_);  // the reader then sees the end of the terminal
    if (reader_.joinable()) reader_.join();
    if (master_ >= 0) ::close(master_);
  }
  // The other end goes away, as when a terminal window is closed. Only for a
  // Pty without a reader.
  void hangUp() {
    ::close(master_);
    master_ = -1;
  }

  int slave() const { return slave_; }
  void send(std::string_view bytes) {
    if (::write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
      std::abort();
  }
  void resize(int rows, int cols) {
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    ::ioctl(master_, TIOCSWINSZ, &ws);
  }
  std::string output() {
    std::lock_guard lock(mutex_);
    return output_;
  }
  // Output from `from` on, once `text` is in it (or what there is after 3 s,
  // stretched on a slow build or a busy machine).
  std::string waitForOutput(std::string_view text, std::size_t from = 0) {
    const auto deadline = std::chrono::steady_clock::now() + test::Scaled(3s);
    for (;;) {
      std::string out = output().substr(std::min(from, output().size()));
      if (out.find(text) != std::string::npos || std::chrono::steady_clock::now() > deadline)
        return out;
      std::this_thread::sleep_for(5ms);
    }
  }
  // Writes `mark` to the terminal behind whatever was written to it before
  // and waits until the mark has been collected: all output up to it is in
  // output() then. Returns the size of output() before the mark.
  std::size_t settle(std::string_view mark) {
    const std::size_t before = output().size();
    if (::write(slave_, mark.data(), mark.size()) != static_cast<ssize_t>(mark.size()))
      std::abort();
    const std::string out = waitForOutput(mark, before);
    return before + out.find(mark);
  }
  termios modes() const {
    termios t{};
    ::tcgetattr(slave_, &t);
    return t;
  }

 private:
  int master_ = -1, slave_ = -1;
  std::thread reader_;
  std::mutex mutex_;
  std::string output_;
};

TerminalOptions OnPty(const Pty& pty, std::string term) {
  TerminalOptions o;
  o.inFd = o.outFd = pty.slave();
  o.term = std::move(term);
  o.restoreOnSignals = false;
  return o;
}

// Shows the bytes of a sequence with ESC as "ESC ", for failure messages.
std::string Shown(std::string_view bytes) {
  std::string out;
  for (char c : bytes) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '\033') {
      out += "ESC ";
    } else if (u < 0x20 || u == 0x7F) {
      out += "^" + std::to_string(u) + " ";
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// Polls until `last` comes (for at most 3 s) and returns the keys the
// console reported up to it.
std::vector<Key> PollUntil(TerminalConsole& console, Key last) {
  std::vector<Key> keys;
  const auto end = std::chrono::steady_clock::now() + 3s;
  while ((keys.empty() || keys.back() != last) && std::chrono::steady_clock::now() < end) {
    if (auto k = console.poll()) keys.push_back(*k);
    std::this_thread::sleep_for(2ms);
  }
  return keys;
}

// Keys as "ext=0 code=27, ext=1 code=64", for comparing lists of them.
std::string Listed(const std::vector<Key>& keys) {
  std::string out;
  for (const Key& k : keys)
    out += (out.empty() ? "" : ", ") + std::string("ext=") + (k.extended ? "1" : "0") +
           " code=" + std::to_string(k.code);
  return out;
}

// Polls for a while and returns the keys the console reported.
std::vector<Key> PollFor(TerminalConsole& console, std::chrono::milliseconds time) {
  std::vector<Key> keys;
  const auto end = std::chrono::steady_clock::now() + time;
  while (std::chrono::steady_clock::now() < end) {
    if (auto k = console.poll()) keys.push_back(*k);
    std::this_thread::sleep_for(5ms);
  }
  return keys;
}

struct SequenceCase {
  const char* bytes;
  Key key;
};

// What terminals send for the keys the program uses, across xterm, tmux,
// screen, rxvt, the linux console and the VT220. This table is the one
// statement of it among the tests.
const SequenceCase kSequences[] = {
    // Home and End: VT220/tmux/screen, rxvt, xterm normal and application mode.
    {"\033[1~", Key::Ext(scan::Home)},
    {"\033[4~", Key::Ext(scan::End)},
    {"\033[7~", Key::Ext(scan::Home)},
    {"\033[8~", Key::Ext(scan::End)},
    {"\033[H", Key::Ext(scan::Home)},
    {"\033[F", Key::Ext(scan::End)},
    {"\033OH", Key::Ext(scan::Home)},
    {"\033OF", Key::Ext(scan::End)},
    // The editing keypad.
    {"\033[2~", Key::Ext(scan::Ins)},
    {"\033[3~", Key::Ext(scan::Del)},
    {"\033[5~", Key::Ext(scan::PgUp)},
    {"\033[6~", Key::Ext(scan::PgDn)},
    // Arrows in normal and application cursor mode.
    {"\033[A", Key::Ext(scan::Up)},
    {"\033[B", Key::Ext(scan::Down)},
    {"\033[C", Key::Ext(scan::Right)},
    {"\033[D", Key::Ext(scan::Left)},
    {"\033OA", Key::Ext(scan::Up)},
    {"\033OB", Key::Ext(scan::Down)},
    {"\033OC", Key::Ext(scan::Right)},
    {"\033OD", Key::Ext(scan::Left)},
    // F1-F4 as VT100 PF1-PF4, F1-F10 as the VT220 and rxvt send them, F1-F5
    // of the linux console.
    {"\033OP", Key::Ext(scan::F1)},
    {"\033OQ", Key::Ext(scan::F2)},
    {"\033OR", Key::Ext(scan::F3)},
    {"\033OS", Key::Ext(scan::F4)},
    {"\033[11~", Key::Ext(scan::F1)},
    {"\033[12~", Key::Ext(scan::F2)},
    {"\033[13~", Key::Ext(scan::F3)},
    {"\033[14~", Key::Ext(scan::F4)},
    {"\033[15~", Key::Ext(scan::F5)},
    {"\033[17~", Key::Ext(scan::F6)},
    {"\033[18~", Key::Ext(scan::F7)},
    {"\033[19~", Key::Ext(scan::F8)},
    {"\033[20~", Key::Ext(scan::F9)},
    {"\033[21~", Key::Ext(scan::F10)},
    {"\033[[A", Key::Ext(scan::F1)},
    {"\033[[B", Key::Ext(scan::F2)},
    {"\033[[C", Key::Ext(scan::F3)},
    {"\033[[D", Key::Ext(scan::F4)},
    {"\033[[E", Key::Ext(scan::F5)},
    // Keypad Enter in application keypad mode.
    {"\033OM", Key::Char(13)},
    // Plain characters and control keys.
    {"\r", Key::Char(13)},
    {"\n", Key::Char(13)},
    {"\177", Key::Char(8)},
    {"\b", Key::Char(8)},
    {"\t", Key::Char(9)},
    {"\003", Key::Char(3)},
    {"x", Key::Char('x')},
    // Typed in UTF-8, read as code page 437: e acute 130, the pound sign 156,
    // one half 171, a light shade 176; the euro sign is not in the code page
    // and is dropped.
    {"\xC3\xA9", Key::Char(130)},
    {"\xC2\xA3", Key::Char(156)},
    {"\xC2\xBD", Key::Char(171)},
    {"\xE2\x96\x91", Key::Char(176)},
    {"\xE2\x82\xAC", Key::Unstorable()},  // the euro sign, which the code page lacks
    {"\033", Key::Char(27)},
};

class TerminalConsoleKeys : public ::testing::TestWithParam<std::string> {};

TEST_P(TerminalConsoleKeys, SequencesOfCommonTerminalsDecode) {
  if (!HasTerminfo(GetParam())) GTEST_SKIP() << "no terminfo entry for " << GetParam();
  Pty pty;
  TerminalConsole console(OnPty(pty, GetParam()));
  for (const auto& c : kSequences) {
    pty.send(c.bytes);
    Key k = console.wait();
    EXPECT_EQ(k, c.key) << Shown(c.bytes) << " read as ext=" << k.extended
                        << " code=" << int(k.code);
  }
  EXPECT_EQ(console.poll(), std::nullopt);
}

// Sequences that terminals send for keys and events the program has no use
// for: each must vanish whole, so that no part of it reaches the screens as
// a key (an Esc that asks "Really Quit", a letter that answers it). Each is
// sent with the next key right behind it in the same write, as a fast
// typist or a paste delivers them.
struct DroppedCase {
  const char* bytes;
  const char* what;
  // A terminal whose description gives the sequence a key of its own.
  const char* keyOn = "";
};

const DroppedCase kDropped[] = {
    // The VT100 description gives its keypad to F0-F10: ESC O u is F6 there,
    // ESC O x F10.
    {"\033Ou", "keypad 5 in application keypad mode", "vt100"},
    {"\033Ox", "keypad 8 in application keypad mode", "vt100"},
    {"\033O2P", "Shift+F1 of older xterms"},
    {"\033[1;5A", "Ctrl+Up"},
    {"\033[1;2H", "Shift+Home"},
    {"\033[1;3D", "Alt+Left"},
    {"\033[3;5~", "Ctrl+Del"},
    {"\033[23~", "F11"},
    {"\033[24;2~", "Shift+F12"},
    {"\033[200~", "bracketed paste start"},
    {"\033[201~", "bracketed paste end"},
    {"\033[?1;2c", "a device attributes report"},
    {"\033[25;80R", "a cursor position report"},
    {"\033[I", "focus in"},
    {"\033[2 q", "a sequence with an intermediate byte"},
    {"\033[[Z", "an unknown linux console key"},
};

TEST_P(TerminalConsoleKeys, SequencesTheProgramDoesNotKnowAreDroppedWhole) {
  if (!HasTerminfo(GetParam())) GTEST_SKIP() << "no terminfo entry for " << GetParam();
  Pty pty;
  TerminalConsole console(OnPty(pty, GetParam()));
  for (const auto& c : kDropped) {
    if (GetParam() == c.keyOn) continue;
    pty.send(std::string(c.bytes) + "z");
    Key k = console.wait();
    EXPECT_EQ(k, Key::Char('z')) << c.what << " (" << Shown(c.bytes) << ") left ext=" << k.extended
                                 << " code=" << int(k.code);
    // Whatever came of it, start the next case with nothing left over.
    while (console.poll()) {
    }
  }
  // Known keys right behind unknown sequences still arrive, and so does an
  // Esc with a letter.
  pty.send("\033[1;5A\033[A\033x\033OP\033[200~q\033[201~\033[B");
  EXPECT_EQ(Listed(PollUntil(console, Key::Ext(scan::Down))),
            Listed({Key::Ext(scan::Up), Key::Char(keys::Esc), Key::Char('x'), Key::Ext(scan::F1),
                    Key::Char('q'), Key::Ext(scan::Down)}));
  EXPECT_EQ(console.poll(), std::nullopt);
}

// An Esc followed by bytes that make no sequence is the Esc and then each of
// those keys, in order: an Esc typed fast before another key, Alt with a key
// (the same bytes), a sequence cut short. `pause` cases end there: the
// console sees the bytes stop; the others have a "z" behind them in the
// same write.
struct EscThenKeysCase {
  const char* bytes;
  const char* what;
  std::vector<Key> after;  // the keys after the Esc
  bool pause = false;
};

const EscThenKeysCase kEscThenKeys[] = {
    {"\033\r", "Esc and Enter together", {Key::Char(keys::Enter)}},
    {"\033x", "Alt+x", {Key::Char('x')}},
    {"\033h", "Alt+h", {Key::Char('h')}},
    {"\033X", "Alt+Shift+x", {Key::Char('X')}},
    {"\0331", "Alt+1", {Key::Char('1')}},
    {"\033 ", "Alt+Space", {Key::Char(keys::Space)}},
    {"\033\177", "Alt+Backspace", {Key::Char(keys::Backspace)}},
    {"\033\xC3\xA9", "Alt+e acute", {Key::Char(130)}},
    {"\033\033", "two Esc together", {Key::Char(keys::Esc)}},
    {"\033\033[17~", "a stray Esc and F6", {Key::Ext(scan::F6)}},
    {"\033\033[A", "Alt+Up of rxvt", {Key::Ext(scan::Up)}},
    {"\033\033[5~", "Alt+PgUp of rxvt", {Key::Ext(scan::PgUp)}},
    {"\033\033OP", "Esc and F1 of the VT100", {Key::Ext(scan::F1)}},
    {"\033[\r", "Esc, [ and Enter", {Key::Char('['), Key::Char(keys::Enter)}},
    {"\033O\r", "Esc, O and Enter", {Key::Char('O'), Key::Char(keys::Enter)}},
    {"\033[1\033[B", "Esc, [, 1 and Down", {Key::Char('['), Key::Char('1'), Key::Ext(scan::Down)}},
    {"\033O", "Alt+Shift+o", {Key::Char('O')}, true},
    {"\033[", "Alt+[", {Key::Char('[')}, true},
    {"\033[1;5",
     "a sequence cut short",
     {Key::Char('['), Key::Char('1'), Key::Char(';'), Key::Char('5')},
     true},
};

TEST_P(TerminalConsoleKeys, AnEscBeforeBytesThatMakeNoSequenceIsTheEscThenThoseKeys) {
  if (!HasTerminfo(GetParam())) GTEST_SKIP() << "no terminfo entry for " << GetParam();
  Pty pty;
  TerminalConsole console(OnPty(pty, GetParam()));
  for (const auto& c : kEscThenKeys) {
    std::vector<Key> expected{Key::Char(keys::Esc)};
    expected.insert(expected.end(), c.after.begin(), c.after.end());
    std::vector<Key> read;
    if (c.pause) {
      pty.send(c.bytes);
      read = PollFor(console, 400ms);
    } else {
      expected.push_back(Key::Char('z'));
      pty.send(std::string(c.bytes) + "z");
      read = PollUntil(console, Key::Char('z'));
    }
    EXPECT_EQ(Listed(read), Listed(expected)) << c.what << " (" << Shown(c.bytes) << ")";
    while (console.poll()) {
    }
  }
}

TEST_P(TerminalConsoleKeys, ALoneEscIsNotHeldForTheNextKey) {
  if (!HasTerminfo(GetParam())) GTEST_SKIP() << "no terminfo entry for " << GetParam();
  Pty pty;
  TerminalConsole console(OnPty(pty, GetParam()));
  pty.send("\033");
  // Polling never blocks: a console that held the Esc until more bytes came
  // (to see whether a sequence follows) would report nothing here.
  std::optional<Key> k;
  const auto end = std::chrono::steady_clock::now() + test::Scaled(2s);
  while (!k && std::chrono::steady_clock::now() < end) k = console.poll();
  EXPECT_EQ(k, Key::Char(27));
  pty.send("y");
  EXPECT_EQ(console.wait(), Key::Char('y'));
}

// A key whose bytes come apart (a busy machine, a slow link) is still that
// key, not a lone Esc and the characters after it.
TEST_P(TerminalConsoleKeys, AKeyWhoseBytesPauseAfterTheEscIsStillTheKey) {
  if (!HasTerminfo(GetParam())) GTEST_SKIP() << "no terminfo entry for " << GetParam();
  Pty pty;
  TerminalConsole console(OnPty(pty, GetParam()));
  for (const auto& [rest, key] :
       {std::pair{"[A", Key::Ext(scan::Up)}, std::pair{"[2~", Key::Ext(scan::Ins)}}) {
    std::thread typist([&] {
      pty.send("\033");
      std::this_thread::sleep_for(60ms);
      pty.send(rest);
    });
    const Key read = console.wait();
    typist.join();
    EXPECT_EQ(read, key) << rest << " read as ext=" << read.extended << " code=" << int(read.code);
    EXPECT_EQ(console.poll(), std::nullopt);
  }
  // An Esc with another key soon after it is both keys: the answer to the
  // quit question, a key of its own sequence, a "[" or "O" that no more
  // bytes follow.
  for (const auto& [next, key] :
       {std::pair{"n", Key::Char('n')}, std::pair{"\033[B", Key::Ext(scan::Down)},
        std::pair{"[", Key::Char('[')}, std::pair{"O", Key::Char('O')}}) {
    std::thread typist([&] {
      pty.send("\033");
      std::this_thread::sleep_for(40ms);
      pty.send(next);
    });
    const std::vector<Key> read = PollUntil(console, key);
    typist.join();
    EXPECT_EQ(Listed(read), Listed({Key::Char(keys::Esc), key})) << Shown(next);
    EXPECT_EQ(console.poll(), std::nullopt) << Shown(next);
  }
}

INSTANTIATE_TEST_SUITE_P(Terms, TerminalConsoleKeys,
                         ::testing::Values("xterm-256color", "screen", "tmux-256color",
                                           "rxvt-unicode", "linux", "vt220", "vt100"),
                         [](const auto& param_info) {
                           std::string n = param_info.param;
                           for (char& ch : n)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

TEST(TerminalConsole, DrawsOnlyWhenItWaits) {
  Pty pty;
  TerminalConsole console(OnPty(pty, "xterm-256color"));
  pty.waitForOutput("\033[?1049h");  // the alternate screen of the start
  pty.settle("<mark 1>");
  const std::size_t before = pty.output().size();
  console.put(3, 5, 201, 15, 1);
  console.put(3, 6, 205, 15, 1);
  console.put(25, 80, 188, 15, 1);
  EXPECT_EQ(pty.settle("<mark 2>"), before) << "drawing reached the terminal before a wait";
  pty.send("k");
  EXPECT_EQ(console.wait(), Key::Char('k'));
  std::string out = pty.waitForOutput("╝", before);
  EXPECT_NE(out.find("╔═"), std::string::npos);
  EXPECT_NE(out.find("╝"), std::string::npos);
}

TEST(TerminalConsole, PollShowsTheScreenWhileNothingIsTyped) {
  Pty pty;
  TerminalConsole console(OnPty(pty, "xterm-256color"));
  pty.waitForOutput("\033[?1049h");
  const std::size_t before = pty.output().size();
  console.put(1, 1, 176, 7, 0);
  // A loop that only polls, as a long command does while it watches for Esc.
  const auto end = std::chrono::steady_clock::now() + test::Scaled(2s);
  while (pty.output().find("░", before) == std::string::npos &&
         std::chrono::steady_clock::now() < end)
    EXPECT_EQ(console.poll(), std::nullopt);
  EXPECT_NE(pty.output().find("░", before), std::string::npos);
}

TEST(TerminalConsole, PollReturnsWaitingKeysAndCharactersTheCodePageLacks) {
  Pty pty;
  TerminalConsole console(OnPty(pty, "xterm-256color"));
  EXPECT_EQ(console.poll(), std::nullopt);
  pty.send("\xE2\x82\xAC\xC2\x85\033[5~");  // the euro sign, a C1 control, PgUp
  // poll() looks at the terminal once a millisecond: poll for a while.
  const auto next = [&console] {
    std::optional<Key> k;
    const auto end = std::chrono::steady_clock::now() + test::Scaled(2s);
    while (!k && std::chrono::steady_clock::now() < end) k = console.poll();
    return k;
  };
  EXPECT_EQ(next(), Key::Unstorable());
  EXPECT_EQ(next(), Key::Ext(scan::PgUp));
  EXPECT_EQ(console.poll(), std::nullopt);
}

TEST(TerminalConsole, PauseEndsOnAKeyAndTakesIt) {
  Pty pty;
  TerminalConsole console(OnPty(pty, "xterm-256color"));
  pty.send("x");
  const auto start = std::chrono::steady_clock::now();
  console.pause(30);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s) << "the key did not end the pause";
  EXPECT_EQ(console.poll(), std::nullopt) << "the key that ended the pause was not taken";
  pty.send("y");
  EXPECT_EQ(console.wait(), Key::Char('y'));
}

TEST(TerminalConsole, TooSmallShowsTheSizeMessageAndDropsKeysUntilResizedBack) {
  Pty pty;
  TerminalConsole console(OnPty(pty, "xterm-256color"));
  console.put(1, 1, 'A', 7, 0);
  console.flush();
  const std::size_t before = pty.output().size();
  pty.resize(20, 60);
  ::raise(SIGWINCH);  // the kernel tells only the terminal's foreground process
  EXPECT_TRUE(PollFor(console, 100ms).empty()) << "a resize is no key";
  EXPECT_TRUE(console.tooSmall());
  EXPECT_NE(pty.waitForOutput("80x25", before).find("Please make the terminal at least 80x25"),
            std::string::npos);
  // The screen is not shown: what is typed now cannot be meant for it (an
  // Esc would open a quit box that nobody sees, for the next "y" to answer).
  pty.send("\033");
  std::this_thread::sleep_for(100ms);
  pty.send("y\033[Ak");
  EXPECT_TRUE(PollFor(console, 300ms).empty()) << "keys acted on while the screen was not shown";
  const std::size_t small = pty.output().size();
  pty.resize(25, 80);
  ::raise(SIGWINCH);
  pty.send("m");
  EXPECT_EQ(console.wait(), Key::Char('m'));
  EXPECT_FALSE(console.tooSmall());
  EXPECT_NE(pty.waitForOutput("A", small).find('A'), std::string::npos) << "no repaint";
}

TEST(TerminalConsole, MonochromeTerminalsShowLightBackgroundsReversed) {
  Pty pty;
  TerminalConsole console(OnPty(pty, "xterm-mono"));
  pty.waitForOutput("\0337\033[?47h");  // xterm-mono's smcup: save the cursor, screen 47
  const std::size_t before = pty.output().size();
  console.put(2, 1, 'M', 0, 7);
  console.flush();
  std::string out = pty.waitForOutput("M", before);
  const auto m = out.find('M');
  ASSERT_NE(m, std::string::npos);
  EXPECT_NE(out.rfind("\033[7m", m), std::string::npos) << "not in reverse video";
  EXPECT_EQ(out.find("\033[3"), std::string::npos) << "colours sent to a monochrome terminal";
}

TEST(TerminalConsole, CursorShapesUseDistinctEscapes) {
  Pty pty;
  TerminalConsole console(OnPty(pty, "xterm-256color"));
  console.moveCursor(5, 10);
  console.showCursor(true);
  console.setCursorShape(CursorShape::Insert);
  console.flush();
  EXPECT_NE(pty.waitForOutput("\033[2 q").find("\033[2 q"), std::string::npos);
  console.setCursorShape(CursorShape::Overwrite);
  console.flush();
  EXPECT_NE(pty.waitForOutput("\033[4 q").find("\033[4 q"), std::string::npos);
}

TEST(TerminalConsole, RunGivesTheChildTheTerminalAndReportsItsStatus) {
  Pty pty;
  TerminalConsole console(OnPty(pty, "xterm-256color"));
  EXPECT_EQ(pty.modes().c_lflag & ICANON, 0u) << "raw while the console owns the terminal";
  EXPECT_EQ(console.run("stty -a | grep -q ' icanon' && printf 'child-cooked'; exit 7"), 7);
  EXPECT_NE(pty.waitForOutput("child-cooked").find("child-cooked"), std::string::npos)
      << "the child did not get the terminal in its normal modes";
  EXPECT_EQ(pty.modes().c_lflag & ICANON, 0u) << "raw again after the child";
  EXPECT_EQ(console.run("kill -TERM $$"), 128 + SIGTERM);
  pty.send("\033[4~");
  EXPECT_EQ(console.wait(), Key::Ext(scan::End));
}

TEST(TerminalConsole, RunGivesTheChildTheDefaultActionsOfTheWriteFailureSignals) {
  struct sigaction pipeBefore {
  }, sizeBefore{};
  ::sigaction(SIGPIPE, nullptr, &pipeBefore);
  ::sigaction(SIGXFSZ, nullptr, &sizeBefore);
  IgnoreWriteFailureSignals();
  {
    Pty pty;
    TerminalConsole console(OnPty(pty, "xterm-256color"));
    // The child's ignored signals (bit n-1 of SigIgn for signal n): 1 for
    // SIGPIPE, 2 for SIGXFSZ.
    const std::string ignored =
        "m=0x$(awk '/^SigIgn/ {print $2}' /proc/self/status); "
        "exit $(( (m >> 12 & 1) + 2 * (m >> 24 & 1) ))";
    EXPECT_EQ(console.run(ignored), 0);
    struct sigaction now {};
    ::sigaction(SIGPIPE, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_IGN) << "the program itself still ignores SIGPIPE";
  }
  ::sigaction(SIGPIPE, &pipeBefore, nullptr);
  ::sigaction(SIGXFSZ, &sizeBefore, nullptr);
}

TEST(TerminalConsole, DestructionRestoresTheTerminalModes) {
  Pty pty;
  const termios before = pty.modes();
  {
    TerminalConsole console(OnPty(pty, "xterm-256color"));
    EXPECT_EQ(pty.modes().c_lflag & (ICANON | ECHO), 0u);
  }
  EXPECT_EQ(pty.modes().c_lflag, before.c_lflag);
  EXPECT_NE(pty.waitForOutput("\033[?1049l").find("\033[?1049l"), std::string::npos);
}

// The linux console and the VT100 have no alternate screen (no smcup and
// rmcup): the program's rows would stay on the terminal after it ends.
TEST(TerminalConsole, TerminalsWithoutAnAlternateScreenAreClearedOnTheWayOut) {
  for (const char* term : {"linux", "vt100"}) {
    if (!HasTerminfo(term)) continue;
    SCOPED_TRACE(term);
    Pty pty;
    const termios before = pty.modes();
    std::size_t drawn = 0;
    {
      TerminalConsole console(OnPty(pty, term));
      console.put(3, 5, 206, 7, 0);
      console.flush();
      std::string out = pty.waitForOutput("╬");
      ASSERT_NE(out.find("╬"), std::string::npos);
      drawn = out.find("╬");
    }
    EXPECT_EQ(pty.modes().c_lflag, before.c_lflag);
    // Both terminals' "clear": home the cursor, erase to the end of the screen.
    EXPECT_NE(pty.waitForOutput("\033[H\033[J", drawn).find("\033[H\033[J"), std::string::npos)
        << "the screen was not cleared after the last drawing";
  }
}

// A terminal that cannot place the cursor (TERM=dumb) cannot show the
// screen: the console refuses to start and leaves the terminal untouched.
TEST(TerminalConsole, RefusesATerminalThatCannotPlaceTheCursor) {
  if (!HasTerminfo("dumb")) GTEST_SKIP() << "no terminfo entry for dumb";
  Pty pty;
  const termios before = pty.modes();
  struct sigaction termBefore {};
  ::sigaction(SIGTERM, nullptr, &termBefore);
  TerminalOptions o = OnPty(pty, "dumb");
  o.restoreOnSignals = true;
  try {
    TerminalConsole console(o);
    ADD_FAILURE() << "the console started on a dumb terminal";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("\"dumb\" cannot place the cursor"), std::string::npos)
        << e.what();
  }
  struct sigaction termAfter {};
  ::sigaction(SIGTERM, nullptr, &termAfter);
  EXPECT_EQ(termAfter.sa_handler, termBefore.sa_handler) << "a signal handler was left behind";
  const termios after = pty.modes();
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(pty.settle("<mark>"), 0u) << "the refused terminal was written to: " << pty.output();
  // Nothing is left behind that would stop a console on a real terminal.
  TerminalConsole console(OnPty(pty, "xterm-256color"));
  pty.send("k");
  EXPECT_EQ(console.wait(), Key::Char('k'));
}

// Characters typed beyond ASCII reach the program as code page 437 bytes
// whatever locale the process started in: the console reads UTF-8.
TEST(TerminalConsole, TypedCharactersAreReadAsUtf8InAnyStartingLocale) {
  const std::string saved = std::setlocale(LC_ALL, nullptr);
  std::setlocale(LC_ALL, "C");
  {
    Pty pty;
    TerminalConsole console(OnPty(pty, "xterm-256color"));
    pty.send("\xC2\xA3\xC3\xA9\xC2\xBD\xE2\x82\xAC\xC3\x87");  // £ é ½ € Ç
    EXPECT_EQ(console.wait(), Key::Char(156));
    EXPECT_EQ(console.wait(), Key::Char(130));
    EXPECT_EQ(console.wait(), Key::Char(171));
    EXPECT_EQ(console.wait(), Key::Unstorable());  // the euro sign
    EXPECT_EQ(console.wait(), Key::Char(128));
  }
  std::setlocale(LC_ALL, saved.c_str());
}

TEST(TerminalConsole, OnlyOneAtATime) {
  Pty pty;
  TerminalConsole console(OnPty(pty, "xterm-256color"));
  EXPECT_THROW(TerminalConsole(OnPty(pty, "xterm-256color")), std::logic_error);
}

// The ways a process can end with the console alive, each in a child
// process: the terminal must be back in its normal modes afterwards, and the
// exit status must say what happened.
enum class WayOut { Sigterm, Sighup, Abort, Exit, UncaughtException };

struct WayOutCase {
  WayOut way;
  const char* name;
  int signal;  // the signal that ends the child, or 0 for an exit status
  int status;
  const char* term = "xterm-256color";
  // What puts the shell's screen back: xterm's rmcup leaves the alternate
  // screen; the linux console, which has none, gets its "clear".
  const char* leave = "\033[?1049l";
};

class TerminalConsoleWayOut : public ::testing::TestWithParam<WayOutCase> {};

TEST_P(TerminalConsoleWayOut, RestoresTheTerminal) {
  const WayOutCase& c = GetParam();
  Pty pty(false);
  const termios before = pty.modes();
  // Output still buffered goes out once, from here, not again from the child.
  std::fflush(nullptr);
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid > 0) pty.startReading();
  if (pid == 0) {
    // Curses keeps its own handlers from the consoles of earlier tests in
    // this process; the program starts with the defaults.
    for (int sig : {SIGTERM, SIGHUP, SIGINT}) ::signal(sig, SIG_DFL);
    TerminalOptions o;
    o.inFd = o.outFd = pty.slave();
    o.term = c.term;
    TerminalConsole console(o);
    console.put(1, 1, 'R', 7, 0);
    console.flush();
    switch (c.way) {
      case WayOut::Sigterm:
        ::raise(SIGTERM);
        break;
      case WayOut::Sighup:
        ::raise(SIGHUP);
        break;
      case WayOut::Abort:
        std::abort();
      case WayOut::Exit:
        std::exit(3);
      case WayOut::UncaughtException:
        // The test framework would catch it here; in a thread of its own
        // nothing does.
        std::thread([] { throw std::runtime_error("uncaught"); }).join();
        break;
    }
    ::_exit(99);  // not reached when the signal did its work
  }
  int wstatus = 0;
  ASSERT_EQ(::waitpid(pid, &wstatus, 0), pid);
  if (c.signal != 0) {
    ASSERT_TRUE(WIFSIGNALED(wstatus)) << "status " << wstatus;
    EXPECT_EQ(WTERMSIG(wstatus), c.signal);
  } else {
    ASSERT_TRUE(WIFEXITED(wstatus)) << "status " << wstatus;
    EXPECT_EQ(WEXITSTATUS(wstatus), c.status);
  }
  const termios after = pty.modes();
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  const auto drawn = pty.waitForOutput("R").find('R');
  ASSERT_NE(drawn, std::string::npos);
  EXPECT_NE(pty.waitForOutput(c.leave, drawn).find(c.leave), std::string::npos)
      << "the screen was not left";
  EXPECT_NE(pty.waitForOutput("\033[?25h", drawn).find("\033[?25h"), std::string::npos)
      << "the cursor was not shown";
}

INSTANTIATE_TEST_SUITE_P(
    Ways, TerminalConsoleWayOut,
    ::testing::Values(WayOutCase{WayOut::Sigterm, "Sigterm", SIGTERM, 0},
                      WayOutCase{WayOut::Sighup, "Sighup", SIGHUP, 0},
                      WayOutCase{WayOut::Abort, "Abort", SIGABRT, 0},
                      WayOutCase{WayOut::Exit, "Exit", 0, 3},
                      WayOutCase{WayOut::UncaughtException, "UncaughtException", SIGABRT, 0},
                      WayOutCase{WayOut::Sigterm, "SigtermOnLinux", SIGTERM, 0, "linux",
                                 "\033[H\033[J"},
                      WayOutCase{WayOut::Exit, "ExitOnLinux", 0, 3, "linux", "\033[H\033[J"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(TerminalConsole, AClosedTerminalEndsTheWaitInsteadOfSpinning) {
  Pty pty(false);
  TerminalConsole console(OnPty(pty, "xterm-256color"));
  pty.hangUp();
  EXPECT_THROW(console.wait(), std::runtime_error);
}

}  // namespace
}  // namespace coinspring
