// The real program under tmux with the crash library preloaded: every writing
// command is run once to count the calls that change files, then once for
// every k of them, killed with SIGKILL at the k-th call. After each kill every
// data file holds its old content or its new content, in whole records, and
// the next start of the program works on the folder. Then the k-th write or
// rename fails with ENOSPC, EIO or EACCES: the failure box shows the system's
// failure text, no work file is left, the files are old or new, and the
// program goes on working.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "e2e/program_harness.h"
#include "e2e/tmux_session.h"
#include "support/documented_colors.h"

namespace coinspring::e2e {
namespace {

namespace fs = std::filesystem;

const std::string kPreload = COINSPRING_CRASH_PRELOAD;

// A folder's files by name (the lock file left out: it holds nothing).
using Snapshot = std::map<std::string, std::string>;

std::string ReadAll(const fs::path& file) {
  std::string bytes(fs::file_size(file), '\0');
  std::ifstream(file, std::ios::binary)
      .read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

Snapshot Take(const fs::path& dir) {
  Snapshot s;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.is_regular_file() && e.path().filename() != "CWL.LCK")
      s[e.path().filename().string()] = ReadAll(e.path());
  return s;
}

std::string Year() { return ThisYear(); }
std::string Yy() { return Year().substr(2); }

std::string SettingsBytes() {
  std::string b(640, '\0');
  b.replace(0, 28, "Tester                      ");
  b.replace(33, 30, std::string(30, ' '));
  b.replace(63, 30, std::string(30, ' '));
  b[94] = '$';
  for (std::size_t i = 0; i < 16; ++i)
    b[96 + 2 * i] = static_cast<char>(test::kDocumentedDefaultColors[i]);
  b[628] = 1;  // no reminders: the main screen comes at once
  // Started today already, so that the start-up writes the same bytes again.
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char today[16];
  std::snprintf(today, sizeof today, "%02d-%02d-%04d", (local.tm_mon + 1) % 100,
                local.tm_mday % 100, (local.tm_year + 1900) % 10000);
  b.replace(630, 10, today);
  return b;
}

// A small ledger, out of date order so that a re-sort has work to do.
void WriteStartingFolder(const fs::path& dir) {
  const std::string yy = Yy();
  WriteFile(dir / "PERSONAL.DAT", SettingsBytes());
  WriteFile(dir / (Year() + "CATS.DAT"), "FOFood            RERent            SASalary          ");
  WriteFile(dir / (Year() + "CWL.DAT"), LedgerBytes("03-01-" + yy, "RE", -5000000, "march") +
                                            LedgerBytes("01-15-" + yy, "FO", -125000, "bread") +
                                            LedgerBytes("02-01-" + yy, "SA", 10000000, "wage"));
}

// One step of a command: keys (tmux names; "=text" is typed as it is), then
// a text to wait for (nothing: no wait).
struct Step {
  std::vector<std::string> keys;
  std::string waitFor;
  bool gone = false;  // wait until the text is gone instead
};

struct Command {
  const char* name;
  std::vector<Step> steps;
};

std::string Records(int n) { return " " + std::to_string(n) + "  " + Year() + " records"; }

std::vector<Command> Commands() {
  return {
      {"NewEntry",
       {{{"IC"}, "Expense or (I)ncome?"},
        {{"e"}, "SELECT Category"},
        {{"Enter"}, "  FO   Food"},
        {{"Enter"}, "Amount "},
        {{"=12.5", "Enter"}, "scroll through old notes"},
        {{"=rent", "Enter"}, "SAVE? (Y/n)"},
        {{"y"}, Records(4)}}},
      {"Edit",
       {{{"Enter"}, "<F2>SAVE CHANGES"},
        {{"Down", "Down", "Down", "Enter", "=paid", "Enter"}, "paid"},
        {{"F2"}, "<F2>SAVE CHANGES", true}}},
      {"Delete", {{{"Enter"}, "<F2>SAVE CHANGES"}, {{"DC"}, "DELETE? (N/y)"}, {{"y"}, Records(2)}}},
      {"ReSort", {{{"F5"}, " DONE! "}}},
      {"CategoryAdd",
       {{{"Right"}, "SELECT Category"},
        {{"IC"}, "Category Name?"},
        {{"=Travel", "Enter"}, "Two-Letter code?"},
        {{"=tr", "Enter"}, "TR Travel"}}},
      {"CategoryRemovalWithEntries",
       {{{"Right"}, "SELECT Category"},
        {{"DC"}, "REMOVE WHAT ?"},
        {{"Enter"}, "records? (y/N)"},
        {{"y"}, "ARE YOU SURE? (y/N)"},
        {{"y"}, "Done!"}}},
      {"SetupChange",
       {{{"F10"}, "Current User name: Tester"},
        {{"Enter", "=Ann Example", "Enter"}, "Current User name: Ann Example"}}},
  };
}

// Waits for the text, or for the program to have ended.
bool WaitOrEnd(TmuxSession& t, const Step& step) {
  const std::string& text = step.waitFor;
  if (!t.waitUntil(
          [&] { return !t.running() || (t.screen().find(text) != std::string::npos) != step.gone; },
          text, 8s))
    return false;
  // Settled, so that the next keys reach the prompt that asks for them.
  return !t.running() || (step.gone ? t.waitForTextGone(text) : t.waitForText(text));
}

// Runs the steps; false when the program ended on the way.
bool RunSteps(TmuxSession& t, const Command& c) {
  for (const Step& step : c.steps) {
    if (!t.running()) return false;
    for (const std::string& key : step.keys) {
      if (key.rfind('=', 0) == 0)
        t.type(key.substr(1));
      else
        t.sendKey(key);
    }
    if (!step.waitFor.empty() && !WaitOrEnd(t, step)) return false;
  }
  // Let the command's last writes finish (a box that stands a while).
  std::this_thread::sleep_for(300ms);
  return t.running();
}

// The counter file the library counts in.
class Counter {
 public:
  explicit Counter(const fs::path& file) : file_(file) { reset(); }
  void reset() { WriteFile(file_, std::string(16, '\0')); }
  std::uint64_t all() const { return At(0); }
  std::uint64_t writes() const { return At(1); }
  const fs::path& file() const { return file_; }

