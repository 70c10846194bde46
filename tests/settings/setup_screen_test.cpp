#include "settings/setup_screen.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "app/main_screen.h"
#include "ledger/record_file.h"
#include "settings/settings_fixture.h"

namespace coinspring {
namespace {

using test::FileOp;

class SetupScreenTest : public test::SettingsFileTest {
 protected:
  SetupScreenTest() {
    PersonalRecord r = PersonalRecord::NewFile("03-01-2026");
    r.setUserName("Tester");
    Store(r);
  }

  // Points at a row of the list from the top row and chooses it.
  void Choose(int row) {
    for (int r = 3; r < row; ++r) console.press(Ext(scan::Down));
    console.press(kEnter);
  }
  // Runs the screen to the end of a script that leaves it.
  void Run() {
    SetupScreen(session);
    EXPECT_EQ(console.pendingKeys(), 0u);
  }
  // Runs the screen until the script runs out, to look at it there.
  void RunToEndOfScript() { EXPECT_THROW(SetupScreen(session), ScriptExhausted); }
  // Keys that delete a field's text from the cursor on.
  void DeleteChars(int n) {
    for (int i = 0; i < n; ++i) console.press(Ext(scan::Del));
  }
};

TEST_F(SetupScreenTest, EveryLineAtItsRowAndColumn) {
  RunToEndOfScript();
  // The frame and its shadow.
  EXPECT_EQ(console.cell(2, 6).ch, 201);
  EXPECT_EQ(console.cell(2, 72).ch, 187);
  EXPECT_EQ(console.cell(21, 6).ch, 200);
  EXPECT_EQ(console.cell(21, 72).ch, 188);
  EXPECT_EQ(console.cell(12, 6).ch, 186);
  for (auto [row, col] : {std::pair{22, 7}, {22, 72}, {3, 73}, {22, 73}})
    EXPECT_EQ(console.cell(row, col).ch, 176) << row << "," << col;
  EXPECT_NE(console.cell(2, 73).ch, 176);

  EXPECT_EQ(console.text(3, 10, 48), "Current User name: " + Padded("Tester", 28) + " ");
  EXPECT_EQ(console.text(5, 10, 22), "Current passcode :  0 ");
  EXPECT_EQ(console.text(6, 10, 23), "Currency Character = $ ");
  EXPECT_EQ(console.text(7, 10, 22), "Change Screen Colors? ");
  EXPECT_EQ(console.text(9, 10, 51), "Scratch File Path : " + std::string(31, ' '));
  EXPECT_EQ(console.text(10, 10, 35), "Show Reminders on Start-Up? Always ");
  EXPECT_EQ(console.text(11, 10, 62),
            "Remember: 00-00-0000 " + Padded("your mom's birthday (for example)", 40) + " ");
  // Unwritten slots (zero bytes) show as blanks.
  for (int row = 12; row <= 20; ++row)
    EXPECT_EQ(console.text(row, 10, 62), "Remember: " + std::string(52, ' ')) << row;
  // Rows 4 and 8 are empty lines; the screen around the box is cleared.
  EXPECT_EQ(console.text(4, 7, 65), std::string(65, ' '));
  EXPECT_EQ(console.text(8, 7, 65), std::string(65, ' '));
  EXPECT_EQ(console.text(1), std::string(80, ' '));
  EXPECT_EQ(console.text(24), std::string(80, ' '));
  // Grey on black; the pointer white on black in column 8 of row 3.
  EXPECT_EQ(Fg(3, 10), 7);
  EXPECT_EQ(Bg(3, 10), 0);
  EXPECT_EQ(Fg(11, 30), 7);
  EXPECT_EQ(console.cell(3, 8).ch, 16);
  EXPECT_EQ(Fg(3, 8), 15);
  EXPECT_EQ(Bg(3, 8), 0);
}

TEST_F(SetupScreenTest, ASetPasscodeShowsAsFourAsterisksWhateverItsValue) {
  for (int code : {1234, 7, 9999, -5, 1}) {
    PersonalRecord r = session.personal;
    r.setPasscode(static_cast<std::int16_t>(code));
    Store(r);
    RunToEndOfScript();
    EXPECT_EQ(console.text(5, 10, 25), "Current passcode :  **** ") << code;
    EXPECT_EQ(console.text(5).find_first_of("0123456789"), std::string::npos) << code;
  }
}

TEST_F(SetupScreenTest, TheTypedPasscodeIsStoredAsItsNumber) {
  struct Case {
    const char* typed;
    Key end;
    int stored;
    const char* shown;
  } cases[] = {
      {"0012", kEnter, 12, " ****"},
      {"1.5", kEnter, 2, " ****"},
      {"2.5", kEnter, 2, " ****"},
      {"9999", kEnter, 9999, " ****"},
      {"-3", kEnter, -3, " ****"},
      {"0", kEnter, 0, " 0   "},
      // Enter or Esc at once on the first change of a visit: no passcode.
      {"", kEnter, 0, " 0   "},
      {"", kEsc, 0, " 0   "},
      {".", kEnter, 0, " 0   "},
      // Letters and blanks are not taken by the numeric field.
      {"4a 2", kEnter, 42, " ****"},
  };
  for (const Case& c : cases) {
    PersonalRecord r = session.personal;
    r.setPasscode(4321);
    Store(r);
    Choose(5);
    console.type(c.typed).press(c.end).press(kEsc);
    Run();
    EXPECT_EQ(FileBytes("PERSONAL.DAT"), StoredWith(31, Le16(c.stored))) << c.typed;
    EXPECT_EQ(session.personal.passcode(), c.stored) << c.typed;
    EXPECT_EQ(console.text(5, 29, 5), c.shown) << c.typed;
  }
}

TEST_F(SetupScreenTest, ThePasscodeIsTypedUnseenUnderItsNote) {
  Choose(5);
  console.type("2468");
  RunToEndOfScript();
  // The note box, white on black with its shadow.
  EXPECT_EQ(console.cell(6, 8).ch, 201);
  EXPECT_EQ(console.cell(11, 68).ch, 188);
  EXPECT_EQ(console.cell(12, 9).ch, 176);
  EXPECT_EQ(Fg(7, 12), 15);
  EXPECT_EQ(console.text(7, 12, 53), " NOTE: make passcode of numbers 0 through 9 ONLY.    ");
  EXPECT_EQ(console.text(8, 12, 53), " Maximum of 4 characters long, no spaces. (ie: 1234) ");
  EXPECT_EQ(console.text(9, 12, 53), " NOTE: Set Passcode to <zero> to skip upon start-up. ");
  EXPECT_EQ(console.text(10, 12, 53), " If forgotten, delete the file -> PERSONAL.DAT.      ");
  // The field at row 5, column 29 is black on black.
  for (int col = 29; col <= 32; ++col) {
    EXPECT_EQ(Fg(5, col), 0) << col;
    EXPECT_EQ(Bg(5, col), 0) << col;
  }

  // Once it is written the digits are nowhere on the screen.
  Choose(5);
  console.type("2468").press(kEnter);
  RunToEndOfScript();
  EXPECT_EQ(console.find("2468"), (std::pair<int, int>{0, 0}));
  EXPECT_EQ(console.text(5, 29, 5), " ****");
  EXPECT_EQ(session.personal.passcode(), 2468);
}

TEST_F(SetupScreenTest, APasscodeChangeStartsWithWhatWasTypedAtTheLastOneOfTheVisit) {
  // In one visit: 12, then Enter at once keeps 12.
  Choose(5);
  console.type("12").press(kEnter);
  Choose(5);
  console.press({kEnter, kEsc});
  Run();
  EXPECT_EQ(session.personal.passcode(), 12);
  EXPECT_EQ(FileBytes("PERSONAL.DAT"), StoredWith(31, Le16(12)));
  // A new visit starts empty: Enter at once removes the passcode.
  Choose(5);
  console.press({kEnter, kEsc});
  Run();
  EXPECT_EQ(session.personal.passcode(), 0);
  EXPECT_EQ(FileBytes("PERSONAL.DAT"), stored);
}

TEST_F(SetupScreenTest, TheUserNameIsEditedInPlaceAndWrittenAtOnce) {
  Choose(3);
  RunToEndOfScript();
  // The field starts with the stored name, white on black, cursor at its start.
  EXPECT_EQ(console.text(3, 29, 28), Padded("Tester", 28));
  EXPECT_EQ(Fg(3, 29), 15);
  EXPECT_EQ(console.cursorState().row, 3);
  EXPECT_EQ(console.cursorState().col, 29);

  Choose(3);
  console.type("Ann");
  DeleteChars(3);
  console.press(kEnter);
  RunToEndOfScript();
  EXPECT_EQ(FileBytes("PERSONAL.DAT"), StoredWith(0, Padded("Ann", 28)));
  EXPECT_EQ(session.userName(), Padded("Ann", 28));
  EXPECT_EQ(console.text(3, 10, 47), "Current User name: " + Padded("Ann", 28));

  // A name fills the field's 28 characters; an empty one is stored blank.
  Choose(3);
  console.type("Bartholomew Fitzgerald-Smyth").press({kEnter, kEsc});
  Run();
  EXPECT_EQ(FileBytes("PERSONAL.DAT"), StoredWith(0, "Bartholomew Fitzgerald-Smyth"));
  Choose(3);
  DeleteChars(28);
  console.press({kEnter, kEsc});
  Run();
  EXPECT_EQ(FileBytes("PERSONAL.DAT"), StoredWith(0, std::string(28, ' ')));
}

TEST_F(SetupScreenTest, TheCurrencyCharacterIsAnyCharacterOfTheCodePage) {
  struct Case {
    Key key;
    std::uint8_t stored;
  } cases[] = {
      {Key::Char(156), 156},  // the pound sign
      {Key::Char(157), 157},  // the yen sign
      {Ch('#'), '#'},
      {Ext(scan::Del), ' '},  // emptied: a blank
  };
  for (const Case& c : cases) {
    Choose(6);
    console.press({c.key, kEnter});
    RunToEndOfScript();
    EXPECT_EQ(FileBytes("PERSONAL.DAT"),
              StoredWith(94, std::string(1, static_cast<char>(c.stored))));
    EXPECT_EQ(session.currency(), c.stored);
    EXPECT_EQ(console.cell(6, 31).ch, c.stored);
  }
}

TEST_F(SetupScreenTest, TheScratchPathLineEntryEchoesWhatIsTyped) {
  PersonalRecord r = session.personal;
  r.setScratchPathField("old/");
  Store(r);
  Choose(9);
  console.type("/tmp/wx").press(kBackspace).type("ork/");
  RunToEndOfScript();
  // The note box over rows 17 to 23.
  EXPECT_EQ(console.cell(17, 8).ch, 201);
  EXPECT_EQ(console.text(18, 12, 53), " This program makes extensive use of temporary files.");
  EXPECT_EQ(console.text(19, 12, 53), " If you have a RAM drive set up, try using it for    ");
  EXPECT_EQ(console.text(20, 12, 53), " handling these Scratch Files. Save wear and tear on ");
  EXPECT_EQ(console.text(21, 12, 53), " your hard disk!                                     ");
  EXPECT_EQ(console.text(22, 12, 54), " Format: [drive letter]:\\ (ie: D:\\) * See the manual *");
  // The entry started empty at column 30 and shows what was typed.
  EXPECT_EQ(console.text(9, 30, 30), Padded("/tmp/work/", 30));
  EXPECT_EQ(console.cursorState().col, 40);
  EXPECT_TRUE(console.cursorState().visible);

  Choose(9);
  console.type("sub/").press(kEnter);
  RunToEndOfScript();
  EXPECT_EQ(FileBytes("PERSONAL.DAT"), StoredWith(63, Padded("sub/", 30)));
  EXPECT_EQ(session.scratchPath(), "sub/");
  EXPECT_EQ(session.scratchFile("tempcont.$$$"), dir.path() / "sub/tempcont.$$$");
  EXPECT_EQ(console.text(9, 10, 50), "Scratch File Path : " + Padded("sub/", 30));
}

TEST_F(SetupScreenTest, TheScratchPathTakesThirtyCharactersAndEscKeepsTheOldOne) {
  Choose(9);
  console.type(std::string(31, 'a')).press({kEnter, kEsc});
  Run();
  EXPECT_EQ(console.beeps(), 1);
  EXPECT_EQ(FileBytes("PERSONAL.DAT"), StoredWith(63, std::string(30, 'a')));
  EXPECT_EQ(session.scratchPath(), std::string(30, 'a'));

  files.ClearCalls();
  Choose(9);
  console.type("elsewhere/").press({kEsc, kEsc});
  Run();
  EXPECT_FALSE(Wrote());
  EXPECT_EQ(session.scratchPath(), std::string(30, 'a'));

  // Enter at once empties it: work files go to the data directory.
  Choose(9);
  console.press({kEnter, kEsc});
  Run();
  EXPECT_EQ(FileBytes("PERSONAL.DAT"), stored);
  EXPECT_EQ(session.scratchFile("tempcont.$$$"), dir.path() / "tempcont.$$$");
}

TEST_F(SetupScreenTest, AScratchPathThatNamesNoDirectoryFailsTheNextWorkFileWithPathNotFound) {
  Choose(9);
  console.type("nowhere/").press({kEnter, kEsc});
  Run();
  EXPECT_EQ(FileBytes("PERSONAL.DAT"), StoredWith(63, Padded("nowhere/", 30)));
  const std::vector<LedgerRecord> records = {test::Entry("03-02-26", "FO", -500)};
  try {
    ReplaceLedger(session.files, session.scratchFile("tempcont.$$$"), records, "tempcont.$$$");
    FAIL() << "a work file under a missing directory was written";
  } catch (const StoreError& e) {
    EXPECT_STREQ(e.what(), "Path not found");
  }

  // Typed with blanks around it, it is used without them.
  std::filesystem::create_directory(dir.path() / "scratch");
  Choose(9);
  console.type("  scratch/  ").press({kEnter, kEsc});
  Run();
  ReplaceLedger(session.files, session.scratchFile("tempcont.$$$"), records, "tempcont.$$$");
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "scratch" / "tempcont.$$$"));
}

