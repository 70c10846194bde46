// Paging of the ledger lists (the main screen and the ledger of one
// category): twenty rows to a page, PgDn and PgUp ringing at either end, End
// showing the last page.
#pragma once

#include <functional>
#include <optional>

#include "platform/console.h"
#include "screen/input.h"

namespace coinspring {

inline constexpr int kPageRows = 20;

// The first record of the page that a paging action (PgDn, PgUp, End) leads
// to from the page that starts at `first` in a list of `count` records, or
// nullopt when the action is no paging key. PgDn rings the bell whenever the
// next page would run past the last record and then shows the last page
// (full when there are 20 records or more); PgUp rings below the first
// record and shows the first page. End takes the count afresh from `recount`
// and shows the last page without a bell.
// `pageRows` is the page size in use (more on a taller terminal); the rules
// are the same for every size.
std::optional<int> PagedFirst(Console& con, Selection selection, int first, int count,
                              const std::function<int()>& recount, int pageRows = kPageRows);

// The first record of the page to show after the page size changed to
// `pageRows`: the page starting at `first` as long as it still shows record
// `kept` (the one the pointer is on), else the page that ends on it.
int FirstKeeping(int first, int kept, int pageRows);

}  // namespace coinspring
