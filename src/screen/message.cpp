/*
 * Draws two boxes at fixed places and holds the program while they show, one until a key comes and
 * the other for a set time. The box is drawn before its text, which is printed over it.
 */
#include "screen/message.h"

#include <string>

#include "screen/box.h"
#include "screen/colors.h"
#include "screen/text.h"

namespace coinspring {

namespace {

// A text of this length starts at column 40 - 27 = 13 and ends at 66, inside the frame at 12 and
// 68.
constexpr std::size_t kLineWidth = 54;

void Centered(Canvas& c, int row, std::string_view text) {
  text = text.substr(0, kLineWidth);
  PrintAt(c, row, 40 - static_cast<int>(text.size()) / 2, text);
}

}  // namespace

void ShowFailure(Canvas& c, std::string_view text, std::string_view fileName) {
  DrawBox(c, {.top = 10, .left = 12, .bottom = 15, .right = 68},
          {.fg = c.colors[kWarningBoxFg], .bg = c.colors[kWarningBoxBg], .shadow = true});
  PrintAt(c, 11, 14, " Error:");
  Centered(c, 12, text);
  if (!fileName.empty()) Centered(c, 13, fileName);
  PrintAt(c, 15, 32, " (any key...) ");
  c.console.beep();
  c.console.wait();
}

void ShowCompletedBox(Canvas& c, std::string_view title, std::string_view what) {
  DrawBox(c, {.top = 10, .left = 13, .bottom = 14, .right = 67},
          {.fg = c.colors[kInfoBoxFg], .bg = c.colors[kInfoBoxBg], .shadow = true});
  PrintAt(c, 11, CenteredColumn(title.size()), title);
  PrintAt(c, 13, CenteredColumn(what.size()), what);
  c.console.pause(2);
}

}  // namespace coinspring
