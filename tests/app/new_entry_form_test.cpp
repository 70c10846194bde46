/*
 * Runs the new-entry form on scripted keys and a console held in memory, then checks the screen
 * and the bytes of the ledger file. A script that ends while the form still wants a key raises
 * ScriptExhausted, which leaves the screen standing at that question for inspection; a script that
 * completes the form must leave no pending keys. The keys follow the form's order: kind, category,
 * date, amount, note, "SAVE?". A new entry carries the test date 03-15-26, later than the older
 * entries, so it is found at the front of the ledger.
 */
#include "app/new_entry_form.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/main_screen.h"
#include "ledger/record_file.h"
#include "ledger/text.h"
#include "screen/entry_fields.h"
#include "support/test_session.h"

namespace coinspring {
namespace {

using test::Entry;
using test::FileOp;
using test::SessionTest;

// One key per byte of text; the cast gives a byte above 127 its unsigned value, where a signed
// char would be negative.
std::vector<Key> Keys(std::string_view text) {
  std::vector<Key> k;
  for (char ch : text) k.push_back(Key::Char(static_cast<std::uint8_t>(ch)));
  return k;
}

// The constructor writes two categories with FO first, so a plain Enter in the picker chooses FO
// in the tests below. It sets the currency on the fixture's own session; a test that builds
// another session and checks the "$" sets it there again.
class NewEntryFormTest : public SessionTest {
 protected:
  NewEntryFormTest() {
    session.personal.setCurrency('$');
    WriteCategories({{"FO", "Food            "}, {"SA", "Salary          "}});
  }

  // Three older entries; their notes name their record numbers.
  void ThreeEntries() {
    // Dates run from newest to oldest, the order the ledger is kept in.
    WriteLedger({Entry("03-03-26", "FO", -100, "note of 1"),
                 Entry("03-02-26", "FO", -200, "note of 2"),
                 Entry("03-01-26", "SA", 300, "note of 3")});
  }

  // The keys up to the note field: the kind key, the first category of the
  // picker, today's date and the amount.
  static void UpToTheNote(MemoryConsole& con, Key kind, std::string_view amount) {
    // The first Enter takes the category, the second accepts the offered date, the third ends the
    // amount. Callers add the note's keys, an Enter to end the note and an answer to "SAVE?".
    con.press(kind).press(kEnter).press(kEnter).type(amount).press(kEnter);
  }

  // Reads through a separate SystemFileOps, so a fault planted in the fixture's files object does
  // not reach the check itself.
  std::vector<LedgerRecord> Ledger() { return ReadLedger(SystemFileOps(), session.ledgerPath()); }
};

TEST_F(NewEntryFormTest, TheKindKeyGivesTheSign) {
  struct Case {
    Key kind;
    const char* typed;
    Currency stored;
  } cases[] = {
      {Ch('x'), "12.5", -125000},
      {Ch('I'), "12.5", 125000},
      {Ch('i'), "12.5", 125000},
      {kEnter, "12.5", -125000},
      {kEsc, "12.5", -125000},
      {Ext(scan::F1), "7", -70000},
      {Ch('x'), "-12.5", 125000},
      {Ch('x'), "", 0},
      {Ch('I'), "9999999999", 99999999990000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + " " + std::to_string(c.kind.code));
    // Starting from an empty ledger makes the new record the sole one, so the offsets below count
    // from the start of the file.
    WriteLedger({});
    MemoryConsole con;
    Session s = SessionOn(con);
    UpToTheNote(con, c.kind, c.typed);
    con.type("bread").press({kEnter, Ch('Y')});
    NewEntryForm(s);
    EXPECT_EQ(con.pendingKeys(), 0u);
    const std::vector<std::uint8_t> bytes = FileBytes("2026CWL.DAT");
    ASSERT_EQ(bytes.size(), kLedgerRecordLength);
    // The raw bytes are checked rather than a record read back, which pins the file format: a
    // little-endian 64-bit amount, and a record that opens with eight characters of date and two
    // of category code.
    EXPECT_EQ(GetLE64(bytes.data() + kAmountOffset), c.stored);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 10), "03-15-26FO");
  }
}

