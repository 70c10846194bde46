#include "app/startup.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <utility>

#include "app/main_screen.h"
#include "ledger/conventions_file.h"
#include "ledger/record_file.h"
#include "ledger/records.h"
#include "platform/program_files.h"
#include "screen/text.h"
#include "session.h"
#include "settings/personal_settings.h"
#include "texts/report_destination.h"
#include "tools/category_change.h"
#include "tools/import_completion.h"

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

// Whether the folder holds none of the books' files: the first start there.
// A folder that cannot be read is taken as one that holds some, so that
// nothing is written into it.
bool IsNewFolder(const std::filesystem::path& dataDir) {
  std::error_code ec;
  std::filesystem::directory_iterator it(dataDir, ec);
  if (ec) return false;
  for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (IsBooksFileName(name)) return false;
  }
  return !ec;
}

}  // namespace

StartConventions StartingConventions(FileOps& files, const std::filesystem::path& dataDir,
                                     const Environment& env) {
  StartConventions start;
  if (!IsNewFolder(dataDir)) {
    start.conventions = LoadConventions(files, dataDir, env);
    return start;
  }
  const Conventions locale = ConventionsOfLocale(env);
  if (locale.codePage == CodePage::Cp858)
    start.newSettingsCurrency = FromUnicode(CodePage::Cp858, U'\u20AC').value_or('$');
  ConventionsSettings settings;
  if (locale != Conventions{}) {
    settings = {locale.codePage, locale.dates, locale.decimalMark};
    try {
      WriteConventionsFile(files, dataDir / std::string(kConventionsFileName), locale);
    } catch (const StoreError&) {
      // A folder that cannot be written keeps no settings file either: this
      // run goes on in the locale's conventions.
    }
  }
  start.conventions = ResolveConventions(settings, env);
  return start;
}

std::string EditorCommandFromArgs(const std::vector<std::string>& args) {
  std::string tail = CommandTail(args);
  return tail.empty() ? "EDIT" : tail;
}

RunResult RunProgram(Console& console, Clock& clock, FileOps& files,
                     const std::filesystem::path& dataDir, const std::vector<std::string>& args,
                     const StartConventions& start) {
  GiveLargeBuffersBackWhenFreed();
  Session s(console, clock, files, dataDir, YearOfDate(clock.today()));
  s.conventions = start.conventions;
  s.newSettingsCurrency = start.newSettingsCurrency;
  console.setCodePage(start.conventions.codePage);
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
    CompletePendingImportAtStart(s);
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
