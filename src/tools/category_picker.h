// The interactive category picker: page through the year's categories, point
// at one and choose it with Enter; add (Ins), edit (F3) and remove (Del)
// categories from here, open the help (F1) or hide the screen (h).
#pragma once

#include <string>

#include "session.h"

namespace coinspring {

// Returns true when a category was chosen: name then holds its 16-character
// name (trailing blanks included) and code its 2-character code. Without a
// choice (Esc, Left, F3, Del, h) name and code are left as they were.
bool SelectCategory(Session& s, std::string& name, std::string& code);

}  // namespace coinspring
