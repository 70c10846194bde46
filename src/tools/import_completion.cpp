/*
 * Finishes an import or undo that was cut short and tells the user which files were written; with
 * nothing pending it shows nothing, and a store failure is told in a box instead of reaching the
 * caller.
 */
#include "tools/import_completion.h"

#include <string>
#include <vector>

#include "import/import_commit.h"
#include "ledger/record_file.h"
#include "screen/message.h"

namespace coinspring {

void CompletePendingImportAtStart(Session& s) {
  Canvas& c = s.canvas;
  try {
    const std::vector<std::string> renamed = CompletePendingImport(s.files, s.dataDir);
    if (renamed.empty()) return;
    std::string what;
    // Joins the names with single blanks, none before the first; if ten names come to more than 52
    // characters, the box says "10 files written".
    for (const std::string& name : renamed) what += (what.empty() ? "" : " ") + name;
    // Four years' two files fit the box; more are told by their number.
    if (what.size() > 52) what = std::to_string(renamed.size()) + " files written";
    ShowCompletedBox(c, "An interrupted import or undo has been completed:", what);
  } catch (const StoreError& e) {
    ShowFailure(c, e.what(), e.path().filename().string());
  }
}

}  // namespace coinspring
