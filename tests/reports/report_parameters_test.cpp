/*
 * Drives the report dialog from its first question to the finished report, with scripted keys for
 * input and a console in memory for the screen. A test queues its keys first and then calls
 * ReportParameters(); afterwards it compares screen cells, beeps, leftover keys and the bytes of
 * the files in the data directory. A script that answers everything lets the call return, while
 * one that stops early ends in ScriptExhausted and leaves the screen as it stood at that question.
 * What lives only while the dialog runs, such as its work files, has to be captured in an atEnd
 * callback, because it is gone after the call.
 */
#include "reports/report_parameters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "app/main_screen.h"
#include "ledger/personal_record.h"
#include "ledger/record_file.h"
#include "ledger/text.h"
#include "ledger_generator.h"
#include "reports/snapshot_console.h"
#include "reports/work_file_names.h"
#include "reports/worked_example.h"
#include "support/file_bytes.h"
#include "support/port_setting.h"
#include "support/test_session.h"
#include "texts/report_delivery.h"
#include "texts/report_destination.h"
#include "texts/report_text.h"

namespace coinspring {
namespace {

using test::Blanks;
using test::ExampleReportLines;
using test::SessionTest;
using test::SnapshotConsole;
using test::WithLineEnds;

using test::PortSetting;

// Fixture with one small set of books on disk and helpers that only queue keys. The helpers must
// be called in the order in which the dialog asks: categories, months, kind, destination, file
// name, note. The overloads that take a console serve tests which run a session other than the
// fixture's.
class ReportTest : public SessionTest {
 protected:
  // Puts the personal record, the categories and the ledger on disk before each test. These are
  // the three files that DataFiles() expects, so anything more that a test writes into the
  // directory has to be named there.
  ReportTest() {
    session.personal = PersonalRecord::NewFile("03-15-2026");
    session.personal.setUserName("Tester");
    session.personal.setReminderMode(kRemindNever);
    WritePersonalRecord(SystemFileOps(), session.personalPath(), session.personal);
    WriteCategories(test::ExampleCategories());
    WriteLedger(test::ExampleLedger());
  }

  // Keeps the bytes as they are, so the CR LF line ends stay visible to the comparisons.
  std::string Text(const std::string& name) const {
    const std::vector<std::uint8_t> bytes = FileBytes(name);
    return std::string(bytes.begin(), bytes.end());
  }
  // The files of the data directory after a report: no work file among them.
  std::vector<std::string> Files() const { return test::Names(dir.path()); }
  // Sorted because the result is compared with Files() by ==, where order counts. The order is by
  // byte: digits, then capitals, then small letters, so "out.txt" comes after "PERSONAL.DAT".
  std::vector<std::string> DataFiles(std::vector<std::string> more = {}) const {
    std::vector<std::string> names = {"2026CATS.DAT", "2026CWL.DAT", "PERSONAL.DAT"};
    names.insert(names.end(), more.begin(), more.end());
    std::sort(names.begin(), names.end());
    return names;
  }

