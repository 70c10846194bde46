#include "platform/terminal_console.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/child_signals.h"
#include "platform/cp437.h"
#include "platform/signals.h"

// Last, and without its function-like macros: curses would otherwise turn
// calls such as clear() and timeout() into macro expansions.
#define NCURSES_WIDECHAR 1
#define NCURSES_NOMACROS 1
#include <curses.h>
#include <term.h>

namespace coinspring {

// ---------------------------------------------------------------- mapping

short DosToAnsi(int dos) {
  static constexpr short kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kAnsi[dos & 7];
}

TerminalColor MapDosColor(int fg, int bg, int colors) {
  fg &= 15;
  TerminalColor c;
  c.bg = DosToAnsi(bg & 7);
  c.fg = DosToAnsi(fg);
  if (fg >= 8) {
    if (colors >= 16)
      c.fg = static_cast<short>(c.fg + 8);
    else
      c.bold = true;
  }
  return c;
}

std::chrono::steady_clock::time_point CoarseNow() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
  return std::chrono::steady_clock::time_point(std::chrono::seconds(t.tv_sec) +
                                               std::chrono::nanoseconds(t.tv_nsec));
}

int ColorPairNumber(TerminalColor color, int colors, int colorPairs) {
  const int fg = color.fg, bg = color.bg & 7;
  if (colors >= 16 && colorPairs >= 1 + 16 * 8) return 1 + fg * 8 + bg;
  if (colors >= 8 && fg < 8) {
    if (colorPairs >= 1 + 8 * 8) return 1 + fg * 8 + bg;
    if (colorPairs >= 8 * 8) return (fg * 8 + bg + 8) % 64;  // 7 on 0 -> pair 0
  }
  return -1;
}

namespace {

constexpr ExtraKeySequence kExtraKeys[] = {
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
    // Arrows, normal and application cursor mode.
    {"\033[A", Key::Ext(scan::Up)},
    {"\033[B", Key::Ext(scan::Down)},
    {"\033[C", Key::Ext(scan::Right)},
    {"\033[D", Key::Ext(scan::Left)},
    {"\033OA", Key::Ext(scan::Up)},
    {"\033OB", Key::Ext(scan::Down)},
    {"\033OC", Key::Ext(scan::Right)},
    {"\033OD", Key::Ext(scan::Left)},
    // Function keys: VT100 PF1-PF4, VT220 and rxvt, the linux console.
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
    {"\033OM", Key::Char(keys::Enter)},
};
constexpr std::size_t kExtraKeyCount = sizeof(kExtraKeys) / sizeof(kExtraKeys[0]);

}  // namespace

std::span<const ExtraKeySequence> ExtraKeySequences() { return kExtraKeys; }

// ncurses numbers the keys of a terminal description's extended capabilities
// (xterm's kUP5 for Ctrl+Up, kDC5 for Ctrl+Del...) upwards from KEY_MAX, one
// per extended string; the extra keys start far above any such count.
constexpr int kExtraKeyBase = KEY_MAX + 1 + 4096;

int ExtraKeyCode(std::size_t index) { return kExtraKeyBase + static_cast<int>(index); }

