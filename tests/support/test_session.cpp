/*
 * Sets up sessions and data files for tests: the session a test starts with, further ones on the
 * same directory, clock and file operations, and records written straight to disk.
 */
#include "support/test_session.h"

#include <fstream>

#include "ledger/record_file.h"
#include "support/file_bytes.h"

namespace coinspring::test {

SessionTest::SessionTest() : session(console, clock, files, dir.path(), 2026) {}

Session SessionTest::SessionOn(Console& con) {
  Session s(con, clock, files, dir.path(), session.year);
  s.canvas.colors = session.canvas.colors;
  return s;
}

void SessionTest::WriteLedger(const std::vector<LedgerRecord>& records) {
  // Goes through SystemFileOps and not the fixture's files, so faults set there leave this write
  // alone.
  ReplaceLedger(SystemFileOps(), session.ledgerPath(), records, "temp.$$$");
}

void SessionTest::WriteCategories(const std::vector<CategoryRecord>& records) {
  ReplaceCategories(SystemFileOps(), session.categoryPath(), records, "tempkeys.$$$");
}

std::vector<std::uint8_t> SessionTest::FileBytes(const std::string& name) const {
  return ReadBytes(dir.path() / name);
}

LedgerRecord Entry(std::string date, std::string code, long long cents, std::string note) {
  LedgerRecord r;
  r.date = std::move(date);
  r.code = std::move(code);
  // Amounts have four decimals: -1250 cents become -125000.
  r.amount = cents * 100;
  r.note = std::move(note);
  return r;
}

}  // namespace coinspring::test
