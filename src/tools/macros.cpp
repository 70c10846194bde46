#include "tools/macros.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <span>
#include <stdexcept>
#include <vector>

#include "ledger/conventions.h"
#include "ledger/currency.h"
#include "ledger/record_file.h"
#include "ledger/text.h"
#include "ledger/work_files.h"
#include "platform/case_fold.h"
#include "platform/cp437.h"
#include "platform/editor.h"
#include "platform/program_files.h"
#include "reports/external_editor.h"
#include "reports/file_browser.h"
#include "screen/box.h"
#include "screen/colors.h"
#include "screen/input.h"
#include "screen/message.h"
#include "screen/text.h"
#include "tools/date_order_screens.h"
#include "tools/help.h"

namespace coinspring {

namespace fs = std::filesystem;

namespace {

// The work file through which the shipped template is copied into the data
// directory.
constexpr std::string_view kTemplateWorkFile = "template.$$$";

// The record `line` (1-based) of a group read from the work file, or
// nothing when the file has fewer records.
std::optional<std::string_view> GroupLine(std::string_view group, std::uint64_t first,
                                          std::uint64_t line, std::uint64_t count) {
  if (line > count) return std::nullopt;
  return group.substr(static_cast<std::size_t>(line - first) * kMacroLineWidth, kMacroLineWidth);
}

// Tells a failure of the play at the write position: the failure's text on
// a line of its own, the macro file's name on the next.
// The failure's text on a line of its own, then (unless the file was found
// and read, and only one of its amounts was refused) the file's name.
void TellPlayFailure(Canvas& c, std::string_view text, const fs::path* file) {
  if (c.pen.col != 1) EndLine(c);
  Write(c, text);
  EndLine(c);
  if (file != nullptr) {
    Write(c, "can't find macro file " + FromUtf8(c.console.codePage(), file->filename().string()));
    EndLine(c);
  }
  c.console.pause(2);
}

// The command line that starts the editor with no file, in the data
// directory.
std::string EditorWithoutFile(const Session& s) {
  const std::string editor =
      IsDefaultEditorCommand(s.editorCommand) ? UserEditor() : s.editorCommand;
  return "cd -- " + ShellQuote(s.dataDir.string()) + " || exit 1\n" + editor;
}

void EditMacro(Session& s) {
  Canvas& c = s.canvas;
  ClearScreen(c);
  PrintAt(c, 10, 16, "remember, macro files must have extension .MCR");
  RunExternalEditor(s, EditorWithoutFile(s));
}

void MakeNewMacro(Session& s) {
  Canvas& c = s.canvas;
  // The template the editor opens: the data directory's own, else a copy of
  // the shipped one made there first.
  fs::path file = s.dataDir / std::string(kMacroTemplateFile);
  if (std::optional<fs::path> own = FindFileIgnoringCase(s.dataDir, kMacroTemplateFile)) {
    file = *own;
  } else if (std::optional<fs::path> shipped = ShippedFile(s, kMacroTemplateFile)) {
    try {
      const std::vector<std::uint8_t> bytes = ReadFileBytes(s.files, *shipped);
      ReplaceFileAtomically(s.files, file, bytes, kTemplateWorkFile);
    } catch (const StoreError& e) {
      ShowFailure(c, e.what(), e.path().filename().string());
      return;
    }
  }
  ClearScreen(c);
  RunExternalEditor(s, EditorCommandLine(s.editorCommand, s.dataDir, file));
}

// "Macro Name?": plays the macro named, or tells that there is no such file.
// Returns false when the menu is to be shown again.
bool AskAndPlay(Session& s) {
  Canvas& c = s.canvas;
  DrawBox(c, {.top = 13, .left = 4, .bottom = 15, .right = 35},
          {.fg = c.colors[kInfoBoxFg], .bg = c.colors[kInfoBoxBg], .shadow = true});
  PrintAt(c, 14, 7, "Macro Name?         .mcr");
  const FieldResult field = EditField(c, FieldMode::Text, kDefaultMacroName.substr(0, 8), 14, 19, 8,
                                      FieldStart::Suggestion);
  if (field.exit == FieldExit::Esc) return true;
  const std::string& name = field.text;
  const std::optional<fs::path> file = FindMacroFile(s, name);
  if (!file) {
    SetForeground(c, c.colors[kSecondaryHighlight]);
    PrintAt(c, 14, 19, " File not found ");
    c.console.pause(2);
    return false;
  }
  PlayMacro(s, *file);
  return true;
}

}  // namespace

std::optional<fs::path> FindMacroFile(const Session& s, std::string_view name) {
  if (name.find('/') != std::string_view::npos || name.find("..") != std::string_view::npos ||
      name.find('\0') != std::string_view::npos || Trim(name).empty())
    return std::nullopt;
  const CodePage page = s.canvas.console.codePage();
  std::optional<fs::path> file =
      FindFileIgnoringCase(s.dataDir, ToUtf8(page, name) + std::string(kMacroExtension), page);
  if (file && s.files.Access(*file, R_OK) != 0) return std::nullopt;
  return file;
}

void MacroMenu(Session& s) {
  Canvas& c = s.canvas;
  // Blanks the main screen's pointer column.
  DrawBox(c, {.top = 3, .left = 3, .bottom = 22, .right = 4},
          {.fg = c.colors[kMainScreenFg], .bg = c.colors[kMainScreenBg], .style = LineStyle::Fill});
  for (;;) {
    DrawBox(c, {.top = 7, .left = 4, .bottom = 11, .right = 35},
            {.fg = 14, .bg = 1, .shadow = true});
    PrintAt(c, 7, 9, " Coinspring Macro Menu ");
    PrintAt(c, 8, 10, "Play a Macro");
    PrintAt(c, 9, 10, "Edit a Macro");
    PrintAt(c, 10, 10, "Make New Macro");
    const Selection choice = PointAndSelect(c, 8, 8, 10, 15, 1);
    if (choice.is(Action::Escape)) return;
    if (!choice.isRow()) continue;
    switch (choice.row) {
      case 8:
        if (AskAndPlay(s)) return;
        break;
      case 9:
        EditMacro(s);
        return;
      case 10:
        MakeNewMacro(s);
        return;
      default:
        break;
    }
  }
}

void PlayMacro(Session& s, const fs::path& file) {
  Canvas& c = s.canvas;
  DrawBox(c, {.top = 17, .left = 4, .bottom = 19, .right = 35},
          {.fg = c.colors[kInfoBoxFg], .bg = c.colors[kInfoBoxBg], .shadow = true});
  PrintAt(c, 18, 7, "Date?");
  const std::string date = EnterDate(c, s.clock, s.year, 18, 16, s.conventions.dates);
  DrawBox(c, {.top = 21, .left = 4, .bottom = 23, .right = 35},
          {.fg = c.colors[kWarningBoxFg], .bg = c.colors[kWarningBoxBg], .shadow = true});
  PrintAt(c, 22, 7, "       Continue? (Y/n)");
  if (ReadAnswer(c) == 'N') return;

  // In the data directory; however the play ends, its work file goes.
  WorkFile work(s.files, s.dataDir, s.dataPath(std::string(kMacroWorkFile)));
  try {
    const std::string records =
        ReadMacroRecords(s.files, file, s.canvas.console.codePage(), s.conventions.decimalMark);
    work.Write(TextBytes(records));
    const std::uint64_t count =
        InspectRecordFile(s.files, work.path(), kMacroLineWidth).wholeRecords;
    for (std::uint64_t line = 1; count > 0;) {
      const std::vector<std::uint8_t> bytes =
          ReadFileRange(s.files, work.path(), (line - 1) * kMacroLineWidth, 3 * kMacroLineWidth);
      const std::string_view group(reinterpret_cast<const char*>(bytes.data()), bytes.size());
      const LedgerRecord entry = MacroEntry(
          date, *GroupLine(group, line, line, count), GroupLine(group, line, line + 1, count),
          GroupLine(group, line, line + 2, count), s.conventions.decimalMark);
      line += 3;
      DrawBox(c, {.top = 8, .left = 8, .bottom = 10, .right = 72},
              {.fg = c.colors[kInfoBoxFg], .bg = c.colors[kInfoBoxBg]});
      PrintAt(c, 9, 10,
              ShownDate(entry.date.view(), s.conventions.dates) + " " + entry.code.str() + " " +
                  PrintedNumber(entry.amount, s.conventions.decimalMark) + " " + entry.note.str());
      EndLine(c);
      InsertInOrder(s, entry);
      if (count <= line) break;
    }
  } catch (const MacroAmountError& e) {
    // The file was read: its line is named, and saying it was not found
    // would send the user looking for the wrong fault.
    TellPlayFailure(c, e.what(), nullptr);
  } catch (const std::exception& e) {
    TellPlayFailure(c, e.what(), &file);
  }
}

}  // namespace coinspring
