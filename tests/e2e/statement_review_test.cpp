// F2 on the main screen under tmux: a statement chosen from the download
// folder, reviewed row by row (placed by its rules, guessed from the
// ledger's notes, chosen in the picker, already there, a typed entry), and
// written; Esc without writing; a rule learned and used by the next
// statement; a damaged statement told and nothing written.
#include <string>

#include "e2e/program_harness.h"
#include "e2e/tmux_session.h"

namespace coinspring::e2e {
namespace {

namespace fs = std::filesystem;

// Columns and rows of the terminal, the parameter of the sized test.
struct Size {
  int width, height;
};

// One record of CATS.DAT: the code, then the name filled with blanks to 16 bytes, so "FO" and
// "Food" give 18. Records are joined with nothing between them, so the fixed length is what
// separates them; a longer name would be cut.
std::string Category(const std::string& code, std::string name) {
  name.resize(16, ' ');
  return code + name;
}

// The head shared by the rules files here. It ends in a newline because tests append "if" blocks
// directly to it, and it holds no category rule of its own.
const char* const kRules =
    "separator ;\nfields date, payee, amount\ndate-format %d.%m.%Y\ndecimal-mark ,\n"
    "description %payee\naccount1 assets:bank\n";

// Books of this year with history for the guesses and a rent typed by hand.
class StatementReviewScreen : public ::testing::Test {
 protected:
  // Only the body may use year and yy: they are declared after p and are not yet built while p's
  // initializer runs.
  StatementReviewScreen()
      : p("xterm-256color", "",
          {{"XDG_DOWNLOAD_DIR", downloads.path().string()},
           {"XDG_STATE_HOME", state.path().string()}}) {
    WriteFile(p.data() / (year + "CATS.DAT"), Category("FO", "Food") + Category("HO", "Housing") +
                                                  Category("TR", "Travel") +
                                                  Category("UT", "Utilities"));
    // Newest entry first, amounts in ten-thousandths: -32000 is 3.20. Coffee has the day and
    // amount of a row in march.csv; the rent differs from its row by a day and by its note; the
    // two REWE notes give the guess its category.
    ledger = LedgerBytes("03-03-" + yy, "FO", -32000, "Coffee") +
             LedgerBytes("03-01-" + yy, "HO", -8500000, "Rent March, typed") +
             LedgerBytes("02-14-" + yy, "FO", -226000, "REWE SAGT DANKE 5102") +
             LedgerBytes("01-10-" + yy, "FO", -185000, "REWE SAGT DANKE 4411");
    WriteFile(p.data() / (year + "CWL.DAT"), ledger);
  }

  // A day of March as the rules' date-format reads it: 5 gives "05.03." and the year.
  std::string Day(int day) const {
    return (day < 10 ? "0" : "") + std::to_string(day) + ".03." + year;
  }

  // The rows are out of date order on purpose, so that the review has to sort them. The rules
  // cover the rent, the coffee and the Stadtwerke; REWE is left to the guess, and the Kiosk, found
  // in neither rules nor ledger, stays without a category. The lower-case "miete" must also match
  // "MIETE".
  void WriteMarch() {
    WriteFile(downloads.path() / "march.csv",
              Day(5) + ";REWE SAGT DANKE 7781;-12,40\n" + Day(2) + ";DAUERAUFTRAG MIETE;-850,00\n" +
                  Day(3) + ";Coffee;-3,20\n" + Day(4) + ";SEPA Lastschrift Stadtwerke;-61,00\n" +
                  Day(6) + ";Kiosk am Bahnhof;-2,00\n");
    WriteFile(downloads.path() / "march.csv.rules",
              std::string(kRules) +
                  "if miete\n account2 expenses:housing\nif coffee\n account2 expenses:food\n"
                  "if stadtwerke\n account2 expenses:utilities\n");
  }

  // The row of the screen that shows `text`, 0 when none does.
  int RowWith(TmuxSession& t, const std::string& text) {
    // One capture for the whole search, so all rows come from the same moment. The result counts
    // from 1, as line() and Cells() do, which leaves 0 free for "not shown".
    const std::vector<std::string> rows = t.lines();
    for (std::size_t i = 0; i < rows.size(); ++i)
      if (rows[i].find(text) != std::string::npos) return static_cast<int>(i) + 1;
    return 0;
  }

