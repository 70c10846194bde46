#include "tools/import_completion.h"

#include <string>
#include <vector>

#include "import/import_commit.h"
#include "ledger/record_file.h"
#include "screen/box.h"
#include "screen/colors.h"
#include "screen/message.h"
#include "screen/text.h"

namespace coinspring {

void CompletePendingImportAtStart(Session& s) {
  Canvas& c = s.canvas;
  try {
    const std::vector<std::string> renamed = CompletePendingImport(s.files, s.dataDir);
    if (renamed.empty()) return;
    DrawBox(c, {.top = 10, .left = 13, .bottom = 14, .right = 67},
            {.fg = c.colors[kInfoBoxFg], .bg = c.colors[kInfoBoxBg], .shadow = true});
    const std::string title = "An interrupted import or undo has been completed:";
    PrintAt(c, 11, CenteredColumn(title.size()), title);
    std::string what;
    for (const std::string& name : renamed) what += (what.empty() ? "" : " ") + name;
    // Four years' two files fit the box; more are told by their number.
    if (what.size() > 52) what = std::to_string(renamed.size()) + " files written";
    PrintAt(c, 13, CenteredColumn(what.size()), what);
    c.console.pause(2);
  } catch (const StoreError& e) {
    ShowFailure(c, e.what(), e.path().filename().string());
  }
}

}  // namespace coinspring
