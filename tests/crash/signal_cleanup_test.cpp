// cwl ended by SIGINT, SIGTERM or SIGHUP at every call that changes a file
// (the crash library sends the signal there): the command's work files are
// gone, the ledger is whole (old or new), a report file holds what it held
// or that and the whole report, and cwl ends by the signal it was sent. The
// same for the program's re-sort of a ledger behind a link, ended by a
// hangup.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "e2e/program_harness.h"
#include "e2e/tmux_session.h"
#include "support/built_in_colors.h"
#include "support/temp_dir.h"

namespace coinspring::e2e {
namespace {

namespace fs = std::filesystem;

// Two 64-bit counters that the crash library counts calls in.
class CallCounter {
 public:
  explicit CallCounter(fs::path file) : file_(std::move(file)) { Reset(); }
  void Reset() { WriteFile(file_, std::string(16, '\0')); }
  std::uint64_t All() const {
    const std::string b = ReadText(file_);
    std::uint64_t v = 0;
    if (b.size() >= 16) std::memcpy(&v, b.data(), sizeof v);
    return v;
  }
  const fs::path& file() const { return file_; }

 private:
  fs::path file_;
};

struct Ending {
  bool signaled = false;
  int code = -1;  // the signal, or the exit status
};

// cwl `args` with the crash library; at call `at` (0: none) it is sent `sig`.
Ending RunCwl(const std::vector<std::string>& args, const CallCounter& counter, std::uint64_t at,
              int sig, bool utf8Report) {
  test::RunOptions options;
  options.env = {{"LD_PRELOAD", COINSPRING_CRASH_PRELOAD},
                 {"COINSPRING_CRASH_COUNTER", counter.file().string()},
                 {"COINSPRING_CRASH_AT", std::to_string(at)},
                 {"COINSPRING_CRASH_SIGNAL", std::to_string(sig)}};
  if (utf8Report) options.env.emplace_back("COINSPRING_REPORT_TEXT", "utf8");
  options.inChild = [] {
    // The signals at their defaults, as a shell started from a terminal has them.
    for (const int s : {SIGINT, SIGTERM, SIGHUP}) ::signal(s, SIG_DFL);
    // The output into no regular file: the crash library counts writes to those.
    if (std::freopen("/dev/null", "w", stdout) == nullptr) ::_exit(126);
    if (std::freopen("/dev/null", "w", stderr) == nullptr) ::_exit(126);
  };
  const test::TempDir scratch;
  const test::RunResult r = test::RunProgram(CWL_BINARY, args, scratch.path(), options);
  Ending e;
  e.signaled = r.signal != 0;
  e.code = e.signaled ? r.signal : r.status;
  return e;
}

// Every name in the folders that ends like a work file.
std::vector<std::string> WorkFiles(const std::vector<fs::path>& folders) {
  std::vector<std::string> found;
  for (const fs::path& folder : folders)
    for (const auto& e : fs::directory_iterator(folder)) {
      const std::string name = e.path().filename().string();
      if (name.ends_with("$$$")) found.push_back(e.path().string());
    }
  return found;
}

std::string Entries(int n, const std::string& note) {
  std::string bytes;
  for (int i = 0; i < n; ++i)
    bytes += LedgerBytes("03-01-26", "FO", -10000 - i, note + " " + std::to_string(i));
  return bytes;
}

// One command: how its folders are made, what it runs, which file is the
// user's, and what that file may hold afterwards besides its old bytes.
struct SignalCase {
  std::string name;
  bool linked = false;  // the ledger is a link into a folder of its own
  std::function<std::vector<std::string>(const fs::path& data, const fs::path& out)> args;
  bool report = false;    // the user's file is the report file
  std::string oldReport;  // what the report file held before ("": none)
  // The report goes into the file in UTF-8, a part at a time.
  bool utf8 = false;
};

class CwlSignalTest : public ::testing::TestWithParam<SignalCase> {
 protected:
  void SetUp() override {
#ifdef COINSPRING_E2E_SANITIZED
    GTEST_SKIP() << "the crash library is preloaded into the plain build only";
#endif
  }
  // A fresh set of folders as the case wants them.
  void Fill() {
    for (const fs::path& d : {data, shared, outDir}) {
      fs::remove_all(d);
      fs::create_directories(d);
    }
    WriteFile(data / "2026CATS.DAT", "FOFood            SASalary          ");
    const fs::path ledger = GetParam().linked ? shared / "books-2026.DAT" : data / "2026CWL.DAT";
    WriteFile(ledger, Entries(3000, "entry"));
    if (GetParam().linked) fs::create_symlink(ledger, data / "2026CWL.DAT");
    WriteFile(statement, "date,code,amount,note\n2026-04-02,FO,-1.00,more\n");
    if (!GetParam().oldReport.empty()) WriteFile(out, GetParam().oldReport);
  }
  std::string UserFile() const { return ReadText(GetParam().report ? out : data / "2026CWL.DAT"); }
  bool UserFileThere() const { return fs::exists(GetParam().report ? out : data / "2026CWL.DAT"); }

