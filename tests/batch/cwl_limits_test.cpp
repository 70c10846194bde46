// cwl under a file-size limit (ulimit -f) and into a closed pipe: the write
// fails and is told, naming the user's file, with the file as it was before
// and no work file left; cwl is not ended by SIGXFSZ or SIGPIPE.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ledger/record_file.h"
#include "ledger/records.h"
#include "support/file_bytes.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace coinspring::test {
namespace {

namespace fs = std::filesystem;

struct Ended {
  bool exited = false;
  int status = -1;  // the exit status, or the signal that ended it
  std::string err;
};

// cwl with `args`, its files limited to `limit` bytes, standard output into
// `out` (a file, or a pipe whose reader has gone when `closedPipe`).
Ended CwlLimited(const std::vector<std::string>& args, rlim_t limit, const fs::path& scratch,
                 bool closedPipe = false) {
  // A pipe whose reader is gone before cwl starts.
  int pipeEnds[2] = {-1, -1};
  if (closedPipe && (::pipe(pipeEnds) != 0 || ::close(pipeEnds[0]) != 0)) return {};
  RunOptions options;
  options.inChild = [&] {
    if (closedPipe) ::dup2(pipeEnds[1], 1);
    // What the shell's ulimit -f sets; the signal at its default, as a
    // login shell leaves it.
    const rlimit size{limit, limit};
    ::setrlimit(RLIMIT_FSIZE, &size);
    ::signal(SIGXFSZ, SIG_DFL);
    ::signal(SIGPIPE, SIG_DFL);
  };
  const RunResult r = RunProgram(CWL_BINARY, args, scratch, options);
  if (closedPipe) ::close(pipeEnds[1]);
  Ended e;
  e.exited = r.status >= 0;
  e.status = e.exited ? r.status : r.signal;
  e.err = r.err;
  return e;
}

std::vector<std::string> WorkFilesIn(const fs::path& folder) {
  std::vector<std::string> found;
  for (const std::string& name : Names(folder))
    if (name.ends_with("$$$")) found.push_back(name);
  return found;
}

class CwlLimitsTest : public ::testing::Test {
 protected:
  CwlLimitsTest() {
    ReplaceCategories(SystemFileOps(), data / "2026CATS.DAT",
                      std::vector<CategoryRecord>{{"FO", "Food"}, {"SA", "Salary"}}, "t.$$$");
    std::vector<LedgerRecord> entries;
    for (int i = 0; i < 10000; ++i)
      entries.push_back({"03-01-26", "FO", -10000 - i, "entry " + std::to_string(i)});
    ReplaceLedger(SystemFileOps(), data / "2026CWL.DAT", entries, "t.$$$");
    std::string csv = "date,code,amount,note\n";
    for (int i = 0; i < 2000; ++i) csv += "2026-04-02,FO,-1.00,more " + std::to_string(i) + "\n";
    WriteText(scratch / "more.csv", csv);
  }
  std::vector<std::string> On(std::vector<std::string> args) const {
    args.insert(args.end(), {"--data-dir", data.string(), "--year", "2026"});
    return args;
  }

  TempDir scratch;
  TempDir books;
  fs::path data = books.path();
  const rlim_t kOneMegabyte = 1 << 20;
};

// The new ledger (about 0.7 MB) does not fit under a limit just above the
// old one's length.
TEST_F(CwlLimitsTest, AnImportPastTheLimitIsToldAndWritesNothing) {
  struct Case {
    const char* what;
    bool linked;  // the ledger is a link into another folder
  } const cases[] = {{"the ledger in the folder", false}, {"the ledger behind a link", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path shared = scratch / "shared";
    fs::path real = data / "2026CWL.DAT";
    if (c.linked) {
      fs::create_directories(shared);
      fs::rename(data / "2026CWL.DAT", shared / "2026CWL.DAT");
      fs::create_symlink(shared / "2026CWL.DAT", data / "2026CWL.DAT");
      real = shared / "2026CWL.DAT";
    }
    const std::vector<std::uint8_t> before = ReadBytes(real);
    const Ended e = CwlLimited(On({"import", (scratch / "more.csv").string()}),
                               before.size() + 4096, scratch.path());
    EXPECT_TRUE(e.exited) << "ended by signal " << e.status;
    EXPECT_EQ(e.status, 1);
    EXPECT_EQ(e.err, "cwl import: " + (data / "2026CWL.DAT").string() +
                         ": File too large; nothing was imported\n");
    EXPECT_EQ(ReadBytes(real), before);
    EXPECT_EQ(WorkFilesIn(data), std::vector<std::string>{});
    if (c.linked) {
      EXPECT_EQ(Names(shared), std::vector<std::string>{"2026CWL.DAT"});
    }
  }
}

// A report added to a file near the limit: cut back to what the file held,
// not left ending in the middle of a line.
TEST_F(CwlLimitsTest, AReportPastTheLimitLeavesTheFileAsItWas) {
  const fs::path out = scratch / "books.txt";
  const std::string old(kOneMegabyte - 2000, 'o');
  WriteText(out, old);
  const Ended e =
      CwlLimited(On({"report", "--full", "--output", out.string()}), kOneMegabyte, scratch.path());
  EXPECT_TRUE(e.exited) << "ended by signal " << e.status;
  EXPECT_EQ(e.status, 1);
  EXPECT_EQ(e.err, "cwl report: " + out.string() + ": File too large\n");
  EXPECT_EQ(ReadText(out), old);
  EXPECT_EQ(WorkFilesIn(scratch.path()), std::vector<std::string>{});
}

// A new file that does not fit is not made, and the failure names it, not
// the work file it was written through.
TEST_F(CwlLimitsTest, ANewReportOrChartPastTheLimitIsNotMade) {
  const struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string prefix;
  } cases[] = {
      {"a full report", {"report", "--full", "--output"}, "cwl report: "},
      {"a chart", {"chart", "--format", "svg", "--output"}, "cwl chart: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path out = scratch / "out.svg";
    std::vector<std::string> args = c.args;
    args.push_back(out.string());
    const Ended e = CwlLimited(On(args), 1000, scratch.path());
    EXPECT_TRUE(e.exited) << "ended by signal " << e.status;
    EXPECT_EQ(e.status, 1);
    EXPECT_EQ(e.err, c.prefix + out.string() + ": File too large\n");
    EXPECT_FALSE(fs::exists(out));
    EXPECT_EQ(WorkFilesIn(scratch.path()), std::vector<std::string>{});
  }
}

// Standard output into a pipe nobody reads: a failure, not a death.
TEST_F(CwlLimitsTest, AClosedPipeIsAFailureToldOnStandardError) {
  const Ended e =
      CwlLimited(On({"report", "--full"}), RLIM_INFINITY, scratch.path(), /*closedPipe=*/true);
  EXPECT_TRUE(e.exited) << "ended by signal " << e.status;
  EXPECT_EQ(e.status, 1);
  EXPECT_EQ(e.err, "cwl: cannot write to standard output\n");
}

}  // namespace
}  // namespace coinspring::test
