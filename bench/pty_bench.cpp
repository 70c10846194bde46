// The real program through a real terminal: runs the `coinspring` binary in
// a pseudo-terminal of 80x25 (TERM=xterm-256color), types its keys and
// reads what it writes to the terminal until the screen shows the text
// that ends each step, and times that beside a floor program measured in
// the same run (bench/floors.cpp, bench/floor_paint.cpp: the least work that
// gives the step's result): F5, F6, the start, an edit, PgDn, `cwl report`
// against a program that totals the ledger per code, a report added to a
// large file, and the program's peak memory.
//
//   build/coinspring_pty_bench              # 32,767 records, 9 repetitions
//   build/coinspring_pty_bench --quick      # 500 records, 1 repetition (a smoke test)
//
// Options: --records N, --reps N, --bin DIR (where coinspring, cwl and the
// floors are; default: this program's directory). Times are medians in
// milliseconds; each ratio is the program's median over its floor's.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "ledger/file_ops.h"
#include "ledger/personal_record.h"
#include "ledger_generator.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t m = v.size() / 2;
  return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "pty_bench: %s\n", what.c_str());
  std::exit(1);
}

// The program in a pseudo-terminal of its own, as its controlling terminal.
class PtyProgram {
 public:
  PtyProgram(const std::vector<std::string>& argv, const fs::path& cwd) {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) Fail("no pty");
    const std::string slaveName = ::ptsname(master_);
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    ::ioctl(master_, TIOCSWINSZ, &size);
    started_ = Clock::now();
    pid_ = ::fork();
    if (pid_ < 0) Fail("fork");
    if (pid_ == 0) {
      ::setsid();
      const int slave = ::open(slaveName.c_str(), O_RDWR);
      if (slave < 0) ::_exit(126);
      ::ioctl(slave, TIOCSCTTY, 0);
      ::ioctl(slave, TIOCSWINSZ, &size);
      for (int fd = 0; fd < 3; ++fd) ::dup2(slave, fd);
      if (slave > 2) ::close(slave);
      ::close(master_);
      if (::chdir(cwd.c_str()) != 0) ::_exit(126);
      ::setenv("TERM", "xterm-256color", 1);
      ::unsetenv("LINES");
      ::unsetenv("COLUMNS");
      std::vector<char*> args;
      for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      ::execv(args[0], args.data());
      ::_exit(127);
    }
  }
  PtyProgram(const PtyProgram&) = delete;
  PtyProgram& operator=(const PtyProgram&) = delete;
  ~PtyProgram() {
    ::kill(pid_, SIGTERM);
    // Drains the terminal so that the program's last writes do not block it.
    for (int i = 0; i < 200; ++i) {
      if (::waitpid(pid_, nullptr, WNOHANG) == pid_) break;
      read(5ms);
    }
    ::close(master_);
  }

  Clock::time_point started() const { return started_; }
  std::size_t mark() const { return out_.size(); }
  const std::string& output() const { return out_; }

  Clock::time_point send(std::string_view keys) {
    const Clock::time_point at = Clock::now();
    if (::write(master_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size()))
      Fail("cannot type on the terminal");
    return at;
  }
  // When `text` showed in the output from `from` on.
  Clock::time_point waitFor(std::string_view text, std::size_t from, Clock::duration limit = 60s) {
    const Clock::time_point end = Clock::now() + limit;
    std::size_t searchFrom = from;
    for (;;) {
      if (out_.find(text, searchFrom) != std::string::npos) return lastRead_;
      searchFrom = std::max(from, out_.size() >= text.size() ? out_.size() - text.size() + 1 : 0);
      if (Clock::now() > end) Fail("the screen never showed \"" + std::string(text) + "\"");
      read(end - Clock::now());
    }
  }
  // Reads until nothing came for `quiet`; returns when the last bytes came.
  Clock::time_point settle(Clock::duration quiet) {
    Clock::time_point last = lastRead_;
    while (read(quiet)) last = lastRead_;
    return last;
  }
  // The peak resident memory in KiB (VmHWM).
  long peakKb() const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    while (std::getline(status, line))
      if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
  }

 private:
  // One read, waiting up to `limit`; whether anything came.
  bool read(Clock::duration limit) {
    pollfd p{master_, POLLIN, 0};
    const int ms = static_cast<int>(std::max<long long>(
        0, std::chrono::duration_cast<std::chrono::milliseconds>(limit).count()));
    if (::poll(&p, 1, ms) <= 0) return false;
    char buffer[65536];
    const ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n <= 0) return false;
    lastRead_ = Clock::now();
    out_.append(buffer, static_cast<std::size_t>(n));
    return true;
  }

  int master_ = -1;
  pid_t pid_ = -1;
  Clock::time_point started_, lastRead_;
  std::string out_;
};