  // The months typed into their fields, each ended by Enter.
  void Months(const std::string& first, const std::string& last) { Months(console, first, last); }
  // An empty `last` queues nothing, not even Enter. That fits a first month of 12, after which the
  // dialog does not ask for the last month; an extra Enter would answer the next question instead.
  static void Months(MemoryConsole& con, const std::string& first, const std::string& last) {
    con.type(first).press(kEnter);
    if (!last.empty()) con.type(last).press(kEnter);
  }
  // The destination menu: the row's index from 0 (LPT1) to 4 (FILE).
  void Destination(int index) { Destination(console, index); }
  // Counts Down presses from the top row, where the menu's pointer starts. Index 3 (SCREEN) gives
  // three Downs and Enter, index 4 (FILE) four Downs and Enter.
  static void Destination(MemoryConsole& con, int index) {
    for (int i = 0; i < index; ++i) con.press(Ext(scan::Down));
    con.press(kEnter);
  }
  // All categories, the months, a summary ('s') or full ('f') report, to
  // the screen, no note.
  static void ToTheScreen(MemoryConsole& con, const std::string& first, const std::string& last,
                          char kind) {
    con.press(Ch('a'));
    Months(con, first, last);
    con.press(Ch(kind));
    Destination(con, 3);
    con.press(Ch('n'));
  }
  // Runs the dialog on `con` until its keys run out.
  void RunUntilKeysRunOut(SnapshotConsole& con) {
    // The session on `con` gets a copy of the fixture's personal record, so a scratch path that a
    // test has set in it applies here too. The copy is made at the call, so such settings have to
    // come before it.
    Session s = SessionOn(con);
    s.personal = session.personal;
    // The exception unwinds ReportParameters(), which removes its work files on the way out. Their
    // contents can therefore be read in con.atEnd but no longer after this line.
    EXPECT_THROW(ReportParameters(s), ScriptExhausted);
  }
  // "All", months 1 to 6, the kind, FILE with the name, no note.
  void AllToFile(char kind, const std::string& name) {
    console.press(Ch('a'));
    Months("1", "6");
    console.press(Ch(kind));
    Destination(4);
    console.type(name).press(kEnter);
    console.press(Ch('n'));
  }
  // On a console of its own: "All", months 1 to 6, the kind, FILE with the
  // name, no note, then x to leave once the name is refused; runs the dialog.
  void RefusedToFile(MemoryConsole& con, char kind, const std::string& name) {
    con.press(Ch('a'));
    Months(con, "1", "6");
    con.press(Ch(kind));
    Destination(con, 4);
    // The note is asked for before the name is refused, so 'n' has to stand ahead of the 'x' that
    // dismisses the message.
    con.type(name).press({kEnter, Ch('n'), Ch('x')});
    Session s = SessionOn(con);
    s.personal = session.personal;
    // Must return by itself: a dialog that asked anything more would run out of keys and throw.
    ReportParameters(s);
  }
};

TEST_F(ReportTest, WorkedExampleInFullToAFile) {
  AllToFile('f', "out.txt");
  ReportParameters(session);
  // No key left over means that each one was taken by a question; a dialog that ended early would
  // leave some behind.
  EXPECT_EQ(console.pendingKeys(), 0u);
  // The first flag of ExampleReportLines() chooses the full report over the summary, the second
  // the form for the screen over the one for files and printers.
  EXPECT_EQ(Text("out.txt"), WithLineEnds(ExampleReportLines(true, false)));
  EXPECT_EQ(Files(), DataFiles({"out.txt"}));
}

TEST_F(ReportTest, AnExistingFileGetsTheReportAfterItsOldContents) {
  test::WriteBytes(dir / "books.txt", {'o', 'l', 'd', '\r', '\n'});
  // The capital 'S' is accepted like the small one used for the second report below.
  AllToFile('S', "books.txt");
  ReportParameters(session);
  EXPECT_EQ(Text("books.txt"), "old\r\n" + WithLineEnds(ExampleReportLines(false, false)));
  AllToFile('s', "books.txt");
  ReportParameters(session);
  // The second report follows the first directly, with nothing between them, and the old line
  // stays in front of both.
  EXPECT_EQ(Text("books.txt"), "old\r\n" + WithLineEnds(ExampleReportLines(false, false)) +
                                   WithLineEnds(ExampleReportLines(false, false)));
}

TEST_F(ReportTest, DialogLayout) {
  // Neither 'x' nor Down answers the first question, so the dialog waits on until 'a'. The keys
  // then run out at the first month field, which is the screen checked below.
  console.press({Ch('x'), Ext(scan::Down), Ch('a')});
  EXPECT_THROW(ReportParameters(session), ScriptExhausted);
  const ColorTable& colors = session.canvas.colors;
  EXPECT_NE(console.text(1).find("Specify report parameters..."), std::string::npos);
  EXPECT_EQ(console.text(3, 3, 31), "(A)ll categories, or (S)elect ?");
  // Opposite corners of the first question's frame, upper left and lower right. The 31 characters
  // of the question fill columns 3 to 33, inside columns 1 and 35.
  EXPECT_EQ(console.cell(2, 1).ch, 218);
  EXPECT_EQ(console.cell(4, 35).ch, 217);
  EXPECT_EQ(Fg(2, 1), colors[kMainScreenFg]);
  EXPECT_EQ(Bg(3, 3), colors[kMainScreenBg]);
  // The screen behind the boxes is cleared in the information box colours.
  EXPECT_EQ(Bg(12, 40), colors[kInfoBoxBg]);
  // The passive category panel.
  EXPECT_EQ(console.text(4, 64, 7), "FO Food");
  EXPECT_EQ(console.text(6, 3, 31), "* All Categories are Selected *");
  EXPECT_EQ(console.text(9, 4, 24), "Begin with month number ");
  EXPECT_TRUE(console.cursorState().visible);
  EXPECT_EQ(console.cursorState().row, 9);
  // The prompt has 24 characters from column 4, so it ends in column 27 and the field begins in
  // column 28.
  EXPECT_EQ(console.cursorState().col, 28);
}

// A refused first month is asked again by itself, while a refused last month sends the user back
// to the first. Typing 5, 3, 2, 9 shows it: 3 lies before 5 and beeps, then 2 and 9 fill both
// fields anew as 02 and 09. With 5, 13, 5, 5 the 13 beeps and both fields are typed again.
TEST_F(ReportTest, MonthsAreCheckedWithTheBeep) {
  struct Case {
    const char* what;
    std::vector<std::string> typed;  // each ended by Enter
    int beeps;
    std::string first, last;  // what the fields show at the kind question
  };
  const std::vector<Case> cases = {
      {"one digit gets its zero", {"1", "6"}, 0, "01", "06"},
      {"two digits stay", {"01", "12"}, 0, "01", "12"},
      {"twelve skips the last month", {"12"}, 0, "12", "12"},
      {"zero", {"0", "3", "4"}, 1, "03", "04"},
      {"thirteen", {"13", "2", "2"}, 1, "02", "02"},
      {"empty", {"", "5", "5"}, 1, "05", "05"},
      {"last before first asks both again", {"5", "3", "2", "9"}, 1, "02", "09"},
      {"last above twelve", {"5", "13", "5", "5"}, 1, "05", "05"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryConsole con;
    con.press(Ch('A'));
    for (const std::string& t : c.typed) con.type(t).press(kEnter);
    Session s = SessionOn(con);
    s.personal = session.personal;
    // The script holds nothing but months, so the dialog stops at the kind question with both
    // fields still on the screen.
    EXPECT_THROW(ReportParameters(s), ScriptExhausted);
    EXPECT_EQ(con.beeps(), c.beeps);
    EXPECT_EQ(con.text(15, 4, 28), "(S)ummary or (F)ull report ?") << con.dump();
    EXPECT_EQ(con.text(9, 28, 2), c.first);
    EXPECT_EQ(con.text(12, 28, 2), c.last);
  }
  // December alone: the question is not asked, "12" is shown after it.
  MemoryConsole con;
  con.press(Ch('A')).type("12").press(kEnter);
  Session s = SessionOn(con);
  s.personal = session.personal;
  EXPECT_THROW(ReportParameters(s), ScriptExhausted);
  // The 26 characters start in column 4 and end in column 29, which puts the "12" in columns 28
  // and 29, where a typed last month would stand.
  EXPECT_EQ(con.text(12, 4, 26), "...through month number 12");
}

// The keys end right after the refusal, so this sees the fields before anything new is typed: the
// first month is blank, the whole line of the last month is gone and the cursor is back on row 9.
TEST_F(ReportTest, ARefusedLastMonthEmptiesBothFields) {
  console.press(Ch('a'));
  Months("5", "3");
  EXPECT_THROW(ReportParameters(session), ScriptExhausted);
  EXPECT_EQ(console.beeps(), 1);
  EXPECT_EQ(console.text(9, 28, 2), "  ");
  EXPECT_EQ(console.text(12, 4, 26), Blanks(26));
  EXPECT_EQ(console.cursorState().row, 9);
}

// One digit or two, the period line shows two digits and the year, so "3" becomes 03/26. The case
// with 12 leaves `last` empty because that question is skipped.
TEST_F(ReportTest, MonthsReachTheReport) {
  struct Case {
    std::string first, last, period;
  };
  for (const Case& c :
       {Case{"3", "3", "03/26 through 03/26"}, Case{"12", "", "12/26 through 12/26"},
        Case{"02", "4", "02/26 through 04/26"}}) {
    console.press(Ch('a'));
    Months(c.first, c.last);
    console.press(Ch('s'));
    Destination(4);
    console.type("m.txt").press(kEnter).press(Ch('n'));
    ReportParameters(session);
    const std::string text = Text("m.txt");
    // A report is added to the end of an existing file, so without this the next case would find
    // the periods of the earlier ones in its text.
    std::filesystem::remove(dir / "m.txt");
    EXPECT_NE(text.find("For the period " + c.period + ", inclusive.\r\n"), std::string::npos)
        << text;
    // March holds only the groceries: 250.00 out, nothing in.
    if (c.first == "3") {
      EXPECT_NE(text.find(" Total Money OUT -> $" + Blanks(8) + "250.00\r\n"), std::string::npos);
    }
  }
}

// Each script ends with the key that should leave the dialog at the question named. Had the dialog
// closed earlier, keys would be left over; had it gone on, the call would throw. The two checks on
// keys and files then hold only for an exit at exactly that question.
TEST_F(ReportTest, EscLeavesEveryQuestionWithoutAReport) {
  struct Case {
    const char* what;
    std::vector<Key> keys;
  };
  const std::vector<Case> cases = {
      {"categories", {kEsc}},
      {"add another", {Ch('s'), kEnter, kEsc}},
      {"kind", {Ch('a'), Ch('1'), kEnter, Ch('2'), kEnter, kEsc}},
      {"kind after a selection",
       {Ch('s'), kEnter, Ch('n'), Ch('1'), kEnter, Ch('2'), kEnter, kEsc}},
      {"destination", {Ch('a'), Ch('1'), kEnter, Ch('2'), kEnter, Ch('s'), kEsc}},
      {"destination by Left",
       {Ch('a'), Ch('1'), kEnter, Ch('2'), kEnter, Ch('f'), Ext(scan::Left)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (Key k : c.keys) console.press(k);
    ReportParameters(session);
    EXPECT_EQ(console.pendingKeys(), 0u);
    EXPECT_EQ(Files(), DataFiles());
  }
}

TEST_F(ReportTest, SelectedCategoriesShowInTheOrderPicked) {
  SnapshotConsole con;
  con.press(Ch('S'));
  // The chooser opens with its pointer on the first category, FO, each time. Two Downs reach SA,
  // no Down takes FO and one Down takes RE. The 'x' in the next line is no answer to the y/n
  // question and is passed over.
  con.press({Ext(scan::Down), Ext(scan::Down), kEnter, Ch('Y')});  // SA
  con.press({kEnter, Ch('x'), Ch('y')});                           // FO
  con.press({Ext(scan::Down), kEnter});                            // RE
  std::string picks;
  // Reads the work file while the dialog still stands at its question; on the way out the file is
  // removed.
  con.atEnd = [&] { picks = Text("tempcats.$$$"); };
  RunUntilKeysRunOut(con);
  EXPECT_EQ(con.text(3, 39, 13), "    Selected ");
  EXPECT_EQ(con.text(5, 39, 19), "SA Salary          ");
  EXPECT_EQ(con.text(6, 39, 19), "FO Food            ");
  EXPECT_EQ(con.text(7, 39, 19), "RE Rent            ");
  EXPECT_EQ(con.text(8, 39, 19), Blanks(19));
  EXPECT_EQ(con.text(6, 3, 28), "Add another category ? (y/n)");
  // The picks stand in the work file, one category record each.
  EXPECT_EQ(picks, "SASalary          FOFood            RERent            ");
  // Gone once the dialog is left.
  EXPECT_EQ(Files(), DataFiles());
}

TEST_F(ReportTest, SelectedCategoriesMakeTheReportAndTheWorkFileGoes) {
  // The first Down and Enter pick RE, the second category; 'n' ends the selection and leads on to
  // the months.
  console.press({Ch('s'), Ext(scan::Down), kEnter, Ch('n')});  // Rent only
  Months("1", "6");
  console.press(Ch('s'));
  Destination(4);
  console.type("rent.txt").press(kEnter).press(Ch('n'));
  ReportParameters(session);
  const std::string text = Text("rent.txt");
  EXPECT_NE(text.find("Rent" + Blanks(12) + "$" + Blanks(8) + "500.00 (100.00 %) " +
                      test::Bars(34) + "\r\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("Food"), std::string::npos);
  // With only Rent selected no income enters the report, so the deficit equals the 500.00 spent,
  // and Rent is 100.00 % of the spending.
  EXPECT_NE(text.find(" a DEFICIT of    $" + Blanks(8) + "500.00\r\n"), std::string::npos);
  EXPECT_EQ(Files(), DataFiles({"rent.txt"}));
}

// Esc inside the chooser goes back to the question about another category, whereas Esc at that
// question leaves the dialog. Both runs answer that question after such an Esc, the second one
// also when nothing has been picked yet.
TEST_F(ReportTest, EscInTheChooserStoresNothing) {
  // Food, then Esc in the chooser: no second pick, not even a repeat.
  SnapshotConsole con;
  con.press({Ch('s'), kEnter, Ch('y'), kEsc});
  std::string picks;
  con.atEnd = [&] { picks = Text("tempcats.$$$"); };
  RunUntilKeysRunOut(con);
  EXPECT_EQ(con.text(5, 39, 7), "FO Food");
  EXPECT_EQ(con.text(6, 39, 19), Blanks(19));
  EXPECT_EQ(picks, "FOFood            ");

  // Esc in the first chooser, then Food, then Esc in a third chooser, then 'n': one pick in all.
  console.press({Ch('s'), kEsc, Ch('y'), kEnter, Ch('y'), kEsc, Ch('n')});
  Months("1", "6");
  console.press(Ch('f'));
  Destination(4);
  console.type("food.txt").press(kEnter).press(Ch('n'));
  ReportParameters(session);
  const std::string text = Text("food.txt");
  EXPECT_NE(text.find(" Total Money OUT -> $" + Blanks(8) + "250.00\r\n"), std::string::npos)
      << text;
  // Equal results of find and rfind mean at most one occurrence, as both give npos when there is
  // none. The next check rules that out.
  EXPECT_EQ(text.find(" Category: Food"), text.rfind(" Category: Food"));
  EXPECT_NE(text.find(" Category: Food"), std::string::npos);
}

// Enter, 'y', Enter takes the first category two times. Adding its entries for each pick would
// give 500.00 instead of 250.00 and list Food twice, both in the table and among the details.
TEST_F(ReportTest, PickingACategoryTwiceCountsItOnce) {
  console.press({Ch('s'), kEnter, Ch('y'), kEnter, Ch('n')});  // Food twice
  Months("1", "6");
  console.press(Ch('f'));
  Destination(4);
  console.type("food.txt").press(kEnter).press(Ch('n'));
  ReportParameters(session);
  const std::string text = Text("food.txt");
  EXPECT_NE(text.find(" Total Money OUT -> $" + Blanks(8) + "250.00\r\n"), std::string::npos)
      << text;
  EXPECT_EQ(text.find("Food" + Blanks(12) + "$"), text.rfind("Food" + Blanks(12) + "$"));
  EXPECT_EQ(text.find(" Category: Food"), text.rfind(" Category: Food"));
}

TEST_F(ReportTest, TheNoteGoesToTheTop) {
  console.press(Ch('a'));
  Months("1", "6");
  console.press(Ch('s'));
  Destination(4);
  console.type("note.txt").press(kEnter);
  console.press(Ch('Y')).type("  For the tax office").press(kEnter);
  ReportParameters(session);
  std::vector<std::string> lines = ExampleReportLines(false, false);
  // The note goes in behind the first five lines, followed by an empty line, and keeps its leading
  // blanks.
  lines.insert(lines.begin() + 5, {"  For the tax office", ""});
  EXPECT_EQ(Text("note.txt"), WithLineEnds(lines));
}

TEST_F(ReportTest, NoteQuestionAndItsField) {
  console.press(Ch('a'));
  Months("1", "6");
  console.press(Ch('s'));
  Destination(4);
  // The script stops once the note is asked for, so its empty field is on the screen. The field's
  // box lies over the top rows and leaves the question on row 12 readable.
  console.type("note.txt").press(kEnter).press(Ch('y'));
  EXPECT_THROW(ReportParameters(session), ScriptExhausted);
  EXPECT_EQ(console.text(1, 3, 20), " Enter Your Note... ");
  EXPECT_EQ(console.cell(1, 1).ch, 201);
  EXPECT_EQ(console.cursorState().row, 2);
  EXPECT_EQ(console.cursorState().col, 3);
  EXPECT_EQ(console.text(12, 10, 41), "Add one-line note to top of report? (y/N)");
}

// Fixes the order of the rows that Destination() counts through and the place of the pointer, row
// 18, before any Down is pressed.
TEST_F(ReportTest, DestinationMenu) {
  console.press(Ch('a'));
  Months("1", "6");
  console.press(Ch('s'));
  console.press(Ch('h'));  // no choice: the menu is drawn again
  EXPECT_THROW(ReportParameters(session), ScriptExhausted);
  EXPECT_EQ(console.text(17, 6, 12), " Send to... ");
  const char* rows[] = {"Printer Port LPT1", "Printer Port LPT2", "Printer Port LPT3",
                        "Display on SCREEN", "FILE             "};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(console.text(18 + i, 7, 17), rows[i]);
  EXPECT_EQ(console.cell(18, 5).ch, 16);
}

// Each port is pointed at a plain file, whose bytes are then compared with the report. The FILE
// row reaches the ports as well: an empty name goes to LPT1, and the name of a port is taken in
// small or capital letters, with or without the colon.
TEST_F(ReportTest, PrinterPortsGetTheReport) {
  const auto device = dir / "lpt.out";
  test::WriteBytes(device, {});
  struct Case {
    int row;
    std::string typed;  // for FILE
    int port;
  };
  for (const Case& c : {Case{0, "", 1}, Case{1, "", 2}, Case{2, "", 3}, Case{4, "", 1},
                        Case{4, "lpt2:", 2}, Case{4, "LPT3", 3}}) {
    SCOPED_TRACE(c.port);
    // Emptied before each case so that the comparison sees one report only.
    test::WriteBytes(device, {});
    // Declared inside the loop, so a setting lasts for one case and has to be in place before the
    // dialog runs.
    PortSetting port(c.port, device.string());
    console.press(Ch('a'));
    Months("1", "6");
    console.press(Ch('s'));
    Destination(c.row);
    if (c.row == 4) console.type(c.typed).press(kEnter);
    console.press(Ch('n'));
    ReportParameters(session);
    EXPECT_EQ(test::ReadBytes(device).size(),
              WithLineEnds(ExampleReportLines(false, false)).size());
    const std::vector<std::uint8_t> bytes = test::ReadBytes(device);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
              WithLineEnds(ExampleReportLines(false, false)));
    // The device file lies in the data directory and is therefore listed; no file named after a
    // port may turn up beside it.
    EXPECT_EQ(Files(), DataFiles({"lpt.out"}));
  }
}

TEST_F(ReportTest, APrinterThatFailsEndsTheReportWithAFailureBox) {
  // The command reads the whole report and fails only when it exits, so the failure shows in the
  // exit status and not while the report is being written.
  PortSetting port(2, "cat >/dev/null; exit 1");
  console.press(Ch('a'));
  Months("1", "6");
  console.press(Ch('s'));
  Destination(1);
  console.press(Ch('n'));
  console.press(Ch('x'));  // dismisses the failure box
  ReportParameters(session);
  EXPECT_EQ(console.pendingKeys(), 0u);
  EXPECT_EQ(console.beeps(), 1);
  // find() gives the row first. Rows count from 1, and 0 means that the text is not on the screen.
  EXPECT_NE(console.find("Device fault (\"cat\" exit status 1)").first, 0) << console.dump();
  EXPECT_NE(console.find("LPT2").first, 0);
  EXPECT_EQ(Files(), DataFiles());
}

// The failure comes at the first work file needed, which depends on the answers. Selecting
// categories opens tempcats.$$$ at once, so 's' alone is enough. With all categories no such file
// is made, and the income work file fails only after the last question.
TEST_F(ReportTest, AScratchPathThatNamesNoDirectoryShowsPathNotFound) {
  session.personal.setScratchPathField("nowhere/");
  console.press({Ch('s')});
  console.press(Ch('x'));  // dismisses the failure box
  ReportParameters(session);
  EXPECT_EQ(console.pendingKeys(), 0u);
  EXPECT_NE(console.find("Path not found").first, 0) << console.dump();
  EXPECT_NE(console.find("tempcats.$$$").first, 0);
  EXPECT_EQ(Files(), DataFiles());

  console.press(Ch('a'));
  Months("1", "6");
  console.press(Ch('s'));
  Destination(3);
  // The note is the last question; 'x' then dismisses the failure box.
  console.press({Ch('n'), Ch('x')});
  ReportParameters(session);
  EXPECT_EQ(console.pendingKeys(), 0u);
  EXPECT_NE(console.find("ic_file.$$$").first, 0) << console.dump();
  EXPECT_EQ(Files(), DataFiles());
}

// A missing folder and a name that belongs to a folder give different messages. Each case has a
// console of its own, so the beep count starts from zero.
TEST_F(ReportTest, AFileThatCannotBeWrittenIsNamedAsTyped) {
  std::filesystem::create_directory(dir / "folder");
  struct Case {
    std::string typed, text, shown;
  } cases[] = {
      {"/no/such/dir/x.txt", "Path not found", "/no/such/dir/x.txt"},
      {"nodir/x.txt", "Path not found", "nodir/x.txt"},
      {"folder", "Path/File access error", "folder"},
      {(dir / "folder").string(), "Path/File access error", "folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    MemoryConsole con;
    RefusedToFile(con, 's', c.typed);
    EXPECT_EQ(con.pendingKeys(), 0u);
    EXPECT_EQ(con.beeps(), 1);
    EXPECT_EQ(Trim(con.text(12, 13, 55)), c.text) << con.dump();
    // The last case is typed as a full path into the data directory, yet the box shows the plain
    // name.
    EXPECT_EQ(Trim(con.text(13, 13, 55)), c.shown);
    // The message has to name the file the user typed and not one of the dialog's work files.
    EXPECT_EQ(con.find("$$$").first, 0);
    EXPECT_EQ(Files(), DataFiles({"folder"}));
  }
}

// Names are refused in any letter case, with a path in front, and for a year whose ledger does not
// exist yet. The symbolic and the hard link have harmless names but lead to the books, so looking
// at the name alone would not be enough to refuse them.
TEST_F(ReportTest, AReportNeverGoesIntoTheBooks) {
  test::WriteBytes(dir / "tempcode.$$$", {'n', 'o', 't', 'e'});
  // A relative target is resolved from the folder that holds the link, so this leads to the ledger
  // beside it.
  std::filesystem::create_symlink("2026CWL.DAT", dir / "link.txt");
  std::filesystem::create_hard_link(dir / "2026CATS.DAT", dir / "hard.txt");
  // Taken after the links and the note have been put in place, so that they belong to the state
  // which must not change.
  const std::vector<std::string> names = Files();
  std::vector<std::vector<std::uint8_t>> before;
  for (const std::string& name : names) before.push_back(FileBytes(name));
  const std::string data(kReportIntoDataFile), work(kReportIntoWorkFile);
  struct Case {
    std::string typed, text, shown;
  } cases[] = {
      {"2026CWL.DAT", data, "2026CWL.DAT"},
      {"./2026cats.dat", data, "2026cats.dat"},
      {(dir / "PERSONAL.DAT").string(), data, "PERSONAL.DAT"},
      {"2027CWL.DAT", data, "2027CWL.DAT"},
      {"link.txt", data, "link.txt"},
      {"hard.txt", data, "hard.txt"},
      {"tempcode.$$$", work, "tempcode.$$$"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    MemoryConsole con;
    RefusedToFile(con, 'f', c.typed);
    EXPECT_EQ(con.pendingKeys(), 0u);
    EXPECT_EQ(con.beeps(), 1);
    EXPECT_EQ(Trim(con.text(12, 13, 55)), c.text) << con.dump();
    // Searches within the line instead of comparing all of it, since a path may stand in front of
    // the name.
    EXPECT_NE(Trim(con.text(13, 13, 55)).find(c.shown), std::string::npos) << con.dump();
    // Nothing written, nothing made, nothing removed.
    EXPECT_EQ(Files(), names);
    for (std::size_t i = 0; i < names.size(); ++i)
      EXPECT_EQ(FileBytes(names[i]), before[i]) << names[i];
  }
}

TEST_F(ReportTest, WorkFilesUnderTheScratchPathHaveNamesOfTheirOwn) {
  const std::filesystem::path ram = dir / "ram";
  std::filesystem::create_directory(ram);
  // A relative scratch path counts from the data directory, so the work files land in the folder
  // just made.
  session.personal.setScratchPathField("ram/");
  // Files of the plain names, left by another run in the shared folder: a
  // file and a link to someone's file. None is followed, written or removed.
  test::WriteBytes(dir / "theirs.txt", {'t'});
  test::WriteBytes(ram / "ic_file.$$$", {'B'});
  std::filesystem::create_symlink(dir / "theirs.txt", ram / "temp.$$$");
  const std::vector<std::string> planted = {"ic_file.$$$", "temp.$$$"};
  SnapshotConsole con;
  con.press({Ch('s'), kEnter, Ch('n')});
  Months(con, "1", "6");
  con.press(Ch('f'));
  Destination(con, 3);
  con.press(Ch('n'));
  std::map<std::string, std::vector<std::uint8_t>> made;  // by plain name
  std::vector<unsigned> modes;
  // Sorts what is found in the folder by the plain name each work file derives from and skips the
  // two planted files. A name that fits no plain name would still add to `modes` and so break the
  // check for exactly five.
  con.atEnd = [&] {  // in the browser
    for (const std::string& name : test::Names(ram)) {
      if (std::find(planted.begin(), planted.end(), name) != planted.end()) continue;
      for (const char* plain :
           {"ex_file.$$$", "ic_file.$$$", "temp.$$$", "tempcats.$$$", "temptext.$$$"})
        if (test::IsUniqueWorkName(name, plain)) made[plain] = test::ReadBytes(ram / name);
      modes.push_back(test::PermissionsOf(ram / name));
    }
  };
  RunUntilKeysRunOut(con);
  ASSERT_EQ(made.size(), 5u) << testing::PrintToString(test::Names(ram));
  // 0600 lets only the owner read and write, which matters in a folder shared with others.
  EXPECT_EQ(modes, std::vector<unsigned>(5, 0600));
  // The expense work file holds the one Food entry, made positive.
  ASSERT_EQ(made["ex_file.$$$"].size(), kLedgerRecordLength);
  EXPECT_EQ(UnpackLedger(made["ex_file.$$$"].data()),
            test::Entry("03-12-26", "FO", 25000, "groceries"));
  // The selected Food has no income, and the income work file is still made, with no records in
  // it.
  EXPECT_EQ(made["ic_file.$$$"].size(), 0u);
  EXPECT_EQ(Files(), DataFiles({"ram", "theirs.txt"}));
  EXPECT_EQ(test::Names(ram), planted);
  EXPECT_EQ(test::ReadBytes(ram / "ic_file.$$$"), std::vector<std::uint8_t>{'B'});
  EXPECT_EQ(test::ReadBytes(dir / "theirs.txt"), std::vector<std::uint8_t>{'t'});
}

TEST_F(ReportTest, TwoBooksSharingAScratchPathKeepTheirOwnWorkFiles) {
  // Book B in a folder of its own, with a ledger unlike A's; both name the
  // same scratch folder, as the setup screen suggests (a RAM drive).
  test::TempDir otherDir, ram;
  const std::string scratch = ram.path().string() + "/";
  session.personal.setScratchPathField(scratch);
  MemoryConsole bConsole;
  Session b(bConsole, clock, files, otherDir.path(), 2026);
  // Copied after the scratch path was set above, so both books really share the folder.
  b.personal = session.personal;
  WriteCategories(test::ExampleCategories());
  ReplaceCategories(SystemFileOps(), b.categoryPath(), test::ExampleCategories(), "tempkeys.$$$");
  // The amount is in cents: -99900 is 999.00 spent, a figure that A's books do not contain and
  // that tells the two reports apart.
  ReplaceLedger(SystemFileOps(), b.ledgerPath(),
                std::vector<LedgerRecord>{test::Entry("02-01-26", "RE", -99900, "B's rent")},
                "temp.$$$");

  // A shows its report on the screen; while its browser waits, B does the
  // same and leaves its browser; then A moves its window.
  SnapshotConsole a;
  ToTheScreen(a, "1", "6", 's');
  std::vector<std::string> whileBoth;
  std::string bScreen;
  bool bRan = false;
  // Called whenever A's keys run out. The first time it runs all of B's dialog and then gives A
  // two more keys; the second time it adds none, so A's script ends. Without the flag B would be
  // started over and over.
  a.atEnd = [&] {
    if (bRan) return;
    bRan = true;
    SnapshotConsole bShows;
    ToTheScreen(bShows, "1", "6", 's');
    bool looked = false;
    bShows.atEnd = [&] {  // in B's browser
      if (looked) return;
      looked = true;
      whileBoth = test::Names(ram.path());
      bScreen = bShows.dump();
      // Leaves B's browser, so that the call below returns normally and B's work files are removed
      // while A is still open.
      bShows.press(kEsc);
    };
    Session bSession(bShows, clock, files, otherDir.path(), 2026);
    bSession.personal = b.personal;
    ReportParameters(bSession);
    // Queued only after B has finished, so A has to move its window with B's files already gone.
    a.press({Ext(scan::PgDn), Ext(scan::Home)});
  };
  RunUntilKeysRunOut(a);
  ASSERT_TRUE(bRan);
  // Each book's four work files (income, expense, the screen's report and
  // the browser's lines), eight distinct names.
  EXPECT_EQ(whileBoth.size(), 8u) << testing::PrintToString(whileBoth);
  // A's browser still shows A's figures, not B's.
  EXPECT_EQ(a.text(1), PadField(ExampleReportLines(false, true)[0], 80));
  EXPECT_NE(a.find("Food            $").first, 0) << a.dump();
  EXPECT_EQ(a.find("999.00").first, 0) << a.dump();
  EXPECT_EQ(a.find("Path not found").first, 0);
  EXPECT_EQ(a.find("File not found").first, 0);
  EXPECT_NE(bScreen.find("999.00"), std::string::npos) << bScreen;
  // Both dialogs are over, one by Esc and one by the exception, and neither leaves a file in the
  // folder.
  EXPECT_EQ(test::Names(ram.path()), std::vector<std::string>{});
}

TEST_F(ReportTest, OnTheScreenTheBrowserShowsTheReportAndNothingStays) {
  SnapshotConsole screen;
  ToTheScreen(screen, "1", "6", 'f');
  std::string screenFile;
  // Without a scratch path the work files keep their plain names and lie in the data directory, so
  // the report can be read by that name.
  screen.atEnd = [&] { screenFile = Text("temp.$$$"); };
  RunUntilKeysRunOut(screen);
  // The report's first line is the fixed heading, the rest scrolls below it.
  EXPECT_EQ(screen.text(1), PadField(ExampleReportLines(true, true)[0], 80));
  EXPECT_EQ(TrimRight(screen.text(2)), std::string(78, '-'));
  const auto [row, col] = screen.find("Food            $");
  // Stops the test when the line is missing, as the row from find() is used to address the screen
  // next.
  ASSERT_EQ(col, 1) << screen.dump();
  EXPECT_EQ(screen.text(row, 43, 19), " " + std::string(17, '\xB1') + " ");
  EXPECT_NE(screen.text(24).find("FILE BROWSER"), std::string::npos);
  // The screen work file: bars 177, no form feed.
  EXPECT_EQ(screenFile, WithLineEnds(ExampleReportLines(true, true)));

  MemoryConsole con;
  con.press(Ch('a')).type("1").press(kEnter).type("6").press(kEnter).press(Ch('f'));
  for (int i = 0; i < 3; ++i) con.press(Ext(scan::Down));
  // This run leaves the browser by Esc, while the one above ended in an exception. The file check
  // at the end covers what either of them might have left behind.
  con.press({kEnter, Ch('n'), Ext(scan::PgDn), kEsc});
  Session s = SessionOn(con);
  s.personal = session.personal;
  ReportParameters(s);
  EXPECT_EQ(con.pendingKeys(), 0u);
  EXPECT_EQ(Files(), DataFiles());
}

// A ledger of several thousand entries, split and packed a part at a time:
// the work files and the report hold exactly what the whole ledger split at
// once gives.
TEST_F(ReportTest, ALargeLedgerGivesTheWorkFilesAndTheTextOfTheWholeSplit) {
  const bench::GeneratedLedger generated = bench::GenerateLedger(
      {.records = 6000, .year = 2026, .categories = 30, .order = bench::LedgerOrder::Shuffled});
  WriteCategories(generated.categories);
  WriteLedger(generated.entries);
  SnapshotConsole screen;
  // February to November leaves out two months, so the split has to drop entries as well as sort
  // them into income and expense.
  ToTheScreen(screen, "2", "11", 'f');
  std::map<std::string, std::vector<std::uint8_t>> made;
  screen.atEnd = [&] {
    for (const char* name : {"ic_file.$$$", "ex_file.$$$", "temp.$$$"})
      made[name] = FileBytes(name);
  };
  RunUntilKeysRunOut(screen);

  // The same request as the keys above gave, built by hand, so that the dialog's files can be
  // compared with a split of the whole ledger in memory.
  ReportRequest request;
  request.categoryList = session.categoryPath();
  request.firstMonth = "02";
  request.lastMonth = "11";
  request.kind = 'F';
  request.destination = ReportDestination::Screen();
  // The ledger is read back from its file, which gives both sides the same records in the same
  // order.
  const ReportSections sections = SplitForRequest(
      generated.categories, ReadLedger(SystemFileOps(), session.ledgerPath()), request, {});
  // Makes sure that the ledger is large enough for the test to mean something; a few records could
  // pass in a single part.
  ASSERT_GT(sections.expense.size(), 4000u);
  EXPECT_EQ(made["ic_file.$$$"], PackLedgerRecords(sections.income));
  EXPECT_EQ(made["ex_file.$$$"], PackLedgerRecords(sections.expense));
  // Compared byte for byte with the dialog's text, so the date and the two-digit year given here
  // have to match those of the session.
  const std::string text =
      ReportText(ReportOptionsFor(session.personal, "03-15-2026", "26", request, ""),
                 generated.categories, sections);
  EXPECT_EQ(made["temp.$$$"], std::vector<std::uint8_t>(text.begin(), text.end()));
}

// A page has 18 rows and moves by 17, so one record stays in view: 1 to 18, then 18 to 35. The
// next move would start at 35 but stops at 23, since 23 to 40 is the last full page. Back up, 23 -
// 17 gives 6, and 6 - 17 stops at 1.
TEST_F(ReportTest, ChooserPagesThroughFortyCategories) {
  std::vector<CategoryRecord> cats;
  for (int i = 1; i <= 40; ++i)
    cats.push_back({std::string(1, static_cast<char>('A' + (i - 1) / 10)) +
                        static_cast<char>('0' + (i - 1) % 10),
                    "Category " + std::to_string(i)});
  WriteCategories(cats);
  // Takes record numbers counted from 1, as the cases do.
  auto codeOf = [&](int record) { return cats[static_cast<std::size_t>(record - 1)].code.str(); };
  const Key kPgDn = Ext(scan::PgDn), kPgUp = Ext(scan::PgUp);
  struct Case {
    std::vector<Key> keys;
    int first, last;  // the records on rows 4 and the last row listed
  };
  const std::vector<Case> cases = {{{}, 1, 18},
                                   {{kPgDn}, 18, 35},
                                   {{kPgDn, kPgDn}, 23, 40},
                                   {{kPgDn, kPgDn, kPgUp}, 6, 23},
                                   {{kPgDn, kPgDn, kPgUp, kPgUp}, 1, 18}};
  for (const Case& c : cases) {
    MemoryConsole con;
    for (Key k : c.keys) con.press(k);
    Session s = SessionOn(con);
    s.personal = session.personal;
    std::string code = "??", name = "unchanged";
    EXPECT_THROW(ChooseReportCategory(s, code, name), ScriptExhausted);
    EXPECT_EQ(con.text(3, 63, 17), " SELECT Category ");
    EXPECT_EQ(con.text(4, 65, 2), codeOf(c.first)) << con.dump();
    // The list starts on row 4, so a page of 18 ends on row 21.
    EXPECT_EQ(con.text(4 + c.last - c.first, 65, 2), codeOf(c.last));
    // The caller's code stays untouched as long as nothing has been chosen.
    EXPECT_EQ(code, "??");
  }
  // Enter takes the record on the pointer's row of the page shown.
  MemoryConsole con;
  // The second page starts with record 18, and one Down leads to record 19.
  con.press({kPgDn, Ext(scan::Down), kEnter});
  Session s = SessionOn(con);
  s.personal = session.personal;
  std::string code, name;
  EXPECT_TRUE(ChooseReportCategory(s, code, name));
  EXPECT_EQ(code, codeOf(19));
  EXPECT_EQ(name, PadField("Category 19", 16));
}

TEST_F(ReportTest, ChooserBelowTheLastCategoryOrAnotherKeyStartsAgain) {
  // Three categories: row 7 holds none; F1 and h are no choice either.
  console.press({Ext(scan::Up), kEnter, Ext(scan::PgDn), Ext(scan::F1), Ch('h'), Ext(scan::Down),
                 Ext(scan::Down), kEnter});
  std::string code, name;
  EXPECT_TRUE(ChooseReportCategory(session, code, name));
  EXPECT_EQ(code, "SA");
  EXPECT_EQ(name, "Salary          ");

  // Left leaves the chooser without a choice: the result is false and both strings keep what the
  // caller put in them.
  console.press(Ext(scan::Left));
  code = "xx";
  name = "kept";
  EXPECT_FALSE(ChooseReportCategory(session, code, name));
  EXPECT_EQ(code, "xx");
  EXPECT_EQ(name, "kept");
}

TEST_F(ReportTest, F4OnTheMainScreenOpensTheDialog) {
  // Esc ends only the dialog. The keys then run out in the main screen, and the exception comes
  // from there.
  console.press({Ext(scan::F4), kEsc});
  EXPECT_THROW(MainScreen(session), ScriptExhausted);
  // Esc at the first question went back to the main screen, which rebuilt.
  EXPECT_NE(console.text(24).find("records for all categories"), std::string::npos)
      << console.dump();

  // Without the Esc the keys run out inside the dialog, so its first question is what remains on
  // the screen.
  console.press(Ext(scan::F4));
  EXPECT_THROW(MainScreen(session), ScriptExhausted);
  EXPECT_EQ(console.text(3, 3, 31), "(A)ll categories, or (S)elect ?");
}

}  // namespace
}  // namespace coinspring
