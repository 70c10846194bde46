// The books' conventions set from the program: F2 on the setup screen, each
// line stepped and written to COINSPRING.INI at once, the screens taking the
// change, the environment still winning for the run, and the code page kept
// while the settings hold a byte it would change.
#include "settings/conventions_screen.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <map>
#include <string>

#include "ledger/conventions_file.h"
#include "settings/settings_fixture.h"
#include "settings/setup_screen.h"

namespace coinspring {
namespace {

using test::FileOp;

Environment EnvOf(std::map<std::string, std::string> vars) {
  return [vars = std::move(vars)](const std::string& name) -> std::optional<std::string> {
    const auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

class ConventionsScreenTest : public test::SettingsFileTest {
 protected:
  std::filesystem::path Ini() const { return dir.path() / "COINSPRING.INI"; }
  std::string IniText() const {
    const std::vector<std::uint8_t> bytes = FileBytes("COINSPRING.INI");
    return std::string(bytes.begin(), bytes.end());
  }
  void WriteIni(const std::string& text) {
    WriteFile(Ini(), text);
    session.conventions = ResolveConventions(ReadConventionsFile(files, Ini()), env);
  }
  static void WriteFile(const std::filesystem::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
  }
  // Points at a line of the conventions (7 code page, 8 dates, 9 decimal
  // mark) from the top one and chooses it.
  void Step(int row) {
    for (int r = 7; r < row; ++r) console.press(Ext(scan::Down));
    console.press(kEnter);
  }
  ConventionsSettings Kept() const { return ReadConventionsFile(SystemFileOps(), Ini()); }

  Environment env = EnvOf({});
};

TEST_F(ConventionsScreenTest, F2OnTheSetupScreenOpensTheConventionsWhichGoBackWithEsc) {
  EXPECT_THROW(SetupScreen(session, env), ScriptExhausted);
  EXPECT_EQ(console.text(23, 10, 64),
            "F2 Conventions: dates MM-DD-YY, amounts 1,234.56, code page 437 ");
  console.press(Ext(scan::F2));
  EXPECT_THROW(SetupScreen(session, env), ScriptExhausted);
  EXPECT_EQ(console.text(5, 7, 50), " Conventions of the books, kept in COINSPRING.INI ");
  EXPECT_EQ(console.text(7, 9, 38), "Code page    : 437, the PC's own      ");
  EXPECT_EQ(console.text(8, 9, 38), "Dates        : MM-DD-YY, typed MMDD   ");
  EXPECT_EQ(console.text(9, 9, 38), "Decimal mark : . as in 1,234.56       ");
  EXPECT_EQ(console.cell(7, 7).ch, 16);
  // Esc goes back to the setup screen, which Esc leaves; nothing written.
  console.press({Ext(scan::F2), kEsc, kEsc});
  SetupScreen(session, env);
  EXPECT_EQ(console.pendingKeys(), 0u);
  EXPECT_FALSE(std::filesystem::exists(Ini()));
  EXPECT_FALSE(Wrote());
}

TEST_F(ConventionsScreenTest, EachLineStepsItsValueAndTheFileAndTheScreensTakeItAtOnce) {
  struct Case {
    int row;
    ConventionsSettings kept;
    Conventions inForce;
    const char* hint;
  } const cases[] = {
      {8,
       {CodePage::Cp437, DateOrder::DMY, DecimalMark::Point},
       {CodePage::Cp437, DateOrder::DMY, DecimalMark::Point},
       "F2 Conventions: dates DD.MM.YY, amounts 1,234.56, code page 437"},
      {9,
       {CodePage::Cp437, DateOrder::DMY, DecimalMark::Comma},
       {CodePage::Cp437, DateOrder::DMY, DecimalMark::Comma},
       "F2 Conventions: dates DD.MM.YY, amounts 1.234,56, code page 437"},
      {7,
       {CodePage::Cp858, DateOrder::DMY, DecimalMark::Comma},
       {CodePage::Cp858, DateOrder::DMY, DecimalMark::Comma},
       "F2 Conventions: dates DD.MM.YY, amounts 1.234,56, code page 858"},
      {8,
       {CodePage::Cp858, DateOrder::MDY, DecimalMark::Comma},
       {CodePage::Cp858, DateOrder::MDY, DecimalMark::Comma},
       "F2 Conventions: dates MM-DD-YY, amounts 1.234,56, code page 858"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hint);
    console.press(Ext(scan::F2));
    Step(c.row);
    console.press({kEsc, kEsc});
    SetupScreen(session, env);
    EXPECT_EQ(console.pendingKeys(), 0u);
    EXPECT_EQ(Kept(), c.kept);
    EXPECT_EQ(session.conventions, c.inForce);
    EXPECT_EQ(console.codePage(), c.inForce.codePage);
    EXPECT_EQ(console.text(23, 10, 63), c.hint);
  }
  // The file says what its keys mean, and the settings file is untouched.
  EXPECT_EQ(IniText().front(), '#');
  EXPECT_EQ(FileBytes("PERSONAL.DAT"), stored);
}

TEST_F(ConventionsScreenTest, AChangeKeepsTheUsersLinesOfTheFile) {
  WriteIni("# kept with the books\ndates = DMY   # day first\n");
  console.press(Ext(scan::F2));
  Step(9);
  console.press(kEsc);
  ConventionsScreen(session, env);
  EXPECT_EQ(IniText(),
            "# kept with the books\ndates = DMY   # day first\ncodepage = 437\ndecimal-mark = ,\n");
}

TEST_F(ConventionsScreenTest, TheEnvironmentStillWinsForTheRunAndTheLineSaysSo) {
  env = EnvOf({{"COINSPRING_DATES", "DMY"}, {"COINSPRING_CODEPAGE", "858"}});
  WriteIni("dates = MDY\n");
  ASSERT_EQ(session.conventions.dates, DateOrder::DMY);
  EXPECT_THROW(ConventionsScreen(session, env), ScriptExhausted);
  EXPECT_EQ(console.text(7, 48, 25), "* COINSPRING_CODEPAGE=858");
  EXPECT_EQ(console.text(8, 9, 65),
            "Dates        : MM-DD-YY, typed MMDD    * COINSPRING_DATES=DMY    ");
  EXPECT_EQ(console.text(9, 48, 10), std::string(10, ' '));
  EXPECT_EQ(console.text(13, 9, 38), "* in force for this run, over the file");

  // The file takes DMY: now both agree and the note goes.
  Step(8);
  EXPECT_THROW(ConventionsScreen(session, env), ScriptExhausted);
  EXPECT_EQ(Kept().dates, DateOrder::DMY);
  EXPECT_EQ(session.conventions.dates, DateOrder::DMY);
  EXPECT_EQ(console.text(8, 48, 20), std::string(20, ' '));
  // Back to MDY in the file; the run keeps DMY.
  Step(8);
  console.press(kEsc);
  ConventionsScreen(session, env);
  EXPECT_EQ(Kept().dates, DateOrder::MDY);
  EXPECT_EQ(session.conventions.dates, DateOrder::DMY);
  // The file's code page goes to 858 too, which the run used already.
  Step(7);
  console.press(kEsc);
  ConventionsScreen(session, env);
  EXPECT_EQ(Kept().codePage, CodePage::Cp858);
  EXPECT_EQ(session.conventions.codePage, CodePage::Cp858);
}

// A new folder that could not keep the locale's conventions in a file runs
// on them all the same: the line says so without naming a variable.
TEST_F(ConventionsScreenTest, ARunOnConventionsTheFileLacksSaysSoWithoutAVariable) {
  session.conventions.decimalMark = DecimalMark::Comma;
  EXPECT_THROW(ConventionsScreen(session, env), ScriptExhausted);
  EXPECT_EQ(console.text(9, 48, 14), "* this run: , ");
  EXPECT_EQ(console.text(8, 48, 14), std::string(14, ' '));
}

TEST_F(ConventionsScreenTest, TheCodePageStaysWhileTheSettingsHoldAByteItWouldChange) {
  struct Case {
    const char* name;
    std::uint8_t currency;
    CodePage from;
    const char* told;  // empty: the change is made
  } const cases[] = {
      // 0xD5 is the euro sign in 858 and a frame piece in 437.
      {"Tester", 0xD5, CodePage::Cp858, "Code page 858 kept: the currency character \"\xD5\""},
      {"Tester", 0xD5, CodePage::Cp437, "Code page 437 kept: the currency character \"\xD5\""},
      // 0x9B is the cent sign in 437 and "o" with a stroke in 858.
      {"J\x9Brgen", '$', CodePage::Cp437, "Code page 437 kept: the user name holds \"\x9B\""},
      // The pound sign and "u" with two dots are the same bytes in both.
      {"M\x81ller", 0x9C, CodePage::Cp437, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.told);
    PersonalRecord r = PersonalRecord::NewFile("03-01-2026");
    r.setUserName(c.name);
    r.setCurrency(c.currency);
    Store(r);
    WriteIni(c.from == CodePage::Cp858 ? "codepage = 858\n" : "codepage = 437\n");
    const std::string before = IniText();
    const int beeps = console.beeps();
    console.press(Ext(scan::F2));
    Step(7);
    if (*c.told != '\0') console.press(Ch('x'));  // the box
    console.press({kEsc, kEsc});
    console.clear(7, 0);
    SetupScreen(session, env);
    EXPECT_EQ(console.pendingKeys(), 0u);
    if (*c.told == '\0') {
      EXPECT_EQ(Kept().codePage, CodePage::Cp858);
      EXPECT_EQ(console.codePage(), CodePage::Cp858);
      continue;
    }
    EXPECT_EQ(IniText(), before);
    EXPECT_EQ(session.conventions.codePage, c.from);
    EXPECT_EQ(console.beeps() - beeps, 1);
  }
}

TEST_F(ConventionsScreenTest, TheRefusalSaysWhichCharacter) {
  PersonalRecord r = PersonalRecord::NewFile("03-01-2026");
  r.setCurrency(0xD5);
  Store(r);
  WriteIni("codepage = 858\n");
  console.setCodePage(CodePage::Cp858);
  Step(7);
  EXPECT_THROW(ConventionsScreen(session, env), ScriptExhausted);
  EXPECT_EQ(console.text(17, 9, 45), "Code page 858 kept: the currency character \"\xD5");
  EXPECT_EQ(console.text(18, 9, 61),
            "would read as another character in code page 437.            ");
  EXPECT_EQ(console.text(19, 9, 36), "Change it in the setup screen first.");
}

TEST_F(ConventionsScreenTest, AFileThatDoesNotReadOrCannotBeWrittenIsToldAndNothingChanges) {
  WriteIni("dates = DMY\n");
  WriteFile(Ini(), "dates = DMY\ndates = MDY\n");
  console.press(Ch('x'));  // the failure box
  ConventionsScreen(session, env);
  EXPECT_NE(console.find("COINSPRING.INI line 2").first, 0) << console.dump();
  EXPECT_EQ(IniText(), "dates = DMY\ndates = MDY\n");
  EXPECT_EQ(console.pendingKeys(), 0u);

  WriteIni("dates = DMY\n");
  files.Fail(FileOp::Rename, 1, EACCES);
  Step(9);
  console.press({Ch('x'), kEsc});
  ConventionsScreen(session, env);
  EXPECT_EQ(console.pendingKeys(), 0u);
  EXPECT_EQ(IniText(), "dates = DMY\n");
  EXPECT_EQ(session.conventions.decimalMark, DecimalMark::Point);
}

TEST_F(ConventionsScreenTest, DayFirstBooksShowAndTakeAReminderDateDayFirst) {
  WriteIni("dates = DMY\n");
  EXPECT_THROW(SetupScreen(session, env), ScriptExhausted);
  EXPECT_EQ(console.text(11, 10, 20), "Remember: 00.00.0000");
  console.clear(7, 0);
  for (int r = 3; r < 11; ++r) console.press(Ext(scan::Down));
  console.press(kEnter);
  EXPECT_THROW(SetupScreen(session, env), ScriptExhausted);
  EXPECT_EQ(console.text(4, 12, 53), " NOTE: Reminder DATE must be in format DD.MM.YYYY    ");
  EXPECT_EQ(console.text(11, 20, 10), "00.00.0000");

  // Typed day first, kept month first; other text is kept as typed.
  struct Case {
    const char* typed;
    const char* kept;
  } const cases[] = {
      {"24.12.2026", "12-24-2026"}, {"01.02.27", "02-01-27  "}, {"07", "07        "}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    for (int r = 3; r < 11; ++r) console.press(Ext(scan::Down));
    console.press(kEnter);
    for (int i = 0; i < 10; ++i) console.press(Ext(scan::Del));
    console.type(c.typed).press({kEnter, kEnter, kEsc});
    SetupScreen(session, env);
    EXPECT_EQ(console.pendingKeys(), 0u);
    EXPECT_EQ(session.personal.reminderDate(1), c.kept);
  }
  EXPECT_EQ(console.text(11, 10, 20), "Remember: 07        ");
}

}  // namespace
}  // namespace coinspring
