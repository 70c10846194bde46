// The names of the books' own files. No console, no files.
#pragma once

#include <string_view>

namespace coinspring {

// Whether a bare file name is one of the books' own (upper or lower case
// alike): a year's ledger or category file ("2026CWL.DAT", "2026CATS.DAT"),
// "PERSONAL.DAT", the conventions "COINSPRING.INI", a kept damaged copy of
// one of them ("2026CWL.DAT.damaged", "...damaged.2").
bool IsBooksFileName(std::string_view name);

}  // namespace coinspring