  TempDir work{"coinspring-cwl-signals"};
  fs::path data = work.path() / "data", shared = work.path() / "shared",
           outDir = work.path() / "out", out = outDir / "books.txt",
           statement = work.path() / "more.csv";
};

TEST_P(CwlSignalTest, EachSignalAtEveryCallLeavesTheFileWholeAndNoWorkFile) {
  CallCounter counter(work.path() / "counter");
  Fill();
  const std::string before = UserFile();
  const Ending plain = RunCwl(GetParam().args(data, out), counter, 0, 0, GetParam().utf8);
  ASSERT_FALSE(plain.signaled);
  ASSERT_EQ(plain.code, 0);
  const std::string after = UserFile();
  ASSERT_NE(before, after);
  const std::uint64_t calls = counter.All();
  ASSERT_GE(calls, 2u);

  int tried = 0;
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
    for (std::uint64_t k = 1; k <= calls; ++k) {
      SCOPED_TRACE("signal " + std::to_string(sig) + " at call " + std::to_string(k));
      Fill();
      counter.Reset();
      const Ending e = RunCwl(GetParam().args(data, out), counter, k, sig, GetParam().utf8);
      EXPECT_TRUE(e.signaled) << "ended with status " << e.code;
      EXPECT_EQ(e.code, sig);
      EXPECT_EQ(WorkFiles({data, shared, outDir}), std::vector<std::string>{});
      if (GetParam().report && GetParam().oldReport.empty()) {
        // A new report file is there whole or not at all.
        EXPECT_TRUE(!UserFileThere() || UserFile() == after);
      } else {
        const std::string now = UserFile();
        EXPECT_TRUE(now == before || now == after)
            << "the file holds " << now.size() << " bytes, before " << before.size() << ", after "
            << after.size();
      }
      ++tried;
    }
  }
  std::printf("cwl signals: %s: %d signals sent\n", GetParam().name.c_str(), tried);
}

std::vector<std::string> Import(const fs::path& data, const fs::path& statement) {
  return {"import", "--data-dir", data.string(), "--year", "2026", statement.string()};
}

std::vector<SignalCase> Cases() {
  const auto import = [](const fs::path& data, const fs::path&) {
    return Import(data, data.parent_path() / "more.csv");
  };
  const auto report = [](const fs::path& data, const fs::path& out) {
    return std::vector<std::string>{"report", "--full", "--data-dir", data.string(),
                                    "--year", "2026",   "--output",   out.string()};
  };
  return {
      {"ImportIntoTheFolder", false, import, false, ""},
      {"ImportBehindALink", true, import, false, ""},
      {"ReportAddedToAFile", false, report, true, "an older report\r\n\f\r\n"},
      {"ReportIntoANewFile", false, report, true, ""},
      {"Utf8ReportAddedInParts", false, report, true, "an older report\n", true},
  };
}

INSTANTIATE_TEST_SUITE_P(Commands, CwlSignalTest, ::testing::ValuesIn(Cases()),
                         [](const auto& param_info) { return param_info.param.name; });

// Settings of a user who started today already, so that the start writes
// the same bytes every time, and with no reminders.
std::string SettingsBytes() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char today[16];
  std::snprintf(today, sizeof today, "%02d-%02d-%04d", (local.tm_mon + 1) % 100,
                local.tm_mday % 100, (local.tm_year + 1900) % 10000);
  std::string b(640, '\0');
  b.replace(0, 28, "Tester                      ");
  b.replace(33, 30, std::string(30, ' '));
  b.replace(63, 30, std::string(30, ' '));
  b[94] = '$';
  for (std::size_t i = 0; i < 16; ++i) b[96 + 2 * i] = static_cast<char>(test::kBuiltInColors[i]);
  b[628] = 1;
  b.replace(630, 10, today);
  return b;
}

