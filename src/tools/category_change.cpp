#include "tools/category_change.h"

#include <optional>
#include <string>

#include "ledger/record_file.h"
#include "screen/box.h"
#include "screen/colors.h"
#include "screen/message.h"
#include "screen/text.h"

namespace coinspring {

bool CompletePendingCategoryChange(Session& s) {
  Canvas& c = s.canvas;
  try {
    // Files that already showed the change (the interruption came after
    // both were written) need no word.
    const std::optional<PendingCategoryChange> change = CompletePendingChange(s.files, s.dataDir);
    if (change) {
      DrawBox(c, {.top = 10, .left = 13, .bottom = 14, .right = 67},
              {.fg = c.colors[kInfoBoxFg], .bg = c.colors[kInfoBoxBg], .shadow = true});
      const std::string title = "An interrupted category change has been completed:";
      PrintAt(c, 11, CenteredColumn(title.size()), title);
      const std::string what = ChangeText(*change) + " (" + std::to_string(change->year) + ")";
      PrintAt(c, 13, CenteredColumn(what.size()), what);
      c.console.pause(2);
    }
    return true;
  } catch (const StoreError& e) {
    ShowFailure(c, e.what(), e.path().filename().string());
    return false;
  }
}

}  // namespace coinspring
