// Typing as the user means it in the real program under tmux: a suggested
// note replaced by what is typed, impossible dates refused, the sign change
// told, and the euro sign with code page 858 from the setup screen through a
// restart into a UTF-8 report file.
#include <ctime>
#include <string>

#include "e2e/program_harness.h"
#include "e2e/tmux_session.h"

namespace coinspring::e2e {
namespace {

// Ins, an expense of the first category: up to the date field, which offers
// today's date.
void UpToTheDate(TmuxSession& t) {
  t.sendKey("IC");
  ASSERT_TRUE(t.waitForText("Expense or (I)ncome?"));
  t.sendKey("e");
  ASSERT_TRUE(t.waitForText("SELECT Category"));
  t.sendKey("Enter");
  ASSERT_TRUE(t.waitForText(TodayInLedger()));
}

// Ins, an expense of the first category, today's date, the amount: up to the
// note field, which offers the newest entry's note.
void UpToTheNote(TmuxSession& t, const std::string& amount) {
  ASSERT_NO_FATAL_FAILURE(UpToTheDate(t));
  t.sendKey("Enter");
  ASSERT_TRUE(t.waitForText("Amount"));
  t.typeLine(amount);
  ASSERT_TRUE(t.waitForText("scroll through old notes"));
}

// F6 with `typed` over the text `offered`: the search shows `found`, and
// Escape goes back to the list.
void Search(TmuxSession& t, const std::string& offered, const std::string& typed,
            const std::string& found) {
  t.sendKey("F6");
  ASSERT_TRUE(t.waitForText(offered));
  t.typeLine(typed);
  ASSERT_TRUE(t.waitForText(found));
  t.sendKey("Escape");
  ASSERT_TRUE(t.waitForText("records for all categories"));
}

void Save(TmuxSession& t) {
  t.sendKey("Enter");
  ASSERT_TRUE(t.waitForText("SAVE? (Y/n)"));
  t.sendKey("y");
  ASSERT_TRUE(t.waitForTextGone("SAVE? (Y/n)"));
  ASSERT_TRUE(t.waitForTextGone("Hold on"));
}

TEST(Typing, ANoteTypedOverTheSuggestionReplacesItAndRightFirstEditsIt) {
  COINSPRING_REQUIRE_TMUX();
  Program p;
  const std::string year = ThisYear();
  WriteFile(p.data() / (year + "CATS.DAT"), "FOFood            ");
  WriteFile(p.data() / (year + "CWL.DAT"),
            LedgerBytes("01-01-" + year.substr(2), "FO", -10000, "Rent flat 3B, Jan"));
  TmuxSession& t = p.launch();
  ASSERT_TRUE(t.waitForText(" 1  " + year + " records for all categories"));

  UpToTheNote(t, "5");
  ASSERT_TRUE(t.waitForText("Rent flat 3B, Jan"));
  t.type("Salary November");
  ASSERT_NO_FATAL_FAILURE(Save(t));
  ASSERT_TRUE(t.waitForText(" 2  " + year + " records for all categories"));

  UpToTheNote(t, "6");
  ASSERT_TRUE(t.waitForText("Salary November"));
  t.sendKey("Right");
  t.type("A");
  ASSERT_NO_FATAL_FAILURE(Save(t));
  ASSERT_TRUE(t.waitForText(" 3  " + year + " records for all categories"));
  p.quit();

  const std::string ledger = ReadText(p.data() / (year + "CWL.DAT"));
  ASSERT_EQ(ledger.size(), 3u * 58);
  std::string notes;
  for (int r = 0; r < 3; ++r)
    notes += ledger.substr(static_cast<std::size_t>(r) * 58 + 18, 40) + "|";
  EXPECT_NE(notes.find("Salary November" + std::string(25, ' ') + "|"), std::string::npos) << notes;
  EXPECT_NE(notes.find("SAlary November" + std::string(25, ' ') + "|"), std::string::npos) << notes;
}

TEST(Typing, AnImpossibleDateRingsAndStartsAgain) {
  COINSPRING_REQUIRE_TMUX();
  Program p;
  const std::string year = ThisYear();
  WriteFile(p.data() / (year + "CATS.DAT"), "FOFood            ");
  TmuxSession& t = p.launch();
  ASSERT_TRUE(t.waitForText(" 0  " + year + " records for all categories"));
  ASSERT_NO_FATAL_FAILURE(UpToTheDate(t));
  t.type("0431");
  // The check fails: today's date is offered again.
  ASSERT_TRUE(t.waitForKeysTaken());
  ASSERT_TRUE(t.waitForText(TodayInLedger()));
  EXPECT_EQ(t.screen().find("04-31-"), std::string::npos) << t.screen();
  t.type("1231");
  ASSERT_TRUE(t.waitForText("12-31-" + year.substr(2)));
  t.sendKey("Escape");
  ASSERT_TRUE(t.waitForText("Amount"));
  t.typeLine("1");
  ASSERT_TRUE(t.waitForText("scroll through old notes"));
  t.type("year end");
  ASSERT_NO_FATAL_FAILURE(Save(t));
  ASSERT_TRUE(t.waitForText(" 1  " + year + " records for all categories"));
  p.quit();
  EXPECT_EQ(ReadText(p.data() / (year + "CWL.DAT")),
            LedgerBytes("12-31-" + year.substr(2), "FO", -10000, "year end"));
}

TEST(Typing, TheEuroWithCodePage858FromSetupThroughARestartIntoAUtf8Report) {
  COINSPRING_REQUIRE_TMUX();
  Program p("xterm-256color", "",
            {{"COINSPRING_CODEPAGE", "858"}, {"COINSPRING_REPORT_TEXT", "utf8"}});
  const std::string year = ThisYear();
  WriteFile(p.data() / (year + "CATS.DAT"), "FOFood            ");
  TmuxSession& t = p.launch();
  ASSERT_TRUE(t.waitForText(" 0  " + year + " records for all categories"));

  t.sendKey("F10");
  ASSERT_TRUE(t.waitForText("Current User name: Tester"));
  EXPECT_EQ(Cells(t, 2, 6, 2), "╔═");  // frames stay frames
  t.sendKeys({"Down", "Down", "Down", "Enter"});
  t.typeLine("€");
  ASSERT_TRUE(t.waitForText("Currency Character = €"));
  EXPECT_EQ(static_cast<unsigned char>(ReadText(p.data() / "PERSONAL.DAT")[94]), 0xD5);
  t.sendKey("Escape");
  ASSERT_TRUE(t.waitForText("(Totaling €          0.00)"));

  UpToTheNote(t, "5");
  t.type("Café 5€");
  ASSERT_NO_FATAL_FAILURE(Save(t));
  ASSERT_TRUE(t.waitForText(" 1  " + year + " records for all categories"));
  p.quit();
  EXPECT_EQ(ReadText(p.data() / (year + "CWL.DAT")),
            LedgerBytes(TodayInLedger(), "FO", -5 * 10000, "Caf\x82 5\xD5"));

  p.start();
  ASSERT_TRUE(t.waitForText("records for all categories"));
  EXPECT_EQ(Cells(t, 3, 5, 40), TodayInLedger() + " €          5.00  FO  Café 5€   ");
  EXPECT_TRUE(t.waitForText("(Totaling €          5.00)"));

  // A full report into a file: UTF-8, LF ends, the euro sign.
  FullYearReportIntoFile(t, "report.txt");
  const std::string report = ReadText(p.data() / "report.txt");
  EXPECT_NE(report.find("Café 5€"), std::string::npos) << report;
  EXPECT_NE(report.find("€"), std::string::npos);
  EXPECT_EQ(report.find('\r'), std::string::npos);
  EXPECT_EQ(report.find('\x0C'), std::string::npos);
  EXPECT_EQ(report.find('\xD5'), std::string::npos);
  p.quit();
}

TEST(Typing, TheMacroNameAndTheSearchTextAreReplacedByWhatIsTyped) {
  COINSPRING_REQUIRE_TMUX();
  Program p;
  const std::string year = ThisYear();
  const std::string yy = year.substr(2);
  WriteFile(p.data() / (year + "CATS.DAT"), "RERent            ");
  WriteFile(p.data() / (year + "CWL.DAT"), LedgerBytes("03-09-" + yy, "RE", -10000, "tesco") +
                                               LedgerBytes("03-08-" + yy, "RE", -10000, "lidl"));
  WriteFile(p.data() / "rent.mcr", "RE\r\n-850\r\nRent\r\n");
  TmuxSession& t = p.launch();
  ASSERT_TRUE(t.waitForText(" 2  " + year + " records for all categories"));

  ASSERT_NO_FATAL_FAILURE(
      Search(t, "Find what?:", "tesco", "Searching For -> TESCO : Looking at record:  1  of  2"));
  // The last text is offered; "lid" typed over it searches for LID.
  ASSERT_NO_FATAL_FAILURE(Search(t, "Find what?:   TESCO", "lid",
                                 "Searching For -> LID : Looking at record:  2  of  2"));

  t.sendKey("F3");
  ASSERT_TRUE(t.waitForText(" Coinspring Macro Menu "));
  t.sendKey("Enter");
  ASSERT_TRUE(t.waitForText("Macro Name? standard.mcr"));
  t.type("rent");
  ASSERT_TRUE(t.waitForText("Macro Name? rent    .mcr"));
  t.sendKey("Enter");
  ASSERT_TRUE(t.waitForText("Date?"));
  t.type("0229");
  // 02-29 is a day only in a leap year.
  const int y = std::stoi(year);
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  ASSERT_TRUE(t.waitForKeysTaken());
  EXPECT_EQ(t.screen().find("02-29-" + yy) != std::string::npos, leap) << t.screen();
  t.type("0401");
  ASSERT_TRUE(t.waitForText("04-01-" + yy));
  t.sendKey("Enter");
  ASSERT_TRUE(t.waitForText("Continue? (Y/n)"));
  t.sendKey("Enter");
  ASSERT_TRUE(t.waitForText(" 3  " + year + " records for all categories", 10s));
  p.quit();
}

TEST(Typing, TheSignChangeIsToldAndAKeyTypedMeanwhileOnlyEndsIt) {
  COINSPRING_REQUIRE_TMUX();
  Program p;
  const std::string year = ThisYear();
  const std::string yy = year.substr(2);
  WriteFile(p.data() / (year + "CATS.DAT"), "FOFood            ");
  WriteFile(p.data() / (year + "CWL.DAT"), LedgerBytes("03-09-" + yy, "FO", -10000, "bread"));
  TmuxSession& t = p.launch();
  ASSERT_TRUE(t.waitForText(" 1  " + year + " records for all categories"));
  t.sendKey("Enter");
  ASSERT_TRUE(t.waitForText("bread"));
  t.sendKeys({"Down", "Down", "Enter"});
  t.typeLine("45");
  ASSERT_TRUE(t.waitForText("Amount is now an income"));
  // F2 while the warning shows ends it and saves nothing; the next F2 saves.
  t.sendKey("F2");
  ASSERT_TRUE(t.waitForTextGone("Amount is now an income"));
  EXPECT_EQ(t.screen().find("Saving changes..."), std::string::npos);
  EXPECT_EQ(ReadText(p.data() / (year + "CWL.DAT")),
            LedgerBytes("03-09-" + yy, "FO", -10000, "bread"));
  t.sendKey("F2");
  ASSERT_TRUE(t.waitForText("Saving changes..."));
  ASSERT_TRUE(t.waitForTextGone("<F2>SAVE CHANGES"));
  p.quit();
  EXPECT_EQ(ReadText(p.data() / (year + "CWL.DAT")),
            LedgerBytes("03-09-" + yy, "FO", 45 * 10000, "bread"));
}

}  // namespace
}  // namespace coinspring::e2e
