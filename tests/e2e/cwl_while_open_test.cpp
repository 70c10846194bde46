// cwl beside the running program: the reading commands work on a folder
// that coinspring has open, and each gives a whole state of the books even
// while the program rewrites them; import, which writes, is refused.
#include <sys/stat.h>
#include <sys/wait.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "e2e/program_harness.h"

namespace coinspring::e2e {
namespace {

namespace fs = std::filesystem;

// The words of a command line, for the failure messages.
std::string Joined(const std::vector<std::string>& args) {
  std::string words;
  for (const std::string& a : args) words += (words.empty() ? "" : " ") + a;
  return words;
}

// The folder's files: mode, time of change and bytes.
std::map<std::string, std::string> FolderPicture(const fs::path& dir) {
  std::map<std::string, std::string> picture;
  for (const auto& e : fs::directory_iterator(dir)) {
    struct stat st {};
    ::lstat(e.path().c_str(), &st);
    picture[e.path().filename().string()] =
        std::to_string(st.st_mode) + " " + std::to_string(st.st_mtim.tv_sec) + "." +
        std::to_string(st.st_mtim.tv_nsec) + " " +
        (e.is_regular_file() ? ReadText(e.path()) : std::string());
  }
  return picture;
}

TEST(CwlWhileOpen, ReadersWorkOnAFolderInUseAndImportIsRefused) {
  COINSPRING_REQUIRE_TMUX();
  Program p;
  const std::string year = ThisYear(), yy = year.substr(2);
  WriteFile(p.data() / (year + "CATS.DAT"), "FOFood            SASalary          ");
  WriteFile(p.data() / (year + "CWL.DAT"), LedgerBytes("01-03-" + yy, "SA", 1000000, "wage") +
                                               LedgerBytes("01-02-" + yy, "FO", -50000, "bread"));
  TmuxSession& t = p.launch();
  ASSERT_TRUE(t.waitForText("records for all categories"));
  const fs::path csv = p.data().parent_path() / (p.data().filename().string() + "-import.csv");
  WriteFile(csv, "date,code,amount,note\n" + year + "-01-05,FO,-1.00,milk\n");
  const auto before = FolderPicture(p.data());

  const test::RunResult list = CwlOn(p.data(), {"list"});
  EXPECT_EQ(list.status, 0) << list.out;
  EXPECT_EQ(list.out, "01-03-" + yy + "  SA          100.00  wage\n01-02-" + yy +
                          "  FO           -5.00  bread\n");
  const std::vector<std::vector<std::string>> readers = {{"report"},
                                                         {"report", "--full", "--utf8"},
                                                         {"check"},
                                                         {"export", "--format", "csv"},
                                                         {"export", "--format", "journal"},
                                                         {"chart"}};
  for (const std::vector<std::string>& args : readers) {
    const std::string words = Joined(args);
    const test::RunResult r = CwlOn(p.data(), args);
    EXPECT_EQ(r.status, 0) << words << ": " << r.out;
    EXPECT_EQ(r.out.find("in use"), std::string::npos) << words << ": " << r.out;
  }
  EXPECT_NE(CwlOn(p.data(), {"report", "--utf8"}).out.find("Salary"), std::string::npos);
  // The statement named, and read from standard input.
  const std::string statement = ReadText(csv);
  for (const auto& [args, input] :
       {std::pair<std::vector<std::string>, std::string>{{"import", csv.string()}, ""},
        {{"import", "-"}, statement}}) {
    const std::string words = Joined(args);
    const test::RunResult r = CwlOn(p.data(), args, input);
    EXPECT_EQ(r.status, 3) << words;
    EXPECT_NE(r.out.find("is in use by another coinspring or cwl"), std::string::npos) << r.out;
  }
  EXPECT_EQ(FolderPicture(p.data()), before);
  fs::remove(csv);

  // The program goes on; once it has ended, import works.
  t.sendKey("F5");
  ASSERT_TRUE(t.waitForText(" DONE! "));
  ASSERT_TRUE(t.waitForTextGone(" DONE! "));
  p.quit();
  WriteFile(csv, "date,code,amount,note\n" + year + "-01-05,FO,-1.00,milk\n");
  const test::RunResult import = CwlOn(p.data(), {"import", csv.string()});
  EXPECT_EQ(import.status, 0) << import.out;
  fs::remove(csv);
}

// F5 on a long ledger in rising date order moves every entry and rewrites
// the whole file while cwl reads it again and again: each listing and each
// report is that of the ledger before or after, never a mix.
TEST(CwlWhileOpen, EveryReadDuringAReSortIsTheOldOrTheNewLedger) {
  COINSPRING_REQUIRE_TMUX();
  Program p;
  const std::string year = ThisYear(), yy = year.substr(2);
  WriteFile(p.data() / (year + "CATS.DAT"), "FOFood            SASalary          ");
  std::string bytes;
  for (int i = 0; i < 20000; ++i) {
    const int day = i * 336 / 20000;
    char date[9];
    std::snprintf(date, sizeof date, "%02d-%02d-%s", day / 28 + 1, day % 28 + 1, yy.c_str());
    bytes += LedgerBytes(date, i % 7 == 0 ? "SA" : "FO", i % 7 == 0 ? 250000 : -1000 - i,
                         "entry " + std::to_string(i));
  }
  WriteFile(p.data() / (year + "CWL.DAT"), bytes);
  TmuxSession& t = p.launch();
  ASSERT_TRUE(t.waitForText("records for all categories"));
  const test::RunResult oldList = CwlOn(p.data(), {"list"});
  const test::RunResult oldReport = CwlOn(p.data(), {"report", "--full"});
  ASSERT_EQ(oldList.status, 0) << oldList.out;

  // Readers in a loop of their own, from before the re-sort to after it.
  TempDir reads("coinspring-reads");
  const std::string dir = "'" + reads.path().string() + "'";
  const std::string loop = "( i=0; while [ ! -e " + dir + "/stop ]; do " + CWL_BINARY +
                           " list --data-dir '" + p.data().string() + "' > " + dir + "/l$i 2>&1; " +
                           CWL_BINARY + " report --full --data-dir '" + p.data().string() + "' > " +
                           dir + "/r$i 2>&1; i=$((i+1)); done; touch " + dir +
                           "/ended ) >/dev/null 2>&1 &";
  ASSERT_EQ(std::system(loop.c_str()), 0);
  t.sendKey("F5");
  ASSERT_TRUE(t.waitForText(" DONE! ", std::chrono::seconds(30)));
  ASSERT_TRUE(t.waitForTextGone(" DONE! "));
  WriteFile(reads.path() / "stop", "");
  ASSERT_TRUE(t.waitUntil([&] { return fs::exists(reads.path() / "ended"); }, "the readers' end"));
  const test::RunResult newList = CwlOn(p.data(), {"list"});
  const test::RunResult newReport = CwlOn(p.data(), {"report", "--full"});
  ASSERT_NE(newList.out, oldList.out);
  p.quit();

  int runs = 0;
  for (; fs::exists(reads.path() / ("r" + std::to_string(runs))); ++runs) {
    const std::string list = ReadText(reads.path() / ("l" + std::to_string(runs)));
    const std::string report = ReadText(reads.path() / ("r" + std::to_string(runs)));
    EXPECT_TRUE(list == oldList.out || list == newList.out)
        << "listing " << runs << " is neither: " << list.substr(0, 200);
    EXPECT_TRUE(report == oldReport.out || report == newReport.out)
        << "report " << runs << " is neither: " << report.substr(0, 200);
  }
  EXPECT_GT(runs, 0);
}

}  // namespace
}  // namespace coinspring::e2e
