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
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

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
  // Output from `from` on, once `text` is in it (or what there is after 3 s).
  std::string waitForOutput(std::string_view text, std::size_t from = 0) {
    const auto deadline = std::chrono::steady_clock::now() + 3s;
    for (;;) {
      std::string out = output().substr(std::min(from, output().size()));
      if (out.find(text) != std::string::npos || std::chrono::steady_clock::now() > deadline)
        return out;
      std::this_thread::sleep_for(5ms);
    }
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

struct SequenceCase {
  const char* bytes;
  Key key;
};

// What terminals send for the keys the program uses, across xterm, tmux,
// screen, rxvt, the linux console and the VT220.
const SequenceCase kSequences[] = {
    {"\033[1~", Key::Ext(scan::Home)},
    {"\033[4~", Key::Ext(scan::End)},
    {"\033[7~", Key::Ext(scan::Home)},
    {"\033[8~", Key::Ext(scan::End)},
    {"\033[H", Key::Ext(scan::Home)},
    {"\033[F", Key::Ext(scan::End)},
    {"\033OH", Key::Ext(scan::Home)},
    {"\033OF", Key::Ext(scan::End)},
    {"\033[2~", Key::Ext(scan::Ins)},
    {"\033[3~", Key::Ext(scan::Del)},
    {"\033[5~", Key::Ext(scan::PgUp)},
    {"\033[6~", Key::Ext(scan::PgDn)},
    {"\033[A", Key::Ext(scan::Up)},
    {"\033[B", Key::Ext(scan::Down)},
    {"\033[C", Key::Ext(scan::Right)},
    {"\033[D", Key::Ext(scan::Left)},
    {"\033OA", Key::Ext(scan::Up)},
    {"\033OD", Key::Ext(scan::Left)},
    {"\033OP", Key::Ext(scan::F1)},
    {"\033OS", Key::Ext(scan::F4)},
    {"\033[11~", Key::Ext(scan::F1)},
    {"\033[14~", Key::Ext(scan::F4)},
    {"\033[15~", Key::Ext(scan::F5)},
    {"\033[17~", Key::Ext(scan::F6)},
    {"\033[21~", Key::Ext(scan::F10)},
    {"\033[[A", Key::Ext(scan::F1)},
    {"\033[[E", Key::Ext(scan::F5)},
    {"\r", Key::Char(13)},
    {"\n", Key::Char(13)},
    {"\177", Key::Char(8)},
    {"\b", Key::Char(8)},
    {"\t", Key::Char(9)},
    {"\003", Key::Char(3)},
    {"x", Key::Char('x')},
    {"\xC3\xA9", Key::Char(130)},  // é
    {"\xE2\x82\xAC"
     "y",
     Key::Char('y')},  // the euro sign is dropped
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
    EXPECT_EQ(k, c.key) << "ESC-escaped: " << (c.bytes[0] == '\033' ? c.bytes + 1 : c.bytes)
                        << " read as ext=" << k.extended << " code=" << int(k.code);
  }
  EXPECT_EQ(console.poll(), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Terms, TerminalConsoleKeys,
                         ::testing::Values("xterm-256color", "screen", "tmux-256color",
                                           "rxvt-unicode", "linux", "vt220", "vt100"),
                         [](const auto& info) {
                           std::string n = info.param;
                           for (char& ch : n)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

TEST(TerminalConsole, DrawsOnlyWhenItWaits) {
  Pty pty;
  TerminalConsole console(OnPty(pty, "xterm-256color"));
  pty.waitForOutput("\033[?1049h");  // the alternate screen of the start
  std::this_thread::sleep_for(50ms);
  const std::size_t before = pty.output().size();
  console.put(3, 5, 201, 15, 1);
  console.put(3, 6, 205, 15, 1);
  console.put(25, 80, 188, 15, 1);
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(pty.output().size(), before) << "drawing reached the terminal before a wait";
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
  const auto end = std::chrono::steady_clock::now() + 2s;
  while (pty.output().find("░", before) == std::string::npos &&
         std::chrono::steady_clock::now() < end)
    EXPECT_EQ(console.poll(), std::nullopt);
  EXPECT_NE(pty.output().find("░", before), std::string::npos);
}

TEST(TerminalConsole, PollReturnsWaitingKeysAndSkipsCharactersTheCodePageLacks) {
  Pty pty;
  TerminalConsole console(OnPty(pty, "xterm-256color"));
  EXPECT_EQ(console.poll(), std::nullopt);
  pty.send("\xE2\x82\xAC\033[5~");
  std::optional<Key> k;
  for (int i = 0; i < 200 && !k; ++i) k = console.poll();
  EXPECT_EQ(k, Key::Ext(scan::PgUp));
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

TEST(TerminalConsole, ResizeIsNoKeyAndShowsTheSizeMessageWhenTooSmall) {
  Pty pty;
  TerminalConsole console(OnPty(pty, "xterm-256color"));
  console.put(1, 1, 'A', 7, 0);
  console.flush();
  const std::size_t before = pty.output().size();
  pty.resize(20, 60);
  ::raise(SIGWINCH);  // the kernel tells only the terminal's foreground process
  pty.send("k");
  EXPECT_EQ(console.wait(), Key::Char('k'));
  EXPECT_TRUE(console.tooSmall());
  EXPECT_NE(pty.waitForOutput("80x25", before).find("Please make the terminal at least 80x25"),
            std::string::npos);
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
  pty.waitForOutput("\033[?1049h");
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
};

class TerminalConsoleWayOut : public ::testing::TestWithParam<WayOutCase> {};

TEST_P(TerminalConsoleWayOut, RestoresTheTerminal) {
  const WayOutCase& c = GetParam();
  Pty pty(false);
  const termios before = pty.modes();
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid > 0) pty.startReading();
  if (pid == 0) {
    // Curses keeps its own handlers from the consoles of earlier tests in
    // this process; the program starts with the defaults.
    for (int sig : {SIGTERM, SIGHUP, SIGINT}) ::signal(sig, SIG_DFL);
    TerminalOptions o;
    o.inFd = o.outFd = pty.slave();
    o.term = "xterm-256color";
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
  std::string out = pty.waitForOutput("\033[?1049l");
  const auto drawn = out.find('R');
  ASSERT_NE(drawn, std::string::npos);
  EXPECT_NE(out.find("\033[?1049l", drawn), std::string::npos) << "the screen was not left";
  EXPECT_NE(out.find("\033[?25h", drawn), std::string::npos) << "the cursor was not shown";
}

INSTANTIATE_TEST_SUITE_P(Ways, TerminalConsoleWayOut,
                         ::testing::Values(WayOutCase{WayOut::Sigterm, "Sigterm", SIGTERM, 0},
                                           WayOutCase{WayOut::Sighup, "Sighup", SIGHUP, 0},
                                           WayOutCase{WayOut::Abort, "Abort", SIGABRT, 0},
                                           WayOutCase{WayOut::Exit, "Exit", 0, 3},
                                           WayOutCase{WayOut::UncaughtException,
                                                      "UncaughtException", SIGABRT, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TerminalConsole, AClosedTerminalEndsTheWaitInsteadOfSpinning) {
  Pty pty(false);
  TerminalConsole console(OnPty(pty, "xterm-256color"));
  pty.hangUp();
  EXPECT_THROW(console.wait(), std::runtime_error);
}

}  // namespace
}  // namespace coinspring
