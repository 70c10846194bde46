/*
 * Lets the user flip one of three stored conventions at a time and puts the result to work in the
 * running session. Each round of ConventionsScreen reads the file again, fills the gaps with
 * defaults, draws the stored values beside those in force, waits for a choice and writes the
 * changed set. The session and console are updated only after that write succeeds. A code page
 * change must first pass ChangingByte, which looks for stored text that would change its meaning.
 */
#include "settings/conventions_screen.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ledger/conventions.h"
#include "ledger/conventions_file.h"
#include "ledger/record_file.h"
#include "screen/box.h"
#include "screen/colors.h"
#include "screen/input.h"
#include "screen/message.h"
#include "screen/text.h"

namespace coinspring {

namespace {

// The rows must stay adjacent: PointAndSelect gets the first and last as its range, and
// ConventionsScreen takes a row that is neither of the first two as the decimal mark. A row added
// here needs a branch of its own there.
constexpr int kCodePageRow = 7, kDatesRow = 8, kMarkRow = 9;
constexpr int kPointerCol = 7, kLabelCol = 9, kValueCol = 24, kNoteCol = 48;

std::string CodePageText(CodePage page) {
  return page == CodePage::Cp858 ? "858, with the euro sign" : "437, the PC's own";
}

std::string DatesText(DateOrder order) {
  return order == DateOrder::DMY ? "DD.MM.YY, typed DDMM" : "MM-DD-YY, typed MMDD";
}

// Amounts carry four decimals, so 12345600 is 1234.56; grouped it takes exactly the 8 characters
// asked for, "1,234.56" or "1.234,56", and shows both marks.
std::string MarkText(DecimalMark mark) {
  return std::string(DecimalMarkName(mark)) + " as in " + FormatNumber(12345600, 8, true, mark);
}

// What the file sets, the defaults filling the keys it lacks.
Conventions FileConventions(const ConventionsSettings& file) {
  Conventions c;
  // Each default is read from the fresh `c` before the assignment replaces it, so a key absent
  // from the file leaves its member unchanged.
  c.codePage = file.codePage.value_or(c.codePage);
  c.dates = file.dates.value_or(c.dates);
  c.decimalMark = file.decimalMark.value_or(c.decimalMark);
  return c;
}

// A byte of `text` that the two code pages read as different characters.
std::optional<std::uint8_t> ChangingByte(std::string_view text) {
  for (const char ch : text) {
    // A plain char may be signed, and then a byte such as 0xD5 would be negative and fail the test
    // against 0x80.
    const auto code = static_cast<std::uint8_t>(ch);
    // The code pages agree below 0x80. Above it, 0xD5 is the euro sign in 858 but a frame corner
    // in 437, so it is returned; 0x80 is the same letter in both and passes.
    if (code >= 0x80 && ToUnicode(CodePage::Cp437, code) != ToUnicode(CodePage::Cp858, code))
      return code;
  }
  return std::nullopt;
}

// The whole screen, so that a box told over it goes with the next drawing.
void Draw(Canvas& c, const Conventions& file, const Conventions& inForce, const Environment& env) {
  SetColor(c, 7, 0);
  ClearScreen(c);
  DrawBox(c, {.top = 5, .left = 4, .bottom = 14, .right = 76}, {.fg = 15, .bg = 0, .shadow = true});
  PrintAt(c, 5, 7, " Conventions of the books, kept in COINSPRING.INI ");
  // What this run uses where the file says otherwise: the variable that
  // sets it (or only its value, in a folder whose file could not be made).
  const auto note = [&](bool same, const char* variable, std::string_view value) {
    // An empty note means that file and run agree, even where a variable is set to the same value.
    if (same) return std::string();
    if (env(variable).value_or("").empty()) return "* this run: " + std::string(value);
    return "* " + std::string(variable) + "=" + std::string(value);
  };
  struct Line {
    int row;
    const char* label;
    std::string value;
    std::string note;
  } const lines[] = {
      {kCodePageRow, "Code page    : ", CodePageText(file.codePage),
       note(file.codePage == inForce.codePage, "COINSPRING_CODEPAGE",
            CodePageName(inForce.codePage))},
      {kDatesRow, "Dates        : ", DatesText(file.dates),
       note(file.dates == inForce.dates, "COINSPRING_DATES", DateOrderName(inForce.dates))},
      {kMarkRow, "Decimal mark : ", MarkText(file.decimalMark),
       note(file.decimalMark == inForce.decimalMark, "COINSPRING_DECIMAL_MARK",
            DecimalMarkName(inForce.decimalMark))},
  };
  // Set by a line with a note, so the footnote explaining the asterisk appears only when there is
  // one to explain.
  bool overridden = false;
  for (const Line& line : lines) {
    PrintAt(c, line.row, kLabelCol, line.label);
    PrintAt(c, line.row, kValueCol, line.value);
    PrintAt(c, line.row, kNoteCol, line.note);
    overridden = overridden || !line.note.empty();
  }
  PrintAt(c, 11, kLabelCol, "Enter changes the line pointed at, Esc goes back.");
  PrintAt(c, 12, kLabelCol, "Every screen takes the change at once.");
  if (overridden) PrintAt(c, 13, kLabelCol, "* in force for this run, over the file");
}

// Tells why the code page stays as it is: `what` holds a byte that the other
// code page reads as another character.
void TellCodePageKept(Session& s, CodePage page, std::string_view what, std::uint8_t code) {
  Canvas& c = s.canvas;
  const CodePage other = page == CodePage::Cp858 ? CodePage::Cp437 : CodePage::Cp858;
  DrawBox(c, {.top = 16, .left = 6, .bottom = 21, .right = 74},
          {.fg = c.colors[kWarningBoxFg], .bg = c.colors[kWarningBoxBg], .shadow = true});
  PrintAt(c, 17, 9,
          "Code page " + std::string(CodePageName(page)) + " kept: " + std::string(what) + " \"" +
              std::string(1, static_cast<char>(code)) + "\"");
  PrintAt(c, 18, 9,
          "would read as another character in code page " + std::string(CodePageName(other)) + ".");
  PrintAt(c, 19, 9, "Change it in the setup screen first.");
  PrintAt(c, 21, 32, " (any key...) ");
  c.console.beep();
  c.console.wait();
}

}  // namespace

void ConventionsScreen(Session& s, const Environment& env) {
  Canvas& c = s.canvas;
  for (;;) {
    Conventions file;
    try {
      file = FileConventions(ReadConventionsFile(s.files, s.conventionsPath()));
    } catch (const ConventionsError& e) {
      // Without a readable file there are no values to show or to build a change on, so the screen
      // closes; a failed write below only starts another round.
      ShowFailure(c, e.what());
      return;
    } catch (const StoreError& e) {
      ShowFailure(c, e.what(), e.path().filename().string());
      return;
    }
    Draw(c, file, s.conventions, env);
    const Selection choice = PointAndSelect(c, kCodePageRow, kPointerCol, kMarkRow, 15, 0);
    if (choice.is(Action::Escape)) return;
    if (!choice.isRow()) continue;
    // Starts from all three stored values, so the write carries the two unchosen ones along, with
    // defaults for keys the file lacked.
    Conventions changed = file;
    if (choice.row == kCodePageRow) {
      // The settings' text is bytes of the code page: one that the other
      // code page reads as another character would change its meaning.
      if (const std::optional<std::uint8_t> code =
              ChangingByte(std::string(1, static_cast<char>(s.currency())))) {
        TellCodePageKept(s, file.codePage, "the currency character", *code);
        continue;
      }
      // Checked only once the currency character has passed, so when both stand in the way the
      // user name is told on a later try.
      if (const std::optional<std::uint8_t> code = ChangingByte(s.userName())) {
        TellCodePageKept(s, file.codePage, "the user name holds", *code);
        continue;
      }
      changed.codePage = file.codePage == CodePage::Cp858 ? CodePage::Cp437 : CodePage::Cp858;
    } else if (choice.row == kDatesRow) {
      changed.dates = file.dates == DateOrder::DMY ? DateOrder::MDY : DateOrder::DMY;
    } else {
      changed.decimalMark =
          file.decimalMark == DecimalMark::Comma ? DecimalMark::Point : DecimalMark::Comma;
    }
    try {
      WriteConventionsFile(s.files, s.conventionsPath(), changed);
    } catch (const ConventionsError& e) {
      ShowFailure(c, e.what());
      continue;
    } catch (const StoreError& e) {
      ShowFailure(c, e.what(), e.path().filename().string());
      continue;
    }
    // The variables are applied again over the new file values. With dates overridden to month
    // first, switching the file to day first leaves the session month first, and the next drawing
    // marks that line.
    s.conventions = ResolveConventions(
        ConventionsSettings{changed.codePage, changed.dates, changed.decimalMark}, env);
    // Takes the resolved code page rather than `changed.codePage`, since a variable may override
    // the file.
    c.console.setCodePage(s.conventions.codePage);
  }
}

}  // namespace coinspring
