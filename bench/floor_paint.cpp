// The start-up floor of the terminal benchmark (pty_bench): a minimal
// curses program that reads the ledger, counts and sums it, paints a first
// page of twenty entries with a frame line and a status line in colour,
// and waits for a key.
//
//   coinspring_floor_paint LEDGER
#include <curses.h>
#include <fcntl.h>
#include <unistd.h>

#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::setlocale(LC_ALL, "");
  std::vector<unsigned char> bytes;
  if (const int fd = ::open(argv[1], O_RDONLY | O_CLOEXEC); fd >= 0) {
    unsigned char buffer[1 << 16];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
      bytes.insert(bytes.end(), buffer, buffer + n);
    ::close(fd);
  }
  const std::size_t count = bytes.size() / 58;
  std::int64_t total = 0;
  for (std::size_t i = 0; i < count; ++i) {
    std::int64_t amount = 0;
    std::memcpy(&amount, bytes.data() + i * 58 + 10, sizeof amount);  // little-endian
    total += amount;
  }
  initscr();
  raw();
  noecho();
  start_color();
  init_pair(1, COLOR_WHITE, COLOR_BLUE);
  init_pair(2, COLOR_BLACK, COLOR_CYAN);
  bkgd(COLOR_PAIR(1));
  attron(COLOR_PAIR(2));
  mvprintw(0, 0, "%-80s", " <ESC> <F1>HELP <INS> <PGUP> <PGDN> <F6>FIND <TAB>OPTIONS");
  attroff(COLOR_PAIR(2));
  mvhline(1, 0, ACS_HLINE, 80);
  for (std::size_t row = 0; row < 20 && row < count; ++row) {
    const unsigned char* r = bytes.data() + row * 58;
    std::int64_t amount = 0;
    std::memcpy(&amount, r + 10, sizeof amount);
    mvprintw(static_cast<int>(row) + 2, 1, "%.8s %12.2f  %.2s  %.24s", r,
             static_cast<double>(amount) / 10000.0, r + 8, r + 18);
  }
  mvprintw(22, 8, "%zu records (Totaling %.2f)", count, static_cast<double>(total) / 10000.0);
  mvprintw(23, 20, "FLOOR READY");
  refresh();
  getch();
  endwin();
  return 0;
}
