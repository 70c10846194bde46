/*
 * Works out page starts as plain arithmetic on record numbers counted from 1; loading and drawing
 * the page stay with the caller.
 */
#include "app/list_paging.h"

#include <algorithm>

#include "screen/input.h"

namespace coinspring {

std::optional<int> PagedFirst(Console& con, int action, int first, int count,
                              const std::function<int()>& recount) {
  // With 45 records the last page starts at 45 - 19 = 26; with 7 the difference is -12, so it
  // starts at 1.
  const int lastPage = std::max(1, count - (kPageRows - 1));
  switch (action) {
    case kActPgDn:
      first += kPageRows;
      if (first + kPageRows - 1 > count) {
        con.beep();
        first = lastPage;
      }
      return first;
    case kActPgUp:
      first -= kPageRows;
      if (first < 1) {
        con.beep();
        first = 1;
      }
      return first;
    case kActEnd:
      return std::max(1, recount() - (kPageRows - 1));
    default:
      return std::nullopt;
  }
}

}  // namespace coinspring
