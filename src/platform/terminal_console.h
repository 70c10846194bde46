// The console on a real terminal, through ncursesw. The grid is drawn to the
// terminal only when the program waits (wait, pause), when it hands the
// terminal to a child, and from poll() at most every 50 ms while nothing is
// typed, so a busy loop that polls for Esc still shows its progress. poll()
// looks at the terminal at most once a millisecond while nothing is typed
// (KeyCheckThrottle), so a loop that polls after every step of its work
// does not make a system call for each.
//
//   coinspring::TerminalConsole console;  // enters full-screen mode
//   ... run the program ...               // destructor restores the terminal
//
// The constructor also installs the handlers that restore the terminal when
// the process ends another way (any signal that ends it, std::exit, an
// uncaught exception); see platform/signals.h. A child command started by
// run() gets SIGPIPE and SIGXFSZ as the program was started with them.
// Only one TerminalConsole may exist at a time. It throws std::runtime_error
// (a message for the user, the terminal untouched) for a terminal that
// cannot place the cursor, such as TERM=dumb. On a terminal without an
// alternate screen (linux, vt100) the screen is cleared on the way out.
//
// Keys: a sequence the terminal description or the extra table knows becomes
// its extended key, also when its bytes come up to 75 ms apart after the
// Esc. Any other whole control sequence (Ctrl+arrows, keypad 5, F11, paste
// markers, reports) is read to its end and dropped, so no part of it
// reaches the screens. An Esc followed by bytes that make no sequence (Esc
// typed fast before another key, Alt with a key) is the Esc and then those
// keys, in order. Keys typed while the terminal is too small are dropped.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"

namespace coinspring {

// The monotonic clock as steady_clock gives it, read from the system's
// coarse copy of it: cheap, and as fine as the kernel's tick.
std::chrono::steady_clock::time_point CoarseNow();

// ---- Pure pieces of the terminal mapping (no terminal needed) ----

// Terminal colour numbers for one cell: ANSI order (0 black, 1 red, 2 green,
// 3 yellow, 4 blue, 5 magenta, 6 cyan, 7 white; 8-15 bright).
struct TerminalColor {
  short fg = 7;
  short bg = 0;
  bool bold = false;
  friend bool operator==(const TerminalColor&, const TerminalColor&) = default;
};

// The ANSI colour of a DOS colour 0-7 (DOS order: blue 1, red 4, brown 6...).
short DosToAnsi(int dos);

// Maps a DOS foreground (0-15) and background (0-15, reduced to 0-7) to the
// colours of a terminal with `colors` colours: bright foregrounds become
// colours 8-15 on 16+ colour terminals and the base colour in bold on
// 8-colour ones.
TerminalColor MapDosColor(int fg, int bg, int colors);

// The colour pair number for a mapped colour, given the terminal's
// COLOR_PAIRS, or -1 when the pairs do not fit. With room for 1 + 16 x 8
// pairs every foreground gets its own pairs; with fewer (8-colour terminals
// often have exactly 64) the eight base colours share 64 pairs, and light
// grey on black, the terminal's usual default, takes pair 0.
int ColorPairNumber(TerminalColor color, int colors, int colorPairs);

// The program's key for one read from curses: `isKeyCode` tells a function
// key code (get_wch's KEY_CODE_YES) from a character. Nothing for reads
// that are no key to the program: KEY_RESIZE, unknown key codes, NUL and C1
// control characters. A character that code page 437 lacks gives
// Key::Unstorable().
std::optional<Key> DecodeTerminalKey(bool isKeyCode, std::uint32_t value,
                                     CodePage page = CodePage::Cp437);

// Escape sequences that terminals send but that many terminfo entries leave
// out (tmux's Home/End under TERM=xterm-256color, rxvt's Home/End, the linux
// console's F1-F5, the VT220 forms of F1-F4...). Each is taught to curses as
// key code ExtraKeyCode(index) unless the terminal description already has
// it.
struct ExtraKeySequence {
  std::string_view bytes;
  Key key;
};
std::span<const ExtraKeySequence> ExtraKeySequences();
int ExtraKeyCode(std::size_t index);

// Whether a terminal takes the DECSCUSR cursor-shape escape (ESC [ n SP q):
// one whose terminfo lists the Ss capability, or an xterm-like TERM.
bool TakesCursorShapeEscapes(std::string_view term, bool hasSsCapability);

// The text shown instead of the screen while the terminal is too small; the
// current size follows it.
inline constexpr std::string_view kTooSmallMessage = "Please make the terminal at least 80x25";

// ---- The console ----

struct TerminalOptions {
  int inFd = 0;   // the terminal to read keys from
  int outFd = 1;  // and to draw on
  // The terminal type; empty: $TERM, falling back to "xterm" and "vt100"
  // when that is unset or unknown.
  std::string term;
  // Whether to install the signal, exit and terminate handlers that restore
  // the terminal (see platform/signals.h).
  bool restoreOnSignals = true;
  // How long poll() waits for a key before it reports none. The program
  // polls only between steps of long work (the passes of a re-sort), which a
  // wait would slow down; screens that wait for a key call wait().
  std::chrono::milliseconds pollWait{0};
  // The code page of the user's text (COINSPRING_CODEPAGE unless set).
  CodePage codePage = CodePageOfEnvironment();
};

class TerminalConsole : public Console {
 public:
  TerminalConsole();
  explicit TerminalConsole(const TerminalOptions& options);
  ~TerminalConsole() override;
  TerminalConsole(const TerminalConsole&) = delete;
  TerminalConsole& operator=(const TerminalConsole&) = delete;

  void beep() override;
  std::optional<Key> poll() override;
  Key wait() override;
  void pause(int seconds) override;
  int run(const std::string& command) override;
  // The terminal's columns, 80 to kMaxScreenCols.
  int width() const override;
  int height() const override;

  // Draws the grid and the cursor on the terminal now.
  void flush() override;
  // Whether the terminal is smaller than 80x25 (the message is shown).
  bool tooSmall() const;

  struct Impl;  // the curses state, private to terminal_console.cpp

 protected:
  void touched() override { dirty_ = true; }

 private:
  // One read from curses: a key code (KEY_CODE_YES) or a character.
  struct Input {
    bool keyCode = false;
    std::uint32_t value = 0;
  };

  // Reads one key: waits up to `timeoutMs` (-1: forever, 0: not at all).
  // A resize repaints and keeps waiting; nothing when the time ran out.
  // Keys read while the terminal is too small are dropped. `anyInput`
  // reports whether a read returned something, even a character or a
  // sequence the program ignores.
  std::optional<Key> readKey(int timeoutMs, bool* anyInput = nullptr);
  // One read (or the first of those kept back by keepForNext); resizes
  // repaint.
  std::optional<Input> readInput(int timeoutMs);
  // After an Esc: the key of the sequence it began, nothing for a whole
  // sequence that is no key to the program, else the Esc key itself (what
  // came after it is read next).
  std::optional<Key> readEscape();
  bool readSequence(std::string& sequence, std::vector<Input>& read);
  // Puts reads back in front of the input, to be read again in this order.
  void keepForNext(const std::vector<Input>& reads);
  void repaintAll();
  void applyCursor(bool force);

  std::unique_ptr<Impl> impl_;
  bool dirty_ = true;
  std::chrono::steady_clock::time_point lastFlush_{};
  // On the coarse clock (a few nanoseconds a look, ticking every few
  // milliseconds): a loop asks after every small step, and the precise
  // clock's 20 ns were a third of the note search's time.
  KeyCheckThrottle keyChecks_{CoarseNow};
};

}  // namespace coinspring
