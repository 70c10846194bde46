#include "reports/file_browser.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "ledger/personal_record.h"
#include "ledger/record_file.h"
#include "ledger/text.h"
#include "reports/snapshot_console.h"
#include "reports/work_file_names.h"
#include "support/file_bytes.h"
#include "support/port_setting.h"
#include "support/test_session.h"

namespace coinspring {
namespace {

using test::SessionTest;

// A console that notes row 12 at every pause and lets a test act for the
// child command.
class RecordingConsole : public test::SnapshotConsole {
 public:
  // The row is copied before the base class handles the pause, so the message is noted even if
  // that call throws or changes the screen.
  void pause(int seconds) override {
    rowAtPause.push_back(text(12));
    MemoryConsole::pause(seconds);
  }
  // The base call is made for the list that commands() gives back, and its result is dropped. The
  // exit status the browser sees comes from onRun, or is 0 when a test sets none.
  int run(const std::string& command) override {
    MemoryConsole::run(command);
    return onRun ? onRun(command) : 0;
  }
  // One entry for each pause, in order, so its size also counts the pauses.
  std::vector<std::string> rowAtPause;
  std::function<int(const std::string&)> onRun;
};

using test::PortSetting;

std::string Lines(int from, int to) {
  std::string text;
  for (int k = from; k <= to; ++k)
    text += "line " + std::string(k < 10 ? "0" : "") + std::to_string(k) + "\r\n";
  return text;
}

class BrowserTest : public SessionTest {
 protected:
  // The record stands both in the session and on disk. Tests that open a second session copy it
  // from session.personal, so a change made there must come before that copy.
  BrowserTest() {
    session.personal = PersonalRecord::NewFile("03-15-2026");
    session.personal.setReminderMode(kRemindNever);
    WritePersonalRecord(SystemFileOps(), session.personalPath(), session.personal);
  }