std::optional<Key> DecodeTerminalKey(bool isKeyCode, std::uint32_t value, CodePage page) {
  if (isKeyCode) {
    const int code = static_cast<int>(value);
    if (code >= KEY_F(1) && code <= KEY_F(10))
      return Key::Ext(static_cast<std::uint8_t>(scan::F1 + (code - KEY_F(1))));
    if (code >= kExtraKeyBase && code < kExtraKeyBase + static_cast<int>(kExtraKeyCount))
      return kExtraKeys[code - kExtraKeyBase].key;
    switch (code) {
      case KEY_HOME:
      case KEY_A1:    // keypad upper left
      case KEY_FIND:  // VT220 "Find" sits where Home is
      case KEY_BEG:
        return Key::Ext(scan::Home);
      case KEY_END:
      case KEY_C1:      // keypad lower left
      case KEY_SELECT:  // VT220 "Select" sits where End is
        return Key::Ext(scan::End);
      case KEY_PPAGE:
      case KEY_A3:
        return Key::Ext(scan::PgUp);
      case KEY_NPAGE:
      case KEY_C3:
        return Key::Ext(scan::PgDn);
      case KEY_IC:
        return Key::Ext(scan::Ins);
      case KEY_DC:
        return Key::Ext(scan::Del);
      case KEY_UP:
        return Key::Ext(scan::Up);
      case KEY_DOWN:
        return Key::Ext(scan::Down);
      case KEY_LEFT:
        return Key::Ext(scan::Left);
      case KEY_RIGHT:
        return Key::Ext(scan::Right);
      case KEY_ENTER:
        return Key::Char(keys::Enter);
      case KEY_BACKSPACE:
        return Key::Char(keys::Backspace);
      default:
        return std::nullopt;  // KEY_RESIZE, mouse events, keys the program has no use for
    }
  }
  if (value == '\n' || value == '\r') return Key::Char(keys::Enter);
  if (value == 127 || value == 8) return Key::Char(keys::Backspace);
  // NUL would read as the start of an extended key on the original keyboard.
  if (value == 0) return std::nullopt;
  if (value < 0x80) return Key::Char(static_cast<std::uint8_t>(value));
  if (auto code = FromUnicode(page, static_cast<char32_t>(value))) return Key::Char(*code);
  // C1 control characters are no typed text; anything else the code page
  // lacks was typed and must not vanish without a sound.
  if (value < 0xA0) return std::nullopt;
  return Key::Unstorable();
}

bool TakesCursorShapeEscapes(std::string_view term, bool hasSsCapability) {
  if (hasSsCapability) return true;
  static constexpr std::string_view kLike[] = {"xterm",   "screen",  "tmux",      "rxvt",  "vte",
                                               "gnome",   "konsole", "alacritty", "kitty", "foot",
                                               "wezterm", "st-",     "st"};
  for (auto prefix : kLike) {
    if (term.substr(0, prefix.size()) != prefix) continue;
    // "st" only alone or followed by a dash, not "sterm" and the like.
    if (prefix == "st" && term.size() > 2 && term[2] != '-') continue;
    return true;
  }
  return false;
}

// ---------------------------------------------------------------- console

namespace {

constexpr const char* kCursorOverwrite = "\033[4 q";  // steady underline
constexpr const char* kCursorInsert = "\033[2 q";     // steady block
constexpr const char* kCursorDefault = "\033[0 q";
constexpr auto kPollFlushInterval = std::chrono::milliseconds(50);
// How long curses waits after an Esc for the rest of a key's sequence.
constexpr int kEscapeDelayMs = 25;
// How long a sequence that curses did not know may pause between its bytes
// before it counts as cut short.
constexpr int kSequenceGapMs = 100;
// How long after an Esc that curses handed back alone the rest of a key's
// sequence may still come: on a busy machine or a slow link an arrow key's
// bytes can come tens of milliseconds apart, and read as a lone Esc, "["
// and "A" they would ask the quit question.
constexpr int kSplitSequenceWaitMs = 75;

void WriteAll(int fd, std::string_view s) {
  while (!s.empty()) {
    ssize_t w = ::write(fd, s.data(), s.size());
    if (w < 0) {
      if (errno == EINTR) continue;
      return;
    }
    s.remove_prefix(static_cast<std::size_t>(w));
  }
}

// A terminfo string without its padding marks ("$<5>"), for writing it
// directly rather than through tputs.
std::string TerminfoString(const char* name) {
  const char* s = tigetstr(name);
  if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return {};
  std::string out;
  for (const char* p = s; *p != '\0'; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* end = std::strchr(p, '>');
      if (end != nullptr) {
        p = end;
        continue;
      }
    }
    out.push_back(*p);
  }
  return out;
}

bool LocaleIsUtf8() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr &&
         (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

// ncursesw writes UTF-8 only in a UTF-8 locale; the glyphs need it.
void EnsureUtf8Locale() {
  if (LocaleIsUtf8()) return;
  if (std::setlocale(LC_CTYPE, "") != nullptr && LocaleIsUtf8()) return;
  std::setlocale(LC_CTYPE, "C.UTF-8");
}

}  // namespace

