// Two books whose data files link into one shared folder: while the program
// runs on one (a re-sort, a deletion), a second program on the other is
// turned away naming that folder, and a loop of cwl imports into the other
// waits its turn; afterwards each book holds its own entries and nothing
// else, and the shared folder holds nothing but the books' files.
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <tuple>

#include "e2e/program_harness.h"

namespace coinspring::e2e {
namespace {

namespace fs = std::filesystem;

constexpr int kRounds = 4;

// The notes of a ledger's records, trailing blanks removed.
std::multiset<std::string> Notes(const fs::path& ledger) {
  const std::string bytes = ReadText(ledger);
  std::multiset<std::string> notes;
  for (std::size_t at = 0; at + 58 <= bytes.size(); at += 58) {
    std::string note = bytes.substr(at + 18, 40);
    note.erase(note.find_last_not_of(' ') + 1);
    notes.insert(note);
  }
  return notes;
}

TEST(LinkedBooks, OneBookOpenInTheProgramExcludesTheOtherThroughTheirSharedFolder) {
  COINSPRING_REQUIRE_TMUX();
  Program alice;
  TempDir bobDir("coinspring-bob"), sharedDir("coinspring-shared");
  const fs::path bob = bobDir.path(), shared = sharedDir.path();
  const std::string year = ThisYear(), yy = year.substr(2);
  const std::string cats = "FOFood            SASalary          ";
  // Alice's ledger out of date order, so that F5 rewrites it; Bob's in it.
  std::string aliceBytes, bobBytes;
  std::multiset<std::string> aliceNotes, bobNotes;
  for (int i = 0; i < 3000; ++i) {
    const int day = (i * 7919) % 300;
    char date[9];
    std::snprintf(date, sizeof date, "%02d-%02d-%s", day / 28 + 1, day % 28 + 1, yy.c_str());
    aliceBytes += LedgerBytes(date, "FO", -1000 - i, "alice " + std::to_string(i));
    aliceNotes.insert("alice " + std::to_string(i));
    bobBytes += LedgerBytes("01-01-" + yy, "FO", -2000 - i, "bob " + std::to_string(i));
    bobNotes.insert("bob " + std::to_string(i));
  }
  for (const auto& [data, name, ledger] :
       {std::tuple{alice.data(), std::string("alice"), aliceBytes},
        std::tuple{bob, std::string("bob"), bobBytes}}) {
    WriteFile(shared / (name + "-CWL.DAT"), ledger);
    WriteFile(shared / (name + "-CATS.DAT"), cats);
    fs::create_symlink(shared / (name + "-CWL.DAT"), data / (year + "CWL.DAT"));
    fs::create_symlink(shared / (name + "-CATS.DAT"), data / (year + "CATS.DAT"));
  }
  TmuxSession& t = alice.launch();
  ASSERT_TRUE(t.waitForText("records for all categories"));

  // A second program on Bob's books is turned away for the shared folder.
  TmuxOptions second;
  second.workingDirectory = bob;
  TmuxSession other(second);
  other.typeLine(kProgram + "; echo \"status=$?\"");
  ASSERT_TRUE(other.waitForText("is in use by another"));
  ASSERT_TRUE(other.waitForText("status=1"));
  const std::string refusal = other.screen();
  EXPECT_NE(refusal.find(fs::canonical(shared).string()), std::string::npos) << refusal;

  // Bob's imports in a loop of their own: each round is tried again while
  // it is turned away (status 3), and its last status is kept.
  TempDir loopDir("coinspring-loop");
  const std::string d = "'" + loopDir.path().string() + "'";
  for (int round = 1; round <= kRounds; ++round) {
    std::string csv = "date,code,amount,note\n";
    for (int row = 0; row < 20; ++row) {
      csv += year + "-02-0" + std::to_string(1 + row % 9) + ",FO,-1.00,bob round " +
             std::to_string(round) + " row " + std::to_string(row) + "\n";
      bobNotes.insert("bob round " + std::to_string(round) + " row " + std::to_string(row));
    }
    WriteFile(loopDir.path() / ("in" + std::to_string(round) + ".csv"), csv);
  }
  const std::string loop = "( for i in $(seq 1 " + std::to_string(kRounds) +
                           "); do n=0; while :; do " + CWL_BINARY + " import --data-dir '" +
                           bob.string() + "' " + d + "/in$i.csv >/dev/null 2>>" + d +
                           "/err; s=$?; n=$((n+1)); [ $s -eq 3 ] && [ $n -lt 6000 ] || break; "
                           "sleep 0.005; done; echo \"$i $s $n\" >> " +
                           d + "/status; done; touch " + d + "/ended ) >/dev/null 2>&1 &";
  ASSERT_EQ(std::system(loop.c_str()), 0);

  // Alice re-sorts her ledger and deletes its first entry meanwhile.
  t.sendKey("F5");
  ASSERT_TRUE(t.waitForText(" DONE! ", std::chrono::seconds(30)));
  ASSERT_TRUE(t.waitForTextGone(" DONE! "));
  ASSERT_TRUE(t.waitForText(" 3000  " + year + " records for all categories"));
  t.sendKey("Enter");
  ASSERT_TRUE(t.waitForText("<F2>SAVE CHANGES"));
  t.sendKey("DC");
  ASSERT_TRUE(t.waitForText("DELETE? (N/y)"));
  t.sendKey("y");
  ASSERT_TRUE(t.waitForText(" 2999  " + year + " records for all categories"));
  // Bob's loop was turned away all along.
  ASSERT_TRUE(t.waitUntil([&] { return ReadText(loopDir.path() / "err").size() > 0; },
                          "a turned-away import"));
  EXPECT_EQ(ReadText(loopDir.path() / "status"), "");
  EXPECT_EQ(ReadText(shared / "bob-CWL.DAT"), bobBytes);
  alice.quit();

  // Once Alice's program has ended, Bob's rounds go in.
  ASSERT_TRUE(t.waitUntil([&] { return fs::exists(loopDir.path() / "ended"); },
                          "the end of Bob's imports", std::chrono::seconds(60)));
  std::istringstream lines(ReadText(loopDir.path() / "status"));
  int round = 0, code = 0, tries = 0, rounds = 0;
  while (lines >> round >> code >> tries) {
    EXPECT_EQ(code, 0) << "round " << round;
    ++rounds;
  }
  EXPECT_EQ(rounds, kRounds);
  EXPECT_NE(ReadText(loopDir.path() / "err").find("is in use by another coinspring or cwl"),
            std::string::npos);

  // Alice's book: her entries less the one deleted; Bob's: his and his imports.
  const std::multiset<std::string> aliceNow = Notes(shared / "alice-CWL.DAT");
  EXPECT_EQ(aliceNow.size(), aliceNotes.size() - 1);
  EXPECT_TRUE(
      std::includes(aliceNotes.begin(), aliceNotes.end(), aliceNow.begin(), aliceNow.end()));
  EXPECT_TRUE(Notes(shared / "bob-CWL.DAT") == bobNotes);
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(shared)) names.insert(e.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{"alice-CATS.DAT", "alice-CWL.DAT", "bob-CATS.DAT",
                                          "bob-CWL.DAT"}));
  EXPECT_TRUE(fs::is_symlink(alice.data() / (year + "CWL.DAT")));
  EXPECT_TRUE(fs::is_symlink(bob / (year + "CWL.DAT")));
}

}  // namespace
}  // namespace coinspring::e2e
