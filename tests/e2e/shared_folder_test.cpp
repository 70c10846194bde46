// One folder, several runs: cwl reading while the program changes a
// category's code in a long ledger, and a second program and cwl import
// turned away while the first has an entry open, whose save then works.
#include <sys/wait.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "e2e/program_harness.h"

namespace coinspring::e2e {
namespace {

namespace fs = std::filesystem;

const std::string kCwl = CWL_BINARY;

const std::string kInFlight = "a category change is under way";

// FO Food becomes XF Groceries in a ledger of 20,000 entries, nearly all of
// them Food, while cwl lists and reports in a loop of its own: every run
// shows the books before the change or after it, or is turned away with
// status 3 because the change is under way; never a part of each.
TEST(SharedFolder, EveryReadDuringACategoryRenameIsTheOldOrTheNewBooks) {
  COINSPRING_REQUIRE_TMUX();
  Program p;
  const std::string year = ThisYear(), yy = year.substr(2);
  WriteFile(p.data() / (year + "CATS.DAT"), "FOFood            SASalary          ");
  std::string bytes;
  // Newest first, and a day's entries all of one category, so that the
  // order stays right when FO becomes XF.
  for (int i = 0; i < 20000; ++i) {
    const int day = 335 - i * 336 / 20000;
    const bool wage = day % 12 == 0;
    char date[9];
    std::snprintf(date, sizeof date, "%02d-%02d-%s", day / 28 + 1, day % 28 + 1, yy.c_str());
    bytes += LedgerBytes(date, wage ? "SA" : "FO", wage ? 250000 : -1000 - i,
                         "entry " + std::to_string(i));
  }
  WriteFile(p.data() / (year + "CWL.DAT"), bytes);
  TmuxSession& t = p.launch();
  ASSERT_TRUE(t.waitForText("records for all categories"));
  const test::RunResult checkBefore = CwlOn(p.data(), {"check"});
  ASSERT_EQ(checkBefore.status, 0) << checkBefore.out;
  const test::RunResult oldList = CwlOn(p.data(), {"list"});
  const test::RunResult oldReport = CwlOn(p.data(), {"report", "--full"});
  ASSERT_EQ(oldList.status, 0) << oldList.out;
  ASSERT_EQ(oldReport.status, 0) << oldReport.out;

  t.sendKey("Right");
  ASSERT_TRUE(t.waitForText("SELECT Category"));
  t.sendKey("F3");
  ASSERT_TRUE(t.waitForText(" SELECT... "));
  t.sendKey("Enter");
  ASSERT_TRUE(t.waitForText("Category Name?"));
  t.typeLine("Groceries");
  ASSERT_TRUE(t.waitForText("Two-Letter code?"));
  t.type("xf");

  // Readers in a loop of their own, from before the change to after it;
  // each run's status goes to a file of its own.
  TempDir reads("coinspring-reads");
  const std::string dir = "'" + reads.path().string() + "'";
  const std::string on = " --data-dir '" + p.data().string() + "'";
  const std::string loop = "( i=0; while [ ! -e " + dir + "/stop ]; do " + kCwl + " list" + on +
                           " > " + dir + "/l$i 2>&1; echo $? > " + dir + "/ls$i; " + kCwl +
                           " report --full" + on + " > " + dir + "/r$i 2>&1; echo $? > " + dir +
                           "/rs$i; i=$((i+1)); done; touch " + dir + "/ended ) >/dev/null 2>&1 &";
  ASSERT_EQ(std::system(loop.c_str()), 0);
  t.sendKey("Enter");
  ASSERT_TRUE(t.waitForText("Done!", std::chrono::seconds(15)));
  ASSERT_TRUE(t.waitForTextGone("Done!", std::chrono::seconds(8)));
  WriteFile(reads.path() / "stop", "");
  ASSERT_TRUE(t.waitUntil([&] { return fs::exists(reads.path() / "ended"); }, "the readers' end",
                          std::chrono::seconds(10)));
  const test::RunResult newList = CwlOn(p.data(), {"list"});
  const test::RunResult newReport = CwlOn(p.data(), {"report", "--full"});
  ASSERT_EQ(newList.status, 0) << newList.out;
  ASSERT_NE(newList.out, oldList.out);
  ASSERT_NE(newReport.out, oldReport.out);
  ASSERT_NE(newReport.out.find("Groceries"), std::string::npos) << newReport.out;
  ASSERT_EQ(newList.out.find("  FO  "), std::string::npos);
  ASSERT_TRUE(t.waitForText("records for all categories"));
  p.quit();
  const test::RunResult check = CwlOn(p.data(), {"check"});
  EXPECT_EQ(check.status, 0) << check.out;

  int runs = 0, refused = 0;
  auto judge = [&](const std::string& what, const std::string& output, const std::string& status,
                   const std::string& before, const std::string& after) {
    if (status == "3\n" && output.find(kInFlight) != std::string::npos) {
      ++refused;
      return;
    }
    EXPECT_EQ(status, "0\n") << what << ": " << output.substr(0, 300);
    EXPECT_TRUE(output == before || output == after)
        << what << " is neither old nor new: " << output.substr(0, 300);
  };
  for (; fs::exists(reads.path() / ("rs" + std::to_string(runs))); ++runs) {
    const std::string n = std::to_string(runs);
    judge("listing " + n, ReadText(reads.path() / ("l" + n)), ReadText(reads.path() / ("ls" + n)),
          oldList.out, newList.out);
    judge("report " + n, ReadText(reads.path() / ("r" + n)), ReadText(reads.path() / ("rs" + n)),
          oldReport.out, newReport.out);
  }
  EXPECT_GT(runs, 0);
  std::printf("shared folder: %d reads during the rename, %d turned away\n", 2 * runs, refused);
}

// Window 1 has an entry open in its panel; a second program on the folder
// is refused and ends, cwl import is refused and writes nothing; then the
// first window's F2 saves the entry as typed.
TEST(SharedFolder, ASecondWindowAndAnImportAreRefusedWhileAnEntryIsOpenAndF2StillSaves) {
  COINSPRING_REQUIRE_TMUX();
  Program p;
  const std::string year = ThisYear(), yy = year.substr(2);
  const std::string cats = "FOFood            SASalary          ";
  const std::string wage = LedgerBytes("01-03-" + yy, "SA", 1000000, "wage"),
                    bread = LedgerBytes("01-02-" + yy, "FO", -50000, "bread");
  WriteFile(p.data() / (year + "CATS.DAT"), cats);
  WriteFile(p.data() / (year + "CWL.DAT"), wage + bread);
  TmuxSession& t = p.launch();
  ASSERT_TRUE(t.waitForText("records for all categories"));
  t.sendKey("Enter");
  ASSERT_TRUE(t.waitForText("<F2>SAVE CHANGES"));
  const std::string panel = t.screen();

  TmuxOptions second;
  second.workingDirectory = p.data();
  TmuxSession other(second);
  other.typeLine(kProgram + "; echo \"status=$?\"");
  ASSERT_TRUE(other.waitForText("this folder is in use by another coinspring or cwl"));
  ASSERT_TRUE(other.waitForText("status=1"));

  const fs::path csv = p.data().parent_path() / (p.data().filename().string() + "-in.csv");
  WriteFile(csv, "date,code,amount,note\n" + year + "-01-05,FO,-1.00,milk\n");
  const test::RunResult import = CwlOn(p.data(), {"import", csv.string()});
  fs::remove(csv);
  EXPECT_EQ(import.status, 3) << import.out;
  EXPECT_NE(import.out.find("is in use by another coinspring or cwl"), std::string::npos)
      << import.out;
  EXPECT_EQ(ReadText(p.data() / (year + "CWL.DAT")), wage + bread);
  EXPECT_EQ(ReadText(p.data() / (year + "CATS.DAT")), cats);
  EXPECT_EQ(t.screen(), panel);

  // The note of the open entry becomes "paid", and F2 saves it.
  t.sendKeys({"Down", "Down", "Down", "Enter"});
  t.typeLine("paid");
  ASSERT_TRUE(t.waitForText("paid"));
  t.sendKey("F2");
  ASSERT_TRUE(t.waitForTextGone("<F2>SAVE CHANGES"));
  ASSERT_TRUE(t.waitForText("records for all categories"));
  EXPECT_EQ(ReadText(p.data() / (year + "CWL.DAT")),
            LedgerBytes("01-03-" + yy, "SA", 1000000, "paid") + bread);
  p.quit();
  EXPECT_EQ(ReadText(p.data() / (year + "CWL.DAT")),
            LedgerBytes("01-03-" + yy, "SA", 1000000, "paid") + bread);
}

}  // namespace
}  // namespace coinspring::e2e
