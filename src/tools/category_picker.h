// The category panel and picker.
#pragma once

#include <string>

#include "app/session.h"

namespace coinspring {

inline constexpr std::string_view kPassivePanelName = "firstscreen";
constexpr int kPassivePanelMode = 250;

// With name "firstscreen" and mode 250 paints the first page of the year's
// categories into the right-hand panel of the screen and reads no key.
void SelectCategory(Session& s, std::string& name, std::string& code, int mode);

}  // namespace coinspring
