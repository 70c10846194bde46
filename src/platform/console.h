// The display and keyboard as the screens see them: a grid of code page
// cells (25x80, or larger on a larger terminal) with DOS colour numbers, a cursor, a bell and a key
// source. Implementations decide how the grid reaches a real device.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "platform/cp437.h"

namespace coinspring {

constexpr int kScreenRows = 25;
constexpr int kScreenCols = 80;
// The widest grid: a screen that can use a wider terminal (the chart) draws
// up to Console::width() columns; all others keep to the first 80.
constexpr int kMaxScreenCols = 240;
// The most rows: a screen that can use a taller terminal (the ledger lists)
// draws up to Console::height() rows; all others keep to the first 25.
constexpr int kMaxScreenRows = 100;

enum class CursorShape { Overwrite, Insert };

// Scan codes of the extended keys the program uses.
namespace scan {
constexpr std::uint8_t F1 = 59, F2 = 60, F3 = 61, F4 = 62, F5 = 63, F6 = 64, F7 = 65, F8 = 66,
                       F9 = 67, F10 = 68;
constexpr std::uint8_t Home = 71, Up = 72, PgUp = 73, Left = 75, Right = 77, End = 79, Down = 80,
                       PgDn = 81, Ins = 82, Del = 83;
// No key of the PC keyboard: a character typed on a modern keyboard that
// code page 437 cannot store (the euro sign, "Ż", CJK characters).
constexpr std::uint8_t Unstorable = 255;
// No key either: the terminal changed its size (see Console::ResizeReports).
constexpr std::uint8_t Resize = 254;
}  // namespace scan

// One key as the screens read it: an ordinary character (a code page 437
// byte) or an extended key given by its scan code.
struct Key {
  bool extended = false;
  std::uint8_t code = 0;

  static constexpr Key Char(std::uint8_t c) { return Key{false, c}; }
  static constexpr Key Ext(std::uint8_t scan) { return Key{true, scan}; }
  // A typed character that no cell or record can hold. It arrives as an
  // extended key no screen uses, so a screen that does not look for it
  // ignores it like any unknown key; text fields ring the bell at it.
  static constexpr Key Unstorable() { return Key{true, scan::Unstorable}; }
  constexpr bool unstorable() const { return extended && code == scan::Unstorable; }
  static constexpr Key Resize() { return Key{true, scan::Resize}; }
  friend bool operator==(const Key&, const Key&) = default;
};

namespace keys {
constexpr std::uint8_t Backspace = 8, Tab = 9, Enter = 13, Esc = 27, Space = 32;
}

// How a cell's byte is shown: the program's own frames, shades, bars and
// blocks always in code page 437; the user's text (notes, names, the
// currency character, typed text, browsed files) in the user's code page.
enum class Glyphs : std::uint8_t { Drawing, Text };

struct Cell {
  std::uint8_t ch = 0;
  std::uint8_t fg = 7;
  std::uint8_t bg = 0;
  Glyphs glyphs = Glyphs::Drawing;
  friend bool operator==(const Cell&, const Cell&) = default;
};

struct CursorState {
  int row = 1, col = 1;  // 1-based
  bool visible = false;
  CursorShape shape = CursorShape::Overwrite;
};

// Lets the keyboard checks of a busy loop through at most once per
// interval, so that a loop that polls after every small step (a pass of the
// re-sort, a note searched) makes a system call once a millisecond rather
// than once a step. A key is never lost: it waits for the next check. A
// check that found a key lets the next one through at once, so that a loop
// that takes every waiting key still reads them all.
class KeyCheckThrottle {
 public:
  using Clock = std::chrono::steady_clock;
  explicit KeyCheckThrottle(std::function<Clock::time_point()> now = &Clock::now,
                            Clock::duration interval = std::chrono::milliseconds(1))
      : now_(std::move(now)), interval_(interval) {}

  // Whether the keyboard may be looked at now. A check let through reports
  // what it found with Checked().
  bool Due() {
    asked_ = now_();
    return !waiting_ || asked_ - lastEmpty_ >= interval_;
  }
  void Checked(bool foundKey) {
    waiting_ = !foundKey;
    lastEmpty_ = asked_;
  }
  // The program waited for a key: the next check is due at once.
  void Reset() { waiting_ = false; }

 private:
  std::function<Clock::time_point()> now_;
  Clock::duration interval_;
  Clock::time_point asked_{}, lastEmpty_{};
  bool waiting_ = false;  // the last check found nothing
};

class Console {
 public:
  virtual ~Console() = default;

  // Writes one cell (1-based; cells off the screen are ignored). Never scrolls.
  void put(int row, int col, std::uint8_t ch, int fg, int bg, Glyphs glyphs = Glyphs::Drawing);
  // Fills the whole grid with blanks in the given colours.
  void clear(int fg, int bg);
  const Cell& cell(int row, int col) const;
  // The columns the terminal shows, 80 to kMaxScreenCols: cells beyond
  // width() are ignored by put().
  virtual int width() const { return kScreenCols; }
  // The rows the terminal shows, 25 to kMaxScreenRows.
  virtual int height() const { return kScreenRows; }

  // While reports are on, a change of the terminal's size arrives as the key
  // Key::Resize() (once the new size is big enough to show the program), for
  // a screen that lays itself out again; while off, the console repaints
  // the grid as it stands and no key arrives. Off unless a screen turns
  // them on, so that no dialog, field or pause sees the key.
  bool resizeReports() const { return resizeReports_; }
  class ResizeReports {
   public:
    explicit ResizeReports(Console& con) : con_(con), was_(con.resizeReports_) {
      con.resizeReports_ = true;
    }
    ~ResizeReports() { con_.resizeReports_ = was_; }
    ResizeReports(const ResizeReports&) = delete;
    ResizeReports& operator=(const ResizeReports&) = delete;

   private:
    Console& con_;
    bool was_;
  };

  void moveCursor(int row, int col);
  void showCursor(bool visible);
  void setCursorShape(CursorShape shape);
  const CursorState& cursorState() const { return cursor_; }

  virtual void beep() = 0;
  // A key if one is waiting, without blocking. A console may look at the
  // keyboard only once a millisecond (KeyCheckThrottle): a key typed just
  // now may show at a later poll.
  virtual std::optional<Key> poll() = 0;
  // Shows the grid, then blocks until a key arrives.
  virtual Key wait() = 0;
  // Shows the grid now, without waiting for a key.
  virtual void flush() {}
  // Shows the grid and waits the given seconds; a key press ends the wait at
  // once and is taken, so that skipping a message never starts a command.
  virtual void pause(int seconds) = 0;

  // The code page of the user's text: how Text cells look and which byte a
  // typed character becomes.
  CodePage codePage() const { return codePage_; }
  void setCodePage(CodePage page) {
    codePage_ = page;
    touched();
  }
  // Hands the terminal to a child command line and waits for it; returns its
  // exit status (or -1 when it could not be started).
  virtual int run(const std::string& command) = 0;

 protected:
  // Called after the grid or cursor changed; implementations may mark state.
  virtual void touched() {}
  // After a change of size: blanks every cell outside the columns and rows
  // now shown, so that a later, larger size shows none of an old screen.
  void blankOutside(int columns, int rows);
  std::array<std::array<Cell, kMaxScreenCols>, kMaxScreenRows> grid_{};
  CursorState cursor_{};
  CodePage codePage_ = CodePage::Cp437;
  bool resizeReports_ = false;
};

}  // namespace coinspring