TEST_F(SetupScreenTest, TheReminderModeCyclesAlwaysOnNewMonthNever) {
  struct Step {
    std::int16_t stored;
    const char* label;
  } steps[] = {{2, "On New Month"}, {1, "Never       "}, {0, "Always      "}, {2, "On New Month"}};
  for (const Step& step : steps) {
    Choose(10);
    console.press(kEsc);
    Run();
    EXPECT_EQ(FileBytes("PERSONAL.DAT"), StoredWith(628, Le16(step.stored)));
    EXPECT_EQ(console.text(10, 38, 12), step.label);
  }
  // Three choices in one visit come back to the start.
  Choose(10);
  Choose(10);
  Choose(10);
  console.press(kEsc);
  Run();
  EXPECT_EQ(FileBytes("PERSONAL.DAT"), StoredWith(628, Le16(2)));

  // A mode the program does not know works as "On New Month" and steps as it.
  PersonalRecord r = session.personal;
  r.setReminderMode(7);
  Store(r);
  RunToEndOfScript();
  EXPECT_EQ(console.text(10, 38, 12), "On New Month");
  Choose(10);
  console.press(kEsc);
  Run();
  EXPECT_EQ(FileBytes("PERSONAL.DAT"), StoredWith(628, Le16(1)));
}

