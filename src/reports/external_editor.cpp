#include "reports/external_editor.h"

#include "ledger/text.h"
#include "screen/text.h"

namespace coinspring {

void RunExternalEditor(Session& s, const std::string& commandLine) {
  Canvas& c = s.canvas;
  PrintAt(c, 12, 20, "starting external editor " + Trim(s.editorCommand) + " ...");
  EndLine(c);
  c.console.pause(2);
  ClearScreen(c);
  const int status = c.console.run(commandLine);
  // The shell's own message went by with the terminal; say it here.
  if (status == 127 || status < 0) PrintAt(c, 12, 20, kBadCommand);
  c.console.pause(2);
}

}  // namespace coinspring