 private:
  std::uint64_t At(int i) const {
    const std::string b = ReadAll(file_);
    std::uint64_t v = 0;
    if (b.size() >= 16) std::memcpy(&v, b.data() + 8 * i, sizeof v);
    return v;
  }
  fs::path file_;
};

std::unique_ptr<TmuxSession> Start(const fs::path& dir,
                                   std::vector<std::pair<std::string, std::string>> env) {
  auto t = std::make_unique<TmuxSession>(
      TmuxOptions{"exec " + kProgram, dir, "xterm-256color", 80, 25, std::move(env)});
  return t;
}

// Goes back to the main screen with Esc from the screens the commands open.
::testing::AssertionResult QuitOrReturn(TmuxSession& t) {
  for (int tries = 0; tries < 4 && t.running(); ++tries) {
    const std::string s = t.screen();
    bool inner = false;
    for (const char* text :
         {"SELECT Category", "<F2>SAVE CHANGES", "Current User name", "REMOVE WHAT"})
      inner = inner || s.find(text) != std::string::npos;
    if (!inner) break;
    t.sendKey("Escape");
    std::this_thread::sleep_for(300ms);
  }
  if (!t.waitForText("records for all categories"))
    return ::testing::AssertionFailure() << "not back on the main screen:\n" << t.screen();
  return ::testing::AssertionSuccess();
}

// Quits from the main screen (Esc and Enter), the way a user does.
::testing::AssertionResult QuitCleanly(TmuxSession& t) {
  if (auto back = QuitOrReturn(t); !back) return back;
  // A box that stands a while (" DONE! ") takes the first key.
  bool asked = false;
  for (int tries = 0; tries < 3 && !asked; ++tries) {
    t.sendKey("Escape");
    asked = t.waitForText("Really Quit (Y/n)", 1500ms);
  }
  if (!asked) return ::testing::AssertionFailure() << "no quit question:\n" << t.screen();
  t.sendKey("Enter");
  if (!t.waitForExit()) return ::testing::AssertionFailure() << "did not end";
  if (t.exitStatus() != 0) return ::testing::AssertionFailure() << "status " << *t.exitStatus();
  return ::testing::AssertionSuccess();
}

// Every file is as before or as after the command, and a record file holds
// whole records; work files left behind are counted in `strays`.
::testing::AssertionResult OldOrNew(const Snapshot& old, const Snapshot& now, const Snapshot& neu,
                                    int* strays) {
  std::map<std::string, bool> names;
  for (const auto* s : {&old, &now, &neu})
    for (const auto& [name, bytes] : *s) names[name] = true;
  for (const auto& [name, unused] : names) {
    auto get = [&](const Snapshot& s) -> std::optional<std::string> {
      auto it = s.find(name);
      if (it == s.end()) return std::nullopt;
      return it->second;
    };
    const auto o = get(old), c = get(now), n = get(neu);
    if (!o && !n) {
      ++*strays;
      continue;
    }
    if (c != o && c != n)
      return ::testing::AssertionFailure()
             << name << " is neither old nor new (" << (c ? c->size() : 0) << " bytes)";
    if (c && name.ends_with("CWL.DAT") && c->size() % 58 != 0)
      return ::testing::AssertionFailure() << name << " holds a part of a record";
    if (c && name.ends_with("CATS.DAT") && c->size() % 18 != 0)
      return ::testing::AssertionFailure() << name << " holds a part of a record";
  }
  return ::testing::AssertionSuccess();
}

// The program starts on the folder and shows its main screen.
::testing::AssertionResult NextStartWorks(const fs::path& dir) {
  auto t = Start(dir, {});
  if (!t->waitForText("records for all categories"))
    return ::testing::AssertionFailure() << "no main screen:\n" << t->screen();
  return QuitCleanly(*t);
}

class CrashTest : public ::testing::TestWithParam<Command> {
 protected:
  void SetUp() override {
#ifdef COINSPRING_E2E_SANITIZED
    GTEST_SKIP() << "the crash library is preloaded into the plain build only: under "
                    "AddressSanitizer its interposed write and rename would run before the "
                    "sanitizer's runtime is set up";
#endif
    if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  }

