// A report into a file: added after what the file holds, in place, and on
// any failure cut back so that the old content is what the file holds.
#include "texts/report_delivery.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "ledger/record_file.h"
#include "ledger_generator.h"
#include "support/faulty_file_ops.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"

namespace coinspring {
namespace {

namespace fs = std::filesystem;
using test::FaultyFileOps;
using test::FileOp;

std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

mode_t ModeOf(const fs::path& file) {
  struct stat st {};
  ::stat(file.c_str(), &st);
  return st.st_mode & 07777;
}

class ReportDeliveryTest : public ::testing::Test {
 protected:
  ReportDeliveryTest() {
    test::WriteBytes(report, Bytes(kOld));
    fs::permissions(report, fs::perms(0640));
  }
  void Deliver(const std::string& name, const std::string& text) {
    DeliverReport(files, dir.path(), ReportDestination::Named(name), text);
  }

  const std::string kOld = "January report\r\n\f";
  const std::string kNew = std::string(5000, 'r') + "\r\n\f";
  test::TempDir dir;
  const fs::path report = dir / "books.txt";
  FaultyFileOps files;
};

TEST_F(ReportDeliveryTest, AReportIsAddedInPlaceAfterTheOldContent) {
  Deliver("books.txt", kNew);
  EXPECT_EQ(test::ReadBytes(report), Bytes(kOld + kNew));
  EXPECT_EQ(ModeOf(report), 0640u);
  // No work file, no rename: the old bytes are neither copied nor written.
  EXPECT_EQ(files.Count(FileOp::Rename), 0);
  EXPECT_EQ(files.Count(FileOp::FSync), 1);
  EXPECT_EQ(test::Names(dir.path()), std::vector<std::string>{"books.txt"});
  std::size_t written = 0;
  for (const test::FileCall& call : files.calls())
    if (call.op == FileOp::PWrite) written += call.size;
  EXPECT_EQ(written, kNew.size());
}

TEST_F(ReportDeliveryTest, AFailureCutsTheFileBackToItsOldContent) {
  struct Case {
    const char* what;
    int shortWrite;  // bytes the first write takes before the failure; -1: none
    FileOp fails;
    int errnum;
    const char* text;
  } const cases[] = {
      {"the write fails", -1, FileOp::PWrite, EIO, "Device I/O error"},
      {"the disk fills after part of the report", 1000, FileOp::PWrite, ENOSPC, "Disk full"},
      {"the sync fails", -1, FileOp::FSync, EIO, "Device I/O error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::WriteBytes(report, Bytes(kOld));
    fs::permissions(report, fs::perms(0640));
    FaultyFileOps faulty;
    if (c.shortWrite >= 0) {
      faulty.ShortWrite(1, static_cast<std::size_t>(c.shortWrite), report);
      faulty.Fail(c.fails, 2, c.errnum, report);
    } else {
      faulty.Fail(c.fails, 1, c.errnum, report);
    }
    try {
      DeliverReport(faulty, dir.path(), ReportDestination::Named("books.txt"), kNew);
      ADD_FAILURE() << "no failure reported";
    } catch (const StoreError& e) {
      EXPECT_EQ(e.path(), report);
      EXPECT_STREQ(e.what(), c.text);
    }
    EXPECT_EQ(test::ReadBytes(report), Bytes(kOld));
    EXPECT_EQ(ModeOf(report), 0640u);
    EXPECT_EQ(test::Names(dir.path()), std::vector<std::string>{"books.txt"});
  }
}

// A UTF-8 report goes into a file with content a part at a time; a failure
// at any part, or at the sync after the last, cuts the file back to what it
// held.
TEST_F(ReportDeliveryTest, AUtf8ReportGoesInInPartsAndAFailureCutsItBack) {
  std::string text;
  for (int i = 0; i < 3000; ++i)
    text += "Rent \xD5 " + std::to_string(i) + std::string(60, '-') + "\r\n";
  text += "\x0C\r\n";
  const std::string utf8 = ReportFileText(text, ReportFileForm::Utf8, CodePage::Cp858);
  ASSERT_GT(utf8.size(), 2 * kReportFilePartBytes);
  const auto deliver = [&](FileOps& ops) {
    DeliverReport(ops, dir.path(), ReportDestination::Named("books.txt"), text,
                  ReportFileForm::Utf8, CodePage::Cp858);
  };

  deliver(files);
  EXPECT_EQ(test::ReadBytes(report), Bytes(kOld + utf8));
  std::vector<std::size_t> writes;
  for (const test::FileCall& call : files.calls())
    if (call.op == FileOp::PWrite) writes.push_back(call.size);
  EXPECT_GE(writes.size(), 3u);
  for (const std::size_t size : writes) EXPECT_LT(size, kReportFilePartBytes + 200);
  EXPECT_EQ(files.Count(FileOp::FSync), 1);

  struct Case {
    const char* what;
    int shortWrite;  // the PWrite that takes only 100 bytes before the failure; 0: none
    FileOp fails;
    int k;  // the failing call of that kind
    int errnum;
  } const cases[] = {
      {"the second part's write fails", 0, FileOp::PWrite, 2, ENOSPC},
      {"the disk fills in the middle of the third part", 3, FileOp::PWrite, 4, ENOSPC},
      {"the last part's write fails", 0, FileOp::PWrite, static_cast<int>(writes.size()), EIO},
      {"the sync after the last part fails", 0, FileOp::FSync, 1, EIO},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::WriteBytes(report, Bytes(kOld));
    FaultyFileOps faulty;
    if (c.shortWrite > 0) faulty.ShortWrite(c.shortWrite, 100, report);
    faulty.Fail(c.fails, c.k, c.errnum, report);
    EXPECT_THROW(deliver(faulty), StoreError);
    EXPECT_EQ(test::ReadBytes(report), Bytes(kOld));
    EXPECT_EQ(faulty.Count(FileOp::FTruncate), 1);
    EXPECT_EQ(test::Names(dir.path()), std::vector<std::string>{"books.txt"});
  }
}

TEST_F(ReportDeliveryTest, AReadOnlyFileIsNotWritten) {
  fs::permissions(report, fs::perms(0444));
  EXPECT_THROW(Deliver("books.txt", kNew), StoreError);
  EXPECT_EQ(test::ReadBytes(report), Bytes(kOld));
  EXPECT_EQ(files.Count(FileOp::PWrite), 0);
}

TEST_F(ReportDeliveryTest, ANewFileAndALinkedFile) {
  Deliver("new.txt", kNew);
  EXPECT_EQ(test::ReadBytes(dir / "new.txt"), Bytes(kNew));
  // Through a link the file it points to grows, and the link stays.
  fs::create_symlink("books.txt", dir / "link.txt");
  Deliver("link.txt", kNew);
  EXPECT_TRUE(fs::is_symlink(dir / "link.txt"));
  EXPECT_EQ(test::ReadBytes(report), Bytes(kOld + kNew));
  // The books themselves stay refused.
  test::WriteBytes(dir / "2026CWL.DAT", Bytes("x"));
  EXPECT_THROW(Deliver("2026CWL.DAT", kNew), StoreError);
  EXPECT_EQ(test::ReadBytes(dir / "2026CWL.DAT"), Bytes("x"));
}

// The ledger file split a part at a time against the whole ledger split at
// once, on a ledger of several parts (with a partial record at its end):
// lists of every kind (all categories, picked ones in another order, a code
// listed twice, none), codes no category has, month ranges of every kind.
class SplitLedgerFileTest : public ::testing::Test {
 protected:
  SplitLedgerFileTest() {
    generated = bench::GenerateLedger(
        {.records = 7000, .year = 2026, .categories = 40, .order = bench::LedgerOrder::Shuffled});
    generated.entries[3].code = "??";
    generated.entries[5000].code = "!!";
    ReplaceLedger(files, ledger, generated.entries, "work.$$$");
  }
  static ReportRequest Months(const char* first, const char* last) {
    ReportRequest request;
    request.firstMonth = first;
    request.lastMonth = last;
    return request;
  }
  void ExpectTheWholeSplit(FileOps& ops, std::span<const CategoryRecord> categories,
                           const ReportRequest& request) {
    const ReportSections parts = SplitLedgerFileForRequest(ops, categories, ledger, request);
    const ReportSections whole =
        SplitForRequest(categories, ReadLedger(files, ledger), request, ledger);
    EXPECT_EQ(parts.income, whole.income);
    EXPECT_EQ(parts.expense, whole.expense);
  }

  FileOps& files = SystemFileOps();
  test::TempDir dir;
  const fs::path ledger = dir / "2026CWL.DAT";
  bench::GeneratedLedger generated;
};

TEST_F(SplitLedgerFileTest, EqualsTheSplitOfTheWholeLedger) {
  std::vector<CategoryRecord> picked(generated.categories.rbegin(),
                                     generated.categories.rbegin() + 12);
  picked.push_back({generated.categories[0].code, FixedText<kCategoryNameWidth>("Twice")});
  picked.insert(picked.begin() + 3, generated.categories[39]);  // its code twice
  const std::vector<std::vector<CategoryRecord>> lists = {generated.categories, picked, {}};
  for (const bool partialRecord : {false, true}) {
    if (partialRecord) {
      std::ofstream(ledger, std::ios::binary | std::ios::app) << std::string(40, '1');
      ASSERT_EQ(ReadLedger(files, ledger).size(), generated.entries.size() + 1);
    }
    for (std::size_t l = 0; l < lists.size(); ++l) {
      for (const auto& [first, last] : {std::pair{"01", "12"}, std::pair{"03", "05"},
                                        std::pair{"12", "12"}, std::pair{"07", "02"}}) {
        SCOPED_TRACE(::testing::Message() << "list " << l << ", months " << first << "-" << last
                                          << (partialRecord ? ", partial record" : ""));
        ExpectTheWholeSplit(files, lists[l], Months(first, last));
      }
    }
  }
}

TEST_F(SplitLedgerFileTest, AnAmountThatCannotBeMadePositiveNamesTheLedger) {
  LedgerRecord& entry = generated.entries[6500];
  entry.amount = std::numeric_limits<Currency>::min();
  ReplaceLedger(files, ledger, generated.entries, "work.$$$");
  try {
    SplitLedgerFileForRequest(files, generated.categories, ledger, Months("01", "12"));
    ADD_FAILURE() << "no failure reported";
  } catch (const StoreError& e) {
    EXPECT_EQ(e.path(), ledger);
    EXPECT_EQ(e.kind(), StoreFailure::Damaged);
    EXPECT_EQ(std::string(e.what()), kTotalOutOfRange);
  }
}

// Only another program could change the ledger between the two rounds; the
// sections are then those of the ledger as it is afterwards, split whole.
TEST_F(SplitLedgerFileTest, ALedgerChangedBetweenTheRoundsIsSplitWhole) {
  class ChangingFileOps : public FaultyFileOps {
   public:
    std::function<void()> change;
    long PRead(int fd, void* buffer, std::size_t size, std::uint64_t offset) override {
      if (offset == 0 && ++roundsStarted_ == 2) change();
      return FaultyFileOps::PRead(fd, buffer, size, offset);
    }

   private:
    int roundsStarted_ = 0;
  };
  // Entry 101 leaves the report, or goes to another category.
  const auto other =
      std::find_if(generated.categories.begin(), generated.categories.end(),
                   [&](const CategoryRecord& c) { return c.code != generated.entries[100].code; });
  ASSERT_NE(other, generated.categories.end());
  for (const std::string& code : {std::string("??"), other->code.str()}) {
    SCOPED_TRACE(code);
    ReplaceLedger(files, ledger, generated.entries, "work.$$$");
    ChangingFileOps changing;
    changing.change = [&] {
      std::fstream file(ledger, std::ios::binary | std::ios::in | std::ios::out);
      file.seekp(static_cast<std::streamoff>(100 * kLedgerRecordLength + kCodeOffset));
      file.write(code.data(), 2);
    };
    ExpectTheWholeSplit(changing, generated.categories, Months("01", "12"));
    EXPECT_EQ(ReadLedger(files, ledger)[100].code.str(), code);
  }
}

}  // namespace
}  // namespace coinspring
