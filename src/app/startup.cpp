#include "app/startup.h"

#include "app/main_screen.h"
#include "app/session.h"
#include "ledger/records.h"
#include "screen/text.h"
#include "settings/personal_settings.h"

namespace coinspring {

namespace {

std::string CommandTail(const std::vector<std::string>& args) {
  std::string tail;
  for (const std::string& a : args) {
    if (!tail.empty()) tail += ' ';
    tail += a;
  }
  return tail;
}

}  // namespace

std::string EditorCommandFromArgs(const std::vector<std::string>& args) {
  std::string tail = CommandTail(args);
  return tail.empty() ? "EDIT" : tail;
}

int RunProgram(Console& console, Clock& clock, const std::filesystem::path& dataDir,
               const std::vector<std::string>& args) {
  Session s(console, clock, dataDir);
  const int year = std::stoi(clock.today().substr(6, 4));
  s.ledgerFile = LedgerFileName(year);
  s.categoryFile = CategoryFileName(year);
  s.editorCommand = EditorCommandFromArgs(args);
  s.commandTailEmpty = CommandTail(args).empty();

  SetColor(s, 7, 0);
  ClearScreen(s);
  int status = 0;
  try {
    LoadPersonalSettings(s);
    MainScreen(s);
  } catch (const ProgramExit& e) {
    status = e.status;
  }
  SetColor(s, 7, 0);
  ClearScreen(s);
  return status;
}

}  // namespace coinspring
