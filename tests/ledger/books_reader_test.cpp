#include "ledger/books_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "ledger/category_change.h"
#include "ledger/data_lock.h"
#include "ledger/record_file.h"
#include "support/temp_dir.h"
#include "support/test_session.h"

namespace coinspring {
namespace {

namespace fs = std::filesystem;

// The system's calls, each one preceded by `before(n)`, n counting from 1:
// a writer that acts between any two calls of a reader.
class SteppedFileOps : public FileOps {
 public:
  std::function<void(int)> before = [](int) {};
  int calls = 0;

  int Open(const fs::path& f, int flags, mode_t mode) override {
    Step();
    return sys().Open(f, flags, mode);
  }
  int Close(int fd) override {
    Step();
    return sys().Close(fd);
  }
  long PRead(int fd, void* b, std::size_t n, std::uint64_t at) override {
    Step();
    return sys().PRead(fd, b, n, at);
  }
  long PWrite(int fd, const void* d, std::size_t n, std::uint64_t at) override {
    Step();
    return sys().PWrite(fd, d, n, at);
  }
  int FSync(int fd) override { return sys().FSync(fd); }
  int FStat(int fd, FileInfo& info) override {
    Step();
    return sys().FStat(fd, info);
  }
  int Stat(const fs::path& f, FileInfo& info) override {
    Step();
    return sys().Stat(f, info);
  }
  int LStat(const fs::path& f, FileInfo& info) override {
    Step();
    return sys().LStat(f, info);
  }
  int ReadLink(const fs::path& l, fs::path& t) override { return sys().ReadLink(l, t); }
  int Access(const fs::path& f, int mode) override { return sys().Access(f, mode); }
  int FChmod(int fd, mode_t mode) override { return sys().FChmod(fd, mode); }
  int FChown(int fd, uid_t u, gid_t g) override { return sys().FChown(fd, u, g); }
  int Flock(int fd, int op) override { return sys().Flock(fd, op); }
  int Rename(const fs::path& a, const fs::path& b) override { return sys().Rename(a, b); }
  int Unlink(const fs::path& f) override { return sys().Unlink(f); }
  int SyncDirectory(const fs::path& d) override { return sys().SyncDirectory(d); }

