// The conventions of the books on the screen, reached from the setup screen:
// the code page, the order of dates and the decimal mark that COINSPRING.INI
// keeps with the books.
#pragma once

#include "platform/drives.h"  // Environment
#include "session.h"

namespace coinspring {

// Shows what the file sets (the defaults for the keys it lacks); Enter
// steps the line pointed at to its other value and writes the file at once
// (WriteConventionsFile), until Esc or Left. The session and its console
// take the new conventions as soon as the file holds them, under the
// variables of `env`, which still win for this run (a line they override
// names the variable). A change of code page is refused, in a box that says
// which character, while the settings' currency character or user name
// holds a byte that reads as another character in the other code page. A
// file that does not read, or that cannot be written, is told and nothing
// changes.
void ConventionsScreen(Session& s, const Environment& env);

}  // namespace coinspring