TEST_F(SetupScreenTest, AReminderTakesItsDateAndThenItsText) {
  Choose(11);
  RunToEndOfScript();
  // The note box over rows 3 to 8; the date field starts with the stored date.
  EXPECT_EQ(console.cell(3, 8).ch, 201);
  EXPECT_EQ(console.text(4, 12, 53), " NOTE: Reminder DATE must be in format MM-DD-YYYY    ");
  EXPECT_EQ(console.text(5, 12, 53), " (however, only the first two characters (month) are ");
  EXPECT_EQ(console.text(6, 12, 53), " used by the program to remind you of things).       ");
  EXPECT_EQ(console.text(7, 12, 53), " * See the manual for more information *             ");
  EXPECT_EQ(console.cursorState().row, 11);
  EXPECT_EQ(console.cursorState().col, 20);

  Choose(11);
  console.type("12-25-2026").press(kEnter);
  DeleteChars(40);
  console.type("Buy a gift").press({kEnter, kEsc});
  Run();
  EXPECT_EQ(FileBytes("PERSONAL.DAT"), StoredWith(128, "12-25-2026" + Padded("Buy a gift", 40)));
  EXPECT_EQ(console.text(11, 10, 61), "Remember: 12-25-2026 " + Padded("Buy a gift", 40));

  // An unwritten slot is edited as it shows, in blanks; the date field takes
  // only digits, "." and "-", and whatever it holds is stored.
  std::vector<std::uint8_t> before = FileBytes("PERSONAL.DAT");
  Choose(12);
  console.type("a04-0x1.").press(kEnter).type("Taxes").press({kEnter, kEsc});
  Run();
  std::vector<std::uint8_t> expected = before;
  const std::string slot2 = Padded("04-01.", 10) + Padded("Taxes", 40);
  std::copy(slot2.begin(), slot2.end(), expected.begin() + 178);
  EXPECT_EQ(FileBytes("PERSONAL.DAT"), expected);

  // Slot 10 is the last row, reached by Up from the top; Esc in the date
  // field keeps what was typed and goes on to the text.
  before = FileBytes("PERSONAL.DAT");
  console.press({Ext(scan::Up), kEnter}).type("07").press(kEsc).type("Renew").press(kEsc);
  console.press(kEsc);
  Run();
  expected = before;
  const std::string slot10 = Padded("07", 10) + Padded("Renew", 40);
  std::copy(slot10.begin(), slot10.end(), expected.begin() + 128 + 9 * 50);
  EXPECT_EQ(FileBytes("PERSONAL.DAT"), expected);
  EXPECT_EQ(console.text(20, 10, 26), "Remember: 07         Renew");
}

