// Two books whose data files are links into one shared folder, each with a
// loop of cwl imports of its own at the same time: the two exclude each
// other through that folder's lock (an import turned away with status 3 is
// tried again), and every entry of each book stays in that book.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ledger/books_lock.h"
#include "ledger/record_file.h"
#include "support/file_bytes.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace coinspring::test {
namespace {

namespace fs = std::filesystem;

constexpr int kRounds = 15;
constexpr int kRowsPerRound = 40;
const char* const kBooks[] = {"alice", "bob"};

class CwlLinkedBooksTest : public ::testing::Test {
 protected:
  CwlLinkedBooksTest() {
    fs::create_directories(shared);
    for (const std::string book : kBooks) {
      const fs::path data = dir / book;
      fs::create_directories(data);
      for (const std::string file : {"2026CWL.DAT", "2026CATS.DAT"})
        fs::create_symlink(fs::path("..") / "shared" / (book + "-" + file), data / file);
      ReplaceCategories(SystemFileOps(), data / "2026CATS.DAT",
                        std::vector<CategoryRecord>{{"FO", "Food"}}, "tempkeys.$$$");
      std::vector<LedgerRecord> entries;
      for (int i = 0; i < 5000; ++i)
        entries.push_back({"01-02-26", "FO", -100 - i, book + " old " + std::to_string(i)});
      ReplaceLedger(SystemFileOps(), data / "2026CWL.DAT", entries, "tempsort.$$$");
      for (int round = 1; round <= kRounds; ++round) {
        std::string csv = "date,code,amount,note\n";
        for (int row = 0; row < kRowsPerRound; ++row)
          csv += "2026-03-" + std::to_string(10 + row % 9) + ",FO,-1.00," + book + " round " +
                 std::to_string(round) + " row " + std::to_string(row) + "\n";
        WriteText(dir / (book + "-" + std::to_string(round) + ".csv"), csv);
      }
    }
  }

  // Each book's notes, as its ledger holds them.
  std::multiset<std::string> NotesOf(const std::string& book) const {
    std::multiset<std::string> notes;
    for (const LedgerRecord& r : ReadLedger(SystemFileOps(), dir / book / "2026CWL.DAT"))
      notes.insert(r.note.trimmed());
    return notes;
  }

  TempDir dir;
  fs::path shared = dir / "shared";
};

TEST_F(CwlLinkedBooksTest, ConcurrentImportsKeepEveryEntryInItsOwnBook) {
  // One loop per book, both at once: each round is tried until it is not
  // turned away for the lock, and its final status is kept.
  std::string script;
  for (const std::string book : kBooks) {
    const std::string d = "'" + dir.path().string() + "'";
    script += "( for i in $(seq 1 " + std::to_string(kRounds) + "); do n=0; while :; do '" +
              std::string(CWL_BINARY) + "' import --year 2026 --data-dir " + d + "/" + book + " " +
              d + "/" + book + "-$i.csv >/dev/null 2>>" + d + "/" + book +
              ".err; s=$?; n=$((n+1)); [ $s -eq 3 ] && [ $n -lt 2000 ] || break; "
              "sleep 0.005; done; echo \"$i $s $n\" >> " +
              d + "/" + book + ".status; done ) & ";
  }
  script += "wait";
  ASSERT_EQ(std::system(script.c_str()), 0);

  int turnedAway = 0;
  for (const std::string book : kBooks) {
    SCOPED_TRACE(book);
    std::multiset<std::string> expected;
    for (int i = 0; i < 5000; ++i) expected.insert(book + " old " + std::to_string(i));
    for (int round = 1; round <= kRounds; ++round)
      for (int row = 0; row < kRowsPerRound; ++row)
        expected.insert(book + " round " + std::to_string(round) + " row " + std::to_string(row));
    // Every round was imported in the end (status 0), each once.
    std::istringstream lines(ReadText(dir / (book + ".status")));
    std::set<int> imported;
    int round = 0, code = 0, tries = 0;
    while (lines >> round >> code >> tries) {
      EXPECT_EQ(code, 0) << "round " << round << ": " << ReadText(dir / (book + ".err"));
      if (code == 0) imported.insert(round);
      turnedAway += tries - 1;
    }
    EXPECT_EQ(imported.size(), static_cast<std::size_t>(kRounds));
    const std::multiset<std::string> notes = NotesOf(book);
    EXPECT_TRUE(notes == expected)
        << "the ledger holds " << notes.size() << " entries, " << expected.size() << " expected";
  }
  EXPECT_EQ(Names(shared), (std::vector<std::string>{"alice-2026CATS.DAT", "alice-2026CWL.DAT",
                                                     "bob-2026CATS.DAT", "bob-2026CWL.DAT"}));
  std::printf("linked books: %d imports turned away for the shared folder's lock\n", turnedAway);
}

// While Alice's run holds her books' folders (here, in this process), an
// import into Bob's books is turned away with status 3, naming the shared
// folder, and writes nothing; once she is done it goes in.
TEST_F(CwlLinkedBooksTest, AnImportWhileTheSharedFolderIsHeldIsTurnedAway) {
  const std::vector<std::uint8_t> before = ReadBytes(shared / "bob-2026CWL.DAT");
  const std::vector<std::string> import = {"import",
                                           "--year",
                                           "2026",
                                           "--data-dir",
                                           (dir / "bob").string(),
                                           (dir / "bob-1.csv").string()};
  BooksLock alice = BooksLock::Acquire(SystemFileOps(), dir / "alice");
  ASSERT_TRUE(alice.held());
  const RunResult refused = RunProgram(CWL_BINARY, import, dir.path());
  EXPECT_EQ(refused.status, 3);
  EXPECT_NE(refused.err.find(shared.string() + ", where data files of"), std::string::npos)
      << refused.err;
  EXPECT_NE(refused.err.find("is in use by another coinspring or cwl"), std::string::npos);
  EXPECT_EQ(ReadBytes(shared / "bob-2026CWL.DAT"), before);

  alice.Release();
  const RunResult done = RunProgram(CWL_BINARY, import, dir.path());
  EXPECT_EQ(done.status, 0) << done.err;
  EXPECT_EQ(NotesOf("bob").size(), before.size() / kLedgerRecordLength + kRowsPerRound);
}

}  // namespace
}  // namespace coinspring::test