struct TerminalConsole::Impl {
  SCREEN* screen = nullptr;
  FILE* in = nullptr;
  FILE* out = nullptr;
  int inFd = 0;
  int outFd = 1;
  std::string term;
  int colors = 0;      // 16, 8, or 0 for monochrome
  int colorPairs = 0;  // COLOR_PAIRS
  // The pairs set up so far: each on its first use (a screen uses a few of
  // them, and setting up all 129 took a tenth of the start-up).
  std::array<bool, 1 + 16 * 8> pairReady{};
  bool cursorEscapes = false;
  bool restoreHandlers = false;
  bool haveModes = false;
  termios modes{};
  std::string resetSequence;
  // Without an alternate screen the program's rows would stay on the
  // terminal after it ends: the screen is cleared instead.
  bool alternateScreen = false;
  std::string clearScreen;
  // Reads taken to look for a sequence that they did not make: the next
  // input, in the order they came.
  std::deque<Input> pending;
  std::chrono::milliseconds pollWait{0};
  // What the terminal shows now.
  bool tooSmall = false;
  bool fullRepaint = true;
  // The cells as last given to curses (for `sentCols` columns, in
  // `sentPage`): a flush hands curses only the cells that changed since.
  std::array<std::array<Cell, kMaxScreenCols>, kMaxScreenRows> sent{};
  bool sentValid = false;
  int sentCols = 0, sentRows = 0;
  // The size the grid was last laid out for.
  int knownCols = kScreenCols, knownRows = kScreenRows;
  CodePage sentPage = CodePage::Cp437;
  bool cursorKnown = false;
  bool cursorVisible = false;
  CursorShape cursorShape = CursorShape::Overwrite;
};

namespace {

TerminalConsole::Impl* g_active = nullptr;

// Leaves full-screen mode the normal way (curses may still be used here).
void LeaveTerminal(TerminalConsole::Impl& impl) {
  if (impl.screen == nullptr) return;
  set_term(impl.screen);
  endwin();
  if (!impl.alternateScreen) WriteAll(impl.outFd, impl.clearScreen);
  if (impl.cursorEscapes) WriteAll(impl.outFd, kCursorDefault);
}

// The terminal type to start curses with, checked before curses touches the
// terminal: a refused terminal is left exactly as it was.
std::string ChooseTerminal(const TerminalOptions& options, int fd) {
  std::vector<std::string> candidates;
  if (!options.term.empty()) {
    candidates.push_back(options.term);
  } else {
    if (const char* env = std::getenv("TERM"); env != nullptr && *env != '\0')
      candidates.push_back(env);
    candidates.push_back("xterm");
    candidates.push_back("vt100");
  }
  for (const auto& name : candidates) {
    int err = 0;
    if (setupterm(name.c_str(), fd, &err) != OK) continue;
    const bool addressable = !TerminfoString("cup").empty();
    del_curterm(cur_term);
    if (!addressable)
      throw std::runtime_error("the terminal type \"" + name +
                               "\" cannot place the cursor; run the program in a full-screen "
                               "terminal (such as TERM=xterm)");
    return name;
  }
  throw std::runtime_error("cannot start the terminal (unknown terminal type?)");
}

void CleanupAtExit() {
  if (g_active != nullptr) LeaveTerminal(*g_active);
}

}  // namespace

TerminalConsole::TerminalConsole() : TerminalConsole(TerminalOptions{}) {}

