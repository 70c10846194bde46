#include "tools/category_change.h"

#include <optional>
#include <string>

#include "ledger/record_file.h"
#include "screen/message.h"

namespace coinspring {

bool CompletePendingCategoryChange(Session& s) {
  Canvas& c = s.canvas;
  try {
    // Files that already showed the change (the interruption came after
    // both were written) need no word.
    const std::optional<PendingCategoryChange> change = CompletePendingChange(s.files, s.dataDir);
    if (change) {
      ShowCompletedBox(c, "An interrupted category change has been completed:",
                       ChangeText(*change) + " (" + std::to_string(change->year) + ")");
    }
    return true;
  } catch (const StoreError& e) {
    ShowFailure(c, e.what(), e.path().filename().string());
    return false;
  }
}

}  // namespace coinspring