struct Run {
  double ms = 0;
};

// Runs a program to its end (standard output to `out`), timed from its
// start to its exit. posix_spawn copies nothing of this process, so the
// time is the program's own, not that of copying the benchmark.
Run RunProgram(const std::vector<std::string>& argv, const fs::path& out = "/dev/null") {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const Clock::time_point start = Clock::now();
  pid_t pid = -1;
  const int spawned = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) Fail("cannot start " + argv[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  Run run{Ms(Clock::now() - start)};
  if (!WIFEXITED(status) || WEXITSTATUS(status) >= 2) Fail("failed: " + argv[0] + " " + argv[1]);
  return run;
}

// The peak resident memory of a program's run, in KiB, measured by the
// floor program that runs it.
long PeakKbOf(const std::string& floor, const std::vector<std::string>& argv, const fs::path& kb) {
  std::vector<std::string> wrapped = {floor, "maxrss", kb.string(), "/dev/null"};
  wrapped.insert(wrapped.end(), argv.begin(), argv.end());
  RunProgram(wrapped);
  std::ifstream in(kb);
  long value = 0;
  in >> value;
  return value;
}

std::vector<std::uint8_t> FileBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void PutFile(const fs::path& file, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// The file's data on the disk, as a report file kept from earlier days is
// (else the first sync of the timed run would write it).
void SyncFile(const fs::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 || ::fsync(fd) != 0) Fail("cannot sync " + file.string());
  ::close(fd);
}

struct Row {
  std::string what;
  double program = 0, floor = 0;
  std::string target;
};

// The keys of xterm-256color.
constexpr std::string_view kF2 = "\033OQ", kF4 = "\033OS", kF5 = "\033[15~", kF6 = "\033[17~",
                           kPgDn = "\033[6~", kDown = "\033[B", kRight = "\033[C", kEsc = "\033";
// What the main screen shows last, on its start and whenever it is back.
constexpr std::string_view kFirstScreen = "1.4(E)", kMainAgain = "records for all categories";

}  // namespace

