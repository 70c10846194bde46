#include "screen/input.h"

#include <algorithm>
#include <cstdlib>

#include "ledger/text.h"
#include "platform/case_fold.h"
#include "platform/text_basics.h"
#include "screen/text.h"

namespace coinspring {

std::optional<Action> ActionOfKey(Key key) {
  if (key.extended) {
    switch (key.code) {
      case scan::PgDn:
        return Action::PgDn;
      case scan::PgUp:
        return Action::PgUp;
      case scan::Right:
        return Action::Right;
      case scan::Ins:
        return Action::Ins;
      case scan::Del:
        return Action::Del;
      case scan::End:
        return Action::End;
      case scan::Home:
        return Action::Home;
      case scan::Left:
        return Action::Escape;
      case scan::Resize:
        return Action::Resize;
      default:
        if (key.code >= scan::F1 && key.code <= scan::F10)
          return static_cast<Action>(static_cast<int>(Action::F1) + (key.code - scan::F1));
        return std::nullopt;
    }
  }
  switch (key.code) {
    case keys::Esc:
      return Action::Escape;
    case keys::Tab:
      return Action::Tab;
    case keys::Space:
      return Action::Space;
    case 'h':
    case 'H':
      return Action::Hide;
    default:
      return std::nullopt;
  }
}

Selection PointAndSelect(Canvas& c, int top, int col, int bottom, int fg, int bg,
                         const PointerKeys& listKeys, int start) {
  SetColor(c, fg, bg);
  int row = start >= top && start <= bottom ? start : top;
  auto draw = [&](std::uint8_t ch) { c.console.put(row, col, ch, fg, bg); };
  draw(16);
  for (;;) {
    Key key = c.console.wait();
    if (key.extended && (key.code == scan::Up || key.code == scan::Down)) {
      draw(0);
      if (key.code == scan::Up) {
        row = row - 1 < top ? bottom : row - 1;
      } else {
        row = row + 1 > bottom ? top : row + 1;
      }
      draw(16);
      continue;
    }
    if (listKeys) {
      if (const std::optional<int> to = listKeys(key, row)) {
        // The list may have drawn with colours of its own.
        SetColor(c, fg, bg);
        draw(0);
        row = std::clamp(*to, top, bottom);
        draw(16);
        continue;
      }
    }
    if (!key.extended && key.code == keys::Enter) return Selection::OfRow(row);
    if (const std::optional<Action> action = ActionOfKey(key)) {
      Selection chosen = Selection::Of(*action);
      if (*action == Action::Resize) chosen.row = row;
      return chosen;
    }
  }
}

namespace {

// Extended codes become negative, so a scan code cannot be mistaken for a character of the same
// value.
int KeyCode(Key key) { return key.extended ? -static_cast<int>(key.code) : key.code; }

// The next key for text input: a character that cannot be stored rings the
// bell and is not taken.
Key WaitStorable(Console& con) {
  for (;;) {
    const Key key = con.wait();
    if (!key.unstorable()) return key;
    con.beep();
  }
}

// Whether a field of this mode takes the printable character: a numeric
// field only digits, "." and "-", an amount field the other mark "," too.
bool Takes(FieldMode mode, int c) {
  if (mode == FieldMode::Text) return true;
  if ((c >= '0' && c <= '9') || c == '.' || c == '-') return true;
  return mode == FieldMode::Amount && c == ',';
}

}  // namespace

FieldResult EditField(Canvas& c, FieldMode mode, std::string_view text, int row, int col, int width,
                      FieldStart start) {
  Console& con = c.console;
  con.setCursorShape(CursorShape::Overwrite);
  con.moveCursor(row, col);
  std::string work = PadField(text, static_cast<std::size_t>(width));
  int pos = 1;
  bool insert = false;
  FieldExit exit = FieldExit::Other;
  // A suggestion stays offered until the first key that changes or moves.
  bool offered = start == FieldStart::Suggestion;
  // The last cell was just typed into: the field is full, and a character
  // typed now would have no room. It rings the bell and is not taken, rather
  // than overwrite the last one (a name longer than its field is never cut
  // without a word). Any other key makes room again.
  bool full = false;
  PrintAt(c, row, col, work);
  // The character at position p (1-based) of the working copy, and the
  // field rewritten from there to its end.
  auto at = [&](int p) -> char& { return work[static_cast<std::size_t>(p - 1)]; };
  auto rewrite = [&](int p) {
    PrintAt(c, row, col + p - 1, std::string_view(work).substr(static_cast<std::size_t>(p - 1)));
  };

  for (;;) {
    con.moveCursor(row, col + pos - 1);
    con.showCursor(true);
    const int code = KeyCode(WaitStorable(con));
    const bool printable = code >= 32 && code <= 254;
    const bool noRoom = full;
    full = false;
    if (offered && !(printable && !Takes(mode, code))) {
      offered = false;
      if (printable) {
        // Typing over a suggestion starts a new text: none of the old one stays.
        con.showCursor(false);
        work.assign(work.size(), ' ');
        rewrite(1);
      }
    }
    if (code == keys::Backspace) {
      --pos;
      if (pos >= 1) {
        con.showCursor(false);
        if (insert) {
          work.erase(static_cast<std::size_t>(pos - 1), 1);
          work.push_back(' ');
        } else {
          at(pos) = ' ';
        }
        rewrite(pos);
      }
    } else if (code == keys::Enter || code == keys::Esc) {
      exit = code == keys::Enter ? FieldExit::Enter : FieldExit::Esc;
      break;
    } else if (printable) {
      if (!Takes(mode, code)) {
        full = noRoom;
        continue;
      }
      if (noRoom) {
        con.beep();
        full = true;
        continue;
      }
      con.showCursor(false);
      if (insert) {
        work.insert(work.begin() + (pos - 1), static_cast<char>(code));
        work.pop_back();
        rewrite(pos);
      } else {
        at(pos) = static_cast<char>(code);
        PrintAt(c, row, col + pos - 1, std::string_view(&at(pos), 1));
      }
      full = pos == width;
      ++pos;
    } else if (code == -scan::Up) {
      exit = FieldExit::Up;
      break;
    } else if (code == -scan::Down) {
      exit = FieldExit::Down;
      break;
    } else if (code == -scan::Left) {
      --pos;
    } else if (code == -scan::Right) {
      ++pos;
    } else if (code == -scan::Home) {
      pos = 1;
    } else if (code == -scan::End) {
      auto last = work.find_last_not_of(' ');
      pos = last == std::string::npos ? 1 : static_cast<int>(last) + 2;
    } else if (code == -scan::Ins) {
      insert = !insert;
      con.setCursorShape(insert ? CursorShape::Insert : CursorShape::Overwrite);
    } else if (code == -scan::Del) {
      con.showCursor(false);
      work.erase(static_cast<std::size_t>(pos - 1), 1);
      work.push_back(' ');
      rewrite(pos);
    } else {
      break;  // any other key ends the field: FieldExit::Other
    }
    if (pos > width) pos = width;
    if (pos < 1) pos = 1;
  }
  con.showCursor(false);
  con.setCursorShape(CursorShape::Overwrite);
  return {TrimRight(work), exit};
}

namespace {

bool IsDigit(Key k) { return !k.extended && k.code >= '0' && k.code <= '9'; }

// The two digits of a number below 100.
}  // namespace

std::string OfferedDate(const std::string& today, int year) {
  const int month = std::clamp(std::atoi(today.substr(0, 2).c_str()), 1, 12);
  // Today's day in the year in use: 29 February of a common year is offered
  // as the 28th, a date the check takes.
  const int day = std::clamp(std::atoi(today.substr(3, 2).c_str()), 1, DaysInMonth(year, month));
  return TwoDigits(month) + "-" + TwoDigits(day) + "-" + TwoDigits(year % 100);
}

std::string EnterDate(Canvas& c, const Clock& clock, int year, int row, int col, DateOrder order) {
  const std::string yy = TwoDigits(year % 100);
  const bool dayFirst = order == DateOrder::DMY;
  const char separator = dayFirst ? '.' : '-';
  auto fresh = [&] { return OfferedDate(clock.today(), year); };
  std::string def = fresh();  // as stored, "MM-DD-YY"
  for (;;) {
    PrintAt(c, row, col, ShownDate(def, order));
    const Key first = WaitStorable(c.console);
    if (!first.extended && (first.code == keys::Esc || first.code == keys::Enter)) return def;

    // Only digits and the separator go into the date; a key that is no
    // digit where a digit belongs is shown as a blank and fails the date at
    // its check.
    bool wrongKey = false;
    std::string date;  // as typed and shown, in the books' order
    auto show = [&] { PrintAt(c, row, col, date); };
    auto digit = [&](Key k) {
      if (IsDigit(k)) return static_cast<char>(k.code);
      wrongKey = true;
      return ' ';
    };
    // The month: its first digit is "1" for the key 1 and "0" for any other
    // (whose own value is dropped), then its second digit.
    auto month = [&](Key k) {
      date += !k.extended && k.code == '1' ? '1' : '0';
      show();
      date += digit(WaitStorable(c.console));
      date += separator;
    };
    // The day: a first digit above 3 completes it ("04" to "09"); else a
    // second digit follows.
    auto day = [&](Key d1) {
      if (IsDigit(d1) && d1.code >= '4') {
        date += '0';
        date += static_cast<char>(d1.code);
        date += separator;
      } else {
        date += digit(d1);
        show();
        date += digit(WaitStorable(c.console));
        date += separator;
      }
    };
    PrintAt(c, row, col, "        ");
    if (dayFirst) {
      day(first);
      show();
      month(WaitStorable(c.console));
    } else {
      month(first);
      show();
      day(WaitStorable(c.console));
    }
    date += yy;
    show();

    const std::string_view mm = std::string_view(date).substr(dayFirst ? 3 : 0, 2);
    const std::string_view dd = std::string_view(date).substr(dayFirst ? 0 : 3, 2);
    const int m = (mm[0] - '0') * 10 + (mm[1] - '0');
    const int d = (dd[0] - '0') * 10 + (dd[1] - '0');
    // Only a day the month has in the year in use (02-29 in leap years only).
    if (wrongKey || !IsDay(year, m, d)) {
      c.console.beep();
      def = fresh();
      continue;
    }
    def = std::string(mm) + "-" + std::string(dd) + "-" + yy;
  }
}

char ReadAnswer(Canvas& c) {
  // A character that cannot be stored is no answer either way.
  const Key k = WaitStorable(c.console);
  if (k.extended) return 0;
  return AsciiUpper(static_cast<char>(k.code));
}

}  // namespace coinspring