TEST_F(NewEntryFormTest, TheFormAsTheUserSeesIt) {
  ThreeEntries();
  // Stop at the kind question, then at the note field, then at "SAVE?".
  EXPECT_THROW(NewEntryForm(session), ScriptExhausted);
  const ColorTable& colors = canvas().colors;
  EXPECT_EQ(console.text(5, 13, 41), "Expense or (I)ncome? (press I for income)");
  EXPECT_EQ(Fg(5, 13), colors[kInfoBoxFg]);
  EXPECT_EQ(Bg(5, 13), colors[kInfoBoxBg]);
  EXPECT_EQ(console.cell(4, 10).ch, 201);
  EXPECT_EQ(console.cell(7, 11).ch, 176);  // with shadow
  EXPECT_NE(console.text(25).find("Coinspring"), std::string::npos);

  MemoryConsole con;
  Session s = SessionOn(con);
  s.personal.setCurrency('$');
  UpToTheNote(con, Ch('x'), "12.5");
  EXPECT_THROW(NewEntryForm(s), ScriptExhausted);
  EXPECT_EQ(con.text(9, 13, 21), "FO   Food            ");
  EXPECT_EQ(con.text(10, 13, 8), "03-15-26");
  // At this stage the amount stands as typed; the confirmation shows it masked, as 12.50.
  EXPECT_EQ(con.text(11, 13, 17), "Amount 12.5      ");
  EXPECT_EQ(con.text(12, 13, 45), "Note " + PadField("note of 1", 40));
  EXPECT_EQ(con.text(16, 12, 29), "\x12 scroll through old notes...");
  EXPECT_EQ(con.cell(8, 10).ch, 201);
  EXPECT_EQ(con.cell(15, 10).ch, 201);
  EXPECT_EQ(con.cell(12, 18).fg, colors[kInfoBoxFg]);

  // The confirmation: the expense without its sign in the negative colour.
  MemoryConsole confirm;
  Session again = SessionOn(confirm);
  again.personal.setCurrency('$');
  UpToTheNote(confirm, Ch('x'), "12.5");
  confirm.press(kEnter);
  EXPECT_THROW(NewEntryForm(again), ScriptExhausted);
  EXPECT_EQ(confirm.text(9, 14, 20), "FO  Food            ");
  EXPECT_EQ(confirm.text(10, 14, 8), "03-15-26");
  // The field covers columns 14 to 28, so the colour checks below look at the currency sign in
  // column 14 and the last digit in column 28.
  EXPECT_EQ(confirm.text(11, 14, 15), "$         12.50");
  EXPECT_EQ(confirm.text(12, 14, 40), PadField("note of 1", 40));
  EXPECT_EQ(confirm.cell(9, 14).fg, colors[kSecondaryHighlight]);
  EXPECT_EQ(confirm.cell(9, 14).bg, colors[kMainScreenBg]);
  EXPECT_EQ(confirm.cell(11, 14).fg, colors[kSecondaryHighlight]);
  EXPECT_EQ(confirm.cell(11, 28).fg, colors[kNegativeAmounts]);
  EXPECT_EQ(confirm.cell(12, 14).fg, colors[kSecondaryHighlight]);
  EXPECT_EQ(confirm.text(16, 22, 11), "SAVE? (Y/n)");
  EXPECT_EQ(confirm.cell(16, 22).fg, colors[kWarningBoxFg]);
  EXPECT_EQ(confirm.cell(16, 22).bg, colors[kWarningBoxBg]);
  EXPECT_EQ(confirm.cell(15, 10).ch, 218);  // a single frame
  // Nothing is written before the answer.
  EXPECT_EQ(Ledger().size(), 3u);
}

// Esc saves here, although it cancels in the category picker; n and N are the answers that discard
// the entry.
TEST_F(NewEntryFormTest, SaveStoresOnEveryAnswerButN) {
  struct Case {
    Key answer;
    bool stored;
  } cases[] = {{kEnter, true}, {Ch('Y'), true},  {Ch('y'), true},
               {kEsc, true},   {Ch('n'), false}, {Ch('N'), false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer.code);
    ThreeEntries();
    MemoryConsole con;
    Session s = SessionOn(con);
    UpToTheNote(con, Ch('x'), "5");
    con.press({kEnter, c.answer});
    NewEntryForm(s);
    EXPECT_EQ(con.pendingKeys(), 0u);
    const std::vector<LedgerRecord> ledger = Ledger();
    // Entry takes hundredths, so the typed 5 is compared as -500, not in the ten-thousandths of
    // the stored amount.
    ASSERT_EQ(ledger.size(), c.stored ? 4u : 3u);
    if (c.stored) {
      // Today's entry goes in front of the older ones, with the note offered first.
      EXPECT_EQ(ledger[0], Entry("03-15-26", "FO", -500, "note of 1"));
      EXPECT_NE(con.find("Hold on... placing new record in order...").first, 0);
    }
  }
}