 private:
  static FileOps& sys() { return SystemFileOps(); }
  void Step() {
    const int n = ++calls;
    before(n);
  }
};

// A category change made by another run that holds the folder, its two
// renames landing between any two calls of the reader, at every distance
// apart: the reader gives the books before or after the change, or refuses
// after its wait, and never the new categories with the old entries.
TEST(BooksReader, AChangeUnderWayIsNeverReadHalfDone) {
  using test::Entry;
  const std::vector<CategoryRecord> oldCategories = {{"FO", "Food"}, {"RE", "Rent"}};
  const std::vector<LedgerRecord> oldLedger = {Entry("03-12-26", "FO", -25000, "groceries"),
                                               Entry("02-11-26", "RE", -50000, "rent")};
  const PendingCategoryChange change{.year = 2026,
                                     .record = 1,
                                     .before = {"FO", "Food"},
                                     .after = {"ZZ", "Groceries"},
                                     .categories = {{"RE", "Rent"}, {"ZZ", "Groceries"}}};
  std::vector<LedgerRecord> newLedger = oldLedger;
  newLedger[0].code = change.after.code;

  int before = 0, after = 0, refused = 0;
  for (int distance : {0, 1, 2, 4}) {
    for (int at = 1; at <= 60; ++at) {
      SCOPED_TRACE("categories at call " + std::to_string(at) + ", the ledger " +
                   std::to_string(distance) + " calls later");
      test::TempDir dir;
      const Books books{dir.path(), 2026};
      ReplaceCategories(SystemFileOps(), books.categoryPath(), oldCategories, "w1.$$$");
      ReplaceLedger(SystemFileOps(), books.ledgerPath(), oldLedger, "w2.$$$");
      const DataDirectoryLock lock = DataDirectoryLock::Acquire(SystemFileOps(), dir.path());
      ASSERT_TRUE(lock.held());
      NotePendingChange(SystemFileOps(), dir.path(), change);
      SteppedFileOps files;
      files.before = [&](int n) {
        if (n == at)
          ReplaceCategories(SystemFileOps(), books.categoryPath(), change.categories, "w1.$$$");
        if (n == at + distance)
          ReplaceLedger(SystemFileOps(), books.ledgerPath(), newLedger, "w2.$$$");
      };
      try {
        const BooksView view = ReadBooksUnlocked(
            files, books, {},
            {.step = std::chrono::milliseconds(1), .limit = std::chrono::milliseconds(5)});
        if (view.categories == oldCategories) {
          EXPECT_EQ(view.ledger, oldLedger);
          ++before;
        } else {
          EXPECT_EQ(view.categories, change.categories);
          EXPECT_EQ(view.ledger, newLedger);
          ++after;
        }
      } catch (const PendingChangeError& e) {
        EXPECT_EQ(e.problem(), PendingChangeProblem::kInFlight);
        ++refused;
      }
    }
  }
  // Each outcome happens for some of the moments.
  EXPECT_GT(before, 0);
  EXPECT_GT(after, 0);
}

// A whole change made by another run between two calls of the reader, the
// note written and removed again: the reader never pairs the ledger of
// before with the category file of after, though the note looks the same
// (absent) on both of its looks.
TEST(BooksReader, AWholeChangeBetweenTwoCallsIsNotMixedIn) {
  using test::Entry;
  const std::vector<CategoryRecord> oldCategories = {{"FO", "Food"}, {"RE", "Rent"}};
  const std::vector<LedgerRecord> oldLedger = {Entry("03-12-26", "FO", -25000, "groceries"),
                                               Entry("02-11-26", "RE", -50000, "rent")};
  const PendingCategoryChange change{.year = 2026,
                                     .record = 1,
                                     .before = {"FO", "Food"},
                                     .after = {"ZZ", "Groceries"},
                                     .categories = {{"RE", "Rent"}, {"ZZ", "Groceries"}}};
  int before = 0, after = 0;
  for (int at = 1; at <= 40; ++at) {
    SCOPED_TRACE("the change at call " + std::to_string(at));
    test::TempDir dir;
    const Books books{dir.path(), 2026};
    ReplaceCategories(SystemFileOps(), books.categoryPath(), oldCategories, "w1.$$$");
    ReplaceLedger(SystemFileOps(), books.ledgerPath(), oldLedger, "w2.$$$");
    const DataDirectoryLock lock = DataDirectoryLock::Acquire(SystemFileOps(), dir.path());
    ASSERT_TRUE(lock.held());
    SteppedFileOps files;
    files.before = [&](int n) {
      if (n != at) return;
      NotePendingChange(SystemFileOps(), dir.path(), change);
      ApplyCategoryChange(SystemFileOps(), dir.path(), change);
      ClearPendingChange(SystemFileOps(), dir.path());
    };
    const BooksView view = ReadBooksUnlocked(files, books);
    if (view.categories == oldCategories) {
      EXPECT_EQ(view.ledger, oldLedger);
      ++before;
    } else {
      EXPECT_EQ(view.categories, change.categories);
      ASSERT_EQ(view.ledger.size(), 2u);
      EXPECT_EQ(view.ledger[0].code, change.after.code);
      ++after;
    }
  }
  EXPECT_GT(before, 0);
  EXPECT_GT(after, 0);
}

// The ledger handed to a sink comes in parts, in file order, each part
// after one Start that tells the count; together they are the records a
// whole read gives, a partial last record (completed with zero bytes)
// included.
TEST(BooksReader, ASinkGetsTheLedgerInPartsThatMakeTheWholeRead) {
  struct Parts : LedgerSink {
    void Start(std::span<const CategoryRecord> c, std::size_t records) override {
      ++starts;
      categories.assign(c.begin(), c.end());
      told = records;
      ledger.clear();
    }
    void Add(std::span<const LedgerRecord> part) override {
      EXPECT_FALSE(part.empty());
      largest = std::max(largest, part.size());
      ledger.insert(ledger.end(), part.begin(), part.end());
    }
    int starts = 0;
    std::vector<CategoryRecord> categories;
    std::vector<LedgerRecord> ledger;
    std::size_t told = 0, largest = 0;
  };
  for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{5000}}) {
    SCOPED_TRACE(std::to_string(count) + " records and a part of one");
    test::TempDir dir;
    const Books books{dir.path(), 2026};
    std::vector<LedgerRecord> ledger;
    for (std::size_t i = 0; i < count; ++i)
      ledger.push_back(test::Entry("03-12-26", i % 2 ? "FO" : "RE", -static_cast<Currency>(i),
                                   "entry " + std::to_string(i)));
    const std::vector<CategoryRecord> categories = {{"FO", "Food"}, {"RE", "Rent"}};
    ReplaceCategories(SystemFileOps(), books.categoryPath(), categories, "w1.$$$");
    std::vector<std::uint8_t> bytes = PackLedgerRecords(ledger);
    bytes.insert(bytes.end(), {'0', '4', '-', '0', '1', '-', '2', '6', 'F', 'O'});
    bytes.resize(bytes.size() + kLedgerRecordLength / 2, 0);  // rounds up to a whole record
    ReplaceFileAtomically(SystemFileOps(), books.ledgerPath(), bytes, "w2.$$$");

    Parts parts;
    ReadBooksUnlocked(SystemFileOps(), books, parts);
    const BooksView whole = ReadBooksUnlocked(SystemFileOps(), books);
    EXPECT_EQ(parts.starts, 1);
    EXPECT_EQ(parts.categories, whole.categories);
    EXPECT_EQ(parts.ledger, whole.ledger);
    EXPECT_EQ(parts.told, count + 1);
    EXPECT_EQ(whole.ledger.size(), count + 1);
    EXPECT_EQ(whole.ledger.back().code, FixedText<kCodeWidth>("FO"));
    EXPECT_LE(parts.largest, 2048u);
  }
}

}  // namespace
}  // namespace coinspring
