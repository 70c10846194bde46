// A report file cut back after a failed addition is synced before it is
// closed: without the sync, a crash soon after could bring back the part of
// the report that the cut took away.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "ledger/record_file.h"
#include "support/faulty_file_ops.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"
#include "texts/report_delivery.h"

namespace coinspring {
namespace {

namespace fs = std::filesystem;
using test::FaultyFileOps;
using test::FileOp;

TEST(ReportCutBack, TheCutIsSyncedBeforeTheFileIsClosed) {
  const std::string old = "January report\r\n\f";
  std::string report;
  for (int i = 0; i < 3000; ++i)
    report += "Rent " + std::to_string(i) + std::string(60, '-') + "\r\n";
  report += "\x0C\r\n";
  struct Case {
    const char* what;
    ReportFileForm form;
    int shortWrite;  // the PWrite that takes only 100 bytes; 0: none
    FileOp fails;
    int k;  // the failing call of that kind
  } const cases[] = {
      {"the disk fills after part of the report", ReportFileForm::CodePage, 1, FileOp::PWrite, 2},
      {"the sync of the whole fails", ReportFileForm::CodePage, 0, FileOp::FSync, 1},
      {"the third part of a UTF-8 report fails", ReportFileForm::Utf8, 0, FileOp::PWrite, 3},
  };
  const std::vector<std::string> fromTheCutOn = {"FTruncate books.txt", "FSync books.txt",
                                                 "Close books.txt"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    const fs::path file = dir / "books.txt";
    test::WriteBytes(file, {old.begin(), old.end()});
    FaultyFileOps files;
    if (c.shortWrite > 0) files.ShortWrite(c.shortWrite, 100, file);
    files.Fail(c.fails, c.k, c.fails == FileOp::PWrite ? ENOSPC : EIO, file);
    EXPECT_THROW(DeliverReport(files, dir.path(), ReportDestination::Named("books.txt"), report,
                               c.form, CodePage::Cp437),
                 StoreError);
    EXPECT_EQ(test::ReadBytes(file), std::vector<std::uint8_t>(old.begin(), old.end()));
    const std::vector<std::string> trace =
        files.Trace(dir.path(), {FileOp::FTruncate, FileOp::FSync, FileOp::Close});
    std::vector<std::string> fromTheCut;
    bool cut = false;
    for (const std::string& step : trace) {
      cut = cut || step.starts_with("FTruncate");
      if (cut) fromTheCut.push_back(step);
    }
    EXPECT_EQ(fromTheCut, fromTheCutOn);
    // The sync after the cut is a real one, which succeeded.
    int syncs = 0;
    for (const test::FileCall& call : files.calls())
      if (call.op == FileOp::FSync && call.result == 0) ++syncs;
    EXPECT_EQ(syncs, 1);
  }
}

}  // namespace
}  // namespace coinspring
