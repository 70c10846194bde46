// The start-up floor of the terminal benchmark (pty_bench): the least a
// curses program does to show what the program's first screen shows. It
// reads the ledger a part at a time through one buffer (its entries are
// counted and summed) and the category file, then paints the cells of the
// first screen in their colours (the function bar, the ledger's frame with
// the first page of twenty entries, the frame of categories, the count line
// and the bottom line) and waits for a key. Plain C calls only, so that no
// more runtime is loaded and set up than the program carries in itself.
//
//   coinspring_floor_paint LEDGER CATEGORIES
#include <curses.h>
#include <fcntl.h>
#include <unistd.h>

#include <clocale>
#include <cstdint>
#include <cstring>

namespace {

constexpr long kRecord = 58;         // date 8, code 2, amount 8, note 40
constexpr long kCategory = 18;       // code 2, name 16
constexpr long kPartRecords = 1130;  // about 64 KiB

// The amount, little-endian (one load on a little-endian machine).
std::int64_t AmountAt(const unsigned char* record) {
  std::int64_t amount = 0;
  std::memcpy(&amount, record + 10, sizeof amount);
  return amount;
}

// |amount| with two decimals and commas between groups of three digits.
const char* Money(std::int64_t amount) {
  static char text[32];
  std::uint64_t cents =
      (amount < 0 ? 0 - static_cast<std::uint64_t>(amount) : static_cast<std::uint64_t>(amount)) /
      100;
  char* at = text + sizeof text - 1;
  *at = 0;
  for (int digits = 0; digits < 3 || cents > 0; ++digits) {
    if (digits == 2) *--at = '.';
    if (digits > 2 && (digits - 2) % 3 == 0) *--at = ',';
    *--at = static_cast<char>('0' + cents % 10);
    cents /= 10;
  }
  return at;
}

// Reads into `buffer` until it is full or the file ends; the bytes read.
long ReadPart(int fd, unsigned char* buffer, long size) {
  long done = 0;
  while (done < size) {
    const ssize_t n = ::read(fd, buffer + done, static_cast<std::size_t>(size - done));
    if (n <= 0) break;
    done += n;
  }
  return done;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  std::setlocale(LC_ALL, "");
  // The ledger a part at a time through one buffer: the first part holds
  // the first page, every part is counted and summed.
  static unsigned char first[kPartRecords * kRecord], part[kPartRecords * kRecord];
  static unsigned char categories[64 * kCategory];
  long count = 0, shown = 0;
  std::int64_t total = 0;
  if (const int fd = ::open(argv[1], O_RDONLY | O_CLOEXEC); fd >= 0) {
    for (unsigned char* into = first;; into = part) {
      const long records = ReadPart(fd, into, sizeof part) / kRecord;
      if (into == first) shown = records < 20 ? records : 20;
      for (long i = 0; i < records; ++i) total += AmountAt(into + i * kRecord);
      count += records;
      if (records < kPartRecords) break;
    }
    ::close(fd);
  }
  long categoryCount = 0;
  if (const int fd = ::open(argv[2], O_RDONLY | O_CLOEXEC); fd >= 0) {
    categoryCount = ReadPart(fd, categories, sizeof categories) / kCategory;
    ::close(fd);
  }

  initscr();
  raw();
  noecho();
  curs_set(0);
  start_color();
  // The program's colours: the bars red on light grey, the ledger box
  // bright white on blue, its frame of categories light grey on blue,
  // amounts bright red or bright white, the pointer yellow.
  enum { kBar = 1, kBox, kPanel, kOut, kIn, kPointer };
  init_pair(kBar, COLOR_RED, COLOR_WHITE);
  init_pair(kBox, COLOR_WHITE + 8, COLOR_BLUE);
  init_pair(kPanel, COLOR_WHITE, COLOR_BLUE);
  init_pair(kOut, COLOR_RED + 8, COLOR_BLUE);
  init_pair(kIn, COLOR_WHITE + 8, COLOR_BLUE);
  init_pair(kPointer, COLOR_YELLOW + 8, COLOR_BLUE);
  bkgd(COLOR_PAIR(kBox));

  attrset(COLOR_PAIR(kBar));
  mvaddwstr(0, 0,
            L" <ESC>│←↕→│<F1>HELP│<INS>│<PGUP>│<PGDN>│<F6>FIND│POINT+<ENTER>EDIT│<TAB>OPTIONS ");
  mvaddwstr(24, 0,
            L"                    Coinspring 1.4(E) ♦ Today is:                             ");
  wchar_t line[81];
  const auto across = [&line](int row, int col, wchar_t left, wchar_t fill, wchar_t right,
                              int width) {
    line[0] = left;
    for (int i = 1; i < width - 1; ++i) line[i] = fill;
    line[width - 1] = right;
    line[width] = 0;
    mvaddwstr(row, col, line);
  };
  attrset(COLOR_PAIR(kBox));
  across(1, 0, L'╔', L'═', L'╗', 60);
  across(22, 0, L'╚', L'═', L'╝', 60);
  attrset(COLOR_PAIR(kPanel));
  across(1, 60, L'┌', L'─', L'┐', 20);
  across(22, 60, L'└', L'─', L'┘', 20);
  mvaddwstr(2, 61, L"  ♦ categories ♦  ");
  for (int row = 2; row < 22; ++row) {
    attrset(COLOR_PAIR(kBox));
    mvaddwstr(row, 0, L"║");
    mvaddwstr(row, 59, L"║");
    attrset(COLOR_PAIR(kPanel));
    mvaddwstr(row, 60, L"│");
    mvaddwstr(row, 79, L"│");
  }
  for (long i = 0; i < 18 && i < categoryCount; ++i) {
    const unsigned char* c = categories + i * kCategory;
    mvprintw(static_cast<int>(i) + 3, 63, "%.2s %.12s", c, c + 2);
  }
  for (long row = 0; row < shown; ++row) {
    const unsigned char* r = first + row * kRecord;
    const std::int64_t amount = AmountAt(r);
    const int y = static_cast<int>(row) + 2;
    if (row == 0) {
      attrset(COLOR_PAIR(kPointer));
      mvaddwstr(y, 2, L"►");
    }
    attrset(COLOR_PAIR(kBox));
    mvprintw(y, 4, "%.8s $", r);
    attrset(COLOR_PAIR(amount < 0 ? kOut : kIn));
    printw("%14s", Money(amount));
    attrset(COLOR_PAIR(kPanel));
    printw("  %.2s  ", r + 8);
    attrset(COLOR_PAIR(kBox));
    printw("%.24s", r + 18);
  }
  mvprintw(23, 8, "%ld  records for all categories  (Totaling $%14s)", count, Money(total));
  attrset(COLOR_PAIR(kBar));
  mvprintw(24, 68, "FLOOR READY");
  refresh();
  getch();
  endwin();
  return 0;
}
