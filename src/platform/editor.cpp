/*
 * Builds the shell text that opens a file in an editor; running it is left to the caller.
 * EditorCommandLine picks the name and the editor, asking UserEditor only when the command is the
 * default one, and passes directory and file name through ShellQuote. The editor command itself
 * goes in unquoted, so that the shell splits off its options.
 */
#include "platform/editor.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/text_basics.h"

namespace coinspring {

namespace {

bool Blank(const char* value) { return value == nullptr || Trimmed(value).empty(); }

// Whether a directory of PATH holds an executable file of this name (an
// empty entry is the current directory).
bool OnPath(const char* path, std::string_view name) {
  if (path == nullptr) return false;
  std::string_view rest = path;
  for (;;) {
    const std::size_t colon = rest.find(':');
    // Without a further colon the count is npos, which takes all that is left as the last entry.
    const std::string_view entry = rest.substr(0, colon);
    const std::string file =
        (entry.empty() ? std::string(".") : std::string(entry)) + "/" + std::string(name);
    struct stat info {};
    // A directory can pass the X_OK test too, hence the check for a regular file.
    if (::stat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        ::access(file.c_str(), X_OK) == 0)
      return true;
    if (colon == std::string_view::npos) return false;
    rest.remove_prefix(colon + 1);
  }
}

}  // namespace

std::string ShellQuote(std::string_view text) {
  std::string quoted = "'";
  for (char c : text) {
    // Closes the quotes, adds an escaped quote and opens them again: it's becomes 'it'\''s'.
    if (c == '\'')
      quoted += "'\\''";
    else
      quoted += c;
  }
  quoted += '\'';
  return quoted;
}

bool IsDefaultEditorCommand(std::string_view command) {
  return Trimmed(command) == kDefaultEditorCommand;
}

std::string UserEditor(const char* visual, const char* editor, const char* path) {
  if (!Blank(visual)) return visual;
  if (!Blank(editor)) return editor;
  if (OnPath(path, "editor")) return "editor";
  return "vi";
}

std::string UserEditor() {
  return UserEditor(std::getenv("VISUAL"), std::getenv("EDITOR"), std::getenv("PATH"));
}

std::string EditorCommandLine(std::string_view editorCommand,
                              const std::filesystem::path& directory,
                              const std::filesystem::path& file) {
  std::filesystem::path name = file;
  if (file.is_absolute()) {
    const std::filesystem::path relative = file.lexically_relative(directory);
    // A first part ".." means the file lies outside the directory; it then keeps its absolute
    // name.
    if (!relative.empty() && *relative.begin() != "..") name = relative;
  }
  // A name that begins with "-" would be taken for an option.
  if (name.string().rfind('-', 0) == 0) name = std::filesystem::path(".") / name;
  const std::string editor =
      IsDefaultEditorCommand(editorCommand) ? UserEditor() : std::string(editorCommand);
  return "cd -- " + ShellQuote(directory.string()) + " || exit 1\n" + editor + " " +
         ShellQuote(name.string());
}

}  // namespace coinspring
