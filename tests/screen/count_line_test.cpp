#include "screen/count_line.h"

#include <gtest/gtest.h>

#include <string>

#include "screen/text.h"
#include "support/memory_console.h"

namespace coinspring {
namespace {

// After every count the row reads exactly as the whole line printed anew
// would: the count as a number in running text, the text after it moved
// along when the count grows a digit, in the pen's colours throughout.
TEST(CountLine, EveryCountShowsTheWholeLine) {
  MemoryConsole console;
  Canvas c(console);
  SetColor(c, 14, 1);
  CountLine line(c, 5, 3, "record", " of  120 ");
  for (const long long n :
       {1LL, 2LL, 9LL, 10LL, 11LL, 99LL, 100LL, 101LL, 120LL, 120LL, 7LL, -3LL, 4LL, 4LL, 5LL}) {
    SCOPED_TRACE(n);
    line.Show(n);
    const std::string expected =
        "record" + std::string(n < 0 ? "" : " ") + std::to_string(n) + "  of  120 ";
    // The tail of a longer line shown before stays: a line only grows
    // while it counts up.
    EXPECT_EQ(console.text(5, 3, static_cast<int>(expected.size())), expected);
    for (int col = 3; col < 3 + static_cast<int>(expected.size()); ++col) {
      EXPECT_EQ(console.cell(5, col).fg, 14);
      EXPECT_EQ(console.cell(5, col).bg, 1);
    }
    // The line is ended: the pen stands at the start of the next row.
    EXPECT_EQ(c.pen.row, 6);
    EXPECT_EQ(c.pen.col, 1);
  }
}

TEST(CountLine, AfterResetTheLineIsWrittenWhole) {
  MemoryConsole console;
  Canvas c(console);
  CountLine line(c, 2, 1, "pass number ", " of  50 ");
  line.Show(12);
  PrintAt(c, 2, 1, "something else over the line");
  line.Reset();
  SetColor(c, 4, 7);
  line.Show(13);
  EXPECT_EQ(console.text(2, 1, 24), "pass number  13  of  50 ");
  EXPECT_EQ(console.cell(2, 1).fg, 4);
  EXPECT_EQ(console.cell(2, 24).bg, 7);
}

}  // namespace
}  // namespace coinspring
