// A report into a file: added after what the file holds, in place, and on
// any failure cut back so that the old content is what the file holds.
#include "store/report_delivery.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "ledger/record_file.h"
#include "support/faulty_file_ops.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"

namespace coinspring {
namespace {

namespace fs = std::filesystem;
using test::FaultyFileOps;
using test::FileOp;

std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// The mask drops the file type bits and keeps the permission, set-id and sticky bits. stat follows
// links, so a link gives the mode of its target.
mode_t ModeOf(const fs::path& file) {
  struct stat st {};
  ::stat(file.c_str(), &st);
  return st.st_mode & 07777;
}

class ReportDeliveryTest : public ::testing::Test {
 protected:
  // The mode is set explicitly so that the tests can compare it after a delivery, whatever the
  // umask gave the new file.
  ReportDeliveryTest() {
    test::WriteBytes(report, Bytes(kOld));
    fs::permissions(report, fs::perms(0640));
  }
  void Deliver(const std::string& name, const std::string& text) {
    DeliverReport(files, dir.path(), ReportDestination::Named(name), text);
  }

  const std::string kOld = "January report\r\n\f";
  // 5003 bytes, longer than the 1000 that the short write below takes, so that case needs a second
  // write.
  const std::string kNew = std::string(5000, 'r') + "\r\n\f";
  // dir must stay declared before report, whose initializer uses it: members are built in order of
  // declaration.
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
  // The sizes of the writes add up to the 5003 new bytes alone; rewriting the 17 old ones as well
  // would make 5020.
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
    // Each case starts from the old content and mode again, so a cut that failed in one case can't
    // spoil the next.
    test::WriteBytes(report, Bytes(kOld));
    fs::permissions(report, fs::perms(0640));
    // A fresh object per case, so the call numbers given below count from this delivery.
    FaultyFileOps faulty;
    if (c.shortWrite >= 0) {
      // The first write takes 1000 of the 5003 bytes and the second, for the rest, fails. The file
      // has then grown from 17 to 1017 bytes and must come back to 17.
      faulty.ShortWrite(1, static_cast<std::size_t>(c.shortWrite), report);
      faulty.Fail(c.fails, 2, c.errnum, report);
    } else {
      // For the sync case the whole report is already written when the failure comes, so all 5003
      // bytes have to go.
      faulty.Fail(c.fails, 1, c.errnum, report);
    }
    try {
      DeliverReport(faulty, dir.path(), ReportDestination::Named("books.txt"), kNew);
      // ADD_FAILURE doesn't return, so the checks after the catch and the remaining cases still
      // run.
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

TEST_F(ReportDeliveryTest, AReadOnlyFileIsNotWritten) {
  fs::permissions(report, fs::perms(0444));
  EXPECT_THROW(Deliver("books.txt", kNew), StoreError);
  EXPECT_EQ(test::ReadBytes(report), Bytes(kOld));
  // No write was even tried, so the old content is intact without any cutting back.
  EXPECT_EQ(files.Count(FileOp::PWrite), 0);
}

TEST_F(ReportDeliveryTest, ANewFileAndALinkedFile) {
  Deliver("new.txt", kNew);
  EXPECT_EQ(test::ReadBytes(dir / "new.txt"), Bytes(kNew));
  // Through a link the file it points to grows, and the link stays.
  fs::create_symlink("books.txt", dir / "link.txt");
  Deliver("link.txt", kNew);
  EXPECT_TRUE(fs::is_symlink(dir / "link.txt"));
  // The report appears once here, since the first delivery went to new.txt.
  EXPECT_EQ(test::ReadBytes(report), Bytes(kOld + kNew));
  // The books themselves stay refused.
  test::WriteBytes(dir / "2026CWL.DAT", Bytes("x"));
  EXPECT_THROW(Deliver("2026CWL.DAT", kNew), StoreError);
  EXPECT_EQ(test::ReadBytes(dir / "2026CWL.DAT"), Bytes("x"));
}

}  // namespace
}  // namespace coinspring
