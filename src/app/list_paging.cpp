#include "app/list_paging.h"

#include <algorithm>

#include "screen/input.h"

namespace coinspring {

std::optional<int> PagedFirst(Console& con, Selection selection, int first, int count,
                              const std::function<int()>& recount) {
  if (selection.isRow()) return std::nullopt;
  const int lastPage = std::max(1, count - (kPageRows - 1));
  switch (selection.action) {
    case Action::PgDn:
      first += kPageRows;
      if (first + kPageRows - 1 > count) {
        con.beep();
        first = lastPage;
      }
      return first;
    case Action::PgUp:
      first -= kPageRows;
      if (first < 1) {
        con.beep();
        first = 1;
      }
      return first;
    case Action::End:
      return std::max(1, recount() - (kPageRows - 1));
    default:
      return std::nullopt;
  }
}

}  // namespace coinspring