TerminalConsole::TerminalConsole(const TerminalOptions& options) : impl_(std::make_unique<Impl>()) {
  if (g_active != nullptr) throw std::logic_error("only one TerminalConsole may exist at a time");
  Impl& m = *impl_;
  m.inFd = options.inFd;
  m.outFd = options.outFd;
  m.pollWait = options.pollWait;
  codePage_ = options.codePage;
  m.haveModes = tcgetattr(m.inFd, &m.modes) == 0;
  EnsureUtf8Locale();
  // The window size from the terminal itself, even when LINES/COLUMNS are set.
  use_tioctl(TRUE);
  m.term = ChooseTerminal(options, m.outFd);

  // Before curses starts, so that it leaves SIGINT and SIGTERM to us.
  if (options.restoreOnSignals) {
    InstallTerminalRestoreHandlers();
    m.restoreHandlers = true;
  }

  int inCopy = ::dup(m.inFd), outCopy = ::dup(m.outFd);
  m.in = inCopy >= 0 ? fdopen(inCopy, "r") : nullptr;
  m.out = outCopy >= 0 ? fdopen(outCopy, "w") : nullptr;
  if (m.in == nullptr || m.out == nullptr) {
    if (m.in != nullptr)
      std::fclose(m.in);
    else if (inCopy >= 0)
      ::close(inCopy);
    if (m.out != nullptr)
      std::fclose(m.out);
    else if (outCopy >= 0)
      ::close(outCopy);
    if (m.restoreHandlers) UninstallTerminalRestoreHandlers();
    throw std::runtime_error("cannot open the terminal: " + std::string(std::strerror(errno)));
  }

  m.screen = newterm(m.term.c_str(), m.out, m.in);
  if (m.screen == nullptr) {
    std::fclose(m.in);
    std::fclose(m.out);
    if (m.restoreHandlers) UninstallTerminalRestoreHandlers();
    throw std::runtime_error("cannot start the terminal (unknown terminal type?)");
  }
  set_term(m.screen);
  g_active = &m;

  raw();  // ^C, ^Z and ^\ arrive as keys (3, 26, 28), not as signals
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  meta(stdscr, TRUE);
  scrollok(stdscr, FALSE);
  leaveok(stdscr, FALSE);
  set_escdelay(kEscapeDelayMs);

  if (has_colors() && start_color() == OK && COLORS >= 8) {
    m.colors = (COLORS >= 16 && COLOR_PAIRS >= 1 + 16 * 8) ? 16 : 8;
    m.colorPairs = COLOR_PAIRS;
    const int fgCount = m.colors;
    bool usesPairZero = false;
    for (int fg = 0; fg < fgCount; ++fg)
      for (int bg = 0; bg < 8; ++bg)
        usesPairZero =
            usesPairZero ||
            ColorPairNumber(TerminalColor{static_cast<short>(fg), static_cast<short>(bg)}, m.colors,
                            m.colorPairs) == 0;
    if (usesPairZero) assume_default_colors(COLOR_WHITE, COLOR_BLACK);
    if (ColorPairNumber(TerminalColor{7, 7}, m.colors, m.colorPairs) < 0) m.colors = 0;
  }

  for (std::size_t i = 0; i < kExtraKeyCount; ++i) {
    const std::string seq(kExtraKeys[i].bytes);
    if (key_defined(seq.c_str()) != 0) continue;
    // A code that the terminal description took already would decode as
    // the wrong key: leave the sequence out.
    if (char* bound = keybound(ExtraKeyCode(i), 0); bound != nullptr) {
      std::free(bound);
      continue;
    }
    define_key(seq.c_str(), ExtraKeyCode(i));
  }

  const char* ss = tigetstr("Ss");
  m.cursorEscapes =
      TakesCursorShapeEscapes(m.term, ss != nullptr && ss != reinterpret_cast<const char*>(-1));

  const std::string rmcup = TerminfoString("rmcup");
  m.alternateScreen = !TerminfoString("smcup").empty() && !rmcup.empty();
  m.clearScreen = TerminfoString("clear");
  // What a signal handler writes: plain attributes, the normal cursor, the
  // keypad and the screen as the shell had them (or a blank one).
  m.resetSequence = TerminfoString("sgr0") + TerminfoString("cnorm") + TerminfoString("rmkx");
  m.resetSequence += m.alternateScreen ? rmcup : m.clearScreen;
  if (m.cursorEscapes) m.resetSequence += kCursorDefault;
  if (m.restoreHandlers)
    ArmTerminalRestore(m.outFd, m.resetSequence, m.inFd, m.haveModes ? &m.modes : nullptr,
                       CleanupAtExit);

  curs_set(0);
  // The first flush paints the whole screen (fullRepaint starts set): the
  // program draws its first screen before anything is sent, so a blank
  // screen is not sent ahead of it.
  m.cursorKnown = false;
}