TEST_F(SetupScreenTest, EmptyRowsAndOtherCommandKeysOnlyRedraw) {
  RunToEndOfScript();
  const std::string first = console.dump();
  Choose(4);
  Choose(8);
  for (Key k : {Ext(scan::F1), Ext(scan::F10), kTab, Ch(' '), Ch('h'), Ext(scan::PgDn),
                Ext(scan::Home), Ext(scan::Ins), Ext(scan::Del), Ext(scan::Right), Ch('x')})
    console.press(k);
  RunToEndOfScript();
  EXPECT_EQ(console.dump(), first);
  EXPECT_EQ(console.cell(3, 8).ch, 16);
  EXPECT_FALSE(Wrote());
  EXPECT_EQ(FileBytes("PERSONAL.DAT"), stored);
}

TEST_F(SetupScreenTest, EscOrLeftGoesBack) {
  for (Key k : {kEsc, Ext(scan::Left)}) {
    console.press(k);
    Run();
  }
  EXPECT_FALSE(Wrote());
}

TEST_F(SetupScreenTest, AWriteThatFailsIsToldAndTheScreenGoesOn) {
  files.Fail(FileOp::Rename, 1, EACCES);
  Choose(3);
  console.type("Ann");
  DeleteChars(3);
  console.press(kEnter);
  RunToEndOfScript();
  EXPECT_NE(console.find("Permission denied").first, 0) << console.dump();
  EXPECT_NE(console.find("PERSONAL.DAT").first, 0);
  EXPECT_EQ(console.beeps(), 1);
  EXPECT_EQ(FileBytes("PERSONAL.DAT"), stored);
  EXPECT_EQ(session.userName(), Padded("Tester", 28));

  // After a key the screen is drawn again, the setting as it is on disk, and
  // the next change is written.
  files.Fail(FileOp::Rename, 1, EACCES);
  Choose(3);
  console.type("Ann");
  DeleteChars(3);
  console.press({kEnter, Ch('x')});
  RunToEndOfScript();
  EXPECT_EQ(console.find("Permission denied").first, 0);
  EXPECT_EQ(console.text(3, 29, 28), Padded("Tester", 28));
  EXPECT_EQ(console.cell(3, 8).ch, 16);
  Choose(3);
  console.type("Ann");
  DeleteChars(3);
  console.press({kEnter, kEsc});
  Run();
  EXPECT_EQ(FileBytes("PERSONAL.DAT"), StoredWith(0, Padded("Ann", 28)));

  // A passcode whose write fails is not set, and its digits are not left on
  // the screen behind the box, not even black on black.
  files.Fail(FileOp::Rename, 1, EACCES);
  Choose(5);
  console.type("1357").press(kEnter);
  RunToEndOfScript();
  EXPECT_NE(console.find("Permission denied").first, 0);
  EXPECT_EQ(console.find("1357"), (std::pair<int, int>{0, 0}));
  EXPECT_EQ(session.personal.passcode(), 0);
  EXPECT_EQ(FileBytes("PERSONAL.DAT"), StoredWith(0, Padded("Ann", 28)));
}

