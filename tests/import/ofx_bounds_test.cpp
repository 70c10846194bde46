// What the OFX reader refuses as a whole before libofx reads it: a
// statement longer than libofx reads in good time, and any statement when
// libofx cannot be loaded. Each is told once, as what it is and what to do,
// never as a bad row.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "import/ofx_reader.h"
#include "import/statement_import.h"
#include "ledger/file_ops.h"
#include "support/faulty_file_ops.h"
#include "support/temp_dir.h"

namespace coinspring::test {
namespace {

std::string Statement(std::size_t transactions) {
  std::string text =
      "OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\nSECURITY:NONE\nENCODING:USASCII\n"
      "CHARSET:1252\nCOMPRESSION:NONE\nOLDFILEUID:NONE\nNEWFILEUID:NONE\n\n"
      "<OFX><SIGNONMSGSRSV1><SONRS><STATUS><CODE>0<SEVERITY>INFO</STATUS>"
      "<DTSERVER>20240201<LANGUAGE>ENG</SONRS></SIGNONMSGSRSV1>\n"
      "<BANKMSGSRSV1><STMTTRNRS><TRNUID>1<STATUS><CODE>0<SEVERITY>INFO</STATUS><STMTRS>"
      "<CURDEF>EUR<BANKACCTFROM><BANKID>1<ACCTID>2<ACCTTYPE>CHECKING</BANKACCTFROM>"
      "<BANKTRANLIST><DTSTART>20240101<DTEND>20240131\n";
  for (std::size_t k = 0; k < transactions; ++k)
    text += "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20240115<TRNAMT>-1.00<FITID>" + std::to_string(k) +
            "<NAME>Shop</STMTTRN>\n";
  return text +
         "</BANKTRANLIST><LEDGERBAL><BALAMT>0<DTASOF>20240131</LEDGERBAL>"
         "</STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\n";
}

// The summary of an import that has only whole-file problems.
std::vector<std::string> Summary(const StatementRead& read) {
  ImportOutcome outcome;
  outcome.problems = read.problems;
  return ImportSummaryLines(outcome, false);
}

TEST(OfxBounds, AStatementOfMoreTransactionsThanTheBoundIsRefusedAsAWhole) {
  const StatementRead read =
      ReadStatementOfx(SystemFileOps(), Statement(kMaxOfxTransactions + 1), "big.ofx", nullptr);
  EXPECT_TRUE(read.rows.empty());
  ASSERT_EQ(read.problems.size(), 1u);
  EXPECT_EQ(read.problems[0].line, 0);
  EXPECT_EQ(read.problems[0].reason,
            "has 10001 transactions, more than the 10000 an OFX statement is read with: split "
            "the statement or export it as CSV or QIF");
  EXPECT_EQ(Summary(read), (std::vector<std::string>{"big.ofx: " + read.problems[0].reason,
                                                     "nothing was written"}));
}

TEST(OfxBounds, AMissingLibofxIsSaidAsSuchWithWhatToInstall) {
  const StatementRead read = ReadStatementOfxWith("libcoinspring-absent.so.7", SystemFileOps(),
                                                  Statement(2), "s.ofx", nullptr);
  EXPECT_TRUE(read.rows.empty());
  ASSERT_EQ(read.problems.size(), 1u);
  const std::string& reason = read.problems[0].reason;
  EXPECT_EQ(read.problems[0].line, 0);
  EXPECT_EQ(reason.rfind("OFX statements are read with libofx (libcoinspring-absent.so.7), "
                         "which is not installed or cannot be loaded (",
                         0),
            0u)
      << reason;
  EXPECT_NE(reason.find("): install it (on Debian and Ubuntu the package libcoinspring-absent7)"),
            std::string::npos)
      << reason;
  const std::vector<std::string> summary = Summary(read);
  ASSERT_EQ(summary.size(), 2u);
  EXPECT_EQ(summary[1], "nothing was written");
  // The installed one still reads the same statement.
  const StatementRead installed = ReadStatementOfx(SystemFileOps(), Statement(2), "s", nullptr);
  EXPECT_TRUE(installed.problems.empty()) << installed.problems[0].reason;
  EXPECT_EQ(installed.rows.size(), 2u);
}

// $TMPDIR set to `folder` while it lives, and back to what it was after.
class TmpdirScope {
 public:
  explicit TmpdirScope(const std::string& folder) {
    if (const char* old = std::getenv("TMPDIR")) old_ = old;
    ::setenv("TMPDIR", folder.c_str(), 1);
  }
  ~TmpdirScope() {
    if (old_)
      ::setenv("TMPDIR", old_->c_str(), 1);
    else
      ::unsetenv("TMPDIR");
  }
  TmpdirScope(const TmpdirScope&) = delete;
  TmpdirScope& operator=(const TmpdirScope&) = delete;

 private:
  std::optional<std::string> old_;
};

// The copy libofx reads cannot be made: the statement is refused with its
// own name and the folder's, never the work copy's.
TEST(OfxBounds, ATemporaryFolderMissingOrFullIsToldWithTheStatementsName) {
  const TempDir tmp;
  const std::string missing = (tmp.path() / "gone").string();
  {
    const TmpdirScope scope(missing);
    const StatementRead read = ReadStatementOfx(SystemFileOps(), Statement(2), "s.ofx", nullptr);
    EXPECT_TRUE(read.rows.empty());
    ASSERT_EQ(read.problems.size(), 1u);
    EXPECT_EQ(read.problems[0].line, 0);
    EXPECT_EQ(read.problems[0].reason,
              "libofx reads a copy of it in the temporary folder " + missing +
                  " (TMPDIR), where it cannot be made: " + "Path not found");
  }
  const TmpdirScope scope(tmp.path().string());
  FaultyFileOps full;
  full.Fail(FileOp::PWrite, 1, ENOSPC);
  const StatementRead read = ReadStatementOfx(full, Statement(2), "s.ofx", nullptr);
  EXPECT_TRUE(read.rows.empty());
  ASSERT_EQ(read.problems.size(), 1u);
  EXPECT_EQ(read.problems[0].line, 0);
  EXPECT_EQ(read.problems[0].reason, "libofx reads a copy of it in the temporary folder " +
                                         tmp.path().string() +
                                         " (TMPDIR), where it cannot be made: Disk full");
  EXPECT_TRUE(std::filesystem::is_empty(tmp.path()));  // no copy is left
}

TEST(OfxBounds, AStatementLibofxCannotReadIsRefusedAsAWhole) {
  const StatementRead read =
      ReadStatementOfx(SystemFileOps(), "OFXHEADER:100\nnothing more", "s.ofx", nullptr);
  ASSERT_EQ(read.problems.size(), 1u);
  EXPECT_EQ(read.problems[0].line, 0);
  EXPECT_EQ(read.problems[0].reason, "libofx cannot read it as an OFX statement");
}

// Whole-file problems among bad rows: only the rows are counted.
TEST(OfxBounds, TheSummaryCountsRowsNotWholeFileProblems) {
  ImportOutcome outcome;
  outcome.problems = {{"a.ofx", 0, "refused"}, {"b.csv", 3, "no day"}};
  EXPECT_EQ(ImportSummaryLines(outcome, false),
            (std::vector<std::string>{"a.ofx: refused", "b.csv line 3: no day",
                                      "1 bad row; nothing was written"}));
}

}  // namespace
}  // namespace coinspring::test
