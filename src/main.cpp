// Coinspring: a keyboard-driven personal cash-flow ledger for the terminal.
// The data directory is the current directory; the arguments name the
// external text editor, except that a command tail of exactly "--help" or
// "-h", "--version" or "-V" prints that instead of starting.
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "app/startup.h"
#include "ledger/books_lock.h"
#include "ledger/conventions.h"
#include "ledger/file_ops.h"
#include "ledger/record_file.h"
#include "platform/child_signals.h"
#include "platform/clock.h"
#include "platform/drives.h"
#include "platform/interrupt_cleanup.h"
#include "platform/signals.h"
#include "platform/terminal_console.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  // Only a whole command tail of one of these words is an option: any other
  // tail, even one that starts with it, is the editor command.
  const bool one = args.size() == 1;
  if (one && (args[0] == "--help" || args[0] == "-h")) {
    std::printf(
        "usage: coinspring [EDITOR COMMAND...]\n"
        "\n"
        "Keeps the cash-flow ledger of the current directory, full-screen in the\n"
        "terminal. The words after the program name are the command that edits\n"
        "macro files (default: EDIT). For scripts, see cwl(1).\n"
        "\n"
        "  -h, --help      show this text (only as the whole command tail)\n"
        "  -V, --version   show the version (only as the whole command tail)\n"
        "\n"
        "The \"1.4(E)\" in the bottom bar of the screen is the screen's own title,\n"
        "kept from the DOS program; this program's version is the one -V shows.\n");
    return 0;
  }
  if (one && (args[0] == "--version" || args[0] == "-V")) {
    std::printf("coinspring %s\n", COINSPRING_VERSION);
    return 0;
  }
  // A conventions variable of a value this program does not know (a code
  // page, an order of dates, a decimal mark) would show and store every
  // date, amount or character beyond ASCII wrongly: told before anything.
  try {
    coinspring::ResolveConventions({}, coinspring::ProcessEnvironment());
  } catch (const coinspring::ConventionsError& e) {
    std::fprintf(stderr, "coinspring: %s\n", e.what());
    return 1;
  }
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
    std::fprintf(stderr, "coinspring: needs a terminal to run in\n");
    return 1;
  }
  // A write into a closed pipe (a printer command that quit early) or past
  // the file-size limit fails and is reported, rather than ending the
  // program with the terminal in full-screen mode and a work file left.
  coinspring::IgnoreWriteFailureSignals();
  // A hangup or a kill deletes the work files of a command under way (the
  // terminal's own handlers, installed later, hand the signal on to this).
  coinspring::InstallInterruptCleanup();
  std::error_code ec;
  std::filesystem::path dataDir = std::filesystem::current_path(ec);
  if (ec) {
    std::fprintf(stderr, "coinspring: cannot read the current directory: %s\n",
                 ec.message().c_str());
    return 1;
  }
  coinspring::FileOps& files = coinspring::SystemFileOps();
  // One run per data directory, of this program or of cwl: a second one
  // would use the same work files and write over this one's changes. The
  // folders that the data files link into are held too, for the books of
  // other folders may link there as well.
  coinspring::BooksLock lock;
  try {
    lock = coinspring::BooksLock::Acquire(files, dataDir);
  } catch (const coinspring::StoreError& e) {
    std::fprintf(stderr, "coinspring: cannot lock %s: %s\n", e.path().c_str(), e.what());
    return 1;
  }
  // A folder that may be neither opened nor written (kReadOnly) is used
  // unlocked: nothing can be written there for a second run to spoil.
  if (lock.state() == coinspring::LockState::kBusy) {
    if (lock.busyFolder() == dataDir)
      std::fprintf(stderr,
                   "coinspring: this folder is in use by another coinspring or cwl\n"
                   "(%s); use that one, or let it end first\n",
                   dataDir.c_str());
    else
      std::fprintf(stderr,
                   "coinspring: a folder that the data files here link into is in use by another\n"
                   "coinspring or cwl (%s); let it end first\n",
                   lock.busyFolder().c_str());
    return 1;
  }

  // The books' conventions, before the screen starts: COINSPRING.INI with
  // a key or value this program does not know is told with its line, and
  // the program does not start.
  coinspring::StartConventions start;
  try {
    start = coinspring::StartingConventions(files, dataDir, coinspring::ProcessEnvironment());
  } catch (const coinspring::ConventionsError& e) {
    std::fprintf(stderr, "coinspring: %s\n", e.what());
    return 1;
  } catch (const coinspring::StoreError& e) {
    std::fprintf(stderr, "coinspring: %s: %s\n", e.path().filename().c_str(), e.what());
    return 1;
  }

  coinspring::RunResult result{1, {}};
  try {
    coinspring::TerminalOptions options;
    options.codePage = start.conventions.codePage;
    coinspring::TerminalConsole console(options);
    coinspring::SystemClock clock;
    result = coinspring::RunProgram(console, clock, files, dataDir, args, start);
  } catch (const std::exception& e) {
    result = {1, e.what()};
  }
  // The console is gone here, so the terminal is back to normal.
  if (!result.message.empty()) std::fprintf(stderr, "coinspring: %s\n", result.message.c_str());
  return result.status;
}
