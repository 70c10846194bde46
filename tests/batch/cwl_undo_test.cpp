// cwl undo, run as the built program: an import undone and redone on the
// files' bytes, a dry run, and the refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "ledger/books_files.h"
#include "ledger/record_file.h"
#include "support/file_bytes.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "support/test_session.h"

namespace coinspring::test {
namespace {

namespace fs = std::filesystem;

// Runs the built cwl on a temporary book of 2026 and judges each command by its exit status, its
// exact message and the bytes of the data files. The tests take snapshots with Bytes before and
// after an import, then compare them once undo has run. Undo works as a toggle here: the first
// call takes the import back, the next one puts it in again, so the order of the calls matters.
class CwlUndoTest : public SessionTest {
 protected:
  CwlUndoTest() {
    WriteCategories({{"FO", "Food"}, {"RE", "Rent"}});
    WriteLedger({Entry("05-01-26", "RE", -50000, "may"), Entry("03-12-26", "FO", -100, "old")});
  }
  RunResult Cwl(std::vector<std::string> args, const std::string& input = "") {
    // The options go in behind the subcommand, so args must hold at least that one word: "undo
    // --dry-run" becomes "undo --data-dir ... --year 2026 --dry-run".
    args.insert(args.begin() + 1, {"--data-dir", dir.path().string(), "--year", "2026"});
    return RunProgram(CWL_BINARY, args, scratch.path(), input, dir.path());
  }
  std::vector<std::uint8_t> Bytes(const char* name) { return ReadBytes(dir / name); }

  TempDir scratch;
};

// A bank's statement over two years, read with rules.
constexpr const char* kTwoYears =
    "date,payee,amount\n2026-03-14,Bakery,-2.50\n2025-12-30,Bakery,-1.00\n"
    "2026-06-01,Rent,-3.00\n";
constexpr const char* kRules =
    "skip 1\nfields date, description, amount\ndate-format %Y-%m-%d\n"
    "account2 expenses:Food\nif rent\n account2 expenses:Rent\n";

TEST_F(CwlUndoTest, AnImportOfTwoYearsIsUndoneAndRedoneWhole) {
  const auto ledger = Bytes("2026CWL.DAT"), cats = Bytes("2026CATS.DAT");
  // The import itself must create the 2025 files, or finding them empty after the undo would prove
  // nothing.
  ASSERT_FALSE(fs::exists(dir / "2025CWL.DAT"));
  WriteText(scratch / "bank.rules", kRules);
  const RunResult imported = Cwl(
      {"import", "--new-categories", "--rules", (scratch / "bank.rules").string(), "-"}, kTwoYears);
  ASSERT_EQ(imported.status, 0) << imported.err;
  // Kept for the redo, which must bring back these exact bytes in both years.
  const auto ledgerAfter = Bytes("2026CWL.DAT"), ledger25 = Bytes("2025CWL.DAT"),
             cats25 = Bytes("2025CATS.DAT");
  ASSERT_NE(ledgerAfter, ledger);
  ASSERT_FALSE(ledger25.empty());

  const RunResult dry = Cwl({"undo", "--dry-run"});
  EXPECT_EQ(dry.status, 0) << dry.err;
  EXPECT_EQ(dry.out, "Would undo: import of 3 entries\n");
  EXPECT_EQ(Bytes("2026CWL.DAT"), ledgerAfter);

  const RunResult undone = Cwl({"undo"});
  EXPECT_EQ(undone.status, 0) << undone.err;
  EXPECT_EQ(undone.out, "Undid: import of 3 entries\n");
  EXPECT_EQ(Bytes("2026CWL.DAT"), ledger);
  EXPECT_EQ(Bytes("2026CATS.DAT"), cats);
  // Two of the three rows fall in 2026 and one, 2025-12-30, in 2025, so one undo has to reach both
  // years.
  EXPECT_TRUE(Bytes("2025CWL.DAT").empty());
  EXPECT_TRUE(Bytes("2025CATS.DAT").empty());

  const RunResult redone = Cwl({"undo"});
  EXPECT_EQ(redone.status, 0) << redone.err;
  EXPECT_EQ(redone.out, "Redid: import of 3 entries\n");
  EXPECT_EQ(Bytes("2026CWL.DAT"), ledgerAfter);
  EXPECT_EQ(Bytes("2025CWL.DAT"), ledger25);
  EXPECT_EQ(Bytes("2025CATS.DAT"), cats25);
  for (const std::string& name : Names(dir.path())) EXPECT_FALSE(name.ends_with("$$$")) << name;
}

TEST_F(CwlUndoTest, NothingToUndoInANewFolder) {
  const RunResult r = Cwl({"undo"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "cwl undo: Nothing to undo\n");
}

TEST_F(CwlUndoTest, ALedgerChangedOutsideIsNotPutBack) {
  ASSERT_EQ(Cwl({"import", "-"}, "date,code,amount,note\n2026-03-14,FO,-2.50,cake\n").status, 0);
  auto outside = Bytes("2026CWL.DAT");
  // One byte changes and the length stays, so comparing sizes would not notice it.
  outside.back() = 'x';
  WriteBytes(dir / "2026CWL.DAT", outside);
  // Read before the refused undo, to show that refusing leaves the undo file as it was too.
  const auto note = Bytes(std::string(kUndoFileName).c_str());
  const RunResult r = Cwl({"undo"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "cwl undo: 2026CWL.DAT was changed since the import of 1 entry: not undone\n");
  EXPECT_EQ(Bytes("2026CWL.DAT"), outside);
  EXPECT_EQ(Bytes(std::string(kUndoFileName).c_str()), note);
}

}  // namespace
}  // namespace coinspring::test