TerminalConsole::~TerminalConsole() {
  Impl& m = *impl_;
  if (m.restoreHandlers) DisarmTerminalRestore();
  LeaveTerminal(m);
  delscreen(m.screen);
  std::fclose(m.in);
  std::fclose(m.out);
  if (m.restoreHandlers) UninstallTerminalRestoreHandlers();
  g_active = nullptr;
}

int TerminalConsole::width() const { return std::clamp(COLS, kScreenCols, kMaxScreenCols); }

int TerminalConsole::height() const { return std::clamp(LINES, kScreenRows, kMaxScreenRows); }

bool TerminalConsole::tooSmall() const { return LINES < kScreenRows || COLS < kScreenCols; }

void TerminalConsole::repaintAll() {
  impl_->fullRepaint = true;
  impl_->cursorKnown = false;
  flush();
}

void TerminalConsole::flush() {
  Impl& m = *impl_;
  set_term(m.screen);
  const bool small = tooSmall();
  if (small) {
    if (!m.tooSmall || m.fullRepaint) {
      // The message, word-wrapped to whatever width there is.
      werase(stdscr);
      wattrset(stdscr, A_NORMAL);
      int row = 0, col = 0;
      const std::string message = std::string(kTooSmallMessage) + " (it is now " +
                                  std::to_string(COLS) + "x" + std::to_string(LINES) + ").";
      std::string_view text = message;
      while (!text.empty() && row < LINES) {
        auto space = text.find(' ');
        std::string_view word = text.substr(0, space);
        if (col > 0 && col + 1 + static_cast<int>(word.size()) > COLS) {
          ++row;
          col = 0;
        }
        if (row >= LINES) break;
        if (col > 0) ++col;
        mvwaddnstr(stdscr, row, col, word.data(),
                   std::min(static_cast<int>(word.size()), COLS - col));
        col += static_cast<int>(word.size());
        text.remove_prefix(space == std::string_view::npos ? text.size() : space + 1);
      }
      clearok(curscr, TRUE);
    }
  } else {
    if (m.tooSmall || m.fullRepaint) {
      werase(stdscr);
      clearok(curscr, TRUE);
      dirty_ = true;
      m.sentValid = false;
    }
    if (dirty_) {
      const int shownCols = width(), shownRows = height();
      const bool all = !m.sentValid || m.sentCols != shownCols || m.sentRows != shownRows ||
                       m.sentPage != codePage();
      for (int r = 0; r < shownRows; ++r)
        for (int c = 0; c < shownCols; ++c) {
          const Cell& cell = grid_[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
          Cell& sent = m.sent[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
          if (!all && cell == sent) continue;
          sent = cell;
          std::uint8_t ch = cell.ch;
          attr_t attr = A_NORMAL;
          short pair = 0;
          if (m.colors > 0) {
            TerminalColor tc = MapDosColor(cell.fg, cell.bg, m.colors);
            pair = static_cast<short>(ColorPairNumber(tc, m.colors, m.colorPairs));
            if (pair > 0 && !m.pairReady[static_cast<std::size_t>(pair)]) {
              init_pair(pair, tc.fg, static_cast<short>(tc.bg & 7));
              m.pairReady[static_cast<std::size_t>(pair)] = true;
            }
            if (tc.bold) attr |= A_BOLD;
          } else {
            // Monochrome: light backgrounds in reverse video, bright text in
            // bold; a cell whose colours match shows as a plain blank.
            if ((cell.bg & 7) == 7) attr |= A_REVERSE;
            if (cell.fg >= 8) attr |= A_BOLD;
            if ((cell.fg & 7) == (cell.bg & 7)) ch = ' ';
          }
          // Text in its own background colour is invisible on screen: draw
          // it as a blank so that it cannot be read back either (by a copy
          // of the terminal's text), as with the digits of the passcode.
          if (cell.fg == (cell.bg & 7)) ch = ' ';
          // The user's text in the user's code page; the program's own
          // frames, shades and blocks always as code page 437 draws them.
          const char32_t glyph =
              cell.glyphs == Glyphs::Text ? ToUnicode(codePage(), ch) : Cp437ToUnicode(ch);
          wchar_t text[2] = {static_cast<wchar_t>(ch == 0 ? U' ' : glyph), 0};
          cchar_t cc;
          setcchar(&cc, text, attr, pair, nullptr);
          mvwadd_wch(stdscr, r, c, &cc);
        }
      m.sentValid = true;
      m.sentCols = shownCols;
      m.sentRows = shownRows;
      m.sentPage = codePage();
    }
  }
  m.tooSmall = small;
  m.fullRepaint = false;
  applyCursor(false);
  wnoutrefresh(stdscr);
  doupdate();
  applyCursor(true);
  dirty_ = false;
  lastFlush_ = std::chrono::steady_clock::now();
}

// Called twice per flush: before the update to place and show or hide the
// cursor (curses sends that with the update), after it to send the shape
// escape, which curses does not know about.
void TerminalConsole::applyCursor(bool afterUpdate) {
  Impl& m = *impl_;
  const bool visible = cursor_.visible && !m.tooSmall;
  if (!afterUpdate) {
    if (visible) {
      int row = std::clamp(cursor_.row, 1, height()) - 1;
      int col = std::clamp(cursor_.col, 1, width()) - 1;
      wmove(stdscr, row, col);
      if (curs_set(cursor_.shape == CursorShape::Insert ? 2 : 1) == ERR) curs_set(1);
    } else {
      curs_set(0);
    }
    return;
  }
  if (m.cursorKnown && visible == m.cursorVisible && (!visible || cursor_.shape == m.cursorShape))
    return;
  if (m.cursorEscapes && visible)
    WriteAll(m.outFd, cursor_.shape == CursorShape::Insert ? kCursorInsert : kCursorOverwrite);
  m.cursorKnown = true;
  m.cursorVisible = visible;
  m.cursorShape = cursor_.shape;
}

void TerminalConsole::beep() {
  set_term(impl_->screen);
  ::beep();
}

std::optional<TerminalConsole::Input> TerminalConsole::readInput(int timeoutMs) {
  using Clock = std::chrono::steady_clock;
  Impl& m = *impl_;
  if (!m.pending.empty()) {
    Input in = m.pending.front();
    m.pending.pop_front();
    return in;
  }
  set_term(m.screen);
  const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
  int emptyReads = 0;
  for (;;) {
    int wait = -1;
    if (timeoutMs >= 0) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      wait = static_cast<int>(std::max<long long>(left.count(), 0));
    }
    wtimeout(stdscr, wait);
    wint_t ch = 0;
    int rc = wget_wch(stdscr, &ch);
    if (rc == ERR) {
      // Time is up, or a signal interrupted a blocking read: read again.
      if (timeoutMs >= 0 && Clock::now() >= deadline) return std::nullopt;
      if (timeoutMs == 0) return std::nullopt;
      // A closed terminal also ends reads at once, with nothing to read:
      // stop instead of spinning.
      pollfd p{m.inFd, POLLIN, 0};
      if (::poll(&p, 1, 0) > 0) {
        if ((p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0 || ++emptyReads >= 3)
          throw std::runtime_error("the terminal was closed");
      } else {
        emptyReads = 0;
      }
      continue;
    }
    if (rc == KEY_CODE_YES && ch == KEY_RESIZE) {
      if (width() != m.knownCols || height() != m.knownRows) {
        blankOutside(width(), height());
        m.knownCols = width();
        m.knownRows = height();
      }
      repaintAll();
      // A screen that lays itself out by the size hears of it.
      if (resizeReports() && !tooSmall()) return Input{true, static_cast<std::uint32_t>(ch)};
      continue;
    }
    return Input{rc == KEY_CODE_YES, static_cast<std::uint32_t>(ch)};
  }
}

namespace {

// Whether a read is an ASCII character from `low` to `high`.
template <typename Input>
bool IsAscii(const std::optional<Input>& in, std::uint32_t low, std::uint32_t high) {
  return in && !in->keyCode && in->value >= low && in->value <= high;
}

}  // namespace

// Curses hands back an Esc on its own when the bytes after it are no
// sequence it knows, and keeps those bytes queued: they are here at once. A
// lone Esc has nothing behind it after the escape delay curses waited and
// a little more.
std::optional<Key> TerminalConsole::readEscape() {
  std::optional<Input> next = readInput(0);
  // Nothing behind it yet: a lone Esc, unless the rest of a sequence
  // follows late.
  if (!next) next = readInput(kSplitSequenceWaitMs);
  if (!next) return Key::Char(keys::Esc);
  std::vector<Input> read{*next};
  // Esc with any other key right behind it (typed fast, pasted, or Alt with
  // the key, which sends the same bytes) is the Esc and then that key.
  if (!IsAscii(next, '[', '[') && !IsAscii(next, 'O', 'O')) {
    keepForNext(read);
    return Key::Char(keys::Esc);
  }
  std::string sequence = "\033";
  if (!readSequence(sequence, read)) {
    // No sequence after all: the Esc, then each byte as the key it is.
    keepForNext(read);
    return Key::Char(keys::Esc);
  }
  // A whole sequence: a key that curses knows but got in pieces, too
  // slowly, or one the program has no use for (Ctrl+Up on a terminal whose
  // description lacks it, a paste marker, a report), which is dropped whole.
  set_term(impl_->screen);
  const int code = key_defined(sequence.c_str());
  if (code <= 0) return std::nullopt;
  return DecodeTerminalKey(true, static_cast<std::uint32_t>(code));
}

void TerminalConsole::keepForNext(const std::vector<Input>& reads) {
  impl_->pending.insert(impl_->pending.begin(), reads.begin(), reads.end());
}

// Reads the rest of a sequence after its Esc and its "[" or "O" (the last of
// `read`) and appends it to `sequence`: a control sequence (ESC [, parameter
// bytes 0x30-0x3F, intermediate bytes 0x20-0x2F, a final byte 0x40-0x7E),
// the linux console's ESC [ [ and one letter, or an SS3 sequence (ESC O,
// parameter bytes, one final byte). Every read is added to `read`. Returns
// whether the sequence came whole: no pause of more than kSequenceGapMs and
// nothing out of place.
bool TerminalConsole::readSequence(std::string& sequence, std::vector<Input>& read) {
  const std::uint32_t introducer = read.back().value;
  sequence.push_back(static_cast<char>(introducer));
  auto next = [&]() -> std::optional<Input> {
    std::optional<Input> in = readInput(kSequenceGapMs);
    if (in) read.push_back(*in);
    return in;
  };
  auto take = [&](std::optional<Input>& in) {
    sequence.push_back(static_cast<char>(in->value));
    in = next();
  };
  std::optional<Input> in = next();
  if (introducer == '[' && IsAscii(in, '[', '[')) {
    take(in);
  } else {
    while (IsAscii(in, 0x30, 0x3F)) take(in);
    if (introducer == '[')
      while (IsAscii(in, 0x20, 0x2F)) take(in);
  }
  if (!IsAscii(in, 0x40, 0x7E)) return false;
  sequence.push_back(static_cast<char>(in->value));
  return true;
}

std::optional<Key> TerminalConsole::readKey(int timeoutMs, bool* anyInput) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
  for (;;) {
    int wait = -1;
    if (timeoutMs >= 0) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      wait = static_cast<int>(std::max<long long>(left.count(), 0));
    }
    std::optional<Input> in = readInput(wait);
    if (!in) return std::nullopt;
    std::optional<Key> key = !in->keyCode && in->value == keys::Esc
                                 ? readEscape()
                                 : DecodeTerminalKey(in->keyCode, in->value, codePage());
    if (in->keyCode && in->value == static_cast<std::uint32_t>(KEY_RESIZE)) key = Key::Resize();
    // While the terminal is too small the screen that the key would act on
    // is not shown: the key is dropped.
    if (impl_->tooSmall) continue;
    if (anyInput != nullptr) {
      *anyInput = true;
      return key;
    }
    if (key) return key;
    // A character or sequence the program does not take: look for the next.
  }
}

