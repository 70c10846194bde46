#include "app/main_screen.h"

#include <gtest/gtest.h>

#include <fstream>

#include "ledger/record_file.h"
#include "ledger/text.h"
#include "settings/personal_settings.h"
#include "support/test_session.h"

namespace coinspring {
namespace {

using test::Entry;
using test::SessionTest;

// The cells of a box's area (rows 10-16, columns 12-69, where the failure box
// and its shadow fall) that still show it: warning colours or shadow glyphs.
int FailureBoxLeftovers(const MemoryConsole& con, const ColorTable& colors) {
  int left = 0;
  for (int r = 10; r <= 16; ++r)
    for (int c = 12; c <= 69; ++c) {
      const Cell& cell = con.cell(r, c);
      if (cell.ch == 176 || (cell.bg == colors[kWarningBoxBg] && r < 16)) ++left;
    }
  return left;
}

class MainScreenTest : public SessionTest {
 protected:
  MainScreenTest() { session.personal.setCurrency('$'); }

  // n entries, newest first, with notes "entry k" (k = record number).
  void Ledger(int n) {
    std::vector<LedgerRecord> records;
    auto two = [](int v) { return std::string(1, char('0' + v / 10)) + char('0' + v % 10); };
    for (int k = 1; k <= n; ++k) {
      const int age = n - k;  // days before the newest entry, 28 to a month
      std::string date = two(1 + age / 28) + "-" + two(1 + age % 28) + "-26";
      records.push_back(Entry(date, "FO", -100 * k, "entry " + std::to_string(k)));
    }
    WriteLedger(records);
  }