  // The order of these members matters: p takes the paths of both folders when it is built, so
  // they come first, and being destroyed in reverse order p is gone before they are removed.
  // Likewise yy is cut from year.
  TempDir downloads{"coinspring-downloads"};
  TempDir state{"coinspring-state"};
  Program p;
  const std::string year = ThisYear();
  const std::string yy = year.substr(2);
  std::string ledger;
};

class StatementReviewSizes : public StatementReviewScreen,
                             public ::testing::WithParamInterface<Size> {};

TEST_P(StatementReviewSizes, EachRowShowsItsStateAndCategoryAndF2WritesTheRowsTaken) {
  COINSPRING_REQUIRE_TMUX();
  const Size size = GetParam();
  WriteMarch();
  p.tmux().resize(size.width, size.height);
  TmuxSession& t = p.launch();
  // The four entries of the ledger. The blanks around the number keep a 14 or a 40 from passing.
  ASSERT_TRUE(t.waitForText(" 4  " + year + " records for all categories"));
  t.sendKey("F2");
  ASSERT_TRUE(t.waitForText("Import a statement"));
  ASSERT_TRUE(t.waitForText("march.csv")) << t.screen();
  // The rules file lies in the same folder but must not be offered as a statement.
  EXPECT_EQ(RowWith(t, "march.csv.rules"), 0) << t.screen();
  EXPECT_NE(t.line(size.height - 1).find("in " + downloads.path().string()), std::string::npos)
      << t.screen();
  t.sendKey("Enter");
  ASSERT_TRUE(t.waitForText("Review march.csv")) << t.screen();
  // In date order, each with its state, category and where it came from.
  const std::vector<std::pair<int, std::string>> expected = {
      {4, "typed 03-02-" + yy}, {5, "there 03-03-" + yy}, {6, "new   03-04-" + yy},
      {7, "new   03-05-" + yy}, {8, "new   03-06-" + yy},
  };
  // 14 cells from column 5 are the state, padded to six, and the eight of the date. The list
  // starts on screen row 4.
  for (const auto& [row, start] : expected) EXPECT_EQ(Cells(t, row, 5, 14), start) << t.screen();
  // The name column is 16 wide from 100 columns on and 10 below that.
  const std::string name = size.width >= 100 ? "Housing         " : "Housing   ";
  EXPECT_NE(t.line(4).find("HO " + name + " rule  DAUERAUFTRAG MIETE"), std::string::npos)
      << t.screen();
  EXPECT_NE(t.line(5).find("FO Food"), std::string::npos) << t.screen();
  EXPECT_NE(t.line(6).find("UT Utilities"), std::string::npos) << t.screen();
  // At 80 columns the description is cut after 24 characters; this much of it shows at both sizes.
  EXPECT_NE(t.line(6).find("rule  SEPA Lastschrift Stadtwe"), std::string::npos);
  // The guess has to see past the number at the end, which differs from both notes in the ledger.
  EXPECT_NE(t.line(7).find("guess REWE SAGT DANKE 7781"), std::string::npos) << t.screen();
  EXPECT_NE(t.line(8).find("??"), std::string::npos) << t.screen();
  EXPECT_NE(t.line(8).find("none  Kiosk am Bahnhof"), std::string::npos) << t.screen();
  EXPECT_NE(t.line(size.height - 1).find("1 need a category"), std::string::npos) << t.screen();
  // The pointer starts on the row without a category.
  EXPECT_EQ(Cells(t, 8, 3, 1), "►") << t.screen();

  // F2 first tells the row still to be placed.
  t.sendKey("Up");
  // The pointer was moved off row 8 first; otherwise finding it there after the message would not
  // show that the program put it back.
  t.sendKey("F2");
  ASSERT_TRUE(t.waitForText("1 row still needs a category"));
  t.sendKey("Enter");
  ASSERT_TRUE(t.waitForTextGone("still needs"));
  EXPECT_EQ(Cells(t, 8, 3, 1), "►") << t.screen();
  // The picker with type to jump: T goes to Travel.
  t.sendKey("Enter");
  ASSERT_TRUE(t.waitForText("SELECT Category"));
  t.sendKey("t");
  // Travel is the third category, on row 6 of the picker. The test waits for the pointer, as the
  // name alone is on the screen before the key is taken.
  ASSERT_TRUE(t.waitUntil([&] { return Cells(t, 6, 63, 1) == "►"; }, "the pointer on Travel"));
  t.sendKey("Enter");
  ASSERT_TRUE(t.waitForText("you   Kiosk am Bahnhof")) << t.screen();
  EXPECT_NE(t.line(8).find("TR Travel"), std::string::npos) << t.screen();
  // Rows already there cannot be taken or placed.
  Bells bells(t);
  // Home goes to the typed rent on row 4. Had Space taken it, the question below would count 4
  // entries.
  t.sendKeys({"Home", "Space"});
  ASSERT_TRUE(bells.waitFor(1));

  t.sendKey("F2");
  // The new rows of the 4th, 5th and 6th; the typed one and the one already there are not counted.
  ASSERT_TRUE(t.waitForText("Add 3 entries? (Y/n)")) << t.screen();
  t.sendKey("y");
  // Asked just for the row placed by hand: after this one answer the main screen is back, with no
  // question about the guessed row.
  ASSERT_TRUE(t.waitForText("Remember: Kiosk am Bahnhof -> TR Travel? (y/N)")) << t.screen();
  t.sendKey("n");
  ASSERT_TRUE(t.waitForText(" 7  " + year + " records for all categories")) << t.screen();
  p.quit();
  const std::string after = ReadText(p.data() / (year + "CWL.DAT"));
  // The new entries go in front, newest first, with the description in full even where the screen
  // cut it. The old bytes follow unchanged, so the typed rent keeps its own date and note.
  EXPECT_EQ(after, LedgerBytes("03-06-" + yy, "TR", -20000, "Kiosk am Bahnhof") +
                       LedgerBytes("03-05-" + yy, "FO", -124000, "REWE SAGT DANKE 7781") +
                       LedgerBytes("03-04-" + yy, "UT", -610000, "SEPA Lastschrift Stadtwerke") +
                       ledger);
  // Nothing learned; the folder of the import kept for the next one.
  EXPECT_EQ(ReadText(downloads.path() / "march.csv.rules").find("Kiosk"), std::string::npos);
  EXPECT_EQ(ReadText(state.path() / "coinspring" / "last-import-folder"),
            downloads.path().string() + "\n");
}

// One size on either side of the 100 columns where the name column widens.
INSTANTIATE_TEST_SUITE_P(Sizes, StatementReviewSizes,
                         ::testing::Values(Size{80, 25}, Size{132, 43}),
                         [](const ::testing::TestParamInfo<Size>& shown) {
                           // Test names may hold only letters, digits and underscores, so the
                           // sizes become "80x25" and "132x43".
                           return std::to_string(shown.param.width) + "x" +
                                  std::to_string(shown.param.height);
                         });

TEST_F(StatementReviewScreen, EscAsksAndLeavesWithoutWriting) {
  COINSPRING_REQUIRE_TMUX();
  WriteMarch();
  TmuxSession& t = p.launch();
  ASSERT_TRUE(t.waitForText(" 4  " + year + " records for all categories"));
  t.sendKeys({"F2"});
  ASSERT_TRUE(t.waitForText("march.csv"));
  t.sendKey("Enter");
  ASSERT_TRUE(t.waitForText("Review march.csv"));
  // Up from the Kiosk, where the pointer starts, is the guessed row of the 5th; Space takes it
  // out.
  t.sendKeys({"Up", "Space"});
  ASSERT_TRUE(t.waitForText("out   03-05-" + yy)) << t.screen();
  t.sendKey("Escape");
  ASSERT_TRUE(t.waitForText("Leave without adding anything? (y/N)"));
  t.sendKey("n");
  ASSERT_TRUE(t.waitForTextGone("Leave without"));
  // Answering no keeps the review as it was, with the row still out.
  ASSERT_TRUE(t.waitForText("out   03-05-" + yy));
  t.sendKey("Escape");
  ASSERT_TRUE(t.waitForText("Leave without adding anything? (y/N)"));
  t.sendKey("y");
  ASSERT_TRUE(t.waitForText(" 4  " + year + " records for all categories"));
  p.quit();
  EXPECT_EQ(ReadText(p.data() / (year + "CWL.DAT")), ledger);
  // A review that is left does not store the import folder either.
  EXPECT_FALSE(fs::exists(state.path() / "coinspring"));
}

TEST_F(StatementReviewScreen, TheReviewFollowsAResizeAndEscAtAddAddsNothing) {
  COINSPRING_REQUIRE_TMUX();
  WriteMarch();
  TmuxSession& t = p.launch();
  ASSERT_TRUE(t.waitForText(" 4  " + year + " records for all categories"));
  t.sendKey("F2");
  ASSERT_TRUE(t.waitForText("march.csv"));
  t.sendKey("Enter");
  ASSERT_TRUE(t.waitForText("Review march.csv"));
  ASSERT_TRUE(t.waitForText("SEPA Lastschrift Stadtwe"));
  // The cut text is on a settled screen by now, so the missing end is no half-drawn row.
  EXPECT_EQ(t.screen().find("SEPA Lastschrift Stadtwerke"), std::string::npos);
  t.resize(132, 43);
  ASSERT_TRUE(t.waitForText("SEPA Lastschrift Stadtwerke")) << t.screen();
  // The frame's upper right corner has moved to the new last column.
  EXPECT_EQ(Cells(t, 2, 132, 1), "\u2557") << t.screen();
  // The Kiosk counts as taken although it has no category yet.
  EXPECT_NE(t.line(42).find("5 rows: 3 of 3 new taken"), std::string::npos) << t.screen();
  EXPECT_EQ(Cells(t, 8, 3, 1), "►") << t.screen();  // the pointer stays on its row
  // Space takes out the pointer's row, the one without a category, so F2 goes straight to the
  // question with 2 entries instead of asking for a category.
  t.sendKeys({"Space", "F2"});
  ASSERT_TRUE(t.waitForText("Add 2 entries? (Y/n)"));
  t.sendKey("Escape");
  ASSERT_TRUE(t.waitForTextGone("Add 2 entries"));
  ASSERT_TRUE(t.waitForText("Review march.csv"));
  // Left asks the same question as Esc, and Enter then takes its default, no.
  t.sendKey("Left");
  ASSERT_TRUE(t.waitForText("Leave without adding anything? (y/N)"));
  t.sendKey("Enter");
  ASSERT_TRUE(t.waitForTextGone("Leave without"));
  ASSERT_TRUE(t.waitForText("Review march.csv"));
  t.sendKeys({"Escape", "y"});
  ASSERT_TRUE(t.waitForText(" 4  " + year + " records for all categories"));
  p.quit();
  EXPECT_EQ(ReadText(p.data() / (year + "CWL.DAT")), ledger);
}

TEST_F(StatementReviewScreen, ALongStatementPagesByTheRowsTheTerminalHas) {
  COINSPRING_REQUIRE_TMUX();
  std::string csv;
  // 56 rows named Shop 2 to Shop 57, each number used once, so a name tells the position in the
  // list. April keeps them clear of the ledger's entries.
  for (int day = 1; day <= 28; ++day)
    for (int k = 0; k < 2; ++k)
      csv += (day < 10 ? "0" : "") + std::to_string(day) + ".04." + year + ";Shop " +
             std::to_string(day * 2 + k) + ";-1,00\n";
  WriteFile(downloads.path() / "long.csv", csv);
  WriteFile(downloads.path() / "long.csv.rules",
            std::string(kRules) + "if Shop\n account2 expenses:food\n");
  TmuxSession& t = p.launch();
  ASSERT_TRUE(t.waitForText(" 4  " + year + " records for all categories"));
  t.sendKey("F2");
  ASSERT_TRUE(t.waitForText("long.csv"));
  t.sendKey("Enter");
  ASSERT_TRUE(t.waitForText("Review long.csv"));
  // 19 rows a page at 80x25, the pointer on the first.
  EXPECT_NE(t.line(4).find("Shop 2 "), std::string::npos) << t.screen();
  // Rows 4 to 22 are the 19 of a page: Shop 2 to Shop 20.
  EXPECT_NE(t.line(22).find("Shop 20"), std::string::npos) << t.screen();
  EXPECT_EQ(Cells(t, 4, 3, 1), "►");
  t.sendKey("End");
  ASSERT_TRUE(t.waitForText("Shop 57")) << t.screen();
  EXPECT_NE(t.line(22).find("Shop 57"), std::string::npos) << t.screen();
  EXPECT_EQ(Cells(t, 22, 3, 1), "►");
  t.sendKey("PPage");
  // A page up from Shop 57 is 19 rows, to Shop 38. The last page began with Shop 39, so the list
  // scrolls by one and the pointer ends on the top row.
  ASSERT_TRUE(t.waitUntil([&] { return Cells(t, 4, 3, 1) == "►"; }, "the pointer on row 4"));
  EXPECT_NE(t.line(4).find("Shop 38"), std::string::npos) << t.screen();
  t.sendKey("Down");  // past the end of the list goes round to the top
  t.sendKeys({"End", "Down"});
  // The blank after the 2 keeps Shop 20 to Shop 29 from matching.
  ASSERT_TRUE(t.waitForText("Shop 2 "));
  EXPECT_EQ(Cells(t, 4, 3, 1), "►") << t.screen();
  t.sendKeys({"Escape", "y"});
  ASSERT_TRUE(t.waitForText(" 4  " + year + " records for all categories"));
  p.quit();
}

TEST_F(StatementReviewScreen, ARuleLearnedPlacesTheNextStatementsRow) {
  COINSPRING_REQUIRE_TMUX();
  // In the data folder and not beside the statement, so the program has to ask which rules to use.
  WriteFile(p.data() / "bank.rules", kRules);
  WriteFile(downloads.path() / "k1.csv", Day(6) + ";Kiosk am Bahnhof;-2,00\n");
  TmuxSession& t = p.launch();
  ASSERT_TRUE(t.waitForText(" 4  " + year + " records for all categories"));
  t.sendKey("F2");
  ASSERT_TRUE(t.waitForText("k1.csv"));
  t.sendKey("Enter");
  // No rules beside the statement: the data folder's, or cwl's own columns.
  ASSERT_TRUE(t.waitForText("Rules for k1.csv"));
  ASSERT_TRUE(t.waitForText("none: the CSV has cwl's own columns"));
  // Takes the choice the pointer starts on; the rule found in bank.rules below shows that it was
  // this file.
  t.sendKey("Enter");
  ASSERT_TRUE(t.waitForText("Review k1.csv"));
  t.sendKeys({"Enter"});
  ASSERT_TRUE(t.waitForText("SELECT Category"));
  t.sendKeys({"t", "Enter"});
  ASSERT_TRUE(t.waitForText("you   Kiosk am Bahnhof"));
  t.sendKey("F2");
  ASSERT_TRUE(t.waitForText("Add 1 entry? (Y/n)"));
  t.sendKey("Enter");
  ASSERT_TRUE(t.waitForText("Remember: Kiosk am Bahnhof -> TR Travel? (y/N)"));
  // The default here is no, so Enter would learn nothing.
  t.sendKey("y");
  ASSERT_TRUE(t.waitForText(" 5  " + year + " records for all categories"));
  // Read while the program still runs: the rule has to be saved by the time the main screen is
  // back.
  const std::string rules = ReadText(p.data() / "bank.rules");
  // A search allowed to match at position 0 alone: the old rules must stay unchanged in front of
  // the learned one.
  EXPECT_EQ(rules.rfind(kRules, 0), 0u) << rules;
  EXPECT_NE(rules.find("Travel"), std::string::npos) << rules;

  // The next statement of the same payee is placed by the rule.
  WriteFile(downloads.path() / "k2.csv", Day(9) + ";Kiosk am Bahnhof;-3,50\n");
  // Two files written so close together could carry the same time. An hour apart the order is
  // certain, and it is the reverse of the order by name.
  fs::last_write_time(downloads.path() / "k2.csv",
                      fs::last_write_time(downloads.path() / "k1.csv") + std::chrono::hours(1));
  t.sendKey("F2");
  ASSERT_TRUE(t.waitForText("k2.csv"));
  // RowWith gives 0 for a missing name, which would pass as smaller; the wait above rules that out
  // for k2.csv.
  EXPECT_LT(RowWith(t, "k2.csv"), RowWith(t, "k1.csv")) << t.screen();  // newest first
  t.sendKey("Enter");
  ASSERT_TRUE(t.waitForText("Rules for k2.csv"));
  t.sendKey("Enter");
  ASSERT_TRUE(t.waitForText("Review k2.csv"));
  ASSERT_TRUE(t.waitForText("TR Travel")) << t.screen();
  // The word "rule" is the point: the ledger now holds this payee under TR, so a guess could give
  // the same category.
  EXPECT_NE(t.line(4).find("rule  Kiosk am Bahnhof"), std::string::npos) << t.screen();
  t.sendKey("F2");
  ASSERT_TRUE(t.waitForText("Add 1 entry? (Y/n)"));
  t.sendKey("y");
  // Straight back to the main screen, without a question to remember a payee that a rule has
  // placed.
  ASSERT_TRUE(t.waitForText(" 6  " + year + " records for all categories")) << t.screen();
  p.quit();
  // One ledger entry is 58 bytes, and the newest stands first.
  EXPECT_EQ(ReadText(p.data() / (year + "CWL.DAT")).substr(0, 58),
            LedgerBytes("03-09-" + yy, "TR", -35000, "Kiosk am Bahnhof"));
}

TEST_F(StatementReviewScreen, ADamagedStatementIsToldWithItsLineAndNothingIsWritten) {
  COINSPRING_REQUIRE_TMUX();
  // The first row is good and the second has a day that does not exist; the good one must not be
  // written either.
  WriteFile(downloads.path() / "bad.csv",
            Day(5) + ";REWE SAGT DANKE 7781;-12,40\n31.02." + year + ";Broken;-1,00\n");
  WriteFile(downloads.path() / "bad.csv.rules", kRules);
  TmuxSession& t = p.launch();
  ASSERT_TRUE(t.waitForText(" 4  " + year + " records for all categories"));
  t.sendKey("F2");
  ASSERT_TRUE(t.waitForText("bad.csv"));
  t.sendKey("Enter");
  ASSERT_TRUE(t.waitForText("bad.csv line 2")) << t.screen();
  ASSERT_TRUE(t.waitForText("Error:"));
  // After the message the list is offered again, for another statement.
  t.sendKey("Enter");
  ASSERT_TRUE(t.waitForText("Enter take the file")) << t.screen();
  ASSERT_TRUE(t.waitForTextGone("Error:")) << t.screen();
  // A typed path that is no file is told too.
  t.sendKey("Tab");
  ASSERT_TRUE(t.waitForText("Path:"));
  t.typeLine((downloads.path() / "missing.csv").string());
  ASSERT_TRUE(t.waitForText("missing.csv")) << t.screen();
  // This is the wait that counts: the file's name is already on the screen from typing it.
  ASSERT_TRUE(t.waitForText("Error:")) << t.screen();
  t.sendKey("Enter");
  ASSERT_TRUE(t.waitForText("Enter take the file")) << t.screen();
  // Esc in the list of files leaves at once; no question comes as in the review.
  t.sendKey("Escape");
  ASSERT_TRUE(t.waitForText(" 4  " + year + " records for all categories"));
  p.quit();
  EXPECT_EQ(ReadText(p.data() / (year + "CWL.DAT")), ledger);
}

}  // namespace
}  // namespace coinspring::e2e
