// The external editor as a screen: who starts, the editor run on a cleared
// screen, and the shell's "not found" told after it. The macro menu and the
// file browser both start it through here.
#pragma once

#include <string>
#include <string_view>

#include "session.h"

namespace coinspring {

// What a command the shell could not start is told as.
inline constexpr std::string_view kBadCommand = "Bad command or file name";

// Writes "starting external editor <command> ..." at row 12, column 20,
// pauses two seconds, clears the screen and runs `commandLine`; when the
// shell could not start it (status 127, or no shell at all) writes
// kBadCommand at row 12, column 20. Then pauses two seconds (a key ends the
// wait). The caller repaints its own screen.
void RunExternalEditor(Session& s, const std::string& commandLine);

}  // namespace coinspring