int main(int argc, char** argv) {
  fs::path bin = fs::canonical("/proc/self/exe").parent_path();
  int records = 32767, reps = 9;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--quick") {
      records = 500;
      reps = 1;
    } else if (a == "--records" && i + 1 < argc) {
      records = std::atoi(argv[++i]);
    } else if (a == "--reps" && i + 1 < argc) {
      reps = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--bin" && i + 1 < argc) {
      bin = argv[++i];
    } else {
      std::fprintf(stderr,
                   "usage: coinspring_pty_bench [--quick] [--records N] [--reps N] [--bin DIR]\n");
      return 2;
    }
  }
  const std::string coinspring = (bin / "coinspring").string(), cwl = (bin / "cwl").string(),
                    floor = (bin / "coinspring_floor").string(),
                    floorPaint = (bin / "coinspring_floor_paint").string();

  // The data directory: this year's ledger, 100 categories, settings that
  // go straight to the main screen.
  std::string dirName = (fs::temp_directory_path() / "coinspring-pty-XXXXXX").string();
  if (::mkdtemp(dirName.data()) == nullptr) Fail("mkdtemp");
  const fs::path dir = dirName;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const int year = local.tm_year + 1900;
  char today[16];
  std::strftime(today, sizeof today, "%m-%d-%Y", &local);
  namespace cb = coinspring::bench;
  const auto generate = [&](int count, cb::LedgerOrder order) {
    cb::LedgerOptions options{.records = count, .year = year, .categories = 100, .order = order};
    cb::WriteGeneratedLedger(coinspring::SystemFileOps(), dir, cb::GenerateLedger(options));
    return FileBytes(dir / (std::to_string(year) + "CWL.DAT"));
  };
  coinspring::PersonalRecord settings = coinspring::PersonalRecord::NewFile(today);
  settings.setReminderMode(coinspring::kRemindNever);
  coinspring::WritePersonalRecord(coinspring::SystemFileOps(), dir / "PERSONAL.DAT", settings);
  const std::vector<std::uint8_t> shuffled = generate(records, cb::LedgerOrder::Shuffled);
  const std::vector<std::uint8_t> sorted = generate(records, cb::LedgerOrder::Sorted);
  const fs::path ledger = dir / (std::to_string(year) + "CWL.DAT");
  const std::vector<std::string> program = {coinspring, "true"};  // "true": the editor

  std::printf("%d records, %d repetitions, data in %s\n", records, reps, dir.c_str());
  std::vector<Row> rows;
  const auto row = [&rows](std::string what, const std::vector<double>& p,
                           const std::vector<double>& f, std::string target) {
    rows.push_back({std::move(what), Median(p), Median(f), std::move(target)});
  };

  // ---- start-up to the full first screen
  {
    std::vector<double> p, f;
    for (int i = 0; i < reps; ++i) {
      PutFile(ledger, sorted);
      {
        PtyProgram run(program, dir);
        p.push_back(Ms(run.waitFor(kFirstScreen, 0) - run.started()));
      }
      PtyProgram paint(
          {floorPaint, ledger.string(), (dir / (std::to_string(year) + "CATS.DAT")).string()}, dir);
      f.push_back(Ms(paint.waitFor("FLOOR READY", 0) - paint.started()));
    }
    row("start-up to the full first screen", p, f, "<= 1.3x");
  }

  // ---- F5 on a shuffled ledger, key to " DONE! "
  {
    std::vector<double> p, f;
    for (int i = 0; i < reps; ++i) {
      PutFile(ledger, shuffled);
      {
        PtyProgram run(program, dir);
        run.waitFor(kFirstScreen, 0);
        run.settle(30ms);
        const std::size_t from = run.mark();
        const Clock::time_point key = run.send(kF5);
        p.push_back(Ms(run.waitFor("DONE!", from) - key));
      }
      const std::vector<std::uint8_t> resorted = FileBytes(ledger);
      if (resorted == shuffled) Fail("F5 did not sort the ledger");
      PutFile(ledger, shuffled);
      f.push_back(RunProgram({floor, "sort", ledger.string()}).ms);
      if (FileBytes(ledger) != resorted) Fail("the floor did not sort the ledger as F5 does");
    }
    row("F5 on a shuffled ledger, key to \" DONE! \"", p, f, "<= 1.3x");
  }

  // ---- F6 without a hit, an edit and PgDn, in one run of the program
  PutFile(ledger, sorted);
  {
    std::vector<double> find, findFloor, edit, editFloor, pgdn, pgdnBytes;
    PtyProgram run(program, dir);
    run.waitFor(kFirstScreen, 0);
    run.settle(30ms);
    for (int i = 0; i < reps; ++i) {
      std::size_t from = run.mark();
      run.send(kF6);
      run.waitFor("Find what?", from);
      run.settle(20ms);
      if (i == 0) run.send(cb::kAbsentWord);
      run.settle(20ms);
      from = run.mark();
      const Clock::time_point enter = run.send("\r");
      find.push_back(Ms(run.waitFor(kMainAgain, from) - enter));
      run.settle(30ms);
      findFloor.push_back(
          RunProgram({floor, "scan", ledger.string(), std::string(cb::kAbsentWord)}).ms);

      run.send("\r");  // Enter on the first row: the entry's panel
      run.settle(50ms);
      from = run.mark();
      const Clock::time_point save = run.send(kF2);
      run.waitFor("Saving changes", from);
      run.send(" ");  // ends the message's pause
      edit.push_back(Ms(run.waitFor(kMainAgain, from) - save));
      run.settle(30ms);
      editFloor.push_back(RunProgram({floor, "edit", ledger.string()}).ms);

      from = run.mark();
      const Clock::time_point page = run.send(kPgDn);
      pgdn.push_back(Ms(run.settle(50ms) - page));
      pgdnBytes.push_back(static_cast<double>(run.mark() - from));
    }
    if (FileBytes(ledger) != sorted) Fail("the edit changed the ledger");
    row("F6 note search without a hit, Enter to the main screen", find, findFloor,
        "<= 2x, <= 10 ms");
    row("Enter on a row, F2, to the repainted screen", edit, editFloor, "<= 1.3x");
    rows.push_back({"PgDn, key to the last byte of the new page (bytes: " +
                        std::to_string(static_cast<long>(Median(pgdnBytes))) + ")",
                    Median(pgdn), 0, ""});
  }

  // ---- cwl report against reading the ledger, totalling it per code and
  // printing a line a code
  long reportRss = 0;
  const auto reports = [&](int count, const std::vector<std::uint8_t>& bytes, std::string label) {
    PutFile(ledger, bytes);
    std::vector<double> summary, full, totals;
    for (int i = 0; i < reps; ++i) {
      summary.push_back(
          RunProgram({cwl, "report", "--data-dir", dir.string(), "--year", std::to_string(year)})
              .ms);
      full.push_back(RunProgram({cwl, "report", "--full", "--data-dir", dir.string(), "--year",
                                 std::to_string(year)})
                         .ms);
      totals.push_back(RunProgram({floor, "totals", ledger.string()}).ms);
    }
    if (count == records)
      reportRss = PeakKbOf(
          floor, {cwl, "report", "--data-dir", dir.string(), "--year", std::to_string(year)},
          dir / "kb.txt");
    row("`cwl report` to standard output" + label, summary, totals, "<= 1.5x");
    row("`cwl report --full`" + label, full, totals, "");
  };
  reports(records, sorted, "");
  if (records > 1000) reports(1000, generate(1000, cb::LedgerOrder::Sorted), " at 1,000");
  PutFile(ledger, sorted);

  // ---- a summary report added to a 30 MB report file
  long appendRss = 0, newRss = 0;
  {
    const fs::path big = dir / "big.txt";
    const std::size_t bigSize = records >= 10000 ? 30u << 20 : 1u << 20;
    std::string line(78, 'x');
    line += "\r\n";
    std::string content;
    while (content.size() < bigSize) content += line;
    std::vector<double> append, fresh;
    for (int i = 0; i < reps; ++i) {
      { std::ofstream(big, std::ios::binary | std::ios::trunc) << content; }
      SyncFile(big);
      const Run a = RunProgram({cwl, "report", "--output", big.string(), "--data-dir", dir.string(),
                                "--year", std::to_string(year)});
      append.push_back(a.ms);
      const fs::path added = dir / "new.txt";
      fs::remove(added);
      const Run n = RunProgram({cwl, "report", "--output", added.string(), "--data-dir",
                                dir.string(), "--year", std::to_string(year)});
      fresh.push_back(n.ms);
      if (fs::file_size(big) != content.size() + fs::file_size(added))
        Fail("the report was not added to the end of the large file");
    }
    // The memory of one more run of each, measured apart.
    { std::ofstream(big, std::ios::binary | std::ios::trunc) << content; }
    appendRss = PeakKbOf(floor,
                         {cwl, "report", "--output", big.string(), "--data-dir", dir.string(),
                          "--year", std::to_string(year)},
                         dir / "kb.txt");
    fs::remove(dir / "new.txt");
    newRss = PeakKbOf(floor,
                      {cwl, "report", "--output", (dir / "new.txt").string(), "--data-dir",
                       dir.string(), "--year", std::to_string(year)},
                      dir / "kb.txt");
    fs::remove(big);
    row("a summary report added to a " + std::to_string(bigSize >> 20) + " MB report file", append,
        fresh, "<= 1.5x");
  }

  // ---- peak memory after a full report, the category view and F5
  long peak = 0;
  PutFile(ledger, shuffled);
  {
    PtyProgram run(program, dir);
    run.waitFor(kFirstScreen, 0);
    const auto step = [&run](std::string_view keys, std::string_view shows) {
      const std::size_t from = run.mark();
      run.send(keys);
      if (!shows.empty()) run.waitFor(shows, from);
      run.settle(50ms);
    };
    step(kF4, "(S)elect");
    step("a", "month number");
    step("1\r", "through month");
    step("12\r", "(F)ull report");
    step("f", "Send to");
    step(std::string(kDown) + std::string(kDown) + std::string(kDown) + std::string(kDown) + "\r",
         "");
    step("peak.txt\r", "one-line note");
    step("n", kMainAgain);
    if (!fs::exists(dir / "peak.txt")) Fail("the full report was not written");
    step(kRight, "");
    step("\r", "");  // the first category's entries
    step(kEsc, "");
    if (run.output().find(kMainAgain, run.mark() > 4000 ? run.mark() - 4000 : 0) ==
        std::string::npos)
      step(kEsc, kMainAgain);
    step(kF5, "DONE!");
    peak = run.peakKb();
  }
  const double ledgerMb = static_cast<double>(sorted.size()) / (1 << 20);

  std::printf("\n| what the user waits for | coinspring ms | floor ms | ratio | target |\n");
  std::printf("|---|---:|---:|---:|---|\n");
  for (const Row& r : rows) {
    if (r.floor > 0)
      std::printf("| %s | %.2f | %.2f | %.3fx | %s |\n", r.what.c_str(), r.program, r.floor,
                  r.program / r.floor, r.target.c_str());
    else
      std::printf("| %s | %.2f | | | %s |\n", r.what.c_str(), r.program, r.target.c_str());
  }
  std::printf("\nmaximum resident memory of `cwl report` to standard output: %.1f MB\n",
              static_cast<double>(reportRss) / 1024.0);
  std::printf(
      "maximum resident memory of cwl: %.1f MB adding to the large file, %.1f MB into a new "
      "one\n",
      static_cast<double>(appendRss) / 1024.0, static_cast<double>(newRss) / 1024.0);
  std::printf(
      "peak memory of coinspring after a full report, the category view and F5: %.1f MB "
      "(ledger %.2f MB; target <= %.1f MB, 3x + 4 MB)\n",
      static_cast<double>(peak) / 1024.0, ledgerMb, 3 * ledgerMb + 4);
  std::error_code ec;
  fs::remove_all(dir, ec);
  return 0;
}