std::optional<Key> TerminalConsole::poll() {
  // Input kept back from a sequence is read already: no system call.
  if (impl_->pending.empty() && !keyChecks_.Due()) return std::nullopt;
  std::optional<Key> key = readKey(0);
  if (!key) {
    if (dirty_ && std::chrono::steady_clock::now() - lastFlush_ >= kPollFlushInterval) flush();
    if (impl_->pollWait.count() > 0) key = readKey(static_cast<int>(impl_->pollWait.count()));
  }
  keyChecks_.Checked(key.has_value());
  return key;
}

Key TerminalConsole::wait() {
  flush();
  keyChecks_.Reset();
  for (;;)
    if (auto key = readKey(-1)) return *key;
}

void TerminalConsole::pause(int seconds) {
  flush();
  keyChecks_.Reset();
  if (seconds <= 0) return;
  bool any = false;
  // Any key ends the pause and is dropped, even one the program ignores.
  readKey(seconds * 1000, &any);
}

int TerminalConsole::run(const std::string& command) {
  Impl& m = *impl_;
  set_term(m.screen);
  flush();
  if (m.restoreHandlers) DisarmTerminalRestore();
  def_prog_mode();
  endwin();
  if (m.cursorEscapes) WriteAll(m.outFd, kCursorDefault);

  // Like system(): while the child has the terminal, ^C and ^\ are its own.
  struct sigaction ignore {
  }, oldInt{}, oldQuit{};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &oldInt);
  sigaction(SIGQUIT, &ignore, &oldQuit);

  int status = -1;
  int report[2];  // the child writes errno here when it cannot exec the shell
  if (::pipe2(report, O_CLOEXEC) == 0) {
    pid_t pid = ::fork();
    if (pid == 0) {
      signal(SIGINT, SIG_DFL);
      signal(SIGQUIT, SIG_DFL);
      ResetSignalsForChild();
      sigset_t none;
      sigemptyset(&none);
      sigprocmask(SIG_SETMASK, &none, nullptr);
      if (m.inFd != 0) ::dup2(m.inFd, 0);
      if (m.outFd != 1) ::dup2(m.outFd, 1);
      if (m.outFd != 2) ::dup2(m.outFd, 2);
      ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      int err = errno;
      ssize_t ignored = ::write(report[1], &err, sizeof err);
      (void)ignored;
      ::_exit(127);
    }
    ::close(report[1]);
    if (pid > 0) {
      int err = 0;
      ssize_t n;
      do n = ::read(report[0], &err, sizeof err);
      while (n < 0 && errno == EINTR);
      int wstatus = 0;
      pid_t done;
      do done = ::waitpid(pid, &wstatus, 0);
      while (done < 0 && errno == EINTR);
      if (n == static_cast<ssize_t>(sizeof err) || done < 0)
        status = -1;
      else if (WIFEXITED(wstatus))
        status = WEXITSTATUS(wstatus);
      else if (WIFSIGNALED(wstatus))
        status = 128 + WTERMSIG(wstatus);
    }
    ::close(report[0]);
  }

  sigaction(SIGINT, &oldInt, nullptr);
  sigaction(SIGQUIT, &oldQuit, nullptr);
  // Armed before the raw modes are back, so that no moment leaves them
  // unguarded.
  if (m.restoreHandlers)
    ArmTerminalRestore(m.outFd, m.resetSequence, m.inFd, m.haveModes ? &m.modes : nullptr,
                       CleanupAtExit);
  reset_prog_mode();
  repaintAll();
  return status;
}

}  // namespace coinspring
