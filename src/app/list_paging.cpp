/*
 * Works out the first record of a list page after a paging key or a new page size; the caller
 * loads and draws the page.
 */
#include "app/list_paging.h"

#include <algorithm>

#include "screen/input.h"

namespace coinspring {

std::optional<int> PagedFirst(Console& con, Selection selection, int first, int count,
                              const std::function<int()>& recount, int pageRows) {
  if (selection.isRow()) return std::nullopt;
  const int lastPage = std::max(1, count - (pageRows - 1));
  switch (selection.action) {
    case Action::PgDn:
      first += pageRows;
      // From record 1 of 25 with 20 rows, 21 would run to 40, so the page becomes 6 to 25.
      if (first + pageRows - 1 > count) {
        con.beep();
        first = lastPage;
      }
      return first;
    case Action::PgUp:
      first -= pageRows;
      if (first < 1) {
        con.beep();
        first = 1;
      }
      return first;
    case Action::End:
      return std::max(1, recount() - (pageRows - 1));
    default:
      return std::nullopt;
  }
}

int FirstKeeping(int first, int kept, int pageRows) {
  if (kept < first) return std::max(1, kept);
  // With 10 rows from record 1 and record 15 kept, the page becomes 6 to 15.
  if (kept > first + pageRows - 1) return std::max(1, kept - (pageRows - 1));
  return first;
}

}  // namespace coinspring
