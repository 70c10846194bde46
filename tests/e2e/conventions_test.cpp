// The books' conventions in the real program under tmux: a day-first book of
// the decimal comma with the euro, kept in COINSPRING.INI and in force with
// no environment variable; the other mark refused in an amount field; the
// first start under a German and under a plain locale; the environment
// winning over the file; a damaged file; the setup screen writing the file.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "e2e/program_harness.h"
#include "e2e/tmux_session.h"

namespace coinspring::e2e {
namespace {

using Environment = std::vector<std::pair<std::string, std::string>>;

// No conventions from the test's own environment: empty is unset.
Environment Plain(Environment more = {}) {
  Environment env = {
      {"COINSPRING_CODEPAGE", ""}, {"COINSPRING_DATES", ""}, {"COINSPRING_DECIMAL_MARK", ""}};
  env.insert(env.end(), more.begin(), more.end());
  return env;
}

// A locale for the first start: only LANG speaks (the tmux server's LC_ALL
// and any LC_* of the test's environment are emptied).
Environment Locale(const std::string& lang) {
  return Plain(
      {{"LC_ALL", ""}, {"LC_TIME", ""}, {"LC_NUMERIC", ""}, {"LC_MONETARY", ""}, {"LANG", lang}});
}

// Today as a day-first book shows it: "DD.MM.YY".
std::string TodayDayFirst() {
  const std::string t = TodayInLedger();
  return t.substr(3, 2) + "." + t.substr(0, 2) + "." + t.substr(6, 2);
}

const std::string kYear = ThisYear();
const std::string kYY = kYear.substr(2);
const std::string kDayFirstComma858 = "codepage = 858\ndates = DMY\ndecimal-mark = ,\n";

// Ins, an expense in the first category, the date and the amount typed,
// up to the note field.
void NewExpense(TmuxSession& t, const std::string& date, const std::string& amount) {
  t.sendKey("IC");
  ASSERT_TRUE(t.waitForText("Expense or (I)ncome?"));
  t.sendKey("x");
  ASSERT_TRUE(t.waitForText("SELECT Category"));
  t.sendKey("Enter");
  ASSERT_TRUE(t.waitForKeysTaken());  // at the date field
  if (!date.empty()) t.type(date);
  t.sendKey("Enter");
  ASSERT_TRUE(t.waitForText("Amount"));
  t.type(amount);
  t.sendKey("Enter");
}

TEST(Conventions, ADayFirstCommaBookWithTheEuroNeedsNoEnvironmentVariable) {
  COINSPRING_REQUIRE_TMUX();
  Program p("xterm-256color", "", Plain());
  WriteFile(p.data() / "COINSPRING.INI", kDayFirstComma858);
  WriteFile(p.data() / (kYear + "CATS.DAT"), "RERent            ");
  TmuxSession& t = p.launch();
  ASSERT_TRUE(t.waitForText("records for all categories"));
  ASSERT_TRUE(t.waitForText("Today is: " + TodayDayFirst().substr(0, 6) + kYear));

  // The euro, typed as the currency character: code page 858 is in force.
  t.sendKey("F10");
  ASSERT_TRUE(t.waitForText("Currency Character = $"));
  EXPECT_TRUE(t.waitForText("F2 Conventions: dates DD.MM.YY, amounts 1.234,56, code page 858"));
  t.sendKeys({"Down", "Down", "Down", "Enter"});
  t.type("€");
  t.sendKey("Enter");
  ASSERT_TRUE(t.waitForText("Currency Character = €"));
  t.sendKey("Escape");
  ASSERT_TRUE(t.waitForText("(Totaling €          0,00)"));

  // 0601 is 6 January; 2.845,60 is two thousand eight hundred and more.
  ASSERT_NO_FATAL_FAILURE(NewExpense(t, "0601", "2.845,60"));
  ASSERT_TRUE(t.waitForText("Note"));
  t.type("Miete");
  t.sendKey("Enter");
  ASSERT_TRUE(t.waitForText("SAVE? (Y/n)"));
  EXPECT_EQ(Cells(t, 10, 14, 8), "06.01." + kYY);
  EXPECT_EQ(Cells(t, 11, 14, 15), "€      2.845,60");
  t.sendKey("y");
  ASSERT_TRUE(t.waitForText("(Totaling €      2.845,60)"));
  EXPECT_EQ(Cells(t, 3, 5, 35), "06.01." + kYY + " €      2.845,60  RE  Miete");
  // Stored as the files always held it.
  EXPECT_EQ(ReadText(p.data() / (kYear + "CWL.DAT")),
            LedgerBytes("01-06-" + kYY, "RE", -28456000, "Miete"));
  EXPECT_EQ(static_cast<unsigned char>(ReadText(p.data() / "PERSONAL.DAT")[94]), 0xD5);

  // The search card.
  t.sendKey("F6");
  ASSERT_TRUE(t.waitForText("Find what?"));
  t.typeLine("miete");
  ASSERT_TRUE(t.waitForText("Searching For -> MIETE"));
  ASSERT_TRUE(t.waitForText("06.01." + kYY));
  EXPECT_EQ(Cells(t, 9, 19, 8), "06.01." + kYY);
  EXPECT_EQ(Cells(t, 11, 19, 15), "€      2.845,60");
  t.sendKey("Escape");
  ASSERT_TRUE(t.waitForText("records for all categories"));

  // A report into a file: today, the line item and the amounts in the
  // books' conventions, the euro as byte 0xD5 of code page 858.
  FullYearReportIntoFile(t, "out.txt");
  const std::string report = ReadText(p.data() / "out.txt");
  EXPECT_NE(report.find(TodayDayFirst().substr(0, 6) + kYear), std::string::npos) << report;
  EXPECT_NE(report.find("06.01." + kYY), std::string::npos) << report;
  EXPECT_NE(report.find("2.845,60"), std::string::npos) << report;
  EXPECT_NE(report.find('\xD5'), std::string::npos) << report;
  EXPECT_EQ(report.find("2,845.60"), std::string::npos) << report;
  p.quit();

  // The next start has the same conventions, from the file alone.
  p.start();
  ASSERT_TRUE(t.waitForText("(Totaling €      2.845,60)"));
  EXPECT_EQ(Cells(t, 3, 5, 35), "06.01." + kYY + " €      2.845,60  RE  Miete");
  p.quit();
}

TEST(Conventions, WithoutTheFileACommaThatGroupsNoThousandsIsRefusedAndTypedAgain) {
  COINSPRING_REQUIRE_TMUX();
  Program p("xterm-256color", "", Plain());
  WriteFile(p.data() / (kYear + "CATS.DAT"), "RERent            ");
  TmuxSession& t = p.launch();
  ASSERT_TRUE(t.waitForText("records for all categories"));
  t.startOutputLog();
  ASSERT_NO_FATAL_FAILURE(NewExpense(t, "", "850,00"));
  // The bell, and the field empty again for the amount.
  ASSERT_TRUE(t.waitUntil([&] { return t.bellsInOutput() == 1; }, "the bell"));
  ASSERT_TRUE(t.waitForKeysTaken());
  EXPECT_EQ(Cells(t, 11, 13, 17), "Amount           ");
  EXPECT_NE(Cells(t, 12, 13, 4), "Note");
  t.type("850.00");
  t.sendKey("Enter");
  ASSERT_TRUE(t.waitForText("Note"));
  t.type("Rent");
  t.sendKey("Enter");
  ASSERT_TRUE(t.waitForText("SAVE? (Y/n)"));
  t.sendKey("y");
  ASSERT_TRUE(t.waitForText("(Totaling $        850.00)"));
  EXPECT_EQ(ReadText(p.data() / (kYear + "CWL.DAT")),
            LedgerBytes(TodayInLedger(), "RE", -8500000, "Rent"));
  EXPECT_FALSE(std::filesystem::exists(p.data() / "COINSPRING.INI"));
  p.quit();
}

TEST(Conventions, TheFirstStartUnderAGermanLocaleKeepsItsConventionsAndTheEuro) {
  COINSPRING_REQUIRE_TMUX();
  Program p("xterm-256color", "", Locale("de_DE.UTF-8"));
  TmuxSession& t = p.tmux();
  p.start();
  ASSERT_TRUE(t.waitForText("Don't Forget..."));
  ASSERT_TRUE(t.waitForText("Today is: " + TodayDayFirst().substr(0, 6) + kYear));
  const std::string ini = ReadText(p.data() / "COINSPRING.INI");
  EXPECT_NE(ini.find("codepage = 858"), std::string::npos) << ini;
  EXPECT_NE(ini.find("dates = DMY"), std::string::npos) << ini;
  EXPECT_NE(ini.find("decimal-mark = ,"), std::string::npos) << ini;
  t.sendKey("x");
  ASSERT_TRUE(t.waitForText("(Totaling €          0,00)"));
  p.quit();
  EXPECT_EQ(static_cast<unsigned char>(ReadText(p.data() / "PERSONAL.DAT")[94]), 0xD5);

  // The folder keeps them under another locale: it is no new folder now.
  Program again("xterm-256color", "", Locale("C.UTF-8"));
  for (const char* name : {"COINSPRING.INI", "PERSONAL.DAT"})
    WriteFile(again.data() / name, ReadText(p.data() / name));
  again.start();
  ASSERT_TRUE(again.tmux().waitForText("Don't Forget..."));
  again.tmux().sendKey("x");
  ASSERT_TRUE(again.tmux().waitForText("(Totaling €          0,00)"));
  again.quit();
}

TEST(Conventions, TheFirstStartUnderAPlainLocaleKeepsTheDosConventionsAndMakesNoFile) {
  COINSPRING_REQUIRE_TMUX();
  Program p("xterm-256color", "", Locale("C.UTF-8"));
  TmuxSession& t = p.tmux();
  p.start();
  ASSERT_TRUE(t.waitForText("Don't Forget..."));
  ASSERT_TRUE(t.waitForText("Today is: " + TodayInLedger().substr(0, 6) + kYear));
  t.sendKey("x");
  ASSERT_TRUE(t.waitForText("(Totaling $          0.00)"));
  p.quit();
  EXPECT_FALSE(std::filesystem::exists(p.data() / "COINSPRING.INI"));
  EXPECT_EQ(ReadText(p.data() / "PERSONAL.DAT")[94], '$');
}

TEST(Conventions, TheEnvironmentWinsOverTheFileForOneRun) {
  COINSPRING_REQUIRE_TMUX();
  const std::string ledger = LedgerBytes("01-06-" + kYY, "RE", -28456000, "Miete");
  {
    Program p("xterm-256color", "", Plain({{"COINSPRING_DATES", "MDY"}}));
    WriteFile(p.data() / "COINSPRING.INI", kDayFirstComma858);
    WriteFile(p.data() / (kYear + "CWL.DAT"), ledger);
    TmuxSession& t = p.launch();
    ASSERT_TRUE(t.waitForText("records for all categories"));
    EXPECT_EQ(Cells(t, 3, 5, 24), "01-06-" + kYY + " $      2.845,60");
    p.quit();
    EXPECT_EQ(ReadText(p.data() / "COINSPRING.INI"), kDayFirstComma858);
  }
  Program p("xterm-256color", "", Plain());
  WriteFile(p.data() / "COINSPRING.INI", kDayFirstComma858);
  WriteFile(p.data() / (kYear + "CWL.DAT"), ledger);
  TmuxSession& t = p.launch();
  ASSERT_TRUE(t.waitForText("records for all categories"));
  EXPECT_EQ(Cells(t, 3, 5, 24), "06.01." + kYY + " $      2.845,60");
  p.quit();
}

TEST(Conventions, ADamagedFileIsToldWithItsLineAndTheProgramDoesNotStart) {
  COINSPRING_REQUIRE_TMUX();
  Program p("xterm-256color", "", Plain());
  WriteFile(p.data() / "COINSPRING.INI", "dates = DMY\ncolour = red\n");
  TmuxSession& t = p.launch();
  ASSERT_TRUE(t.waitForText("coinspring: COINSPRING.INI line 2: unknown key \"colour\""));
  p.expectShellUsable("1");
  EXPECT_EQ(t.screen().find("records for all categories"), std::string::npos);
  EXPECT_EQ(ReadText(p.data() / "COINSPRING.INI"), "dates = DMY\ncolour = red\n");

  // So is a variable of a value that names nothing.
  Program q("xterm-256color", "", Plain({{"COINSPRING_DATES", "YMD"}}));
  q.launch();
  ASSERT_TRUE(q.tmux().waitForText("coinspring: COINSPRING_DATES must be MDY or DMY, not \"YMD\""));
  q.expectShellUsable("1");
}

TEST(Conventions, TheSetupScreenWritesTheFileAndRefusesACodePageThatWouldChangeTheCurrency) {
  COINSPRING_REQUIRE_TMUX();
  Program p("xterm-256color", "", Plain());
  WriteFile(p.data() / (kYear + "CWL.DAT"), LedgerBytes("01-06-" + kYY, "RE", -28456000, "Miete"));
  TmuxSession& t = p.launch();
  ASSERT_TRUE(t.waitForText("records for all categories"));
  t.sendKey("F10");
  ASSERT_TRUE(t.waitForText("F2 Conventions: dates MM-DD-YY, amounts 1,234.56, code page 437"));
  t.sendKey("F2");
  ASSERT_TRUE(t.waitForText("Conventions of the books, kept in COINSPRING.INI"));
  // Dates, then the decimal mark.
  t.sendKeys({"Down", "Enter"});
  ASSERT_TRUE(t.waitForText("DD.MM.YY, typed DDMM"));
  t.sendKeys({"Down", "Down", "Enter"});
  ASSERT_TRUE(t.waitForText(", as in 1.234,56"));
  const std::string ini = ReadText(p.data() / "COINSPRING.INI");
  EXPECT_NE(ini.find("dates = DMY"), std::string::npos) << ini;
  EXPECT_NE(ini.find("decimal-mark = ,"), std::string::npos) << ini;
  EXPECT_NE(ini.find("codepage = 437"), std::string::npos) << ini;
  t.sendKey("Escape");
  ASSERT_TRUE(t.waitForText("F2 Conventions: dates DD.MM.YY, amounts 1.234,56, code page 437"));

  // The cent sign of 437 is another letter in 858: the code page stays.
  t.sendKeys({"Down", "Down", "Down", "Enter"});
  t.type("¢");
  t.sendKey("Enter");
  ASSERT_TRUE(t.waitForText("Currency Character = ¢"));
  t.sendKey("F2");
  ASSERT_TRUE(t.waitForText("Conventions of the books, kept in COINSPRING.INI"));
  t.sendKey("Enter");
  ASSERT_TRUE(t.waitForText("Code page 437 kept: the currency character \"¢\""));
  EXPECT_TRUE(t.waitForText("would read as another character in code page 858."));
  t.sendKey("x");
  ASSERT_TRUE(t.waitForTextGone("Code page 437 kept"));
  EXPECT_NE(ReadText(p.data() / "COINSPRING.INI").find("codepage = 437"), std::string::npos);
  t.sendKeys({"Escape", "Escape"});
  // The main screen takes the new conventions at once.
  ASSERT_TRUE(t.waitForText("records for all categories"));
  ASSERT_TRUE(t.waitForText("(Totaling ¢      2.845,60)"));
  EXPECT_EQ(Cells(t, 3, 5, 24), "06.01." + kYY + " ¢      2.845,60");
  p.quit();
}

}  // namespace
}  // namespace coinspring::e2e
