#include "support/test_session.h"

#include <fstream>

#include "ledger/record_file.h"
#include "screen/colors.h"

namespace coinspring::test {

SessionTest::SessionTest() : session(console, clock, dir.path()) {
  session.ledgerFile = "2026CWL.DAT";
  session.categoryFile = "2026CATS.DAT";
  SetDefaultColors(session.colors);
}

Session SessionTest::SessionOn(Console& con) {
  Session s(con, clock, dir.path());
  s.ledgerFile = session.ledgerFile;
  s.categoryFile = session.categoryFile;
  s.colors = session.colors;
  return s;
}

void SessionTest::WriteLedger(const std::vector<LedgerRecord>& records) {
  ReplaceLedger(SystemFileOps(), session.ledgerPath(), records, "temp.$$$");
}

void SessionTest::WriteCategories(const std::vector<CategoryRecord>& records) {
  ReplaceCategories(SystemFileOps(), session.categoryPath(), records, "tempkeys.$$$");
}

std::vector<std::uint8_t> SessionTest::FileBytes(const std::string& name) const {
  std::ifstream in(dir.path() / name, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

LedgerRecord Entry(std::string date, std::string code, long long cents, std::string note) {
  LedgerRecord r;
  r.date = std::move(date);
  r.code = std::move(code);
  r.amount = cents * 100;
  r.note = std::move(note);
  return r;
}

}  // namespace coinspring::test
