// Keyboard input shared by every screen: the pointer, field editing and dates.
#pragma once

#include <string>

#include "platform/clock.h"
#include "screen/canvas.h"

namespace coinspring {

// Action codes of PointAndSelect. A chosen row is always below 100.
enum Action : int {
  kActPgDn = 100,
  kActPgUp = 200,
  kActRight = 300,
  kActIns = 302,
  kActDel = 303,
  kActEnd = 500,
  kActF1 = 601,  // F1..F10 are 601..610
  kActF2 = 602,
  kActF3 = 603,
  kActF4 = 604,
  kActF5 = 605,
  kActF6 = 606,
  kActF7 = 607,
  kActF8 = 608,
  kActF9 = 609,
  kActF10 = 610,
  kActHome = 800,
  kActEscape = 900,  // Esc or Left
  kActTab = 999,
  kActSpace = 1000,
  kActHide = 10000,
};

// The action code of a key, or 0 when the key is no command key (Enter, Up
// and Down included: PointAndSelect handles those itself).
int ActionOfKey(Key key);

// Moves the pointer (character 16) up and down column col between rows top
// and bottom, wrapping at both ends, and returns the row chosen with Enter or
// the action code of a command key. Leaves the pointer colours current.
int PointAndSelect(Canvas& c, int top, int col, int bottom, int fg, int bg);

// Exit codes of EditField.
enum FieldExit : int { kExitEnter = 13, kExitEsc = 27, kExitUp = 10, kExitDown = 11 };

enum class FieldMode : int {
  Text = 0,
  Numeric = 1,  // only digits, "." and "-"
};

// What the text a field starts with is.
enum class FieldStart {
  Value,       // the value itself, to be changed: every key edits it
  Suggestion,  // an earlier input offered again: a character typed before any
               // editing key replaces all of it; an editing key first keeps it
};

// Edits text in place in a field of width cells at (row, col), drawn in the
// current colour. Returns the text without trailing blanks; exitCode tells
// whether Enter, Esc, Up or Down ended it and stays as the caller set it when
// another key did. A character that cannot be stored rings the bell and is
// not taken.
void EditField(Canvas& c, FieldMode mode, std::string& text, int row, int col, int width,
               int& exitCode, FieldStart start = FieldStart::Value);

// Takes a date "MM-DD-YY" as a fixed sequence of keys; YY is the last two
// digits of `year` (the year in use), the default month and day today's.
// Enter or Esc accepts the date shown. A day the month does not have in
// `year` (02-30, 04-31, 02-29 of a common year) fails the check. A key that is not a digit where a
// digit belongs makes the date fail its check, like an impossible month; a
// character that cannot be stored rings the bell and is not taken.
std::string EnterDate(Canvas& c, const Clock& clock, int year, int row, int col);

// Reads one key for a yes/no question. Returns its character folded to upper
// case, or 0 for an extended key. A character that cannot be stored rings
// the bell and counts as no answer: the next key is read.
char ReadAnswer(Canvas& c);

}  // namespace coinspring
