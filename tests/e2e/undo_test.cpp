// Ctrl+Z in the real program at 80x25: a delete undone and redone on the
// ledger's bytes, the question in the category view, cwl undo refused while
// the program has the folder and working once it has ended, an import by cwl
// undone from the program, and an undo refused over a ledger changed
// outside.
#include <gtest/gtest.h>

#include <string>

#include "e2e/program_harness.h"
#include "e2e/tmux_session.h"

namespace coinspring::e2e {
namespace {

class UndoE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    year = ThisYear();
    yy = year.substr(2);
    lunch = LedgerBytes("01-15-" + yy, "FO", -125000, "lunch");
    wage = LedgerBytes("01-10-" + yy, "SA", 10000000, "wage");
    WriteFile(p.data() / (year + "CATS.DAT"), "FOFood            SASalary          ");
    WriteFile(ledger(), lunch + wage);
  }
  std::filesystem::path ledger() const { return p.data() / (year + "CWL.DAT"); }
  std::string Records(int n) const { return " " + std::to_string(n) + "  " + year + " records"; }

  Program p;
  std::string year, yy, lunch, wage;
};

TEST_F(UndoE2e, ADeleteIsUndoneAndRedoneAndCwlUndoWaitsForTheProgram) {
  COINSPRING_REQUIRE_TMUX();
  TmuxSession& t = p.launch();
  ASSERT_TRUE(t.waitForText(Records(2)));
  t.sendKey("Enter");
  ASSERT_TRUE(t.waitForText("<F2>SAVE CHANGES"));
  t.sendKey("DC");
  ASSERT_TRUE(t.waitForText("DELETE? (N/y)"));
  t.sendKey("y");
  ASSERT_TRUE(t.waitForText(Records(1)));
  EXPECT_EQ(ReadText(ledger()), wage);

  const std::string what = "delete of 01-15-" + yy + " FO 12.50 lunch";
  t.sendKey("C-z");
  ASSERT_TRUE(t.waitForText("Undo: " + what + "? (y/N)")) << t.screen();
  t.sendKey("y");
  ASSERT_TRUE(t.waitForText(Records(2)));
  EXPECT_EQ(ReadText(ledger()), lunch + wage);

  // The category view asks the same; any key but y keeps the books.
  t.sendKey("Right");
  ASSERT_TRUE(t.waitForText("SELECT Category"));
  t.sendKey("Enter");
  ASSERT_TRUE(t.waitForText("records for category"));
  t.sendKey("C-z");
  ASSERT_TRUE(t.waitForText("Redo: " + what + "? (y/N)")) << t.screen();
  t.sendKey("n");
  ASSERT_TRUE(t.waitForTextGone("Redo: "));
  t.sendKey("Escape");
  ASSERT_TRUE(t.waitForText(Records(2)));
  EXPECT_EQ(ReadText(ledger()), lunch + wage);

  const test::RunResult busy = CwlOn(p.data(), {"undo"});
  EXPECT_EQ(busy.status, 3) << busy.out;
  p.quit();
  const test::RunResult redone = CwlOn(p.data(), {"undo"});
  EXPECT_EQ(redone.status, 0) << redone.out;
  EXPECT_EQ(redone.out, "Redid: " + what + "\n");
  EXPECT_EQ(ReadText(ledger()), wage);
}

TEST_F(UndoE2e, AnImportByCwlIsUndoneInTheProgram) {
  COINSPRING_REQUIRE_TMUX();
  const std::filesystem::path csv =
      p.data().parent_path() / (p.data().filename().string() + ".csv");
  WriteFile(csv, "date,code,amount,note\n" + year + "-01-20,FO,-2.00,cake\n" + year +
                     "-01-21,SA,3.00,gift\n");
  const test::RunResult imported = CwlOn(p.data(), {"import", csv.string()});
  std::filesystem::remove(csv);
  ASSERT_EQ(imported.status, 0) << imported.out;
  TmuxSession& t = p.launch();
  ASSERT_TRUE(t.waitForText(Records(4)));
  t.sendKey("C-z");
  ASSERT_TRUE(t.waitForText("Undo: import of 2 entries? (y/N)")) << t.screen();
  t.sendKey("y");
  ASSERT_TRUE(t.waitForText(Records(2)));
  EXPECT_EQ(ReadText(ledger()), lunch + wage);
}

TEST_F(UndoE2e, ALedgerChangedOutsideIsNotPutBack) {
  COINSPRING_REQUIRE_TMUX();
  TmuxSession& t = p.launch();
  ASSERT_TRUE(t.waitForText(Records(2)));
  // Out of date order, so that the re-sort has work to do.
  WriteFile(ledger(), wage + lunch);
  t.sendKey("F5");
  ASSERT_TRUE(t.waitForText(" DONE! "));
  ASSERT_TRUE(t.waitForTextGone(" DONE! "));
  ASSERT_EQ(ReadText(ledger()), lunch + wage);
  // Another program writes the ledger: one entry fewer.
  WriteFile(ledger(), wage);
  t.sendKey("C-z");
  ASSERT_TRUE(t.waitForText(year + "CWL.DAT was changed since the re-sort of the ledger: not"))
      << t.screen();
  EXPECT_EQ(ReadText(ledger()), wage);
}

}  // namespace
}  // namespace coinspring::e2e
