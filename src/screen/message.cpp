#include "screen/message.h"

#include <string>

#include "screen/box.h"
#include "screen/text.h"

namespace coinspring {

void ShowFailure(Session& s, std::string_view text) {
  std::string line(text.substr(0, 54));
  DrawBox(s, 10, 12, 14, 68, 0, 2, s.colors[kWarningBoxFg], s.colors[kWarningBoxBg], 1);
  PrintAt(s, 11, 14, " Error:");
  PrintAt(s, 12, 40 - static_cast<int>(line.size()) / 2, line);
  PrintAt(s, 14, 32, " (any key...) ");
  s.console.beep();
  s.console.wait();
}

}  // namespace coinspring
