// An OFX import ended by SIGINT, SIGTERM or SIGHUP leaves no copy of the
// statement in the temporary directory: neither the reader's own nor the
// one libofx makes while it parses.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "import/ofx_reader.h"
#include "ledger/record_file.h"
#include "platform/interrupt_cleanup.h"
#include "support/temp_dir.h"

namespace coinspring::test {
namespace {

std::string LongStatement(int transactions) {
  std::string text =
      "OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\nSECURITY:NONE\nENCODING:USASCII\n"
      "CHARSET:1252\nCOMPRESSION:NONE\nOLDFILEUID:NONE\nNEWFILEUID:NONE\n\n"
      "<OFX><SIGNONMSGSRSV1><SONRS><STATUS><CODE>0<SEVERITY>INFO</STATUS>"
      "<DTSERVER>20240201<LANGUAGE>ENG</SONRS></SIGNONMSGSRSV1>\n"
      "<BANKMSGSRSV1><STMTTRNRS><TRNUID>1<STATUS><CODE>0<SEVERITY>INFO</STATUS><STMTRS>"
      "<CURDEF>EUR<BANKACCTFROM><BANKID>1<ACCTID>2<ACCTTYPE>CHECKING</BANKACCTFROM>"
      "<BANKTRANLIST><DTSTART>20240101<DTEND>20241231\n";
  for (int k = 0; k < transactions; ++k)
    text += "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20240115<TRNAMT>-1.00<FITID>" + std::to_string(k) +
            "<NAME>Shop " + std::to_string(k) + "</STMTTRN>\n";
  text += "</BANKTRANLIST></STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\n";
  return text;
}

std::vector<std::string> Left(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir))
    names.push_back(entry.path().filename().string());
  return names;
}

TEST(OfxInterrupt, NoCopyOfTheStatementOutlivesTheSignal) {
  const std::string text = LongStatement(3000);
  const TempDir tmp;
  // Signals sent at many moments of repeated reads: while the copy is
  // written, while libofx parses (its own copy there), between reads.
  int delayMicros = 300;
  for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGINT, SIGTERM, SIGHUP, SIGINT, SIGTERM}) {
    SCOPED_TRACE(std::to_string(sig) + " after " + std::to_string(delayMicros) + " us");
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::setenv("TMPDIR", tmp.path().c_str(), 1);
      InstallInterruptCleanup();
      for (;;) (void)ReadStatementOfx(SystemFileOps(), text, "s.ofx", nullptr);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(delayMicros));
    ::kill(pid, sig);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status));
    if (WIFSIGNALED(status)) {
      EXPECT_EQ(WTERMSIG(status), sig);
    }
    EXPECT_EQ(Left(tmp.path()), std::vector<std::string>{});
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(tmp.path()))
      std::filesystem::remove_all(entry.path(), ignored);
    delayMicros = delayMicros * 5 / 2;
  }
}

}  // namespace
}  // namespace coinspring::test