TEST_F(NewEntryFormTest, UpAndDownScrollThroughTheOldNotesAndWrapAround) {
  // Typing overwrites. In "nXte of 2", Right keeps the offered note and steps past the n, so X
  // lands on the o. In "Yote of 1X", End appends the X, Tab restarts the field with the cursor at
  // its start, and Y lands on the n.
  struct Case {
    std::vector<Key> keys;  // in the note field, before Enter
    const char* note;
  } cases[] = {
      {{}, "note of 1"},
      {{Ext(scan::Down)}, "note of 2"},
      {{Ext(scan::Down), Ext(scan::Down)}, "note of 3"},
      {{Ext(scan::Down), Ext(scan::Down), Ext(scan::Down)}, "note of 1"},  // from 3 to 1
      {{Ext(scan::Up)}, "note of 3"},                                      // from 1 to 3
      {{Ext(scan::Up), Ext(scan::Up)}, "note of 2"},
      {{Ch('a'), Ch('b'), Ext(scan::Down)}, "note of 2"},  // scrolling replaces what was typed
      // The note scrolled to is offered like the first: typing replaces it,
      // an editing key first keeps it.
      {{Ext(scan::Down), Ch('X')}, "X"},
      {{Ext(scan::Down), Ext(scan::Right), Ch('X')}, "nXte of 2"},
      {{Ext(scan::Right), Ext(scan::Down), Ch('X')}, "X"},
      // Another key that ends the field keeps the text, and the field starts
      // over on it as typed: it is no suggestion any more.
      {{Ch('X'), kTab, Ch('Y')}, "Y"},
      {{Ext(scan::End), Ch('X'), kTab, Ch('Y')}, "Yote of 1X"},
      {{Ch('X'), kTab, kEnter}, "X"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    ThreeEntries();
    MemoryConsole con;
    Session s = SessionOn(con);
    UpToTheNote(con, Ch('x'), "1");
    for (Key k : c.keys) con.press(k);
    // The first Enter ends the note, the second answers "SAVE?".
    con.press({kEnter, kEnter});
    NewEntryForm(s);
    EXPECT_EQ(con.pendingKeys(), 0u);
    EXPECT_EQ(Ledger()[0].note, FixedText<kNoteWidth>(c.note));
  }
}

// The old note has 17 characters and "Salary November" 15, so mere overwriting would leave "an"
// behind; the case passes only if the first typed character clears the field.
TEST_F(NewEntryFormTest, ANoteTypedOverTheNewestNoteReplacesIt) {
  struct Case {
    std::vector<Key> keys;
    const char* note;
  } cases[] = {
      {Keys("Salary November"), "Salary November"},
      // Right first: the newest note is edited from its second character.
      {[] {
         // Four Rights step past "Rent" and Ins switches from overwriting to inserting, so "al"
         // pushes the rest along and gives "Rental flat".
         std::vector<Key> k{Ext(scan::Right), Ext(scan::Right), Ext(scan::Right), Ext(scan::Right),
                            Ext(scan::Ins)};
         for (Key t : Keys("al")) k.push_back(t);
         return k;
       }(),
       "Rental flat 3B, Jan"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    WriteLedger({Entry("03-03-26", "FO", -100, "Rent flat 3B, Jan")});
    MemoryConsole con;
    Session s = SessionOn(con);
    UpToTheNote(con, Ch('x'), "1");
    for (Key k : c.keys) con.press(k);
    con.press({kEnter, kEnter});
    NewEntryForm(s);
    EXPECT_EQ(con.pendingKeys(), 0u);
    EXPECT_EQ(Ledger()[0].note, FixedText<kNoteWidth>(c.note));
  }
}

TEST_F(NewEntryFormTest, TheNoteIsStoredTrimmedAndPaddedWithBlanks) {
  ThreeEntries();
  UpToTheNote(console, Ch('x'), "1");
  // The offered "note of 1" has nine characters. Del is an editing key, so it takes them off one
  // by one instead of replacing the whole note.
  for (int i = 0; i < 9; ++i) console.press(Ext(scan::Del));
  console.type("  rent  ").press({kEsc, kEnter});  // Esc goes on to the confirmation too
  NewEntryForm(session);
  const std::vector<std::uint8_t> bytes = FileBytes("2026CWL.DAT");
  ASSERT_EQ(bytes.size(), 4 * kLedgerRecordLength);
  EXPECT_EQ(std::string(bytes.begin() + kNoteOffset, bytes.begin() + kLedgerRecordLength),
            "rent" + std::string(36, ' '));
}

// With no old notes to scroll to, Up and Down must yield blanks, even over a typed character. Each
// case runs twice: once up to "SAVE?" to see the screen, which stores no record, and once through
// to the file.
TEST_F(NewEntryFormTest, TheFirstEntryOfAnEmptyLedgerGetsABlankNoteNotZeroBytes) {
  struct Case {
    std::vector<Key> keys;
  } cases[] = {{{}},
               {{Ext(scan::Up)}},
               {{Ext(scan::Down)}},
               {{Ch('a'), Ext(scan::Up)}},
               {{Ext(scan::Up), Ext(scan::Up), Ext(scan::Down)}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys.size());
    std::filesystem::remove(session.ledgerPath());
    MemoryConsole con;
    Session s = SessionOn(con);
    UpToTheNote(con, Ch('x'), "3");
    for (Key k : c.keys) con.press(k);
    con.press(kEnter);
    EXPECT_THROW(NewEntryForm(s), ScriptExhausted);  // at "SAVE?"
    EXPECT_EQ(con.text(12, 14, 40), std::string(40, ' '));
    // The cell itself must hold a blank character, not a zero.
    EXPECT_EQ(con.cell(12, 14).ch, ' ');
    MemoryConsole again;
    Session s2 = SessionOn(again);
    UpToTheNote(again, Ch('x'), "3");
    for (Key k : c.keys) again.press(k);
    again.press({kEnter, kEnter});
    NewEntryForm(s2);
    const std::vector<std::uint8_t> bytes = FileBytes("2026CWL.DAT");
    ASSERT_EQ(bytes.size(), kLedgerRecordLength);
    EXPECT_EQ(std::string(bytes.begin() + kNoteOffset, bytes.end()), std::string(40, ' '));
  }
}

TEST_F(NewEntryFormTest, LeavingThePickerCancelsSilently) {
  ThreeEntries();
  const std::vector<std::uint8_t> before = FileBytes("2026CWL.DAT");
  console.press({Ch('I'), kEsc});
  NewEntryForm(session);
  EXPECT_EQ(console.pendingKeys(), 0u);
  EXPECT_EQ(console.beeps(), 0);
  EXPECT_EQ(console.find("Amount").first, 0);
  EXPECT_EQ(FileBytes("2026CWL.DAT"), before);
}

// Calls AskAmount directly. The text is passed in and changed in place: after a refusal it comes
// back for editing, and in the end it holds what was accepted. The result keeps the typed sign, as
// -1 gives -10000.
TEST_F(NewEntryFormTest, AnAmountTooLargeForMoneyIsRefusedAndAskedAgain) {
  std::string text;
  // 20 nines are beyond the range of money; ten of them rubbed out fit.
  console.type(std::string(20, '9')).press(kEnter);
  // End moves behind the last digit, so the Backspaces remove digits from the right.
  console.press(Ext(scan::End));
  for (int i = 0; i < 10; ++i) console.press(kBackspace);
  console.press(kEnter);
  EXPECT_EQ(AskAmount(canvas(), text, 11, 20, 30), Currency{99999999990000});
  EXPECT_EQ(console.beeps(), 1);
  EXPECT_EQ(text, std::string(10, '9'));
  EXPECT_EQ(console.pendingKeys(), 0u);

  // The lowest value of money is refused too: its sign cannot be turned.
  std::string lowest = "-922337203685477.5808";
  // Enter submits the given text unchanged. It is the minimum of a signed 64-bit integer, whose
  // negation would exceed the maximum by one. The 21 Dels then clear its 21 characters.
  console.press(kEnter);
  for (int i = 0; i < 21; ++i) console.press(Ext(scan::Del));
  console.type("-1").press(kEnter);
  EXPECT_EQ(AskAmount(canvas(), lowest, 11, 20, 30), Currency{-10000});
  EXPECT_EQ(console.beeps(), 2);
}

TEST_F(NewEntryFormTest, AFailedInsertionLeavesTheLedgerAsItWas) {
  ThreeEntries();
  const std::vector<std::uint8_t> before = FileBytes("2026CWL.DAT");
  // Planted after the older entries are written, so it strikes the form's own writing.
  files.Fail(FileOp::PWrite, 1, ENOSPC);
  UpToTheNote(console, Ch('x'), "5");
  console.press({kEnter, Ch('Y')}).idle();               // the wait message's pause runs out
  EXPECT_THROW(NewEntryForm(session), ScriptExhausted);  // the failure box waits
  EXPECT_NE(console.find("Disk full").first, 0) << console.dump();
  EXPECT_EQ(FileBytes("2026CWL.DAT"), before);
  EXPECT_FALSE(std::filesystem::exists(dir / "tempsort.$$$"));
}

// Goes through the main screen, so it also shows that the list, the count and the colours are
// rebuilt from the ledger after the form returns.
TEST_F(NewEntryFormTest, InsOnTheMainScreenAddsTheEntryAtItsPlace) {
  ThreeEntries();
  console.press(Ext(scan::Ins));
  UpToTheNote(console, Ch('I'), "20");
  console.press({kEnter, kEnter}).idle();
  EXPECT_THROW(MainScreen(session), ScriptExhausted);
  EXPECT_EQ(console.text(24, 8, 36), " 4  2026 records for all categories ");
  EXPECT_EQ(console.text(3, 5, 54), "03-15-26 $         20.00  FO  note of 1               ");
  EXPECT_EQ(Fg(3, 20), canvas().colors[kPositiveAmounts]);
}

}  // namespace
}  // namespace coinspring
