#include "support/test_session.h"

#include <fstream>
#include <random>

#include "ledger/record_file.h"
#include "screen/colors.h"

namespace coinspring::test {

TempDir::TempDir() {
  std::random_device rd;
  auto base = std::filesystem::temp_directory_path();
  for (;;) {
    path_ = base / ("coinspring-test-" + std::to_string(rd()));
    if (std::filesystem::create_directory(path_)) break;
  }
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

SessionTest::SessionTest() : session(console, clock, dir.path()) {
  session.ledgerFile = "2026CWL.DAT";
  session.categoryFile = "2026CATS.DAT";
  SetDefaultColors(session.colors);
}

void SessionTest::WriteLedger(const std::vector<LedgerRecord>& records) {
  ReplaceLedger(session.ledgerPath(), records, "temp.$$$");
}

void SessionTest::WriteCategories(const std::vector<CategoryRecord>& records) {
  ReplaceCategories(session.categoryPath(), records, "tempkeys.$$$");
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
