// A small program on the real terminal console, for the end-to-end tests:
// it draws known glyphs and colours, then shows each key it reads as
// "#<n> key ext=<0|1> code=<c>" on row 20 (the key before on row 19) until it
// reads 'q'. A few letters exercise the rest of the console: cursor shapes, a
// child command, a pause, a polling loop, and the ways a program can die.
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "platform/terminal_console.h"
#include "support/test_waits.h"

namespace {

using coinspring::Key;
using coinspring::TerminalConsole;

void Text(TerminalConsole& c, int row, int col, const std::string& s, int fg = 7, int bg = 0) {
  for (std::size_t i = 0; i < s.size(); ++i)
    c.put(row, col + static_cast<int>(i), static_cast<std::uint8_t>(s[i]), fg, bg);
}

void Line(TerminalConsole& c, int row, const std::string& s) {
  for (int col = 1; col <= coinspring::kScreenCols; ++col) c.put(row, col, 0, 7, 0);
  Text(c, row, 1, s);
}

void DrawScreen(TerminalConsole& c) {
  c.clear(7, 0);
  Text(c, 1, 1, "console probe pid=" + std::to_string(::getpid()));
  // A double-line box.
  const std::uint8_t top[] = {201, 205, 205, 205, 205, 187};
  const std::uint8_t mid[] = {186, 'b', 'o', 'x', ' ', 186};
  const std::uint8_t bottom[] = {200, 205, 205, 205, 205, 188};
  for (int i = 0; i < 6; ++i) {
    c.put(2, 1 + i, top[i], 7, 0);
    c.put(3, 1 + i, mid[i], 7, 0);
    c.put(4, 1 + i, bottom[i], 7, 0);
  }
  Text(c, 6, 1, "glyphs:");
  const std::uint8_t glyphs[] = {176, 177, 178, 219, ' ', 16, 24, 25, 26, 27, ' ', 4};
  for (int i = 0; i < 12; ++i) c.put(6, 9 + i, glyphs[i], 7, 0);
  // Colours: DOS 1 blue, 4 red, 12 light red, 15 white on 1 blue, a 7-on-7 bar.
  Text(c, 7, 1, "blue", 1, 0);
  Text(c, 7, 6, "red", 4, 0);
  Text(c, 7, 10, "lightred", 12, 0);
  Text(c, 7, 19, "white-on-blue", 15, 1);
  for (int i = 0; i < 3; ++i) c.put(7, 33 + i, 219, 7, 7);
  // Every code of the code page, 32 to a row: "  0:" + 32 cells + "|".
  for (int r = 0; r < 8; ++r) {
    std::string label = std::to_string(r * 32);
    Text(c, 9 + r, 1, std::string(3 - label.size(), ' ') + label + ":");
    for (int i = 0; i < 32; ++i) c.put(9 + r, 5 + i, static_cast<std::uint8_t>(r * 32 + i), 7, 0);
    c.put(9 + r, 37, '|', 7, 0);
  }
  Line(c, 18, "cursor=hidden");
  Line(c, 20, "#0 no key yet");
  Text(c, 22, 1, "i insert, o overwrite, h hide, r run, p pause, l loop, a abort, s segv,");
  Text(c, 23, 1, "e throw, q quit");
  c.put(25, 80, '*', 7, 0);  // the last cell must not scroll the screen
}

// Polls for Esc for three seconds (longer in a slow build or on a busy
// machine, as the tests wait longer there) while counting on the screen.
void PollLoop(TerminalConsole& c) {
  const auto end =
      std::chrono::steady_clock::now() + coinspring::test::Scaled(std::chrono::seconds(3));
  for (int i = 0;; ++i) {
    if (i % 16 == 0) Line(c, 21, "loop i=" + std::to_string(i));
    if (auto key = c.poll(); key && *key == Key::Char(27)) {
      Line(c, 21, "loop ended by esc");
      return;
    }
    if (std::chrono::steady_clock::now() >= end) {
      Line(c, 21, "loop ended by time");
      return;
    }
  }
}

}  // namespace

int main() {
  TerminalConsole console;
  DrawScreen(console);
  std::string shown;
  for (int n = 1;; ++n) {
    Key key = console.wait();
    // The key before stays on the row above, so that two keys that came
    // together can both be read.
    if (!shown.empty()) Line(console, 19, shown);
    shown = "#" + std::to_string(n) + " key ext=" + (key.extended ? "1" : "0") +
            " code=" + std::to_string(key.code);
    Line(console, 20, shown);
    if (key.extended) continue;
    switch (key.code) {
      case 'q':
        return 0;
      case 'i':
      case 'o':
        console.moveCursor(18, 20);
        console.showCursor(true);
        console.setCursorShape(key.code == 'i' ? coinspring::CursorShape::Insert
                                               : coinspring::CursorShape::Overwrite);
        Line(console, 18, key.code == 'i' ? "cursor=insert" : "cursor=overwrite");
        break;
      case 'h':
        console.showCursor(false);
        Line(console, 18, "cursor=hidden");
        break;
      case 'r': {
        int status = console.run("printf 'child ran\\n'; sleep 0.2; exit 3");
        Line(console, 21, "run status=" + std::to_string(status));
        break;
      }
      case 'p':
        Line(console, 21, "pausing");
        // Five seconds, stretched as the loop's time is.
        console.pause(static_cast<int>(std::ceil(5 * coinspring::test::WaitScale())));
        Line(console, 21, "pause over");
        break;
      case 'l':
        PollLoop(console);
        break;
      case 'a':
        std::abort();
      case 's': {
        // A real fault, on a page that may not be touched (a null pointer
        // would be caught by the undefined-behaviour sanitizer first).
        void* page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        *static_cast<volatile int*>(page) = 1;
        break;
      }
      case 'e':
        throw std::runtime_error("the probe throws");
      default:
        break;
    }
  }
}
