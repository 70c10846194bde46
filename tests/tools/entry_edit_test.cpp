/*
 * Runs the entry editor on an in-memory console with scripted keys and checks what is left: the
 * screen, the pauses, the beeps and the ledger file. The keys are queued before the call, since
 * EditEntry and MainScreen run on until the panel closes or a wait finds the script empty and
 * throws ScriptExhausted. Tests use that exception to stop the program at a chosen screen. The
 * record number goes in by reference, so afterwards it tells which entry the panel stood on. Table
 * tests take a new console and session for a case, while the ledger file on disk is shared and has
 * to be written afresh wherever a case alters it.
 */
#include "tools/entry_edit.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/main_screen.h"
#include "ledger/record_file.h"
#include "ledger/text.h"
#include "support/test_session.h"

namespace coinspring {
namespace {

using test::Entry;
using test::FileOp;
using test::SessionTest;

// Holds what the tests share: two categories, a dollar currency sign and a ledger of five entries
// whose contents the expected texts and sums below rely on.
class EntryEditTest : public SessionTest {
 protected:
  // The names are padded to 16 characters, the width in which the panel shows them: two for the
  // code, two blanks and the name make the 20 columns compared later.
  EntryEditTest() {
    session.personal.setCurrency('$');
    WriteCategories({{"FO", "Food            "}, {"SA", "Salary          "}});
  }

  // Five entries, newest first; their notes name their record numbers.
  void FiveEntries() {
    // Entry takes cents, the file holds ten-thousandths: -4000 is an expense of 40.00 and is
    // stored as -400000. The five amounts add up to 2,454.50, and the main screen test counts on
    // that.
    WriteLedger(
        {Entry("03-05-26", "FO", -4000, "record 1"), Entry("03-04-26", "SA", 250000, "record 2"),
         Entry("03-03-26", "FO", -1250, "record 3"), Entry("03-02-26", "FO", -300, "record 4"),
         Entry("03-01-26", "SA", 1000, "record 5")});
  }

  // Reads through the system's file operations and not through `files`, so a check neither uses up
  // a failure planted there nor adds to the calls counted there.
  std::vector<LedgerRecord> Ledger() { return ReadLedger(SystemFileOps(), session.ledgerPath()); }

