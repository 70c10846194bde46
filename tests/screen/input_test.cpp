#include "screen/input.h"

#include <gtest/gtest.h>

#include "ledger/text.h"
#include "screen/text.h"
#include "support/test_session.h"

namespace coinspring {
namespace {

using test::SessionTest;

}  // namespace

// Selections and field exits in failure messages.
void PrintTo(const Selection& s, std::ostream* os) {
  if (s.isRow())
    *os << "row " << s.row;
  else
    *os << "action " << static_cast<int>(s.action);
}
void PrintTo(FieldExit e, std::ostream* os) { *os << "exit " << static_cast<int>(e); }

namespace {

class PointTest : public SessionTest {};

TEST_F(PointTest, CommandKeysReturnTheirActionCodes) {
  struct Case {
    Key key;
    int action;  // the action code
  } cases[] = {
      {Key::Ext(scan::PgDn), 100},
      {Key::Ext(scan::PgUp), 200},
      {Key::Ext(scan::Right), 300},
      {Key::Ext(scan::Ins), 302},
      {Key::Ext(scan::Del), 303},
      {Key::Ext(scan::End), 500},
      {Key::Ext(scan::F1), 601},
      {Key::Ext(scan::F5), 605},
      {Key::Ext(scan::F10), 610},
      {Key::Ext(scan::Home), 800},
      {Key::Ext(scan::Left), 900},
      {kEsc, 900},
      {kTab, 999},
      {Ch(' '), 1000},
      {Ch('h'), 10000},
      {Ch('H'), 10000},
  };
  for (const Case& c : cases) {
    console.press(c.key);
    EXPECT_EQ(PointAndSelect(canvas(), 3, 3, 22, 14, 1),
              Selection::Of(static_cast<Action>(c.action)))
        << int(c.key.code);
  }
}

TEST_F(PointTest, ArrowsMoveAndWrapAndOtherKeysAreIgnored) {
  // Up from the top wraps to the bottom; Up again; Down twice wraps back to the top.
  console.press({Ext(scan::Up), Ext(scan::Up), Ch('x'), Ext(133), kEnter});
  EXPECT_EQ(PointAndSelect(canvas(), 5, 3, 9, 14, 1), Selection::OfRow(8));
  EXPECT_EQ(console.cell(8, 3).ch, 16);
  EXPECT_EQ(console.cell(9, 3).ch, 0);
  EXPECT_EQ(console.cell(5, 3).ch, 0);
  EXPECT_EQ(Fg(8, 3), 14);
  EXPECT_EQ(session.canvas.pen.fg, 14);

  console.press({Ext(scan::Down), Ext(scan::Down), kEnter});
  EXPECT_EQ(PointAndSelect(canvas(), 5, 3, 6, 14, 1), Selection::OfRow(5));

  // The capital letter H is a command while the Up arrow (scan code 72) only moves.
  console.press({Ext(scan::Up), Ch('H')});
  EXPECT_EQ(PointAndSelect(canvas(), 5, 3, 9, 14, 1), Selection::Of(static_cast<Action>(10000)));
}

// A character typed that the code page lacks is no command: the pointer
// stays and waits for the next key, without a bell.
TEST_F(PointTest, AnUnstorableCharacterIsIgnored) {
  console.press({Key::Unstorable(), Ext(scan::Down), Key::Unstorable(), kEnter});
  EXPECT_EQ(PointAndSelect(canvas(), 5, 3, 9, 14, 1), Selection::OfRow(6));
  EXPECT_EQ(console.beeps(), 0);
}

TEST_F(PointTest, SingleRowPointer) {
  console.press({Ext(scan::Up), Ext(scan::Down), kEnter});
  EXPECT_EQ(PointAndSelect(canvas(), 7, 10, 7, 14, 1), Selection::OfRow(7));
  EXPECT_EQ(console.cell(7, 10).ch, 16);
}

class FieldTest : public SessionTest {
 protected:
  // Runs EditField over a script and returns the text; exit holds how it ended.
  std::string Edit(std::string text, int width, std::initializer_list<Key> script,
                   FieldMode mode = FieldMode::Text, FieldStart start = FieldStart::Value) {
    console.press(script);
    FieldResult result = EditField(canvas(), mode, text, 5, 10, width, start);
    exit = result.exit;
    return std::move(result.text);
  }
  std::string Suggested(std::string text, int width, std::initializer_list<Key> script,
                        FieldMode mode = FieldMode::Text) {
    return Edit(std::move(text), width, script, mode, FieldStart::Suggestion);
  }
  FieldExit exit = FieldExit::Other;
};

TEST_F(FieldTest, OverwriteTypingAndCursorMovement) {
  EXPECT_EQ(Edit("abcdef", 8, {Ch('X'), Ext(scan::Right), Ch('Y'), kEnter}), "XbYdef");
  EXPECT_EQ(exit, FieldExit::Enter);
  EXPECT_EQ(console.text(5, 10, 8), "XbYdef  ");

  EXPECT_EQ(Edit("ab", 6, {Ext(scan::End), Ch('c'), Ext(scan::Home), Ch('Z'), kEnter}), "Zbc");
  // End on a blank field goes to position 1.
  EXPECT_EQ(Edit("", 4, {Ext(scan::End), Ch('q'), kEnter}), "q");
  // The cursor cannot leave the field on either side.
  EXPECT_EQ(Edit("abc", 3,
                 {Ext(scan::Left), Ext(scan::Left), Ch('1'), Ext(scan::End), Ext(scan::Right),
                  Ch('9'), kEnter}),
            "1b9");
}

TEST_F(FieldTest, TypingOverASuggestionReplacesAllOfIt) {
  EXPECT_EQ(Suggested("standard", 8, {Ch('r'), Ch('e'), Ch('n'), Ch('t'), kEnter}), "rent");
  EXPECT_EQ(console.text(5, 10, 8), "rent    ");
  // The same keys over the value itself keep its tail.
  EXPECT_EQ(Edit("standard", 8, {Ch('r'), Ch('e'), Ch('n'), Ch('t'), kEnter}), "rentdard");
  // In insert mode too, once Ins is pressed the suggestion is kept.
  EXPECT_EQ(Suggested("tesco", 8, {Ext(scan::Ins), Ch('x'), kEnter}), "xtesco");
}

TEST_F(FieldTest, AnEditingKeyFirstKeepsTheSuggestion) {
  struct Case {
    std::initializer_list<Key> keys;
    const char* text;
  } cases[] = {
      {{Ext(scan::Right), Ch('X'), kEnter}, "tXsco"},
      {{Ext(scan::End), Ch('s'), kEnter}, "tescos"},
      {{Ext(scan::Home), Ch('T'), kEnter}, "Tesco"},
      {{Ext(scan::Left), Ch('T'), kEnter}, "Tesco"},
      {{kBackspace, Ch('T'), kEnter}, "Tesco"},
      {{Ext(scan::Del), Ch('T'), kEnter}, "Tsco"},
      {{kEnter}, "tesco"},
      {{kEsc}, "tesco"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Suggested("tesco", 8, c.keys), c.text);
  }
  // A character that cannot be stored is no key at all: the next one still
  // replaces the suggestion.
  EXPECT_EQ(Suggested("tesco", 8, {Key::Unstorable(), Ch('l'), kEnter}), "l");
  // A numeric field ignores a letter, which therefore keeps the suggestion
  // offered.
  EXPECT_EQ(Suggested("12.50", 8, {Ch('x'), Ch('7'), kEnter}, FieldMode::Numeric), "7");
}

// Typing on after the last cell rings the bell and takes nothing: the
// text keeps what fitted, in both modes and in a numeric field, until a key
// moves the cursor or edits; the last cell can then be typed over.
TEST_F(FieldTest, ACharacterPastTheEndRingsAndIsNotTaken) {
  // The keys as text: I is Ins, < and > Left and Right, E End, B Backspace;
  // Enter follows.
  struct Case {
    const char* what;
    std::string text;
    int width;
    std::string keys;
    std::string result;
    int beeps;
    FieldMode mode = FieldMode::Text;
  };
  const Case cases[] = {
      {"a ninth letter", "", 8, "monatlich", "monatlic", 1},
      {"every letter past the end", "", 4, "abcdefg", "abcd", 3},
      {"insert mode", "", 3, "Iwxyz", "wxy", 1},
      {"numeric", "", 4, "12345", "1234", 1, FieldMode::Numeric},
      // A letter a numeric field ignores leaves the field full.
      {"ignored, then a digit", "", 2, "12x3", "12", 1, FieldMode::Numeric},
      // A key that moves or edits makes room: the last cell is typed over.
      {"Left, Right, then over the last", "", 3, "abcd<>z", "abz", 1},
      {"End on a full value", "abc", 3, "Ez", "abz", 0},
      {"Backspace", "", 3, "abcdBz", "azc", 1},  // the cursor stood on the last cell
      // Typed into the last cell after moving there: one more has no room.
      {"moved to the last, then two", "abc", 3, "Eyz", "aby", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (char ch : c.keys) {
      switch (ch) {
        case 'I':
          console.press(Ext(scan::Ins));
          break;
        case '<':
          console.press(Ext(scan::Left));
          break;
        case '>':
          console.press(Ext(scan::Right));
          break;
        case 'E':
          console.press(Ext(scan::End));
          break;
        case 'B':
          console.press(kBackspace);
          break;
        default:
          console.press(Ch(ch));
      }
    }
    console.press(kEnter);
    const int before = console.beeps();
    const FieldResult result = EditField(canvas(), c.mode, c.text, 5, 10, c.width);
    EXPECT_EQ(result.text, c.result);
    EXPECT_EQ(result.exit, FieldExit::Enter);
    EXPECT_EQ(console.beeps() - before, c.beeps);
    EXPECT_EQ(TrimRight(console.text(5, 10, c.width)), c.result);
    EXPECT_EQ(console.pendingKeys(), 0u);
  }
}

TEST_F(FieldTest, TextLongerThanTheFieldIsCut) {
  EXPECT_EQ(Edit("abcdefghij", 4, {kEnter}), "abcd");
  EXPECT_EQ(console.text(5, 10, 6), "abcd  ");
}

TEST_F(FieldTest, BackspaceInBothModes) {
  // Overwrite: the character before the cursor becomes a blank.
  EXPECT_EQ(Edit("abcd", 6, {Ext(scan::Right), Ext(scan::Right), kBackspace, kEnter}), "a cd");
  // Insert: the rest moves left.
  EXPECT_EQ(
      Edit("abcd", 6, {Ext(scan::Ins), Ext(scan::Right), Ext(scan::Right), kBackspace, kEnter}),
      "acd");
  EXPECT_EQ(console.text(5, 10, 6), "acd   ");
  // At position 1 nothing happens.
  EXPECT_EQ(Edit("abcd", 6, {kBackspace, kBackspace, kEnter}), "abcd");
}

TEST_F(FieldTest, InsertModePushesTheLastCharacterOut) {
  EXPECT_EQ(Edit("abcd", 4, {Ext(scan::Ins), Ch('X'), kEnter}), "Xabc");
  EXPECT_EQ(console.text(5, 10, 4), "Xabc");
  EXPECT_EQ(Edit("abcd", 6, {Ext(scan::Right), Ext(scan::Del), kEnter}), "acd");
}

TEST_F(FieldTest, InsertAndOverwriteShowDifferentCursorShapes) {
  console.press({Ext(scan::Ins)});
  console.press(Ch('a'));
  // Stop the script inside the field to look at the cursor: run until the
  // script runs out.
  EXPECT_THROW(EditField(canvas(), FieldMode::Text, "", 5, 10, 5), ScriptExhausted);
  EXPECT_EQ(console.cursorState().shape, CursorShape::Insert);
  EXPECT_TRUE(console.cursorState().visible);
  EXPECT_EQ(console.cursorState().col, 11);

  Edit("x", 3, {kEnter});
  EXPECT_EQ(console.cursorState().shape, CursorShape::Overwrite);
  EXPECT_FALSE(console.cursorState().visible);
}

TEST_F(FieldTest, NumericFieldTakesDigitsPointAndMinusOnly) {
  EXPECT_EQ(
      Edit("", 10, {Ch('a'), Ch('1'), Ch(' '), Ch('2'), Ch('.'), Ch('5'), Ch('-'), Ch('x'), kEnter},
           FieldMode::Numeric),
      "12.5-");
  EXPECT_EQ(Edit("", 10, {Ch('a'), Ch('b'), kEnter}, FieldMode::Text), "ab");
}

TEST_F(FieldTest, ExitCodes) {
  struct Case {
    Key key;
    int exit;  // the exit code, -1 for none
  } cases[] = {{kEnter, 13},
               {kEsc, 27},
               {Key::Ext(scan::Up), 10},
               {Key::Ext(scan::Down), 11},
               {kTab, -1},
               {Key::Ext(scan::F1), -1},
               {Key::Ext(scan::PgDn), -1},
               {Key::Char(1), -1},
               {Key::Char(255), -1}};
  for (const Case& c : cases) {
    EXPECT_EQ(Edit("keep", 6, {Ch('K'), c.key}), "Keep") << int(c.key.code);
    EXPECT_EQ(exit == FieldExit::Other ? -1 : static_cast<int>(exit), c.exit) << int(c.key.code);
  }
}

// "Żabka" typed into a field: the bell for the "Ż", and the field goes on
// with the rest; the cursor does not move for it and nothing is shown.
TEST_F(FieldTest, AnUnstorableCharacterRingsAndIsNotTaken) {
  const Key U = Key::Unstorable();
  struct Case {
    const char* what;
    std::string text;
    std::vector<Key> keys;
    FieldMode mode;
    std::string result;
    int beeps;
  } cases[] = {
      {"first of a word",
       "",
       {U, Ch('a'), Ch('b'), Ch('k'), Ch('a'), kEnter},
       FieldMode::Text,
       "abka",
       1},
      {"before a digit in a numeric field", "", {U, Ch('5'), kEnter}, FieldMode::Numeric, "5", 1},
      {"overwrite keeps the character under the cursor",
       "milk",
       {U, U, Ch('s'), kEnter},
       FieldMode::Text,
       "silk",
       2},
      {"insert into a full field pushes nothing out",
       "abcd",
       {Ext(scan::Ins), U, Ext(scan::End), kEnter},
       FieldMode::Text,
       "abcd",
       1},
      {"the field does not end on it",
       "x",
       {Ext(scan::End), U, Ch('y'), kEsc},
       FieldMode::Text,
       "xy",
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int before = console.beeps();
    for (Key k : c.keys) console.press(k);
    const FieldResult result = EditField(canvas(), c.mode, c.text, 5, 10, 4);
    EXPECT_EQ(result.text, c.result);
    EXPECT_EQ(console.beeps() - before, c.beeps);
    EXPECT_EQ(result.exit, c.keys.back() == kEsc ? FieldExit::Esc : FieldExit::Enter);
    EXPECT_EQ(console.text(5, 10, 4), PadField(c.result, 4));
    EXPECT_EQ(console.pendingKeys(), 0u);
  }
}

TEST_F(FieldTest, AnUnstorableCharacterIsNoAnswerToAQuestion) {
  console.press({Key::Unstorable(), Ch('n')});
  EXPECT_EQ(ReadAnswer(canvas()), 'N');
  EXPECT_EQ(console.beeps(), 1);
  console.press({Ext(scan::F1)});
  EXPECT_EQ(ReadAnswer(canvas()), 0);
  EXPECT_EQ(console.beeps(), 1);
}

TEST_F(FieldTest, LeadingBlanksStayTrailingBlanksGo) {
  EXPECT_EQ(Edit("  rent  ", 10, {kEnter}), "  rent");
}

class DateTest : public SessionTest {
 protected:
  std::string Date(std::string_view typed, std::initializer_list<Key> more = {kEnter}) {
    console.type(typed);
    console.press(more);
    return EnterDate(canvas(), clock, session.year, 10, 13);
  }
};

TEST_F(DateTest, EnterTakesTodayWithTheYearInUse) {
  session.year = 2019;
  EXPECT_EQ(Date(""), "03-15-19");
  EXPECT_EQ(console.text(10, 13, 8), "03-15-19");
  EXPECT_EQ(Date("", {kEsc}), "03-15-19");
}

TEST_F(DateTest, TheOfferedDateIsADayOfTheYearInUse) {
  struct Case {
    const char* today;
    int year;
    const char* offered;
  } const cases[] = {
      {"02-29-2028", 2027, "02-28-27"},  // a common year has no 29 February
      {"02-29-2028", 2100, "02-28-00"}, {"02-29-2028", 2028, "02-29-28"},
      {"02-29-2028", 2000, "02-29-00"}, {"02-28-2027", 2028, "02-28-28"},
      {"03-31-2026", 2025, "03-31-25"}, {"12-31-2026", 2019, "12-31-19"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.today) + " in " + std::to_string(c.year));
    clock.set(c.today);
    session.year = c.year;
    const int beeps = console.beeps();
    // Shown, and taken by Enter; a refused date starts again from it.
    EXPECT_EQ(Date(""), c.offered);
    EXPECT_EQ(console.text(10, 13, 8), c.offered);
    EXPECT_EQ(Date("1305"), c.offered);
    EXPECT_EQ(console.beeps() - beeps, 1);
    EXPECT_EQ(console.pendingKeys(), 0u);
  }
}

TEST_F(DateTest, KeySequences) {
  struct Case {
    const char* typed;
    const char* date;
  } cases[] = {
      {"095", "09-05-26"},   // a day digit above 3 completes the day
      {"1231", "12-31-26"},  // two day digits
      {"995", "09-05-26"},   // any first key but 1 gives month 0x
      {"0710", "07-10-26"},
      {"0205"
       "1112",
       "11-12-26"},  // a second date after the first replaces it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(Date(c.typed), c.date) << c.typed;
    EXPECT_EQ(console.beeps(), 0) << c.typed;
  }
}

TEST_F(DateTest, FailedChecksRingAndStartAgainFromToday) {
  // "1", "3": month 13 fails once the day is typed.
  console.type("1305");
  console.press(kEnter);
  EXPECT_EQ(EnterDate(canvas(), clock, session.year, 10, 13), "03-15-26");
  EXPECT_EQ(console.beeps(), 1);

  // Day 00 and day 32 fail; month 00 fails.
  for (const char* bad : {"0100", "0132", "0010"}) {
    console.type(bad);
    console.press(kEnter);
    EXPECT_EQ(EnterDate(canvas(), clock, session.year, 10, 13), "03-15-26") << bad;
  }
  EXPECT_EQ(console.beeps(), 4);
}

TEST_F(DateTest, OnlyDaysTheMonthHasInTheYearInUsePass) {
  struct Case {
    int year;
    const char* typed;
    bool passes;
  } cases[] = {
      {2028, "0229", true}, {2026, "0229", false}, {2000, "0229", true},  {2100, "0229", false},
      {2026, "0228", true}, {2026, "0230", false}, {2026, "0431", false}, {2026, "0430", true},
      {2026, "1231", true}, {2026, "0131", true},  {2026, "0931", false}, {2026, "1131", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.year) + " " + c.typed);
    session.year = c.year;
    const int beeps = console.beeps();
    const std::string yy = std::to_string(c.year % 100 + 100).substr(1);
    const std::string typed =
        std::string(c.typed).substr(0, 2) + "-" + std::string(c.typed).substr(2) + "-" + yy;
    EXPECT_EQ(Date(c.typed), c.passes ? typed : "03-15-" + yy);
    EXPECT_EQ(console.beeps() - beeps, c.passes ? 0 : 1);
    EXPECT_EQ(console.pendingKeys(), 0u);
  }
}

TEST_F(DateTest, AKeyThatIsNoDigitWhereADigitBelongsFailsTheDate) {
  // Every key still counts: the date ends where it would, then fails.
  struct Case {
    std::vector<Key> keys;
  } cases[] = {
      {{Ch('1'), Ext(scan::Up), Ch('1'), Ch('5')}},  // month's second digit
      {{Ch('0'), Ch('3'), Ext(scan::Right), Ch('5')}},
      {{Ch('0'), Ch('3'), Ch('1'), Ch('x')}},  // day's second digit
      {{Ch('0'), Ch('3'), Ch(' '), Ch('1')}},
  };
  for (const Case& c : cases) {
    console.clear(7, 0);
    for (Key k : c.keys) console.press(k);
    console.press(kEnter);
    const int beeps = console.beeps();
    const std::string date = EnterDate(canvas(), clock, session.year, 10, 13);
    EXPECT_EQ(date, "03-15-26") << c.keys.size();
    EXPECT_EQ(console.beeps(), beeps + 1);
    EXPECT_EQ(console.pendingKeys(), 0u);
  }
  // Nothing but digits and "-" is ever in a date that is given back.
  console.press({Ch('1'), Ext(scan::Up), Ch('1'), Ch('5'), Ch('0'), Ch('7'), Ch('1'), Ch('2')});
  console.press(kEnter);
  EXPECT_EQ(EnterDate(canvas(), clock, session.year, 10, 13), "07-12-26");
}

// Unlike a wrong key, a character that cannot be stored is not taken at
// all: the bell, and the date goes on with the next key.
TEST_F(DateTest, AnUnstorableCharacterRingsAndIsNotTaken) {
  const Key U = Key::Unstorable();
  for (int at = 0; at <= 4; ++at) {
    SCOPED_TRACE(at);
    std::vector<Key> keys = {Ch('1'), Ch('2'), Ch('3'), Ch('1'), kEnter};
    keys.insert(keys.begin() + at, U);
    const int before = console.beeps();
    for (Key k : keys) console.press(k);
    EXPECT_EQ(EnterDate(canvas(), clock, session.year, 10, 13), "12-31-26");
    EXPECT_EQ(console.beeps() - before, 1);
    EXPECT_EQ(console.pendingKeys(), 0u);
  }
}

TEST_F(DateTest, TheDateSoFarIsShownAfterEachKey) {
  console.type("12");
  EXPECT_THROW(EnterDate(canvas(), clock, session.year, 10, 13), ScriptExhausted);
  EXPECT_EQ(console.text(10, 13, 8), "12-     ");
}

}  // namespace
}  // namespace coinspring
