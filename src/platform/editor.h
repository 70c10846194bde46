// The external text editor: the command line that opens a file with the
// editor command the program was started with, run by /bin/sh in the data
// directory. The default command "EDIT" (the program's name for "the
// editor") starts the user's editor: $VISUAL, else $EDITOR, else the
// system's `editor`, else `vi`.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace coinspring {

// The default editor command, used when the program is started without one.
inline constexpr std::string_view kDefaultEditorCommand = "EDIT";

// Text as one word for the POSIX shell: in single quotes, each single quote
// inside written as '\''. Nothing in it (blanks, quotes, $, `, ;) is then
// taken by the shell.
std::string ShellQuote(std::string_view text);

// Whether the editor command is the default one (blanks around it ignored).
bool IsDefaultEditorCommand(std::string_view command);

// The user's editor for the default command, from these values of VISUAL,
// EDITOR and PATH (null: unset): the first of VISUAL and EDITOR that is not
// blank, as the command text it holds ("emacs -nw"); else "editor" when PATH
// has an executable file of that name; else "vi".
std::string UserEditor(const char* visual, const char* editor, const char* path);
// The same under the current environment.
std::string UserEditor();

// The shell command line that opens `file` with `editorCommand` in
// `directory`: a change to the directory, then the editor command (the
// default one replaced by the user's editor, any other as given, blanks
// included), one blank and the file's name quoted. A file inside the
// directory is named relative to it.
std::string EditorCommandLine(std::string_view editorCommand,
                              const std::filesystem::path& directory,
                              const std::filesystem::path& file);

}  // namespace coinspring
