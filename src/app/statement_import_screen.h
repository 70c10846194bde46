// "Import a statement" (F2 on the main screen): a statement file chosen from
// the data folder, the download folder and the folder of the last import
// (or a typed path), then reviewed row by row -- each row's state, its
// category and where that came from -- and the rows taken written through
// the import, all or nothing. Afterwards each payee placed by hand may be
// remembered as a rule in the statement's rules file.
#pragma once

#include <filesystem>
#include <optional>

#include "import/statement_review.h"
#include "session.h"

namespace coinspring {

// Where the folder of the last import is kept between runs: a file of the
// user's state, $XDG_STATE_HOME/coinspring/last-import-folder (else
// ~/.local/state/coinspring/...); not a file of the books, which other
// users of a shared folder have too. Nothing when neither variable is set.
std::optional<std::filesystem::path> LastImportFolderFile();

// The whole dialog; returns when it is left, with or without writing.
void ImportStatementScreen(Session& s);

// The review list of a prepared statement, painted on the console at its
// size with the pointer on row `pointer` of the rows: what the dialog
// shows first (used by the benchmark of its first paint).
void PaintStatementReview(Session& s, const std::filesystem::path& statement,
                          const StatementReview& review, std::size_t pointer);

}  // namespace coinspring
