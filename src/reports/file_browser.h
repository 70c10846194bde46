// The text file browser: a text file full-screen, its first line fixed as the
// heading, a window of the lines after it that scrolls with the cursor keys;
// P prints the whole file on a printer port, E opens it in the external
// editor, h hides the screen, Esc or Left leaves. The lines are copied into
// the work file "temptext.$$$" of 80-byte records under the scratch-file path,
// and each redraw reads only the records of the window.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "ledger/browsed_text.h"
#include "ledger/file_ops.h"
#include "platform/cp437.h"
#include "session.h"

namespace coinspring {

// The window both callers ask for: rows 2 to 23.
inline constexpr int kBrowserWindow = 22;

// Shows `file` (a relative path is taken from the data directory) with a
// window of `windowSize` rows. On a failure (the file missing or empty, the
// scratch-file path not a directory) it writes the failure's standard text
// and the file's name at row 12, column 20, rings, pauses 2 seconds and
// returns. A printer that fails is told there too, with the port and the
// cause in place of the file's name, and the browser stays. It always returns with the work file
// deleted; after a normal return the screen is cleared in the Main Screen
// colours. The caller repaints its own screen.
void BrowseFile(Session& s, const std::filesystem::path& file, int windowSize = kBrowserWindow);

}  // namespace coinspring
