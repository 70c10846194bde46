// Keyboard input shared by every screen: the pointer, field editing and dates.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "ledger/conventions.h"
#include "platform/clock.h"
#include "screen/canvas.h"

namespace coinspring {

// The command keys of PointAndSelect, with their action codes as values.
enum class Action : int {
  PgDn = 100,
  PgUp = 200,
  Right = 300,
  Ins = 302,
  Del = 303,
  End = 500,
  F1 = 601,  // F1..F10 are 601..610
  F2 = 602,
  F3 = 603,
  F4 = 604,
  F5 = 605,
  F6 = 606,
  F7 = 607,
  F8 = 608,
  F9 = 609,
  F10 = 610,
  Home = 800,
  Escape = 900,  // Esc or Left
  Tab = 999,
  Space = 1000,
  Hide = 10000,
  // Ctrl+Z, from PointAndSelect only when asked for (the main screen and
  // the category ledger view); nothing of the standard keys.
  Undo = 26,
  // The terminal changed its size (only while resize reports are on); the
  // selection's row is the pointer's.
  Resize = 20000,
};

// The action of a key, or nullopt when the key is no command key (Enter, Up
// and Down included: PointAndSelect handles those itself).
std::optional<Action> ActionOfKey(Key key);

// What PointAndSelect ended with: the row chosen with Enter, or the action
// of a command key.
struct Selection {
  enum class Kind { Row, Action };
  Kind kind = Kind::Row;
  int row = 0;         // the pointer's row, when kind is Row
  Action action = {};  // the command key, when kind is Action

  static Selection OfRow(int row) { return {.kind = Kind::Row, .row = row}; }
  static Selection Of(Action action) { return {.kind = Kind::Action, .action = action}; }
  bool isRow() const { return kind == Kind::Row; }
  bool is(Action a) const { return kind == Kind::Action && action == a; }
  friend bool operator==(const Selection&, const Selection&) = default;
};

// What a list does with keys of its own while its pointer moves: given a
// key and the pointer's row, the row the pointer goes to (the list may have
// drawn another page first), or nothing when the key is to be taken as the
// pointer takes it.
using PointerKeys = std::function<std::optional<int>(Key key, int row)>;

// Moves the pointer (character 16) up and down column col between rows top
// and bottom, wrapping at both ends, and returns the row chosen with Enter or
// the action of a command key. `listKeys`, when given, sees every key first
// but Up and Down. The pointer starts at row `start` (top when 0 or off the
// rows). With `takesUndo`, Ctrl+Z is Action::Undo. Leaves the pointer
// colours current.
Selection PointAndSelect(Canvas& c, int top, int col, int bottom, int fg, int bg,
                         const PointerKeys& listKeys = {}, int start = 0, bool takesUndo = false);

// How EditField ended, with the exit codes as values. Other: a key that is
// no exit key (Tab, a function key, ...) left the field.
enum class FieldExit : int { Other = 0, Up = 10, Down = 11, Enter = 13, Esc = 27 };

enum class FieldMode : int {
  Text = 0,
  Numeric = 1,  // only digits, "." and "-"
  Amount = 2,   // an amount: digits, "-" and both marks, "." and ","
};

// What the text a field starts with is.
enum class FieldStart {
  Value,       // the value itself, to be changed: every key edits it
  Suggestion,  // an earlier input offered again: a character typed before any
               // editing key replaces all of it; an editing key first keeps it
};

// The text a field was left with, without trailing blanks, and the key
// that left it.
struct FieldResult {
  std::string text;
  FieldExit exit = FieldExit::Other;
};

// Edits text in a field of width cells at (row, col), drawn in the current
// colour, and returns the text as left and whether Enter, Esc, Up, Down or
// another key ended it. A character that cannot be stored rings the bell and
// is not taken; so does one typed after the last cell was typed into (the
// field is full), until another key moves the cursor or edits.
FieldResult EditField(Canvas& c, FieldMode mode, std::string_view text, int row, int col, int width,
                      FieldStart start = FieldStart::Value);

// Takes a date as a fixed sequence of keys and returns it as stored,
// "MM-DD-YY"; YY is the last two digits of `year` (the year in use), the
// default month and day today's. In MDY books the month is typed first and
// the date shows as "MM-DD-YY"; in DMY books the day comes first and it
// shows as "DD.MM.YY" (the default too). Enter or Esc accepts the date
// shown. A day the month does not have in `year` (02-30, 04-31, 02-29 of a
// common year) fails the check. A key that is not a digit where a digit
// belongs makes the date fail its check, like an impossible month; a
// character that cannot be stored rings the bell and is not taken.
std::string EnterDate(Canvas& c, const Clock& clock, int year, int row, int col,
                      DateOrder order = DateOrder::MDY);

// The date EnterDate offers: today's month and day (`today` as "MM-DD-YYYY")
// in `year`, as "MM-DD-YY". A day the month lacks in that year (29 February
// of a common year) becomes the month's last day.
std::string OfferedDate(const std::string& today, int year);

// Reads one key for a yes/no question. Returns its character folded to upper
// case, or 0 for an extended key. A character that cannot be stored rings
// the bell and counts as no answer: the next key is read.
char ReadAnswer(Canvas& c);

}  // namespace coinspring