// F5 on a ledger that links into a folder of its own, the program ended by
// SIGHUP (the terminal gone) at each call the re-sort makes: no work file
// is left beside the ledger, which holds the old or the new order.
TEST(ProgramSignal, AHangupDuringAReSortLeavesNoWorkFileBesideTheLinkedLedger) {
#ifdef COINSPRING_E2E_SANITIZED
  GTEST_SKIP() << "the crash library is preloaded into the plain build only";
#endif
  COINSPRING_REQUIRE_TMUX();
  TempDir work{"coinspring-hangup"};
  const fs::path data = work.path() / "data", shared = work.path() / "shared";
  const std::string year = ThisYear(), yy = year.substr(2);
  std::string shuffled;
  for (int i = 0; i < 400; ++i) {
    const int day = (i * 7919) % 300;
    char date[9];
    std::snprintf(date, sizeof date, "%02d-%02d-%s", day / 28 + 1, day % 28 + 1, yy.c_str());
    shuffled += LedgerBytes(date, "FO", -1000 - i, "entry " + std::to_string(i));
  }
  const auto fill = [&] {
    for (const fs::path& d : {data, shared}) {
      fs::remove_all(d);
      fs::create_directories(d);
    }
    WriteFile(data / "PERSONAL.DAT", SettingsBytes());
    WriteFile(data / (year + "CATS.DAT"), "FOFood            ");
    WriteFile(shared / "books.DAT", shuffled);
    fs::create_symlink(shared / "books.DAT", data / (year + "CWL.DAT"));
  };
  CallCounter counter(work.path() / "counter");
  const auto start = [&](std::uint64_t at) {
    return std::make_unique<TmuxSession>(
        TmuxOptions{"exec " + kProgram,
                    data,
                    "xterm-256color",
                    80,
                    25,
                    {{"LD_PRELOAD", COINSPRING_CRASH_PRELOAD},
                     {"COINSPRING_CRASH_COUNTER", counter.file().string()},
                     {"COINSPRING_CRASH_AT", std::to_string(at)},
                     {"COINSPRING_CRASH_SIGNAL", std::to_string(SIGHUP)}}});
  };
  // The calls of the start, then those of the re-sort.
  fill();
  std::uint64_t started = 0, sorted = 0;
  {
    const auto t = start(0);
    ASSERT_TRUE(t->waitForText("records for all categories"));
    // The start's writes are done once it waits for a key.
    ASSERT_TRUE(t->waitForKeysTaken());
    started = counter.All();
    t->sendKey("F5");
    ASSERT_TRUE(t->waitForText(" DONE! "));
    sorted = counter.All();
  }
  const std::string after = ReadText(shared / "books.DAT");
  ASSERT_NE(after, shuffled);
  ASSERT_GT(sorted, started);

  for (std::uint64_t k = started + 1; k <= sorted; ++k) {
    SCOPED_TRACE("hangup at call " + std::to_string(k));
    fill();
    counter.Reset();
    const auto t = start(k);
    ASSERT_TRUE(t->waitForText("records for all categories"));
    t->sendKey("F5");
    ASSERT_TRUE(t->waitForExit(std::chrono::seconds(10)));
    EXPECT_EQ(t->exitSignal(), std::optional<int>(SIGHUP));
    EXPECT_EQ(WorkFiles({data, shared}), std::vector<std::string>{});
    const std::string now = ReadText(shared / "books.DAT");
    EXPECT_TRUE(now == shuffled || now == after);
    EXPECT_TRUE(fs::is_symlink(data / (year + "CWL.DAT")));
  }
}

}  // namespace
}  // namespace coinspring::e2e