  // One run; the session is left as the command left it.
  std::unique_ptr<TmuxSession> Run(const fs::path& dir, std::uint64_t at, const char* fault,
                                   std::uint64_t* startAll, std::uint64_t* startWrites) {
    counter_.reset();
    std::vector<std::pair<std::string, std::string>> env = {
        {"LD_PRELOAD", kPreload},
        {"COINSPRING_CRASH_COUNTER", counter_.file().string()},
        {"COINSPRING_CRASH_AT", std::to_string(at)}};
    if (fault) env.emplace_back("COINSPRING_CRASH_FAULT", fault);
    auto t = Start(dir, env);
    EXPECT_TRUE(t->waitForText("records for all categories"));
    if (startAll) *startAll = counter_.all();
    if (startWrites) *startWrites = counter_.writes();
    return t;
  }

  TempDir work_{"coinspring-crash"};
  Counter counter_{work_.path() / "counter"};
};

TEST_P(CrashTest, KilledAtEveryCallLosesNothing) {
  const Command& command = GetParam();
  // The uninterrupted run: the new content and the calls to try.
  TempDir base{"coinspring-crash-base"};
  WriteStartingFolder(base.path());
  const Snapshot old = Take(base.path());
  std::uint64_t all0 = 0, writes0 = 0;
  std::uint64_t all1 = 0;
  {
    auto t = Run(base.path(), 0, nullptr, &all0, &writes0);
    ASSERT_TRUE(RunSteps(*t, command)) << t->screen();
    all1 = counter_.all();
    ASSERT_TRUE(QuitCleanly(*t));
  }
  const Snapshot neu = Take(base.path());
  ASSERT_NE(old, neu) << "the command changed nothing";
  ASSERT_GT(all1, all0);

  int tried = 0, survived = 0, strays = 0;
  for (std::uint64_t k = all0 + 1; k <= all1; ++k) {
    SCOPED_TRACE("killed at call " + std::to_string(k));
    TempDir dir{"coinspring-crash-run"};
    WriteStartingFolder(dir.path());
    std::uint64_t start = 0;
    {
      auto t = Run(dir.path(), k, nullptr, &start, nullptr);
      ASSERT_EQ(start, all0) << "the start-up made a different number of calls";
      RunSteps(*t, command);
      ASSERT_TRUE(t->waitForExit()) << "not killed at call " << k;
      ASSERT_EQ(t->exitSignal(), SIGKILL);
    }
    ++tried;
    const auto check = OldOrNew(old, Take(dir.path()), neu, &strays);
    EXPECT_TRUE(check);
    const auto next = NextStartWorks(dir.path());
    EXPECT_TRUE(next);
    int ignored = 0;
    const auto after = OldOrNew(old, Take(dir.path()), neu, &ignored);
    EXPECT_TRUE(after) << "after the next start";
    if (check && next && after) ++survived;
  }
  std::cout << "crash: " << command.name << ": " << survived << " kills survived of " << tried
            << " tried (" << strays << " work files left by a kill)\n";
  RecordProperty("kills_tried", tried);
  RecordProperty("kills_survived", survived);
}

TEST_P(CrashTest, RefusedWritesAreToldAndChangeNothing) {
  const Command& command = GetParam();
  TempDir base{"coinspring-crash-base"};
  WriteStartingFolder(base.path());
  const Snapshot old = Take(base.path());
  std::uint64_t writes0 = 0;
  std::uint64_t writes1 = 0;
  {
    auto t = Run(base.path(), 0, nullptr, nullptr, &writes0);
    ASSERT_TRUE(RunSteps(*t, command)) << t->screen();
    writes1 = counter_.writes();
    ASSERT_TRUE(QuitCleanly(*t));
  }
  const Snapshot neu = Take(base.path());
  ASSERT_GT(writes1, writes0);

  struct Fault {
    const char* name;
    const char* text;
  };
  const Fault faults[] = {
      {"ENOSPC", "Disk full"}, {"EIO", "Device I/O error"}, {"EACCES", "Permission denied"}};
  int injected = 0;
  for (std::uint64_t k = writes0 + 1; k <= writes1; ++k) {
    for (const Fault& f : faults) {
      SCOPED_TRACE(std::string(f.name) + " at write or rename " + std::to_string(k));
      TempDir dir{"coinspring-crash-run"};
      WriteStartingFolder(dir.path());
      auto t = Run(dir.path(), k, f.name, nullptr, nullptr);
      // The steps stop at the failure box.
      for (const Step& step : command.steps) {
        for (const std::string& key : step.keys) {
          if (key.rfind('=', 0) == 0)
            t->type(key.substr(1));
          else
            t->sendKey(key);
        }
        if (!step.waitFor.empty())
          t->waitUntil(
              [&] {
                const std::string s = t->screen();
                return (s.find(step.waitFor) != std::string::npos) != step.gone ||
                       s.find(" Error:") != std::string::npos;
              },
              step.waitFor, 8s);
        if (t->screen().find(" Error:") != std::string::npos) break;
      }
      ++injected;
      ASSERT_TRUE(t->waitForText(f.text)) << "no failure box";
      EXPECT_TRUE(t->waitForText("(any key...)"));
      t->sendKey("x");
      // Back on the main screen the box is gone (the category picker repaints
      // only its own panel, so the box stays behind it until then).
      ASSERT_TRUE(t->waitForTextGone("(any key...)", 1s) || t->waitForText("SELECT Category"));
      ASSERT_TRUE(t->running());
      ASSERT_TRUE(QuitOrReturn(*t));
      ASSERT_TRUE(t->waitForTextGone(" Error:"));
      const Snapshot now = Take(dir.path());
      int strays = 0;
      EXPECT_TRUE(OldOrNew(old, now, neu, &strays));
      EXPECT_EQ(strays, 0) << "a work file is left";
      // When nothing changed, the same command succeeds now that the fault
      // is gone.
      if (now == old) {
        ASSERT_TRUE(RunSteps(*t, command)) << t->screen();
        EXPECT_EQ(Take(dir.path()), neu);
      }
      EXPECT_TRUE(QuitCleanly(*t));
    }
  }
  std::cout << "crash: " << command.name << ": " << injected << " refused writes injected\n";
  RecordProperty("faults_injected", injected);
}

INSTANTIATE_TEST_SUITE_P(Commands, CrashTest, ::testing::ValuesIn(Commands()),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace coinspring::e2e