TEST_F(SetupScreenTest, TheColoursLineOpensTheColourScreenAndComesBack) {
  Choose(7);
  RunToEndOfScript();
  EXPECT_EQ(console.text(24, 27, 26), "Screen Color Configuration");

  // Colours changed and left with Esc are in use for this run only: a later
  // change of the settings writes the stored colours, not these.
  Choose(7);
  for (int i = 0; i < 5; ++i) console.press(Ext(scan::Down));
  console.press({kEnter, kEsc});
  Choose(3);
  console.type("Ann");
  DeleteChars(3);
  console.press(kEnter);
  RunToEndOfScript();
  EXPECT_EQ(console.text(3, 10, 22), "Current User name: Ann");
  EXPECT_EQ(session.canvas.colors[kMainScreenBg], 2);
  EXPECT_EQ(session.personal.colors()[kMainScreenBg], 1);
  EXPECT_EQ(FileBytes("PERSONAL.DAT"), StoredWith(0, Padded("Ann", 28)));
}

TEST_F(SetupScreenTest, F10OnTheMainScreenOpensItAndTheNewCurrencyShowsThere) {
  console.press(Ext(scan::F10));
  Choose(6);
  console.press({Key::Char(156), kEnter, kEsc});
  EXPECT_THROW(MainScreen(session), ScriptExhausted);
  EXPECT_NE(console.text(24).find(" (Totaling \x9C          0.00)"), std::string::npos)
      << console.dump();
  EXPECT_EQ(FileBytes("PERSONAL.DAT"), StoredWith(94, "\x9C"));
}

}  // namespace
}  // namespace coinspring
