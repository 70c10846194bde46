/*
 * Drives the help page with scripted keys on an in-memory console and checks what is left on the
 * screen, down to single cells and colours. When the script runs out, the next wait for a key
 * throws; a page test takes that as "still open" and examines the last drawing, while a normal
 * return means Esc was taken. A recording console adds row 1 at each wait and row 12 at each
 * pause, which tells page, browser and other screens apart over time. Further tests cover the
 * search for the help files, the files installed beside the executable, and F1 from three screens
 * with the way back.
 */
#include "tools/help.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/category_view.h"
#include "app/main_screen.h"
#include "ledger/personal_record.h"
#include "ledger/text.h"
#include "platform/program_files.h"
#include "support/file_bytes.h"
#include "support/test_session.h"
#include "tools/category_picker.h"

namespace coinspring {
namespace {

namespace fs = std::filesystem;
using test::Entry;
using test::FileOp;
using test::SessionTest;

// A console that notes row 1 whenever the program waits for a key, and row
// 12 at every pause.
class RecordingConsole : public MemoryConsole {
 public:
  // The row is noted before the base class is asked for the key, so the wait that finds the script
  // empty and throws is counted too: two scripted keys give three notes.
  Key wait() override {
    rowOneAtWait.push_back(text(1));
    return MemoryConsole::wait();
  }
  void pause(int seconds) override {
    rowTwelveAtPause.push_back(TrimRight(text(12)));
    MemoryConsole::pause(seconds);
  }
  std::vector<std::string> rowOneAtWait, rowTwelveAtPause;
};

// Creates the folders above the file first, so a test can name a deep path at once. Line ends are
// written as the literal has them.
void WriteText(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  test::WriteBytes(file, std::vector<std::uint8_t>(text.begin(), text.end()));
}

class HelpTest : public SessionTest {
 protected:
  HelpTest() {
    session.personal = PersonalRecord::NewFile("03-15-2026");
    session.personal.setReminderMode(kRemindNever);
    WritePersonalRecord(SystemFileOps(), session.personalPath(), session.personal);
  }
  // Shows the help page until it returns (true) or asks for a key after the
  // script (false).
  bool Help(MemoryConsole& c) {
    // The personal record and the program's folder are copied from the fixture's session, so a
    // test that changes them there changes what the page sees.
    Session s = SessionOn(c);
    s.personal = session.personal;
    s.programDir = session.programDir;
    try {
      ShowHelp(s);
      return true;
    } catch (const ScriptExhausted&) {
      return false;
    }
  }
  // Whether the whole help page is on the screen.
  static bool PageShown(const MemoryConsole& c) {
    // Four samples stand for the page: title, last text line, start of the function bar and
    // shading. Row 21 begins with nine blanks, so the words are found at index 9 of the 59
    // characters read from column 6.
    return c.text(3, 6, 12) == " Navigation " && c.text(21, 6, 59).find("PLEASE READ") == 9 &&
           c.text(1, 1, 7) == " <ESC>\xB3" && c.cell(2, 1).ch == 176;
  }
};

TEST_F(HelpTest, ThePage) {
  MemoryConsole c;
  c.clear(7, 0);
  EXPECT_FALSE(Help(c));
  const ColorTable& colors = session.canvas.colors;
  // The function bar of mode 9: no arrows, M and A, the caption on row 24.
  const std::string legend = " <ESC>\xB3   \xB3<M>READ MANUAL\xB3<A>ABOUT";
  EXPECT_EQ(c.text(1, 1, static_cast<int>(legend.size())), legend);
  EXPECT_EQ(c.cell(1, 80).ch, 219);
  const std::string caption = "General Help  (PRESS M *NOW* TO READ MANUAL)";
  EXPECT_EQ(c.text(24, 18, 44), caption);  // 40 - 44 / 2
  EXPECT_EQ(c.cell(24, 18).fg, colors[kMainBarFg]);
  EXPECT_EQ(c.cell(24, 18).bg, colors[kMainBarBg]);
  // The shaded panel around the box, in the alternate bar colours.
  for (auto [row, col] : {std::pair{2, 1}, {2, 80}, {23, 1}, {23, 80}, {12, 2}, {12, 79}}) {
    EXPECT_EQ(c.cell(row, col).ch, 176) << row << "," << col;
    EXPECT_EQ(c.cell(row, col).fg, colors[kAltBarFg]);
    EXPECT_EQ(c.cell(row, col).bg, colors[kAltBarBg]);
  }
  // The box in the main screen colours, its title on the frame.
  EXPECT_EQ(c.cell(3, 4).ch, 201);
  EXPECT_EQ(c.cell(22, 77).ch, 188);
  EXPECT_EQ(c.cell(23, 5).ch, 176);  // no shadow
  EXPECT_EQ(c.text(3, 6, 12), " Navigation ");
  EXPECT_EQ(c.cell(3, 6).fg, colors[kMainScreenFg]);
  EXPECT_EQ(c.cell(3, 6).bg, colors[kMainScreenBg]);

  // Row and wording of each text line, starting in column 6. Rows 9, 16 and 20 are left out and
  // checked as empty at the end. Row 17 ends in a blank that is compared too.
  const std::vector<std::pair<int, std::string>> text = {
      {4, "Select items on screen by pointing with this cursor \x10. Use the Up and"},
      {5, "Down arrow keys to move cursor up and down. Use the Page Up and Page"},
      {6, "Down keys to switch to the next or previous screenful of data. Press"},
      {7, "the ENTER key to select the item or execute the function that the"},
      {8, "cursor is pointing to."},
      {10, "Always see the top line of the screen for available functions. Note"},
      {11, "the arrow key indicator  \xB3\x1B\x12\x1A\xB3. This indicates which of the keys work"},
      {12, "at a particular screen. For instance, press the right arrow (\x1A) to"},
      {13, "activate the category system from the main screen. Once you are in the"},
      {14, "category system, the right arrow is no longer shown as an option \xB3\x1B\x12 \xB3"},
      {15, "because it does not do anything there."},
      {17, "Not noted on screen: Pressing <F5> at the main screen re-sorts the "},
      {18, "data file. Pressing the space bar activates a small calculator. Press"},
      {19, "the letter h to quickly hide the screen."},
      {21, "         PLEASE READ THE MANUAL FOR ADDITIONAL INFORMATION!"},
  };
  for (const auto& [row, line] : text) {
    // text() gives a blank for a cell holding code 0, so row 14 has a blank at index 68 here,
    // while the cell itself is checked below.
    EXPECT_EQ(c.text(row, 6, static_cast<int>(line.size())), line) << row;
    EXPECT_EQ(c.cell(row, 6).fg, colors[kSecondaryHighlight]) << row;
    EXPECT_EQ(c.cell(row, 6).bg, colors[kMainScreenBg]) << row;
  }
  // Row 14's third indicator is code 0 itself, shown as a blank.
  EXPECT_EQ(c.cell(14, 6 + 68).ch, 0);
  // The empty rows of the box stay empty.
  for (int row : {9, 16, 20}) EXPECT_EQ(TrimRight(c.text(row, 5, 72)), "") << row;
}

TEST_F(HelpTest, MAndAShowTheTwoFilesAndTheFullPageComesBackEachTime) {
  WriteText(dir.path() / "cwl.man", "THE MANUAL\r\nfirst line of the manual\r\n");
  WriteText(dir.path() / "aboutcwl.txt", "ABOUT IT\nabout line\n");
  struct Case {
    Key key;
    const char* heading;
  } cases[] = {
      {Ch('M'), "THE MANUAL"},
      {Ch('m'), "THE MANUAL"},
      {Ch('A'), "ABOUT IT"},
      {Ch('a'), "ABOUT IT"},
  };
  for (const Case& cs : cases) {
    SCOPED_TRACE(cs.heading);
    RecordingConsole c;
    c.press({cs.key, kEsc});  // Esc leaves the browser
    EXPECT_FALSE(Help(c));
    // Three waits: the page, the browser after the letter, and the page once Esc has closed the
    // browser. The assertion stops the test before index 1 is read from a shorter list.
    ASSERT_EQ(c.rowOneAtWait.size(), 3u);
    EXPECT_EQ(TrimRight(c.rowOneAtWait[1]), cs.heading);
    EXPECT_TRUE(PageShown(c)) << c.dump();
    // find gives row 0 for text that is nowhere on the screen; a line left over from the browser
    // would give its row.
    EXPECT_EQ(c.find("first line").first, 0);
    EXPECT_EQ(c.find("about line").first, 0);
    EXPECT_FALSE(fs::exists(dir.path() / "temptext.$$$"));
  }
}

TEST_F(HelpTest, EscReturnsAndOtherKeysOnlyDrawThePageAgain) {
  WriteText(dir.path() / "cwl.man", "THE MANUAL\r\nx\r\n");
  RecordingConsole c;
  // Ext(50) carries a scan code but no character, so it must not open the manual. Of the two Escs
  // at the end the first closes the browser and the second the page.
  c.press({Ch('x'), Ext(scan::F1), Ext(scan::Left), Ch('h'), kEnter, Ext(50) /* the M key's scan */,
           Ch('M'), kEsc, kEsc});
  EXPECT_TRUE(Help(c));
  EXPECT_EQ(c.pendingKeys(), 0u);
  // One browse, for the M; the page every other time.
  ASSERT_EQ(c.rowOneAtWait.size(), 9u);
  // Keys 0 to 5 only redraw and key 6 is the M, so wait 7 is the one inside the browser; wait 8 is
  // on the page again.
  for (std::size_t k = 0; k < c.rowOneAtWait.size(); ++k)
    EXPECT_EQ(c.rowOneAtWait[k].substr(0, 10) == "THE MANUAL", k == 7) << k;
  EXPECT_TRUE(PageShown(c));
  EXPECT_EQ(c.beeps(), 0);
}

TEST_F(HelpTest, AFileFoundNowhereIsToldByTheBrowser) {
  RecordingConsole c;
  // idle() keeps the first failure's pause from taking the a, which has to reach the page as its
  // next key. The second pause meets an empty script, which ends a wait but not a pause.
  c.press(Ch('m')).idle().press(Ch('a'));  // the failure's pause runs out
  EXPECT_FALSE(Help(c));
  ASSERT_EQ(c.rowTwelveAtPause.size(), 2u);
  EXPECT_EQ(c.rowTwelveAtPause[0], std::string(19, ' ') + "File not found: cwl.man");
  EXPECT_EQ(c.rowTwelveAtPause[1], std::string(19, ' ') + "File not found: aboutcwl.txt");
  EXPECT_EQ(c.beeps(), 2);
  EXPECT_TRUE(PageShown(c));
}

TEST_F(HelpTest, TheFilesAreLookedForInTheDataDirectoryThenBesideTheProgramThenOneLevelUp) {
  // An installation: <prefix>/bin/coinspring, <prefix>/share/coinspring; and
  // the build's layout: share/coinspring in the executable's folder.
  const fs::path prefix = dir.path() / "prefix";
  const fs::path bin = prefix / "bin";
  const fs::path data = dir.path() / "data";
  const fs::path inData = data / "cwl.man";
  const fs::path besideProgram = bin / "share" / "coinspring" / "cwl.man";
  const fs::path oneLevelUp = prefix / "share" / "coinspring" / "cwl.man";
  fs::create_directories(bin);
  fs::create_directories(data);
  // In the order of the search, so an index in the cases below is also a rank: the lowest one
  // present wins.
  const std::vector<std::pair<fs::path, std::string>> places = {
      {inData, "IN THE DATA DIRECTORY"}, {besideProgram, "BESIDE THE PROGRAM"}, {oneLevelUp, "UP"}};
  // With no place present the expected answer is still index 0: the path in the data directory is
  // returned although no file is there, and the browser has a name to report.
  struct Case {
    std::vector<int> present;  // of the places
    int shown;
  } cases[] = {
      {{0, 1, 2}, 0}, {{1, 2}, 1}, {{2}, 2}, {{}, 0},  // not there: the browser says so
  };
  for (const Case& cs : cases) {
    SCOPED_TRACE(places[static_cast<std::size_t>(cs.shown)].second);
    // Files of the case before could win the search. Removing a file that is not there is no
    // error.
    for (const auto& place : places) fs::remove(place.first);
    for (int k : cs.present) {
      const auto& [file, heading] = places[static_cast<std::size_t>(k)];
      WriteText(file, heading + "\r\nline\r\n");
    }
    const auto& [shown, heading] = places[static_cast<std::size_t>(cs.shown)];
    MemoryConsole c;
    Session s(c, clock, files, data, 2026);
    s.programDir = bin;
    EXPECT_EQ(HelpFile(s, "cwl.man"), shown);

    // The browser shows the file found.
    RecordingConsole r;
    // After the m the script is empty. A file that was found leaves the browser waiting; with
    // none, the page comes back and waits. Both end in the exception, but only the first has a
    // heading at wait 1, hence the condition below.
    r.press(Ch('m'));
    Session t(r, clock, files, data, 2026);
    t.programDir = bin;
    t.personal = session.personal;
    EXPECT_THROW(ShowHelp(t), ScriptExhausted);
    if (!cs.present.empty()) {
      EXPECT_EQ(TrimRight(r.rowOneAtWait.at(1)), heading);
    }
  }
  // Without the executable's folder only the data directory counts.
  WriteText(oneLevelUp, "x\r\n");
  // The last case left none of the three files, so the one just written one level up is the only
  // manual. This session has no program folder set, and both answers are data directory paths with
  // no file behind them.
  MemoryConsole c;
  Session s(c, clock, files, data, 2026);
  EXPECT_EQ(HelpFile(s, "aboutcwl.txt"), data / "aboutcwl.txt");
  EXPECT_EQ(HelpFile(s, "cwl.man"), inData);
}

TEST_F(HelpTest, AManualNamedInUpperCaseIsFound) {
  // No exact match exists yet, so the name on the disk is returned in its own spelling. The next
  // step adds the lower-case file beside it, which needs a file system that tells the two apart.
  WriteText(dir.path() / "CWL.MAN", "UPPER\r\n");
  EXPECT_EQ(HelpFile(session, "cwl.man"), dir.path() / "CWL.MAN");
  // Spelt exactly, the name wins.
  WriteText(dir.path() / "cwl.man", "lower\r\n");
  EXPECT_EQ(HelpFile(session, "cwl.man"), dir.path() / "cwl.man");
  // A folder of that name is no file: the shipped one is shown.
  fs::create_directory(dir.path() / "aboutcwl.txt");
  session.programDir = dir.path() / "program";
  WriteText(session.programDir / "share" / "coinspring" / "aboutcwl.txt", "ABOUT\r\n");
  EXPECT_EQ(HelpFile(session, "aboutcwl.txt"),
            session.programDir / "share" / "coinspring" / "aboutcwl.txt");
}

TEST(ShippedFiles, TheBuildPutsThemBesideTheExecutablesAsPlainText) {
  const fs::path share = ExecutableDirectory() / "share" / "coinspring";
  for (const char* name : {"cwl.man", "aboutcwl.txt", "template.mcr"}) {
    SCOPED_TRACE(name);
    const std::vector<std::uint8_t> bytes = test::ReadBytes(share / name);
    ASSERT_FALSE(bytes.empty());
    // Lines the browser shows whole: plain ASCII, at most 80 characters.
    std::size_t column = 0;
    int line = 1;
    // A CR or a tab fails here as well, both being below 32, so the files have LF line ends alone
    // and blanks for indentation.
    for (std::uint8_t b : bytes) {
      if (b == '\n') {
        column = 0;
        ++line;
        continue;
      }
      EXPECT_TRUE(b >= 32 && b < 127) << "line " << line;
      // column goes up before the comparison: the 80th character of a line passes, the 81st fails.
      EXPECT_LE(++column, 80u) << "line " << line;
    }
  }
  const std::vector<std::uint8_t> manual = test::ReadBytes(share / "cwl.man");
  // The title fills exactly the first 24 bytes, so not even a byte order mark may come before it.
  EXPECT_EQ(std::string(manual.begin(), manual.begin() + 24), "COINSPRING 1.4(E) MANUAL");
}

TEST(ShippedFiles, TheManualCoversTheKeysAndTheSettingsOfThisSystem) {
  const std::vector<std::uint8_t> bytes =
      test::ReadBytes(ExecutableDirectory() / "share" / "coinspring" / "cwl.man");
  const std::string manual(bytes.begin(), bytes.end());
  // Terms are matched with their case, so one renamed in the program has to change in the manual
  // and in this list.
  for (const char* term : {"F1",
                           "F3",
                           "F4",
                           "F5",
                           "F6",
                           "F7",
                           "F9",
                           "F10",
                           "Ins",
                           "Del",
                           "Tab",
                           "Space",
                           "PgDn",
                           "Esc",
                           "Right arrow",
                           "standard.mcr",
                           "template.mcr",
                           "tempmac.$$$",
                           "COINSPRING_LPT1",
                           "COINSPRING_LPT3",
                           "COINSPRING_DRIVE_A",
                           "COINSPRING_DRIVE_Z",
                           "$VISUAL",
                           "$EDITOR",
                           "vi",
                           "CWL.LCK",
                           ".damaged",
                           "PERSONAL.DAT",
                           "CWL.DAT",
                           "CATS.DAT",
                           "lp",
                           "Scratch File Path",
                           "passcode",
                           "Reminders",
                           "QuickSum",
                           "cmake --install"})
    EXPECT_NE(manual.find(term), std::string::npos) << term;
}

// ---- Where F1 opens the page ----

TEST_F(HelpTest, F1OnTheMainScreenShowsThePageThenTheMainScreen) {
  WriteLedger({Entry("03-01-26", "FO", -500, "food")});
  RecordingConsole c;
  // F1 goes to the main screen and Esc to the page. The third wait is the main screen's own, and
  // there the empty script ends it.
  c.press({Ext(scan::F1), kEsc});
  Session s = SessionOn(c);
  s.personal = session.personal;
  EXPECT_THROW(MainScreen(s), ScriptExhausted);
  ASSERT_EQ(c.rowOneAtWait.size(), 3u);
  EXPECT_NE(c.rowOneAtWait[1].find("<M>READ MANUAL"), std::string::npos);
  EXPECT_EQ(c.text(24, 8, 36), " 1  2026 records for all categories ");
  EXPECT_EQ(c.find("Navigation").first, 0);
}

TEST_F(HelpTest, F1InTheCategoryPickerShowsThePageThenThePickerOnAClearedScreen) {
  WriteCategories({{"FO", "Food"}, {"RE", "Rent"}});
  RecordingConsole c;
  c.press({Ext(scan::F1), kEsc});
  Session s = SessionOn(c);
  // Results of a choice in the picker; the script ends before one is made, so they are not
  // examined.
  std::string name, code;
  EXPECT_THROW(SelectCategory(s, name, code), ScriptExhausted);
  ASSERT_EQ(c.rowOneAtWait.size(), 3u);
  EXPECT_NE(c.rowOneAtWait[1].find("<M>READ MANUAL"), std::string::npos);
  EXPECT_NE(c.text(1).find("<F1>HELP"), std::string::npos);
  EXPECT_EQ(c.text(3, 63, 17), " SELECT Category ");
  EXPECT_EQ(c.text(4, 65, 7), "FO Food");
  // Nothing of the page is left beside the picker.
  EXPECT_EQ(c.find("Navigation").first, 0);
  EXPECT_EQ(c.find("PLEASE READ").first, 0);
  // On the page this cell is shaded with 176, so it shows whether the area left of the picker was
  // cleared.
  EXPECT_NE(c.cell(12, 2).ch, 176);
}

TEST_F(HelpTest, F1InTheCategoryLedgerShowsThePageThenTheViewAgain) {
  WriteLedger({Entry("03-01-26", "FO", -500, "bread"), Entry("03-01-26", "RE", -90000, "rent")});
  RecordingConsole c;
  c.press({Ext(scan::F1), kEsc});
  Session s = SessionOn(c);
  s.personal = session.personal;
  EXPECT_THROW(CategoryLedgerView(s, "Food            ", "FO"), ScriptExhausted);
  ASSERT_EQ(c.rowOneAtWait.size(), 3u);
  EXPECT_NE(c.rowOneAtWait[1].find("<M>READ MANUAL"), std::string::npos);
  EXPECT_NE(c.text(24).find("records for category -> Food"), std::string::npos) << c.dump();
  // bread is the entry under FO: finding it shows that the list was drawn again and not just the
  // caption.
  EXPECT_NE(c.find("bread").first, 0);
  EXPECT_EQ(c.find("Navigation").first, 0);
}

}  // namespace
}  // namespace coinspring