  // The text is handed over byte by byte, so CR LF, a bare LF and 0x1A stand in the file just as
  // the test spells them.
  void Write(const std::string& name, const std::string& text) {
    test::WriteBytes(dir / name, std::vector<std::uint8_t>(text.begin(), text.end()));
  }
  std::string Text(const std::filesystem::path& file) const {
    const std::vector<std::uint8_t> bytes = test::ReadBytes(file);
    return std::string(bytes.begin(), bytes.end());
  }
  // Browses until the key script runs out.
  void BrowseUntilKeysRunOut(MemoryConsole& con, const std::string& name) {
    Session s = SessionOn(con);
    s.personal = session.personal;
    // The exception is the expected end. If BrowseFile returns by itself, a key was taken as a way
    // out or a failure occurred, and the test fails.
    EXPECT_THROW(BrowseFile(s, name), ScriptExhausted);
  }
  // The same, with a look at the work file while the browser waits.
  std::string WorkFileWhileBrowsing(test::SnapshotConsole& con, const std::string& name) {
    // This start value tells a missing work file from an empty one, which is read as "".
    std::string work = "(no work file)";
    con.atEnd = [&] {
      if (std::filesystem::exists(WorkFile())) work = Text(WorkFile());
    };
    BrowseUntilKeysRunOut(con, name);
    // By now the exception has passed through the browser, so this checks that the work file is
    // deleted on that way out too.
    EXPECT_FALSE(std::filesystem::exists(WorkFile())) << "left behind";
    return work;
  }
  // The number of the "line NN" a row shows, 0 for a blank row.
  static int LineOnRow(const MemoryConsole& con, int row) {
    const std::string t = TrimRight(con.text(row));
    if (t.empty()) return 0;
    if (t.rfind("line ", 0) != 0) return -1;
    return std::stoi(t.substr(5));
  }
  // Holds for tests that set no scratch path; with one set, the work file goes to that directory
  // instead.
  std::filesystem::path WorkFile() const { return dir / "temptext.$$$"; }
  const ColorTable& colors() { return session.canvas.colors; }
};

TEST_F(BrowserTest, ScreenLayoutAndTheWorkFileOfLineRecords) {
  Write("doc.txt", "The heading line\r\n" + Lines(1, 30));
  test::SnapshotConsole con;
  const std::string work = WorkFileWhileBrowsing(con, "doc.txt");

  EXPECT_EQ(TrimRight(con.text(1)), "The heading line");
  EXPECT_EQ(con.cell(1, 1).fg, colors()[kMainBarFg]);
  EXPECT_EQ(con.cell(1, 80).bg, colors()[kMainBarBg]);
  EXPECT_EQ(con.text(2), PadField("line 01", 80));
  EXPECT_EQ(con.text(23), PadField("line 22", 80));
  EXPECT_EQ(con.cell(2, 1).fg, colors()[kMainScreenFg]);
  EXPECT_EQ(con.cell(23, 80).bg, colors()[kMainScreenBg]);
  EXPECT_EQ(con.text(24), PadField(std::string(26, ' ') + "Ferncastleton FILE BROWSER", 80));
  EXPECT_EQ(
      con.text(25),
      PadField(std::string(11, ' ') + "PGUP - PGDN - ARROWS - HOME - END - ESC - P PRINT - E EDIT ",
               80));
  EXPECT_EQ(con.cell(24, 80).bg, colors()[kMainBarBg]);
  // Column 12 holds the first letter of the key list, after its 11 blanks.
  EXPECT_EQ(con.cell(25, 12).fg, colors()[kMainBarFg]);

  // The work file: one 80-byte record per text line, the heading not among them.
  ASSERT_EQ(work.size(), 30u * 80u);
  EXPECT_EQ(work.substr(0, 80), PadField("line 01", 80));
  // The records follow each other without line ends, so record 30 starts at byte 29 * 80 = 2320
  // and fills the rest of the 2400 bytes.
  EXPECT_EQ(work.substr(29 * 80), PadField("line 30", 80));
}

TEST_F(BrowserTest, KeysMoveTheWindowAsTheTableSays) {
  // 30 text lines in a window of 22.
  Write("doc.txt", "Heading\r\n" + Lines(1, 30));
  const Key kHome = Ext(scan::Home), kEnd = Ext(scan::End), kPgDn = Ext(scan::PgDn),
            kPgUp = Ext(scan::PgUp), kDown = Ext(scan::Down), kUp = Ext(scan::Up);
  struct Case {
    const char* what;
    std::vector<Key> keys;
    int top, bottom;  // lines on rows 2 and 23 (0: blank)
  };
  const std::vector<Case> cases = {
      {"start", {}, 1, 22},
      {"PgDn stops at the end", {kPgDn}, 9, 30},
      {"PgDn twice", {kPgDn, kPgDn}, 9, 30},
      {"PgUp back to the top", {kPgDn, kPgUp}, 1, 22},
      {"End", {kEnd}, 9, 30},
      {"Home", {kEnd, kHome}, 1, 22},
      {"Down three", {kDown, kDown, kDown}, 4, 25},
      {"Up one", {kDown, kDown, kDown, kUp}, 3, 24},
      {"Up at the top", {kUp}, 1, 22},
      {"Down past the end", {kEnd, kDown, kDown, kDown, kDown, kDown}, 14, 0},
      {"PgUp brings the text back", {kEnd, kDown, kDown, kDown, kDown, kDown, kPgUp}, 1, 22},
      {"End brings the text back", {kEnd, kDown, kDown, kDown, kDown, kDown, kEnd}, 9, 30},
      {"other keys are ignored", {Ch('x'), Ext(scan::F1), Ch('\r'), Ext(scan::Right)}, 1, 22},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case needs a console of its own, or the screen and keys of the case before would show
    // through.
    MemoryConsole con;
    for (Key k : c.keys) con.press(k);
    BrowseUntilKeysRunOut(con, "doc.txt");
    EXPECT_EQ(LineOnRow(con, 2), c.top) << con.dump();
    EXPECT_EQ(LineOnRow(con, 23), c.bottom) << con.dump();
  }
}

// The first line of a file is the heading and is not part of the scrolled text, so this file has
// no text lines at all. The movement keys must cope with a window over nothing.
TEST_F(BrowserTest, FileOfOneLineShowsItsHeadingOverABlankWindow) {
  Write("one.txt", "Only a heading\r\n");
  // The first entry is spelled out as a vector because the element type of the list is deduced
  // from it; the bare braces after it then convert to that type.
  for (std::vector<Key> keys : {std::vector<Key>{},
                                {Ext(scan::End)},
                                {Ext(scan::PgDn)},
                                {Ext(scan::Down), Ext(scan::Up)}}) {
    MemoryConsole con;
    for (Key k : keys) con.press(k);
    BrowseUntilKeysRunOut(con, "one.txt");
    EXPECT_EQ(TrimRight(con.text(1)), "Only a heading");
    for (int row = 2; row <= 23; ++row) EXPECT_EQ(TrimRight(con.text(row)), "") << row;
  }
  // The work file is there, empty.
  test::SnapshotConsole con;
  EXPECT_EQ(WorkFileWhileBrowsing(con, "one.txt"), "");
}

// Five text lines fill rows 2 to 6. Whether the rows below are painted depends on how the window
// was reached, and the port menu, whose box starts at row 11, makes the difference visible.
TEST_F(BrowserTest, FewerLinesThanTheWindowLeaveTheRowsBelowUnwritten) {
  Write("short.txt", "Heading\r\n" + Lines(1, 5));
  // A full window is drawn at the start: the port menu's box is covered
  // again when it closes.
  {
    MemoryConsole con;
    con.press({Ch('p'), kEsc});
    BrowseUntilKeysRunOut(con, "short.txt");
    EXPECT_EQ(LineOnRow(con, 6), 5);
    EXPECT_EQ(TrimRight(con.text(11)), "");
    EXPECT_EQ(TrimRight(con.text(13)), "");
  }
  // End makes the window lines 1 to 5: only rows 2 to 6 are drawn, and the
  // box below them stays.
  for (Key move : {Ext(scan::End), Ext(scan::PgDn)}) {
    MemoryConsole con;
    con.press({move, Ch('P'), kEsc});
    BrowseUntilKeysRunOut(con, "short.txt");
    EXPECT_EQ(LineOnRow(con, 2), 1);
    EXPECT_EQ(LineOnRow(con, 6), 5);
    // Character 201 is the upper left corner of the menu's frame. Finding it after Esc shows that
    // the redraw did not reach row 11.
    EXPECT_EQ(con.cell(11, 5).ch, 201) << con.dump();
    EXPECT_EQ(con.text(13, 9, 4), "LPT2");
  }
}

TEST_F(BrowserTest, LongLinesShowCutAndPrintWhole) {
  // The line has 79 + 7 + 40 = 126 characters. A cut at 80 ends with the "b", so a cut one place
  // off would show at once.
  const std::string longLine = std::string(79, 'a') + "bcdefgh" + std::string(40, 'z');
  Write("wide.txt", "H\r\n" + longLine + "\r\nshort\r\n");
  const auto printer = dir / "printer.out";
  test::WriteBytes(printer, {});
  PortSetting port(2, printer.string());
  test::SnapshotConsole con;
  // The menu's pointer starts on LPT1, so one Down and Enter choose LPT2, the port set above.
  con.press({Ch('p'), Ext(scan::Down), kEnter});
  const std::string work = WorkFileWhileBrowsing(con, "wide.txt");
  EXPECT_EQ(con.text(2), longLine.substr(0, 80));
  EXPECT_EQ(TrimRight(con.text(3)), "short");
  EXPECT_EQ(work, longLine.substr(0, 80) + PadField("short", 80));
  // The printout: every line whole with CR LF, the heading first, a form
  // feed line at the end; the window stands where it was.
  EXPECT_EQ(Text(printer), "H\r\n" + longLine + "\r\nshort\r\n\x0C\r\n");
  EXPECT_EQ(TrimRight(con.text(13)), "");
}

TEST_F(BrowserTest, PrintingAFileOfLinefeedsOnly) {
  Write("unix.txt", "Heading\nfirst\nsecond");
  const auto printer = dir / "printer.out";
  test::WriteBytes(printer, {});
  PortSetting port(3, printer.string());
  // Up on the first menu row wraps round to the last, LPT3, which is why the test sets port 3.
  console.press({Ext(scan::Down), Ch('P'), Ext(scan::Up), kEnter});
  EXPECT_THROW(BrowseFile(session, "unix.txt"), ScriptExhausted);
  EXPECT_EQ(TrimRight(console.text(1)), "Heading");
  EXPECT_EQ(TrimRight(console.text(2)), "second");  // after Down
  // Each bare LF is printed as CR LF, and the last line gets one although the file ends without
  // it. The heading and "first" are printed even though the window has moved past them.
  EXPECT_EQ(Text(printer), "Heading\r\nfirst\r\nsecond\r\n\x0C\r\n");
}

TEST_F(BrowserTest, EscInThePortMenuPrintsNothing) {
  Write("doc.txt", "Heading\r\n" + Lines(1, 30));
  const auto printer = dir / "printer.out";
  test::WriteBytes(printer, {});
  PortSetting port(1, printer.string());
  // Keys that are no choice keep the menu; Esc cancels.
  console.press({Ext(scan::Down), Ch('P'), Ch('h'), Ext(scan::PgDn), Ext(scan::Left)});
  EXPECT_THROW(BrowseFile(session, "doc.txt"), ScriptExhausted);
  EXPECT_EQ(Text(printer), "");
  EXPECT_EQ(LineOnRow(console, 2), 2);
  EXPECT_EQ(LineOnRow(console, 11), 11);  // the box is covered again
}

TEST_F(BrowserTest, PortMenuLayout) {
  Write("doc.txt", "Heading\r\n" + Lines(1, 30));
  console.press(Ch('P'));
  EXPECT_THROW(BrowseFile(session, "doc.txt"), ScriptExhausted);
  // The frame is 18 columns wide, from column 5 to 22, and begins at row 11 above the three ports
  // on rows 12 to 14.
  EXPECT_EQ(console.text(11, 5, 18), "\xC9" + std::string(16, '\xCD') + "\xBB");
  EXPECT_EQ(console.text(12, 9, 4), "LPT1");
  EXPECT_EQ(console.text(14, 9, 4), "LPT3");
  EXPECT_EQ(Bg(12, 9), colors()[kInfoBoxBg]);
  EXPECT_EQ(Fg(12, 9), colors()[kInfoBoxFg]);
  EXPECT_EQ(console.cell(12, 7).ch, 16);
  EXPECT_EQ(Fg(12, 7), colors()[kNegativeAmounts]);
  // Character 176 is the light shade. The two cells looked at lie just outside the box, below its
  // frame and to the right of column 22.
  EXPECT_NE(console.cell(16, 6).ch, 176) << "no shadow";
  EXPECT_NE(console.cell(12, 23).ch, 176) << "no shadow";
}

// A printer that fails is told where the failure exit writes, with the
// port and the cause (no work file's name), and the browser stays: the
// window comes back and the keys go on working.
TEST_F(BrowserTest, APrinterThatFailsIsToldAndTheBrowserStays) {
  Write("doc.txt", "Heading\r\n" + Lines(1, 30));
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  struct Case {
    int port;
    std::string setting, path, told;
  };
  const Case cases[] = {
      {1, "exit 1", path, "Device fault: LPT1 (\"exit\" exit status 1)"},
      {2, "coinspring-no-such-spooler", path,
       "Device timeout: LPT2 (\"coinspring-no-such-spooler\" not found)"},
      // The spooler of the default route, on a PATH without it.
      {3, "", (dir / "no-bin").string(), "Device timeout: LPT3 (\"lp\" not found)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.told);
    PortSetting port(c.port, c.setting);
    ::setenv("PATH", c.path.c_str(), 1);
    RecordingConsole con;
    con.press(Ch('P'));
    for (int k = 1; k < c.port; ++k) con.press(Ext(scan::Down));
    con.press({kEnter, Ch('x'), Ext(scan::Down)});  // x ends the pause
    BrowseUntilKeysRunOut(con, "doc.txt");
    ::setenv("PATH", path.c_str(), 1);
    EXPECT_EQ(con.beeps(), 1);
    ASSERT_EQ(con.rowAtPause.size(), 1u);
    EXPECT_EQ(con.rowAtPause[0].substr(19), PadField(c.told, 61));
    EXPECT_EQ(con.pauses(), std::vector<int>{2});
    // Still browsing, one line further down: the window of lines 2 to 23.
    EXPECT_EQ(TrimRight(con.text(12)), "line 12") << con.dump();
    EXPECT_EQ(TrimRight(con.text(2)), "line 02");
    EXPECT_NE(con.text(24).find("FILE BROWSER"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(WorkFile()));
  }
  // Esc then leaves as ever.
  PortSetting port(1, "exit 1");
  RecordingConsole con;
  con.press({Ch('P'), kEnter, Ch('x'), kEsc});
  Session s = SessionOn(con);
  s.personal = session.personal;
  BrowseFile(s, "doc.txt");
  EXPECT_EQ(con.pendingKeys(), 0u);
  EXPECT_EQ(con.pauses(), std::vector<int>{2});
}

TEST_F(BrowserTest, MissingAndEmptyFilesTakeTheFailureExit) {
  Write("empty.txt", "");
  // The literal is split after \x1A because the "a" of "after" is a hex digit and would be read as
  // part of the escape.
  Write("eof.txt",
        "\x1A"
        "after the end of the file\r\n");
  struct Case {
    std::string name;
    std::string text;
  };
  // A file whose first byte is 0x1A fails just like an empty one, since text ends at that byte and
  // no heading is left.
  for (const Case& c : {Case{"nothere.txt", "File not found: nothere.txt"},
                        Case{"empty.txt", "Input past end of file: empty.txt"},
                        Case{"eof.txt", "Input past end of file: eof.txt"},
                        Case{"nodir/x.txt", "Path not found: nodir/x.txt"}}) {
    SCOPED_TRACE(c.name);
    RecordingConsole con;
    Session s = SessionOn(con);
    s.personal = session.personal;
    BrowseFile(s, c.name);
    EXPECT_EQ(con.beeps(), 1);
    ASSERT_EQ(con.rowAtPause.size(), 1u);
    EXPECT_EQ(TrimRight(con.rowAtPause[0]), std::string(19, ' ') + c.text);
    // The frame of the screen was drawn before the failure.
    EXPECT_NE(con.text(24).find("FILE BROWSER"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(WorkFile()));
  }
}

TEST_F(BrowserTest, AScratchPathThatIsNoDirectoryIsPathNotFound) {
  Write("doc.txt", "Heading\r\nline\r\n");
  session.personal.setScratchPathField((dir / "gone").string() + "/");
  RecordingConsole con;
  Session s = SessionOn(con);
  s.personal = session.personal;
  BrowseFile(s, "doc.txt");
  ASSERT_EQ(con.rowAtPause.size(), 1u);
  // The failure names the file being shown, not the work file that failed.
  EXPECT_EQ(TrimRight(con.rowAtPause[0]), std::string(19, ' ') + "Path not found: doc.txt");
  EXPECT_EQ(test::Names(dir.path()), (std::vector<std::string>{"PERSONAL.DAT", "doc.txt"}));
}

TEST_F(BrowserTest, UnderAScratchPathTheWorkFileGoesThereUnderANameOfItsOwn) {
  Write("doc.txt", "Heading\r\nline\r\n");
  const std::filesystem::path ram = dir / "ram";
  std::filesystem::create_directory(ram);
  session.personal.setScratchPathField("  ram/ ");
  // What another book sharing the folder (or anyone) may have left at the
  // plain name: a link to a file of theirs. It is neither followed nor
  // removed.
  Write("theirs.txt", "their text");
  std::filesystem::create_symlink(dir / "theirs.txt", ram / "temptext.$$$");
  test::SnapshotConsole con;
  con.press(Ext(scan::Down));
  std::vector<std::string> inRam, inData;
  std::string work;
  unsigned mode = 0;
  con.atEnd = [&] {
    inRam = test::Names(ram);
    inData = test::Names(dir.path());
    for (const std::string& name : inRam)
      if (name != "temptext.$$$") {
        work = Text(ram / name);
        mode = test::PermissionsOf(ram / name);
      }
  };
  BrowseUntilKeysRunOut(con, "doc.txt");
  ASSERT_EQ(inRam.size(), 2u);
  EXPECT_TRUE(test::IsUniqueWorkName(inRam[1], "temptext.$$$")) << inRam[1];
  EXPECT_EQ(work, PadField("line", 80));
  EXPECT_EQ(mode, 0600u);
  EXPECT_EQ(inData, (std::vector<std::string>{"PERSONAL.DAT", "doc.txt", "ram", "theirs.txt"}));
  EXPECT_EQ(test::Names(ram), std::vector<std::string>{"temptext.$$$"});
  EXPECT_TRUE(std::filesystem::is_symlink(ram / "temptext.$$$"));
  EXPECT_EQ(Text(dir / "theirs.txt"), "their text");
}

TEST_F(BrowserTest, EscAndLeftLeaveWithTheWorkFileDeletedAndTheScreenCleared) {
  Write("doc.txt", "Heading\r\n" + Lines(1, 3));
  for (Key leave : {kEsc, Ext(scan::Left)}) {
    MemoryConsole con;
    con.press({Ext(scan::Down), leave});
    Session s = SessionOn(con);
    s.personal = session.personal;
    BrowseFile(s, "doc.txt");
    // No keys left over and no exception mean that the leaving key itself ended the browser.
    EXPECT_EQ(con.pendingKeys(), 0u);
    EXPECT_FALSE(std::filesystem::exists(WorkFile()));
    for (int row = 1; row <= 25; ++row) {
      EXPECT_EQ(TrimRight(con.text(row)), "") << row;
      EXPECT_EQ(con.cell(row, 40).bg, colors()[kMainScreenBg]) << row;
    }
  }
}

// Conversion is decided line by line: the third line is no valid UTF-8 and keeps its bytes, while
// the lines around it are converted. A character without a glyph in the code page becomes "?".
TEST_F(BrowserTest, Utf8TextShowsInTheCodePagesGlyphs) {
  // A modern editor's file: UTF-8, lines ended by LF alone.
  Write("utf8.txt",
        "R\xC3\xA9sum\xC3\xA9 \xE2\x94\x80\xE2\x94\x80\n"    // "Résumé ──"
        "\xC2\xBD \xE2\x96\x91 \xC3\xBC \xE2\x82\xAC end\n"  // "½ ░ ü €"
        "plain \xB1\xB1\xB1 code page\r\n"                   // not UTF-8: as it is
        "\xC4\xB3 valid UTF-8 \xC3\xA9\n");                  // "ĳ é": ĳ missing
  EXPECT_THROW(BrowseFile(session, "utf8.txt"), ScriptExhausted);
  EXPECT_EQ(TrimRight(console.text(1)), "R\x82sum\x82 \xC4\xC4");
  EXPECT_EQ(TrimRight(console.text(2)), "\xAB \xB0 \x81 ? end");
  EXPECT_EQ(TrimRight(console.text(3)), "plain \xB1\xB1\xB1 code page");
  // Bytes C4 and B3 are also two box-drawing glyphs of the code page. As the whole line is valid
  // UTF-8 they are read as one character instead.
  EXPECT_EQ(TrimRight(console.text(4)), "? valid UTF-8 \x82");
}

TEST_F(BrowserTest, EditorRunsOnTheFileThenTheFileIsReadAfresh) {
  Write("doc.txt", "Heading\r\n" + Lines(1, 30));
  RecordingConsole con;
  // This stands in for the editor. It rewrites the file during the run, so the new text on the
  // screen later proves a fresh read.
  con.onRun = [&](const std::string&) {
    // While the editor has the terminal the work file is gone.
    EXPECT_FALSE(std::filesystem::exists(WorkFile()));
    Write("doc.txt", "New heading\r\nchanged\r\n");
    return 0;
  };
  // Down first: the window is back at line 1 afterwards. The two pauses
  // run out on their own.
  con.press({Ext(scan::Down), Ext(scan::Down), Ch('e')}).idle().idle();
  Session s = SessionOn(con);
  s.personal = session.personal;
  s.editorCommand = "  my editor ";
  EXPECT_THROW(BrowseFile(s, "doc.txt"), ScriptExhausted);

  ASSERT_EQ(con.commands().size(), 1u);
  // The directory and the file name are quoted for the shell, but the editor command goes in as it
  // was set, blanks included. The message on the screen shows it trimmed.
  EXPECT_EQ(con.commands()[0],
            "cd -- '" + dir.path().string() + "' || exit 1\n  my editor  'doc.txt'");
  ASSERT_EQ(con.rowAtPause.size(), 2u);
  EXPECT_EQ(TrimRight(con.rowAtPause[0]),
            std::string(19, ' ') + "starting external editor my editor ...");
  // The second pause comes after the editor has returned; with exit status 0 row 12 is blank.
  EXPECT_EQ(TrimRight(con.rowAtPause[1]), "");
  EXPECT_EQ(con.pauses(), (std::vector<int>{2, 2}));
  EXPECT_EQ(TrimRight(con.text(1)), "New heading");
  EXPECT_EQ(TrimRight(con.text(2)), "changed");
  EXPECT_EQ(TrimRight(con.text(3)), "");
}

TEST_F(BrowserTest, AnEditorThatCannotBeFoundIsSaid) {
  Write("doc.txt", "Heading\r\nline\r\n");
  RecordingConsole con;
  // 127 is the status a shell returns for a command it cannot find.
  con.onRun = [](const std::string&) { return 127; };
  con.press(Ch('E')).idle().idle();
  Session s = SessionOn(con);
  s.personal = session.personal;
  s.editorCommand = "nosuchedit";
  EXPECT_THROW(BrowseFile(s, "doc.txt"), ScriptExhausted);
  ASSERT_EQ(con.rowAtPause.size(), 2u);
  EXPECT_EQ(TrimRight(con.rowAtPause[1]), std::string(19, ' ') + "Bad command or file name");
  EXPECT_EQ(TrimRight(con.text(2)), "line");  // and the file is shown again
}

TEST_F(BrowserTest, HideBlanksTheScreenAndAsksForThePasscode) {
  session.personal.setPasscode(42);
  WritePersonalRecord(SystemFileOps(), session.personalPath(), session.personal);
  Write("doc.txt", "Heading\r\n" + Lines(1, 30));
  // Up (0, 72) does not hide; "h" does. Then a key, the passcode, and the
  // window is back at line 1.
  console.press({Ext(scan::Down), Ext(scan::Up), Ext(scan::Down), Ch('h')});
  EXPECT_THROW(BrowseFile(session, "doc.txt"), ScriptExhausted);
  EXPECT_EQ(console.find("any key..."), (std::pair<int, int>{12, 35}));
  EXPECT_EQ(Fg(12, 35), 7);
  EXPECT_EQ(Bg(1, 1), 0);
  EXPECT_FALSE(std::filesystem::exists(WorkFile()));

  MemoryConsole con;
  // The "x" answers the any-key prompt and is not part of the passcode that follows.
  con.press({Ext(scan::Down), Ch('H'), Ch('x')}).type("42").press(kEnter);
  BrowseUntilKeysRunOut(con, "doc.txt");
  EXPECT_EQ(LineOnRow(con, 2), 1);
  EXPECT_EQ(TrimRight(con.text(1)), "Heading");
}

TEST(BrowserText, LinesAndRecords) {
  EXPECT_EQ(SplitTextLines(""), std::vector<std::string>{});
  EXPECT_EQ(SplitTextLines("a\r\nb\r\n"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(SplitTextLines("a\nb"), (std::vector<std::string>{"a", "b"}));
  // An LF directly after another ends an empty line, so "b\n\n" gives "b" and "", whereas the
  // single ending in "a\r\nb\r\n" adds no line.
  EXPECT_EQ(SplitTextLines("a\r\n\r\nb\n\n"), (std::vector<std::string>{"a", "", "b", ""}));
  EXPECT_EQ(SplitTextLines("\r\n"), std::vector<std::string>{""});
  EXPECT_EQ(SplitTextLines("a\rb\r\n"), std::vector<std::string>{"a\rb"});
  // The 0x1A ends the text: its own line and the "junk" after it are both dropped.
  EXPECT_EQ(SplitTextLines("a\r\nb\r\n\x1A\r\njunk"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(BrowserRecord("tab\there"), PadField("tab\there", 80));
  EXPECT_EQ(BrowserRecord(std::string(100, 'x')), std::string(80, 'x'));
  EXPECT_EQ(PrintoutOf({"a", "b"}), "a\r\nb\r\n\x0C\r\n");
}

// The browsed file that cannot be read gives the system's failure with its
// errno: missing ("File not found", or "Path not found" without its
// folder), or refused.
TEST_F(BrowserTest, AFileThatCannotBeReadKeepsTheErrno) {
  namespace fs = std::filesystem;
  const fs::path file = dir.path() / "REPORT.TXT";
  Write("REPORT.TXT", "one\r\ntwo\r\n");
  struct Case {
    fs::path file;
    test::FileOp op;
    int errnum;
    const char* text;
    bool folderMissing;
  };
  for (const Case& c :
       {Case{dir.path() / "NONE.TXT", test::FileOp::Stat, 0, "File not found", false},
        Case{dir.path() / "gone" / "NONE.TXT", test::FileOp::Stat, 0, "Path not found", true},
        Case{file, test::FileOp::Stat, EACCES, "Permission denied", false},
        Case{file, test::FileOp::PRead, EIO, "Device I/O error", false}}) {
    SCOPED_TRACE(c.text);
    if (c.errnum != 0) files.Fail(c.op, 1, c.errnum, c.file);
    try {
      ReadBrowsedLines(files, c.file);
      ADD_FAILURE() << "no failure";
    } catch (const StoreError& e) {
      EXPECT_EQ(e.errnum(), c.errnum != 0 ? c.errnum : ENOENT);
      EXPECT_EQ(e.folderMissing(), c.folderMissing);
      EXPECT_STREQ(e.what(), c.text);
    }
  }
  EXPECT_EQ(ReadBrowsedLines(files, file), (std::vector<std::string>{"one", "two"}));
}

}  // namespace
}  // namespace coinspring