  Key Down() const { return Ext(scan::Down); }
};

// The script is empty, so the panel's first wait throws and the screen stays as it was drawn on
// opening.
TEST_F(EntryEditTest, ThePanelShowsTheEntryOverTheList) {
  FiveEntries();
  int n = 1;
  EXPECT_THROW(EditEntry(session, n), ScriptExhausted);
  const ColorTable& colors = canvas().colors;
  // The edit bar, the panel and its fields.
  EXPECT_NE(console.text(1).find("F2"), std::string::npos) << console.dump();
  // Opposite corners of the frame: rows 9 to 12 between them hold date, category, amount and note.
  // The shadow lies one row below and one column right of the lower corner.
  EXPECT_EQ(console.cell(8, 10).ch, 201);
  EXPECT_EQ(console.cell(13, 58).ch, 188);
  EXPECT_EQ(console.cell(14, 59).ch, 176);  // shadow
  EXPECT_EQ(console.text(9, 14, 8), "03-05-26");
  EXPECT_EQ(console.text(10, 14, 20), "FO  Food            ");
  EXPECT_EQ(console.text(11, 14, 15), "$         40.00");
  EXPECT_EQ(console.text(12, 14, 40), PadField("record 1", 40));
  EXPECT_EQ(Fg(9, 14), colors[kInfoBoxFg]);
  EXPECT_EQ(Bg(9, 14), colors[kInfoBoxBg]);
  // The amount fills columns 14 to 28, so column 27 is one of its digits. It has the colour of
  // negative amounts because record 1 is an expense.
  EXPECT_EQ(Fg(11, 27), colors[kNegativeAmounts]);
  EXPECT_EQ(Fg(12, 14), colors[kInfoBoxFg]);
  // The pointer of the panel at column 12, on the date.
  EXPECT_EQ(console.cell(9, 12).ch, 16);
  EXPECT_EQ(Fg(9, 12), colors[kInfoBoxFg]);
  EXPECT_EQ(Bg(9, 12), colors[kInfoBoxBg]);
}

// Edits three fields in one visit and saves once. The changes gather in the panel, and F2 writes
// the record over its old place without sorting the ledger again.
TEST_F(EntryEditTest, FieldEditsAreSavedInPlaceWithF2) {
  FiveEntries();
  const std::vector<LedgerRecord> before = Ledger();
  // Record 3: a later date (it stays at its place), a new amount, a new note.
  int n = 3;
  // Four digits give month and day; the year 26 stays, so the date becomes 04-01-26.
  console.press(kEnter).type("0401").press(kEnter);  // date
  // The amount, an income now: the sign warning runs its second out.
  console.press({Down(), Down(), kEnter}).type("45").press(kEnter).idle();
  // After a field is edited the pointer is back on the date. The moves are therefore counted from
  // the top: two Downs for the amount, three for the note.
  console.press({Down(), Down(), Down(), kEnter});
  for (int i = 0; i < 8; ++i) console.press(Ext(scan::Del));  // clear "record 3"
  console.type("  lunch").press(kEnter);
  console.press(Ext(scan::F2));
  EditEntry(session, n);
  EXPECT_EQ(console.pendingKeys(), 0u);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(console.text(16, 22, 17), "Saving changes...");
  EXPECT_EQ(Fg(16, 22), canvas().colors[kWarningBoxFg]);
  EXPECT_EQ(console.cell(15, 20).ch, 218);  // a single frame
  // The sign warning, then "Saving changes...".
  EXPECT_EQ(console.pauses(), (std::vector<int>{1, 1}));

  std::vector<LedgerRecord> expected = before;
  expected[2].date = "04-01-26";
  expected[2].amount = 450000;   // typed without a sign: an income now
  expected[2].note = "  lunch";  // leading blanks stay; padded again on storing
  EXPECT_EQ(Ledger(), expected);
  // Five whole records as before: the save overwrote record 3 and appended nothing.
  EXPECT_EQ(FileBytes("2026CWL.DAT").size(), 5 * kLedgerRecordLength);
}

// The old entry is an expense, yet "45" is stored as an income: the sign is not taken over from
// the old amount. The unit is a ten-thousandth, so 12.345 keeps its third decimal as 123450, and a
// lone minus counts as zero.
TEST_F(EntryEditTest, TheTypedSignIsTheStoredSign) {
  struct Case {
    const char* typed;
    Currency stored;
  } cases[] = {{"45", 450000}, {"-45", -450000}, {"12.345", 123450}, {"0", 0}, {"-", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    WriteLedger({Entry("03-05-26", "FO", -4000, "groceries")});
    MemoryConsole con;
    Session s = SessionOn(con);
    // The idle lets the sign warning run out by itself. Without it the warning would take the F2
    // that follows, and nothing would be saved.
    con.press({Down(), Down(), kEnter}).type(c.typed).press(kEnter).idle().press(Ext(scan::F2));
    int n = 1;
    EditEntry(s, n);
    const std::vector<std::uint8_t> bytes = FileBytes("2026CWL.DAT");
    ASSERT_EQ(bytes.size(), kLedgerRecordLength);
    // The amount is read straight from the file's bytes as a little-endian 64-bit number, so the
    // check does not depend on the record reader. The only record starts at byte 0.
    EXPECT_EQ(GetLE64(bytes.data() + kAmountOffset), c.stored);
  }
}

// An empty field is not the same as zero. Typing 7 and rubbing it out leaves the stored -400000,
// while a typed 0 replaces it with 0.
TEST_F(EntryEditTest, AnAmountFieldLeftEmptyKeepsTheAmount) {
  // The entry is an expense of 40.00.
  struct Case {
    const char* what;
    std::vector<Key> keys;  // in the amount field, which starts empty
    Currency stored;
  } const cases[] = {
      {"Enter alone", {kEnter}, -400000},
      {"Esc alone", {kEsc}, -400000},
      {"a digit typed and rubbed out", {Ch('7'), kBackspace, kEnter}, -400000},
      {"a typed zero", {Ch('0'), kEnter}, 0},
      // The amount typed at the first edit is offered at the second; emptied
      // there, the entry keeps the first edit's amount.
      {"an offered amount emptied",
       {Ch('-'), Ch('4'), Ch('5'), kEnter, Down(), Down(), kEnter, Ext(scan::End), kBackspace,
        kBackspace, kBackspace, kEnter},
       -450000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteLedger({Entry("03-05-26", "FO", -4000, "groceries")});
    MemoryConsole con;
    Session s = SessionOn(con);
    // No idle is needed in these scripts: the amounts stay an expense or become zero, neither of
    // which brings up the sign warning, so no pause takes a key.
    con.press({Down(), Down(), kEnter});
    for (const Key k : c.keys) con.press(k);
    con.press(Ext(scan::F2));
    int n = 1;
    EditEntry(s, n);
    EXPECT_EQ(con.pendingKeys(), 0u);
    EXPECT_EQ(con.beeps(), 0);
    const std::vector<std::uint8_t> bytes = FileBytes("2026CWL.DAT");
    ASSERT_EQ(bytes.size(), kLedgerRecordLength);
    EXPECT_EQ(GetLE64(bytes.data() + kAmountOffset), c.stored);
  }
}

// The console that notes what the panel shows while it pauses.
class PauseWatch : public MemoryConsole {
 public:
  // The screen is copied before the base class pauses, because the box is painted over once the
  // pause ends and could not be found afterwards.
  void pause(int seconds) override {
    // The 24 columns hold "Amount is now an expense" exactly; the income text is one letter
    // shorter and so is expected with a blank at its end.
    shown.push_back(text(11, 20, 24));
    frames.push_back(cell(10, 18).ch);
    MemoryConsole::pause(seconds);
  }
  std::vector<std::string> shown;
  std::vector<std::uint8_t> frames;
};

// The warning comes only when an expense turns into an income or the reverse. Zero has no side:
// going from -40.00 to 0, or from 0 to 45.00, tells nothing.
TEST_F(EntryEditTest, AChangeOfSignIsToldForASecond) {
  struct Case {
    Currency old;
    const char* typed;
    const char* told;  // nullptr: nothing
  } cases[] = {
      {-4000, "45", "Amount is now an income "},
      {4000, "-45", "Amount is now an expense"},
      {-4000, "-45", nullptr},
      {4000, "45", nullptr},
      {-4000, "0", nullptr},
      {0, "45", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    WriteLedger({Entry("03-05-26", "FO", c.old, "groceries")});
    PauseWatch con;
    Session s = SessionOn(con);
    // The warning runs its second out; then F2 saves.
    con.press({Down(), Down(), kEnter}).type(c.typed).press(kEnter).idle().press(Ext(scan::F2));
    int n = 1;
    EditEntry(s, n);
    EXPECT_EQ(con.pendingKeys(), 0u);
    if (c.told) {
      // The first pause is the warning's and the second the save's. The assertion stops the test
      // here if one is lacking, before the recorded screens are indexed.
      ASSERT_EQ(con.pauses(), (std::vector<int>{1, 1}));
      EXPECT_EQ(con.shown[0], c.told);
      EXPECT_EQ(con.frames[0], 218);  // the warning box's single frame
    } else {
      EXPECT_EQ(con.pauses(), std::vector<int>{1});
    }
    // The last pause is the save's, over the panel drawn again.
    EXPECT_EQ(con.shown.back().find("Amount is now"), std::string::npos);
    EXPECT_EQ(con.text(16, 22, 17), "Saving changes...");
  }
}

// The key stands where other tests put an idle, so it falls into the warning's pause. With F2 as
// that key, the first F2 only ends the warning and the second saves; had the first one saved, the
// second would be left in the script.
TEST_F(EntryEditTest, AKeyPressedDuringTheSignWarningEndsItAndIsTaken) {
  // Enter, pressed to dismiss the warning, neither opens the date field nor
  // sets the date: F2 then saves the entry with its date as it was.
  for (const Key during : {kEnter, Down(), Ext(scan::F2), Ch('x')}) {
    SCOPED_TRACE(testing::Message() << "ext=" << during.extended << " code=" << int(during.code));
    WriteLedger({Entry("03-05-26", "FO", -4000, "groceries")});
    MemoryConsole con;
    Session s = SessionOn(con);
    con.press({Down(), Down(), kEnter}).type("45").press(kEnter).press(during);
    con.press(Ext(scan::F2));
    int n = 1;
    EditEntry(s, n);
    EXPECT_EQ(con.pendingKeys(), 0u);
    EXPECT_EQ(con.pauses(), (std::vector<int>{1, 1}));
    const std::vector<std::uint8_t> bytes = FileBytes("2026CWL.DAT");
    ASSERT_EQ(bytes.size(), kLedgerRecordLength);
    // The date is the first eight bytes of the record. It would differ if Enter or a typed
    // character had got through to the date field.
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 8), "03-05-26");
    EXPECT_EQ(GetLE64(bytes.data() + kAmountOffset), 450000);
  }
}

// The offered text belongs to the visit, not to the entry: record 2 holds 2,500.00, but its amount
// field opens with the 45 typed on record 1. The script ends inside the field, which leaves it on
// the screen.
TEST_F(EntryEditTest, TheAmountTypedLastIsOfferedAgainAfterStepping) {
  FiveEntries();
  int n = 1;
  console.press({Down(), Down(), kEnter}).type("45").press(kEnter).idle();
  console.press(Ext(scan::PgDn)).press({Down(), Down(), kEnter});
  EXPECT_THROW(EditEntry(session, n), ScriptExhausted);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(console.text(11, 14, 12), "$ 45        ");
  EXPECT_EQ(Fg(11, 16), canvas().colors[kMainScreenFg]);
}

// At either end a step rings and stays on the same entry; there is no wrapping round. The number
// reached goes back to the caller even when the panel is left with Esc.
TEST_F(EntryEditTest, SteppingRingsAtTheEndsAndEscapeWritesNothing) {
  FiveEntries();
  struct Case {
    int start;
    Key step;
    int shown;
    int beeps;
  } cases[] = {
      {5, Ext(scan::PgDn), 5, 1},
      {1, Ext(scan::PgUp), 1, 1},
      {2, Ext(scan::PgDn), 3, 0},
      {4, Ext(scan::PgUp), 3, 0},
  };
  const std::vector<std::uint8_t> before = FileBytes("2026CWL.DAT");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    MemoryConsole con;
    Session s = SessionOn(con);
    con.press(c.step).press(kEsc);
    int n = c.start;
    EditEntry(s, n);
    EXPECT_EQ(n, c.shown);
    EXPECT_EQ(con.beeps(), c.beeps);
    EXPECT_EQ(con.text(12, 14, 8), "record " + std::to_string(c.shown));
    EXPECT_EQ(con.text(16, 22, 30), "Record has not been changed...");
  }
  EXPECT_EQ(FileBytes("2026CWL.DAT"), before);
}

TEST_F(EntryEditTest, ChangesDroppedByPgDnAreNeverWritten) {
  FiveEntries();
  const std::vector<std::uint8_t> before = FileBytes("2026CWL.DAT");
  // Clears the calls made while the ledger was set up, so that the count below covers the editor
  // alone.
  files.ClearCalls();
  int n = 1;
  console.press({Down(), Down(), Down(), kEnter}).type("changed").press(kEnter);
  // PgDn leaves record 1 without asking and drops its new note; Left then closes the panel as Esc
  // does. The closing message is about record 2, which was not touched.
  console.press(Ext(scan::PgDn)).press(Ext(scan::Left));
  EditEntry(session, n);
  EXPECT_EQ(console.pendingKeys(), 0u);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(console.text(16, 22, 30), "Record has not been changed...");
  EXPECT_EQ(Fg(16, 22), canvas().colors[kWarningBoxFg]);
  EXPECT_EQ(console.pauses(), std::vector<int>{1});
  // The file would compare equal even if the old bytes had been written back, so the count shows
  // that no write was tried.
  EXPECT_EQ(files.Count(FileOp::PWrite), 0);
  EXPECT_EQ(FileBytes("2026CWL.DAT"), before);
}

// Del and F10 ask the same question, and any tested answer other than y or Y keeps the entry.
// Either way the panel closes: EditEntry returns with no further key in the script.
TEST_F(EntryEditTest, DeletionOnlyOnYOrY) {
  struct Case {
    Key command;
    Key answer;
    bool deleted;
  } cases[] = {
      {Ext(scan::Del), Ch('y'), true},  {Ext(scan::Del), Ch('Y'), true},
      {Ext(scan::F10), Ch('y'), true},  {Ext(scan::Del), Ch('n'), false},
      {Ext(scan::Del), Ch('N'), false}, {Ext(scan::Del), kEnter, false},
      {Ext(scan::Del), kEsc, false},    {Ext(scan::F10), Ch(' '), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.command.code) + " " + std::to_string(c.answer.code));
    FiveEntries();
    const std::vector<LedgerRecord> before = Ledger();
    MemoryConsole con;
    Session s = SessionOn(con);
    con.press({c.command, c.answer});
    int n = 3;
    EditEntry(s, n);
    EXPECT_EQ(con.pendingKeys(), 0u);
    EXPECT_EQ(con.text(16, 22, 13), "DELETE? (N/y)");
    EXPECT_EQ(con.cell(16, 22).fg, canvas().colors[kWarningBoxFg]);
    std::vector<LedgerRecord> expected = before;
    if (c.deleted) expected.erase(expected.begin() + 2);
    EXPECT_EQ(Ledger(), expected);
    // The temporary file of the deletion must be gone after a yes as well as after a no.
    EXPECT_FALSE(std::filesystem::exists(dir / "temp.$$$"));
  }
}

TEST_F(EntryEditTest, DeletingRecordThreeOfFiveLeavesFourWholeRecords) {
  FiveEntries();
  const std::vector<std::uint8_t> before = FileBytes("2026CWL.DAT");
  console.press({Ext(scan::Down), Ext(scan::Down), kEnter});  // main screen: record 3
  console.press({Ext(scan::Del), Ch('y')});
  EXPECT_THROW(MainScreen(session), ScriptExhausted);
  const std::vector<std::uint8_t> after = FileBytes("2026CWL.DAT");
  // The expected file is built from the old bytes: records 1 and 2, then everything from record 4
  // on, so a shifted or partly copied record would show.
  std::vector<std::uint8_t> expected(before.begin(), before.begin() + 2 * kLedgerRecordLength);
  expected.insert(expected.end(), before.begin() + 3 * kLedgerRecordLength, before.end());
  EXPECT_EQ(after, expected);
  // The rebuilt main screen counts and sums what is left.
  EXPECT_EQ(console.text(24, 8, 36), " 4  2026 records for all categories ");
  // Without the 12.50 of record 3 the sum is -40.00 + 2,500.00 - 3.00 + 10.00 = 2,467.00.
  EXPECT_NE(console.text(24).find("$      2,467.00)"), std::string::npos) << console.text(24);
}

TEST_F(EntryEditTest, DeletingTheFirstOrTheLastRecordKeepsTheOthersByteForByte) {
  for (const int n : {1, 5, 6}) {
    SCOPED_TRACE(n);
    FiveEntries();
    const std::vector<std::uint8_t> before = FileBytes("2026CWL.DAT");
    // DeleteEntry is called without the panel, so the script needs only the answer to its
    // question.
    console.type("y");
    // Record 6 is not there: nothing is removed.
    EXPECT_EQ(DeleteEntry(session, n, ReadLedgerRecordBytes(files, session.ledgerPath(), n)),
              n <= 5);
    std::vector<std::uint8_t> expected = before;
    // Record n takes the bytes from (n - 1) to n record lengths; for n = 5 that is the last fifth
    // of the file.
    if (n <= 5)
      expected.erase(expected.begin() + (n - 1) * static_cast<int>(kLedgerRecordLength),
                     expected.begin() + n * static_cast<int>(kLedgerRecordLength));
    EXPECT_EQ(FileBytes("2026CWL.DAT"), expected);
  }
}

// With five entries, record 20 has nothing to edit: Enter opens no panel and the main screen waits
// on. The exception comes in all the cases, from the panel or from the main screen, so the texts
// tell them apart.
TEST_F(EntryEditTest, EnterOnTheMainScreenEditsTheRecordPointedAt) {
  FiveEntries();
  struct Case {
    std::vector<Key> keys;
    bool edits;
    int record;
  } cases[] = {
      {{kEnter}, true, 1},
      {{Ext(scan::Down), kEnter}, true, 2},
      {{Ext(scan::Up), kEnter}, false, 20},  // the bottom row: no record
  };
  for (const Case& c : cases) {
    MemoryConsole con;
    Session s = SessionOn(con);
    for (Key k : c.keys) con.press(k);
    EXPECT_THROW(MainScreen(s), ScriptExhausted);
    EXPECT_EQ(s.selectedRecord, c.record);
    if (c.edits) {
      EXPECT_EQ(con.text(12, 14, 8), "record " + std::to_string(c.record)) << con.dump();
      EXPECT_EQ(con.cell(9, 12).ch, 16);
      EXPECT_EQ(con.cell(3, 3).ch, 0);  // the list's pointer column is blanked
    } else {
      EXPECT_EQ(con.text(24, 8, 36), " 5  2026 records for all categories ");
      EXPECT_EQ(con.cell(3, 3).ch, 16);
    }
  }
}

TEST_F(EntryEditTest, AFailedSaveLeavesTheLedgerAndTheScreenGoesOn) {
  FiveEntries();
  const std::vector<std::uint8_t> before = FileBytes("2026CWL.DAT");
  // Only the first write fails, so the second round of the same keys can show a save that works.
  files.Fail(FileOp::PWrite, 1, ENOSPC);
  const auto editNote = [&] {
    console.press(kEnter).press({Down(), Down(), Down(), kEnter}).type("x").press(kEnter);
    console.press(Ext(scan::F2)).idle();  // the pause of "Saving changes..." runs out
  };
  editNote();
  EXPECT_THROW(MainScreen(session), ScriptExhausted);
  // The find call gives a position whose first number is 0 when the text is not on the screen.
  EXPECT_NE(console.find("Disk full").first, 0) << console.dump();
  EXPECT_NE(console.find("2026CWL.DAT").first, 0);
  EXPECT_EQ(console.beeps(), 1);
  EXPECT_EQ(FileBytes("2026CWL.DAT"), before);

  // The box goes with a key; the main screen is back and the next save works.
  console.press(Ch('x'));
  editNote();
  EXPECT_THROW(MainScreen(session), ScriptExhausted);
  EXPECT_EQ(console.text(24, 8, 36), " 5  2026 records for all categories ");
  // Typing overwrites: the x takes the place of the r in "record 1" and the rest of the note
  // stays.
  EXPECT_EQ(Ledger()[0].note.trimmed(), "xecord 1");
  EXPECT_EQ(FileBytes("2026CWL.DAT").size(), before.size());
}

TEST_F(EntryEditTest, AReadOnlyLedgerIsNotSaved) {
  FiveEntries();
  const std::vector<std::uint8_t> before = FileBytes("2026CWL.DAT");
  namespace fs = std::filesystem;
  // The refusal comes from the file system itself and not from a planted failure, so the test
  // needs a user who is bound by the permission bits; root could write all the same.
  fs::permissions(session.ledgerPath(),
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  console.press({Down(), Down(), Down(), kEnter}).type("x").press(kEnter);
  console.press(Ext(scan::F2)).idle();
  int n = 2;
  EXPECT_THROW(EditEntry(session, n), ScriptExhausted);  // the failure box waits
  EXPECT_NE(console.find("Permission denied").first, 0) << console.dump();
  EXPECT_EQ(FileBytes("2026CWL.DAT"), before);
  fs::permissions(session.ledgerPath(), fs::perms::owner_write, fs::perm_options::add);
}

// Deletion writes the remaining records to temp.$$$ and renames it over the ledger. The cases fail
// the write, the open and the rename in turn; the ledger stays whole because nothing touches it
// before the rename.
TEST_F(EntryEditTest, AFailedDeletionKeepsEveryRecord) {
  struct Case {
    FileOp op;
    int errnum;
    const char* text;
  } cases[] = {
      {FileOp::PWrite, ENOSPC, "Disk full"},
      {FileOp::Open, EROFS, "Disk write-protected"},
      {FileOp::Rename, EACCES, "Permission denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    FiveEntries();
    const std::vector<std::uint8_t> before = FileBytes("2026CWL.DAT");
    MemoryConsole con;
    Session s = SessionOn(con);
    // The open and write failures are tied to temp.$$$, so opening the ledger to read it does not
    // use them up. The rename is given no path.
    files.Fail(c.op, 1, c.errnum,
               c.op == FileOp::Rename ? std::filesystem::path() : dir / "temp.$$$");
    con.press({Ext(scan::Del), Ch('y')});
    int n = 3;
    EXPECT_THROW(EditEntry(s, n), ScriptExhausted);  // the failure box waits for its key
    EXPECT_NE(con.find(c.text).first, 0) << con.dump();
    EXPECT_EQ(FileBytes("2026CWL.DAT"), before);
    EXPECT_FALSE(std::filesystem::exists(dir / "temp.$$$"));
  }
}

// The same keys run twice: once without F2, so that the script ends in the panel and its row can
// be read, and once with F2 to check the stored code. The first run writes nothing, so the second
// starts from the same entry.
TEST_F(EntryEditTest, TheCategoryComesFromThePicker) {
  struct Case {
    std::vector<Key> picker;
    std::string shown;  // row 10 of the panel afterwards
  } cases[] = {
      {{Ext(scan::Down), kEnter}, "SA  Salary"},  // the second category
      {{kEnter}, "FO  Food  "},
      {{kEsc}, "FO  Food  "},  // left without a choice: the code stays
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    FiveEntries();
    const auto script = [&](MemoryConsole& con) {
      con.press({Down(), kEnter});
      for (Key k : c.picker) con.press(k);
    };
    // Back in the panel, with the name of the code looked up afresh.
    MemoryConsole con;
    Session s = SessionOn(con);
    script(con);
    int n = 1;
    EXPECT_THROW(EditEntry(s, n), ScriptExhausted);
    EXPECT_EQ(con.text(10, 14, 10), c.shown) << con.dump();
    EXPECT_EQ(con.cell(9, 12).ch, 16);

    MemoryConsole saving;
    Session s2 = SessionOn(saving);
    script(saving);
    saving.press(Ext(scan::F2));
    EditEntry(s2, n);
    // The first two characters of the expected row are the code, so one text serves for the screen
    // and for the file.
    EXPECT_EQ(Ledger()[0].code, FixedText<kCodeWidth>(c.shown.substr(0, 2)));
  }
}

// ZZ is in neither of the two categories. The 18 blanks after it show that no other category's
// name is put in its place.
TEST_F(EntryEditTest, AnUnknownCodeShowsNoName) {
  WriteLedger({Entry("03-05-26", "ZZ", -4000, "old code")});
  int n = 1;
  EXPECT_THROW(EditEntry(session, n), ScriptExhausted);
  EXPECT_EQ(console.text(10, 14, 20), "ZZ" + std::string(18, ' '));
}

}  // namespace
}  // namespace coinspring
