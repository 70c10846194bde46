// A message box for failures of file operations: the standard failure text
// and the file it concerns, the bell, then a key returns to the screen that
// asked. Nothing under the box is saved: the caller paints its screen again.
#pragma once

#include <string_view>

#include "screen/canvas.h"

namespace coinspring {

void ShowFailure(Canvas& c, std::string_view text, std::string_view fileName = {});

// The box that tells an interrupted change was completed: `title` above
// `what`, each centred, shown for two seconds.
void ShowCompletedBox(Canvas& c, std::string_view title, std::string_view what);

}  // namespace coinspring
