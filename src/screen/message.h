// A message box for failures of file operations: the standard failure text,
// then a key returns to the screen that asked.
#pragma once

#include <string_view>

#include "app/session.h"

namespace coinspring {

void ShowFailure(Session& s, std::string_view text);

}  // namespace coinspring
