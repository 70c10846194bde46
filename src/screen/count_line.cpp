#include "screen/count_line.h"

#include <algorithm>
#include <charconv>
#include <string_view>
#include <utility>

#include "ledger/text.h"
#include "screen/text.h"

namespace coinspring {

CountLine::CountLine(Canvas& c, int row, int col, std::string before, std::string after)
    : c_(c), row_(row), col_(col), before_(std::move(before)), after_(std::move(after)) {}

void CountLine::Show(long long count) {
  char buffer[24];
  const bool negative = count < 0;
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, count);
  // The digits without the sign: a negative number's minus takes the place
  // of the blank in front.
  std::string_view digits(buffer, static_cast<std::size_t>(result.ptr - buffer));
  if (negative) digits.remove_prefix(1);
  if (shown_ && negative == negative_ && digits.size() == digits_) {
    // Only the digits from the first that changed (mostly the last one).
    std::size_t same = 0;
    while (same < digits.size() && digits[same] == shownDigits_[same]) ++same;
    const int at = col_ + static_cast<int>(before_.size()) + 1 + static_cast<int>(same);
    PrintAt(c_, row_, at, digits.substr(same));
  } else {
    PrintAt(c_, row_, col_, before_ + RunningNumber(count) + after_);
    shown_ = true;
    negative_ = negative;
    digits_ = digits.size();
  }
  std::copy(digits.begin(), digits.end(), shownDigits_);
  EndLine(c_);
}

}  // namespace coinspring
