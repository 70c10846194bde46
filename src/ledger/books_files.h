// The names of the books' own files. No console, no files.
#pragma once

#include <string_view>

namespace coinspring {

// The note of the last change of the books, the way back of an undo
// (import/undo_record.h).
inline constexpr std::string_view kUndoFileName = "COINSPRING.UND";

// Whether a bare file name is one of the books' own (upper or lower case
// alike): a year's ledger or category file ("2026CWL.DAT", "2026CATS.DAT"),
// "PERSONAL.DAT", the conventions "COINSPRING.INI", the note of the last
// change kUndoFileName, a kept damaged copy of
// one of them ("2026CWL.DAT.damaged", "...damaged.2").
bool IsBooksFileName(std::string_view name);

}  // namespace coinspring
