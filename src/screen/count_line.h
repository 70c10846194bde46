// A line that counts up while long work runs (the passes of a re-sort, the
// records of a search): a fixed text, a count as a number in running text
// and a fixed text after it. A count as wide as the one shown before it
// differs from it only in its digits, so only the digits from the first one
// that changed are written again; the grid shows exactly the whole line all
// the same.
#pragma once

#include <string>

#include "screen/canvas.h"

namespace coinspring {

class CountLine {
 public:
  // The line starts at (row, col), in the pen's colours when it is shown.
  CountLine(Canvas& c, int row, int col, std::string before, std::string after);

  // Shows the line with this count, then ends the line. Between two calls
  // the pen's colours must stay as they were, or Reset() be called.
  void Show(long long count);
  // Something else was drawn over the line: the next Show writes it whole.
  void Reset() { shown_ = false; }

 private:
  Canvas& c_;
  int row_, col_;
  std::string before_, after_;
  bool shown_ = false;
  bool negative_ = false;  // of the count shown
  std::size_t digits_ = 0;
  char shownDigits_[24] = {};  // the digits_ digits shown
};

}  // namespace coinspring