  // Record numbers on the first and last list row, read from the notes.
  std::pair<int, int> Page() const {
    auto number = [&](int row) {
      std::string t = TrimRight(console.text(row, 35, 24));
      return t.rfind("entry ", 0) == 0 ? std::stoi(t.substr(6)) : 0;
    };
    int last = 22;
    while (last > 3 && number(last) == 0) --last;
    return {number(3), number(last)};
  }
};

TEST_F(MainScreenTest, EmptyLedger) {
  console.press({Ext(scan::PgDn), Ch('\r')});
  EXPECT_THROW(MainScreen(session), ScriptExhausted);
  EXPECT_EQ(console.beeps(), 1);
  EXPECT_EQ(console.text(24, 8, 36), " 0  2026 records for all categories ");
  EXPECT_NE(console.text(24).find(" (Totaling $          0.00)"), std::string::npos);
  auto [row, col] = console.find("0.00)");
  EXPECT_EQ(Fg(row, col), session.canvas.colors[kPositiveAmounts]);
  // The files of the year come into being empty.
  EXPECT_TRUE(std::filesystem::exists(session.ledgerPath()));
  EXPECT_EQ(std::filesystem::file_size(session.ledgerPath()), 0u);
  EXPECT_EQ(std::filesystem::file_size(session.categoryPath()), 0u);
  EXPECT_EQ(Page(), (std::pair<int, int>{0, 0}));
}

TEST_F(MainScreenTest, LayoutOfTheRebuiltScreen) {
  WriteLedger({Entry("03-07-26", "FO", -123450, "groceries at the corner shop and more"),
               Entry("03-01-26", "SA", 250000, "salary")});
  WriteCategories({{"FO", "Food and drink  "}, {"SA", "Salary          "}});
  EXPECT_THROW(MainScreen(session), ScriptExhausted);

  // Bars and title.
  EXPECT_EQ(console.text(1, 1, 15), " <ESC>\xB3\x1B\x12\x1A\xB3<F1>");
  EXPECT_EQ(console.text(25, 20, 19), " Coinspring 1.4(E) ");
  // Ledger box and pointer.
  EXPECT_EQ(console.cell(2, 1).ch, 201);
  EXPECT_EQ(console.cell(23, 60).ch, 188);
  EXPECT_EQ(console.cell(3, 3).ch, 16);
  EXPECT_EQ(Fg(3, 3), session.canvas.colors[kSecondaryHighlight]);
  // A list row: date, blank, currency, masked amount, code, 24 characters of note.
  EXPECT_EQ(console.text(3, 5, 54), "03-07-26 $      1,234.50  FO  groceries at the corner ");
  EXPECT_EQ(console.cell(3, 59).ch, 0);
  EXPECT_EQ(console.cell(3, 60).ch, 186);
  EXPECT_EQ(Fg(3, 5), session.canvas.colors[kMainScreenFg]);
  EXPECT_EQ(Fg(3, 20), session.canvas.colors[kNegativeAmounts]);
  EXPECT_EQ(Fg(4, 20), session.canvas.colors[kPositiveAmounts]);
  EXPECT_EQ(Fg(3, 31), session.canvas.colors[kPrimaryHighlight]);
  EXPECT_EQ(Fg(3, 35), session.canvas.colors[kMainScreenFg]);
  // Category panel.
  EXPECT_EQ(console.cell(2, 61).ch, 218);
  EXPECT_EQ(console.text(3, 64, 14), "\x04 categories \x04");
  EXPECT_EQ(console.text(4, 64, 13), "FO Food and d");
  EXPECT_EQ(console.text(5, 64, 14), "SA Salary     ");
  EXPECT_EQ(Fg(4, 64), session.canvas.colors[kPrimaryHighlight]);
  EXPECT_EQ(Bg(4, 64), session.canvas.colors[kPopUpBg]);
  // Status line: count and total.
  EXPECT_EQ(console.text(24, 1, 80),
            "        2  2026 records for all categories  (Totaling $      1,265.50)          ");
}

TEST_F(MainScreenTest, NegativeTotalShowsItsAbsoluteValueInTheNegativeColour) {
  WriteLedger({Entry("03-02-26", "FO", -123450), Entry("03-01-26", "FO", 0)});
  EXPECT_THROW(MainScreen(session), ScriptExhausted);
  auto [row, col] = console.find("1,234.50)");
  ASSERT_EQ(row, 24);
  EXPECT_EQ(Fg(row, col), session.canvas.colors[kNegativeAmounts]);
  EXPECT_EQ(Fg(row, col - 3), session.canvas.colors[kNegativeAmounts]);
  EXPECT_EQ(Fg(row, col + 8), session.canvas.colors[kSecondaryHighlight]);
  auto [trow, tcol] = console.find(" (Totaling");
  EXPECT_EQ(Fg(trow, tcol), session.canvas.colors[kSecondaryHighlight]);
  EXPECT_EQ(Fg(24, 8), session.canvas.colors[kMainScreenFg]);
}

TEST_F(MainScreenTest, ATotalBeyondTheRangeOfMoneyIsReported) {
  LedgerRecord huge = Entry("03-02-26", "FO", 0, "huge");
  huge.amount = INT64_MAX - 5;
  WriteLedger({huge, huge});
  console.press(Ch('x'));  // clears the message
  EXPECT_THROW(MainScreen(session), ScriptExhausted);
  // The list is still shown, with the count; in place of the total that was
  // never computed the status line names the failure.
  EXPECT_EQ(console.text(24, 8, 36), " 2  2026 records for all categories ");
  const std::string status = console.text(24);
  EXPECT_NE(status.find("(Total out of range)"), std::string::npos) << status;
  EXPECT_EQ(status.find("Totaling"), std::string::npos) << status;
  EXPECT_EQ(FailureBoxLeftovers(console, session.canvas.colors), 0) << console.dump();
  // The row keeps its 54 columns: the wide amount pushes the note out, not the frame.
  EXPECT_EQ(console.text(3, 5, 54), "03-02-26 $ %922,337,203,685,477.58  FO  huge          ");
  EXPECT_EQ(console.cell(3, 60).ch, 186);

  MemoryConsole con;
  Session s = SessionOn(con);
  EXPECT_THROW(MainScreen(s), ScriptExhausted);
  EXPECT_NE(con.find("Total out of range").first, 0) << con.dump();
}

TEST_F(MainScreenTest, PagingFortyFiveRecords) {
  Ledger(45);
  const Key pgdn = Ext(scan::PgDn), pgup = Ext(scan::PgUp), end = Ext(scan::End);
  struct Step {
    std::initializer_list<Key> keys;
    std::pair<int, int> page;
    int beeps;
  };
  // Each step starts afresh and stops at the page it leads to.
  Step steps[] = {
      {{}, {1, 20}, 0},
      {{pgdn}, {21, 40}, 0},
      {{pgdn, pgdn}, {26, 45}, 1},
      {{pgdn, pgdn, pgup}, {6, 25}, 1},
      {{pgdn, pgdn, pgup, pgup}, {1, 20}, 2},
      {{pgdn, pgdn, pgup, pgup, end}, {26, 45}, 2},
      {{pgup}, {1, 20}, 1},
  };
  for (const Step& step : steps) {
    MemoryConsole fresh;
    Session s = SessionOn(fresh);
    fresh.press(step.keys);
    EXPECT_THROW(MainScreen(s), ScriptExhausted);
    auto number = [&](int row) {
      std::string t = TrimRight(fresh.text(row, 35, 24));
      return t.rfind("entry ", 0) == 0 ? std::stoi(t.substr(6)) : 0;
    };
    EXPECT_EQ(number(3), step.page.first) << step.keys.size();
    EXPECT_EQ(number(22), step.page.second) << step.keys.size();
    EXPECT_EQ(fresh.beeps(), step.beeps) << step.keys.size();
  }
}

TEST_F(MainScreenTest, EndOnAShortLedgerShowsAllOfIt) {
  Ledger(12);
  console.press(Ext(scan::End));
  EXPECT_THROW(MainScreen(session), ScriptExhausted);
  EXPECT_EQ(Page(), (std::pair<int, int>{1, 12}));
  EXPECT_EQ(console.beeps(), 0);
  EXPECT_EQ(console.text(15, 5, 54), std::string(54, ' '));
}

TEST_F(MainScreenTest, QuitNeedsConfirmation) {
  // Esc then n: the screen is rebuilt; Left then Y quits.
  console.press({kEsc, Ch('n')});
  console.press({Ext(scan::Left), Ch('Y')});
  MainScreen(session);
  EXPECT_EQ(console.pendingKeys(), 0u);
  EXPECT_EQ(console.beeps(), 0);
  EXPECT_EQ(console.text(13, 32, 17), "Really Quit (Y/n)");
  EXPECT_EQ(Fg(13, 32), session.canvas.colors[kWarningBoxFg]);
  EXPECT_EQ(Bg(13, 32), session.canvas.colors[kWarningBoxBg]);
  EXPECT_EQ(console.cell(15, 31).ch, 176);  // the box has a shadow
}

TEST_F(MainScreenTest, TheQuitQuestionTakesOnlyAnAnswer) {
  // Y, y, Enter and Esc quit; N and n go back to the list.
  for (const Key answer : {Ch('Y'), Ch('y'), kEnter, kEsc}) {
    MemoryConsole con;
    Session s = SessionOn(con);
    con.press({kEsc, answer});
    MainScreen(s);
    EXPECT_EQ(con.pendingKeys(), 0u) << int(answer.code);
    EXPECT_EQ(con.beeps(), 0) << int(answer.code);
  }
  for (const Key answer : {Ch('N'), Ch('n')}) {
    MemoryConsole con;
    Session s = SessionOn(con);
    con.press({kEsc, answer});
    EXPECT_THROW(MainScreen(s), ScriptExhausted) << int(answer.code);
    EXPECT_EQ(con.text(13, 32, 17).find("Really Quit"), std::string::npos) << int(answer.code);
    EXPECT_NE(con.text(24).find("records for all categories"), std::string::npos);
  }
  // Every other key rings the bell and the question stays, to be answered.
  const std::vector<Key> others = {
      Ch('x'),       Ch('Q'),         Ch('h'),         Ch('1'),
      kTab,          Ch(' '),         Ext(scan::F6),   Ext(scan::F1),
      Ext(scan::Up), Ext(scan::Left), Ext(scan::PgDn), Key::Unstorable()};
  for (const Key other : others) {
    SCOPED_TRACE(testing::Message() << "ext=" << other.extended << " code=" << int(other.code));
    MemoryConsole con;
    Session s = SessionOn(con);
    con.press({kEsc, other});
    EXPECT_THROW(MainScreen(s), ScriptExhausted);
    EXPECT_EQ(con.beeps(), 1);
    EXPECT_EQ(con.text(13, 32, 17), "Really Quit (Y/n)");
    // Still the question: y then quits.
    MemoryConsole again;
    Session t = SessionOn(again);
    again.press({kEsc, other, Ch('y')});
    MainScreen(t);
    EXPECT_EQ(again.pendingKeys(), 0u);
  }
}

TEST_F(MainScreenTest, TabSwitchesBarsAndARebuildShowsTheMainBar) {
  Ledger(30);
  // Tab shows the options bar and keeps the page where it was.
  console.press({Ext(scan::PgDn), kTab});
  EXPECT_THROW(MainScreen(session), ScriptExhausted);
  EXPECT_NE(console.text(1).find("<F9>YEAR"), std::string::npos);
  EXPECT_EQ(Page().first, 11);
  EXPECT_NE(console.text(24).find("30  2026 records"), std::string::npos);

  // Tab, a command (Home rebuilds), Tab: the rebuilt screen shows the main
  // bar, and the next Tab shows the options bar again.
  MemoryConsole con;
  Session s = SessionOn(con);
  con.press({kTab, Ext(scan::Home)});
  EXPECT_THROW(MainScreen(s), ScriptExhausted);
  EXPECT_NE(con.text(1).find("<TAB>OPTIONS"), std::string::npos);
  con.press(kTab);
  EXPECT_THROW(MainScreen(s), ScriptExhausted);
  EXPECT_NE(con.text(1).find("<F9>YEAR"), std::string::npos);
}

TEST_F(MainScreenTest, HideLocksTheScreenBehindThePasscode) {
  Ledger(2);
  PersonalRecord r = PersonalRecord::NewFile("03-01-2026");
  r.setPasscode(321);
  r.setReminderMode(kRemindNever);
  WritePersonalRecord(SystemFileOps(), dir.path() / "PERSONAL.DAT", r);

  // h clears the screen to "any key..." in light grey on black.
  console.press(Ch('h'));
  EXPECT_THROW(MainScreen(session), ScriptExhausted);
  EXPECT_EQ(console.text(12, 35, 10), "any key...");
  EXPECT_EQ(Fg(12, 35), 7);
  EXPECT_EQ(Bg(12, 35), 0);
  EXPECT_EQ(console.find("records for all").first, 0);

  // A key brings the passcode prompt, not the ledger.
  console.press({Ch('H'), Ch('z')});
  EXPECT_THROW(MainScreen(session), ScriptExhausted);
  EXPECT_EQ(console.text(12, 26, 15), "passcode please");
  EXPECT_EQ(console.find("records for all").first, 0);

  // The right passcode brings the ledger back.
  console.press({Ch('h'), Ch('z')}).type("321").press(kEnter);
  EXPECT_THROW(MainScreen(session), ScriptExhausted);
  EXPECT_EQ(console.text(24, 8, 36), " 2  2026 records for all categories ");
  EXPECT_EQ(console.beeps(), 0);
}

TEST_F(MainScreenTest, CommandKeysNotYetBuiltRebuildTheScreen) {
  Ledger(3);
  for (Key k : {Ext(scan::F6), Ext(scan::F7), Ext(scan::F9), Ch(' '), Ext(scan::Home),
                Ext(scan::Del), Ext(scan::F2), Ext(scan::F8)})
    console.press(k);
  console.press({kEsc, kEnter});
  MainScreen(session);
  EXPECT_EQ(console.pendingKeys(), 0u);
  EXPECT_EQ(console.text(24, 8, 36), " 3  2026 records for all categories ");
}

TEST_F(MainScreenTest, AfterAFailureBoxTheWholeScreenIsPaintedAndNoFigureIsMadeUp) {
  Ledger(3);
  std::filesystem::remove(session.ledgerPath());
  std::filesystem::create_directory(session.ledgerPath());
  console.press(Ch('x'));  // dismisses the failure box
  EXPECT_THROW(MainScreen(session), ScriptExhausted);
  EXPECT_EQ(console.beeps(), 1);  // the box rang
  EXPECT_EQ(FailureBoxLeftovers(console, session.canvas.colors), 0) << console.dump();
  // The panel stands whole again, its frame where the box's shadow was.
  EXPECT_EQ(console.cell(16, 61).ch, 179);
  const std::string status = console.text(24);
  EXPECT_NE(status.find("2026CWL.DAT"), std::string::npos) << status;
  EXPECT_NE(status.find("Path/File access error"), std::string::npos) << status;
  EXPECT_EQ(status.find("records"), std::string::npos) << status;
  EXPECT_EQ(status.find("Totaling"), std::string::npos) << status;

  // Once the file is back the next start shows a clean screen.
  std::filesystem::remove(session.ledgerPath());
  Ledger(3);
  MemoryConsole fresh;
  Session again = SessionOn(fresh);
  again.personal.setCurrency('$');
  EXPECT_THROW(MainScreen(again), ScriptExhausted);
  EXPECT_EQ(fresh.beeps(), 0);
  EXPECT_EQ(fresh.text(24, 8, 36), " 3  2026 records for all categories ");
  EXPECT_EQ(FailureBoxLeftovers(fresh, again.canvas.colors), 0);
}

TEST_F(MainScreenTest, EnterSelectsTheRecordPointedAt) {
  Ledger(45);
  struct Case {
    std::vector<Key> keys;
    int record;
  } cases[] = {
      {{kEnter}, 1},
      {{Ext(scan::Down), Ext(scan::Down), kEnter}, 3},
      {{Ext(scan::PgDn), Ext(scan::Down), Ext(scan::Down), kEnter}, 23},
      {{Ext(scan::End), Ext(scan::Up), kEnter}, 45},  // Up wraps to the bottom row
      {{Ext(scan::End), Ext(scan::Down), kEnter}, 27},
  };
  for (const Case& c : cases) {
    MemoryConsole con;
    Session s = SessionOn(con);
    for (Key k : c.keys) con.press(k);
    EXPECT_THROW(MainScreen(s), ScriptExhausted);
    EXPECT_EQ(s.selectedRecord, c.record) << c.keys.size();
  }
}

TEST_F(MainScreenTest, ADamagedLengthIsToldOnceAndTheUntouchedFileKeptBeforeARewrite) {
  WriteLedger({Entry("03-01-26", "FO", -100, "older"), Entry("03-02-26", "FO", -200, "newer")});
  {
    std::ofstream out(session.ledgerPath(), std::ios::binary | std::ios::app);
    out << std::string(10, 'x');
  }
  const std::vector<std::uint8_t> damaged = FileBytes("2026CWL.DAT");
  // The notice, then Home rebuilds without it, then F5 re-sorts.
  console.press(Ch('x')).press(Ext(scan::Home)).press(Ext(scan::F5));
  EXPECT_THROW(MainScreen(session), ScriptExhausted);
  EXPECT_EQ(console.beeps(), 2);  // the notice once, then the re-sort's " DONE! "
  EXPECT_EQ(console.text(24, 8, 36), " 2  2026 records for all categories ");
  // The re-sort wrote whole records; the file as it was is kept beside it.
  EXPECT_EQ(FileBytes("2026CWL.DAT").size(), 2 * kLedgerRecordLength);
  EXPECT_EQ(FileBytes("2026CWL.DAT.damaged"), damaged);

  MemoryConsole con;
  Session again = SessionOn(con);
  EXPECT_THROW(MainScreen(again), ScriptExhausted);  // whole now: no notice
  EXPECT_EQ(con.beeps(), 0);
}

TEST_F(MainScreenTest, TheDamagedLengthNoticeNamesTheFileAndTheStrayBytes) {
  WriteCategories({{"FO", "Food"}});
  {
    std::ofstream out(session.categoryPath(), std::ios::binary | std::ios::app);
    out << "abc";
  }
  EXPECT_THROW(MainScreen(session), ScriptExhausted);
  EXPECT_NE(console.find("3 stray bytes after the last whole record").first, 0) << console.dump();
  EXPECT_NE(console.find("2026CATS.DAT: a copy is kept before it changes").first, 0);
}

TEST_F(MainScreenTest, AFailedReSortIsToldLeavesTheLedgerAndTheNextOneWorks) {
  struct Case {
    test::FileOp op;
    int errnum;
    const char* text;
  } cases[] = {
      {test::FileOp::PWrite, ENOSPC, "Disk full"},
      {test::FileOp::FSync, EIO, "Device I/O error"},
      {test::FileOp::Rename, EACCES, "Permission denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    WriteLedger({Entry("03-01-26", "FO", -100, "older"), Entry("03-02-26", "FO", -200, "newer")});
    const std::vector<std::uint8_t> before = FileBytes("2026CWL.DAT");
    MemoryConsole con;
    Session s = SessionOn(con);
    files.Fail(c.op, 1, c.errnum);
    con.press(Ext(scan::F5)).press(Ch('x'));  // the re-sort fails; the box is dismissed
    EXPECT_THROW(MainScreen(s), ScriptExhausted);
    EXPECT_NE(con.find(c.text).first, 0) << con.dump();
    EXPECT_EQ(FileBytes("2026CWL.DAT"), before);
    EXPECT_FALSE(std::filesystem::exists(dir / "tempsort.$$$"));

    EXPECT_EQ(con.beeps(), 1);  // the failure box's bell

    con.press(Ext(scan::F5));  // the fault is gone: the re-sort goes through
    EXPECT_THROW(MainScreen(s), ScriptExhausted);
    EXPECT_EQ(con.beeps(), 2);  // " DONE! "
    EXPECT_EQ(ReadLedger(files, session.ledgerPath()).front().note.trimmed(), "newer");
  }
}

}  // namespace
}  // namespace coinspring
