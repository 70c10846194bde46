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

#include "ledger/file_ops.h"
#include "platform/cp437.h"
#include "session.h"

namespace coinspring {

// The width of a work file record and of a window row.
inline constexpr std::size_t kBrowserLineWidth = 80;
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

// The pure parts, for tests and tools.

// The lines of a text file: ended by CR LF or by LF alone (a last line
// without an end counts too); the text stops at a Ctrl-Z (the DOS end of a
// file). Nothing for an empty file.
std::vector<std::string> SplitTextLines(std::string_view bytes);

// The lines of a file (SplitTextLines), read afresh. A file that cannot be
// read throws StoreError with the system's errno: a missing one is "File
// not found" (or "Path not found"); an empty one has no lines.
std::vector<std::string> ReadBrowsedLines(FileOps& files, const std::filesystem::path& file);

// A line as code page bytes for the screen: a line that is valid UTF-8 with
// characters beyond ASCII is converted (characters the code page lacks show
// as "?"); any other line is taken as code page bytes already. `page` is the
// code page of the user's text.
std::string ScreenLine(std::string_view line, CodePage page = CodePage::Cp437);

// The work file record of a line: ScreenLine cut to 80 bytes or filled out
// with blanks.
std::string BrowserRecord(std::string_view line, CodePage page = CodePage::Cp437);

// What P sends to the printer: every line whole (the heading too), each
// followed by CR LF, then a form feed and CR LF.
std::string PrintoutOf(const std::vector<std::string>& lines);

}  // namespace coinspring
