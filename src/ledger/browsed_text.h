// The text of a file shown by the text file browser, without the screen:
// the file's lines by its rules, a line as code page bytes for the screen,
// the browser's work file records and the printout.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "ledger/file_ops.h"
#include "platform/cp437.h"

namespace coinspring {

// The width of a work file record and of a browser window row.
inline constexpr std::size_t kBrowserLineWidth = 80;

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
