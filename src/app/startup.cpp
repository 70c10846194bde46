#include "app/startup.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <utility>

#include "app/main_screen.h"
#include "ledger/records.h"
#include "platform/program_files.h"
#include "screen/text.h"
#include "session.h"
#include "settings/personal_settings.h"
#include "tools/category_change.h"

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

// Buffers of 128 KiB and more (a ledger read whole, the sections and the
// text of a report) are pages of their own, given back the moment they are
// freed.
// glibc would otherwise raise that threshold to the size of the largest
// buffer freed so far and keep later ones below it in its heap, which it
// does not give back: what one step freed would stay resident while the
// next step allocates its own, and the peak would be their sum.
void GiveLargeBuffersBackWhenFreed() {
#ifdef __GLIBC__
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
}

}  // namespace

std::string EditorCommandFromArgs(const std::vector<std::string>& args) {
  std::string tail = CommandTail(args);
  return tail.empty() ? "EDIT" : tail;
}

RunResult RunProgram(Console& console, Clock& clock, FileOps& files,
                     const std::filesystem::path& dataDir, const std::vector<std::string>& args) {
  GiveLargeBuffersBackWhenFreed();
  Session s(console, clock, files, dataDir, YearOfDate(clock.today()));
  s.editorCommand = EditorCommandFromArgs(args);
  s.commandTailEmpty = CommandTail(args).empty();
  s.programDir = ExecutableDirectory();

  Canvas& c = s.canvas;
  SetColor(c, 7, 0);
  ClearScreen(c);
  RunResult result;
  try {
    // The date stamp is written once the main screen has been painted.
    LoadPersonalSettings(s, StampWrite::AfterFirstPaint);
    CompletePendingCategoryChange(s);
    MainScreen(s);
  } catch (const ProgramExit& e) {
    result.status = e.status;
    result.message = e.message;
  }
  // A run that ended before the main screen was painted still stamps the date.
  if (s.afterFirstPaint) std::exchange(s.afterFirstPaint, nullptr)();
  SetColor(c, 7, 0);
  ClearScreen(c);
  return result;
}

}  // namespace coinspring
