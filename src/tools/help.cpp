/*
 * Shows a fixed page of navigation hints and waits for a key that opens one of two text files or
 * leaves. A file is looked for in the data directory first, then in the folders beside the
 * program, so a user's own copy wins over the shipped one. The page is drawn from a table of rows
 * and texts.
 */
#include "tools/help.h"

#include <string>

#include "platform/program_files.h"
#include "reports/file_browser.h"
#include "screen/box.h"
#include "screen/colors.h"
#include "screen/text.h"

namespace coinspring {

namespace fs = std::filesystem;

namespace {

constexpr char kPointer = 16;
// 179 is beyond the range of a signed char, so the cast states that the conversion is meant.
constexpr char kVertical = static_cast<char>(179);
constexpr char kLeftArrow = 27, kUpDownArrow = 18, kRightArrow = 26;

struct PageLine {
  int row;
  // A std::string rather than a C string: one line of the page holds a zero character, at which a
  // C string would end.
  std::string text;
};

// The navigation page, each line from column 6.
const PageLine kPage[] = {
    {4, std::string("Select items on screen by pointing with this cursor ") + kPointer +
            ". Use the Up and"},
    {5, "Down arrow keys to move cursor up and down. Use the Page Up and Page"},
    {6, "Down keys to switch to the next or previous screenful of data. Press"},
    {7, "the ENTER key to select the item or execute the function that the"},
    {8, "cursor is pointing to."},
    {10, "Always see the top line of the screen for available functions. Note"},
    {11, std::string("the arrow key indicator  ") + kVertical + kLeftArrow + kUpDownArrow +
             kRightArrow + kVertical + ". This indicates which of the keys work"},
    {12, std::string("at a particular screen. For instance, press the right arrow (") +
             kRightArrow + ") to"},
    {13, "activate the category system from the main screen. Once you are in the"},
    {14, std::string("category system, the right arrow is no longer shown as an option ") +
             kVertical + kLeftArrow + kUpDownArrow + '\0' + kVertical},
    {15, "because it does not do anything there."},
    {17, "Not noted on screen: Pressing <F5> at the main screen re-sorts the "},
    {18, "data file. Pressing the space bar activates a small calculator. Press"},
    {19, "the letter h to quickly hide the screen."},
    {21, "         PLEASE READ THE MANUAL FOR ADDITIONAL INFORMATION!"},
};

void DrawPage(Session& s) {
  Canvas& c = s.canvas;
  ShowFunctionBar(c, BarMode::Help, c.colors[kMainBarFg], c.colors[kMainBarBg], s.clock,
                  s.conventions.dates);
  DrawBox(c, {.top = 2, .left = 1, .bottom = 23, .right = 80},
          {.fg = c.colors[kAltBarFg],
           .bg = c.colors[kAltBarBg],
           .style = LineStyle::Fill,
           .fill = 176});
  // Drawn after the filled box, which would otherwise cover it; the title then goes over its top
  // edge at row 3, and the page's rows 4 to 21 fit inside.
  DrawBox(c, {.top = 3, .left = 4, .bottom = 22, .right = 77},
          {.fg = c.colors[kMainScreenFg], .bg = c.colors[kMainScreenBg]});
  PrintAt(c, 3, 6, " Navigation ");
  SetForeground(c, c.colors[kSecondaryHighlight]);
  for (const PageLine& line : kPage) PrintAt(c, line.row, 6, line.text);
}

}  // namespace

std::optional<fs::path> ShippedFile(const Session& s, std::string_view name) {
  // With an empty folder the paths below would become relative, and the search would depend on the
  // current directory.
  if (s.programDir.empty()) return std::nullopt;
  // For a program in "/opt/app/bin" this tries "/opt/app/bin/share/coinspring", then
  // "/opt/app/share/coinspring"; the first match is returned.
  for (const fs::path& folder :
       {s.programDir / "share" / "coinspring", s.programDir.parent_path() / "share" / "coinspring"})
    if (std::optional<fs::path> found = FindFileIgnoringCase(folder, name)) return found;
  return std::nullopt;
}

fs::path HelpFile(const Session& s, std::string_view name) {
  if (std::optional<fs::path> own = FindFileIgnoringCase(s.dataDir, name)) return *own;
  if (std::optional<fs::path> shipped = ShippedFile(s, name)) return *shipped;
  return s.dataDir / std::string(name);
}

void ShowHelp(Session& s) {
  for (;;) {
    // Drawn again after every key, which also brings the page back once the file browser has used
    // the screen.
    DrawPage(s);
    const Key key = s.canvas.console.wait();
    // Extended keys are dropped before the switch, so their codes are never compared with the
    // letters or Esc.
    if (key.extended) continue;
    switch (key.code) {
      case 'm':
      case 'M':
        BrowseFile(s, HelpFile(s, kManualFile));
        break;
      case 'a':
      case 'A':
        BrowseFile(s, HelpFile(s, kAboutFile));
        break;
      case keys::Esc:
        return;
      default:
        break;
    }
  }
}

}  // namespace coinspring
