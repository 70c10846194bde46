#include "screen/input.h"

#include "ledger/text.h"
#include "screen/text.h"

namespace coinspring {

int ActionOfKey(Key key) {
  if (key.extended) {
    switch (key.code) {
      case scan::PgDn:
        return kActPgDn;
      case scan::PgUp:
        return kActPgUp;
      case scan::Right:
        return kActRight;
      case scan::Ins:
        return kActIns;
      case scan::Del:
        return kActDel;
      case scan::End:
        return kActEnd;
      case scan::Home:
        return kActHome;
      case scan::Left:
        return kActEscape;
      default:
        if (key.code >= scan::F1 && key.code <= scan::F10) return kActF1 + (key.code - scan::F1);
        return 0;
    }
  }
  switch (key.code) {
    case keys::Esc:
      return kActEscape;
    case keys::Tab:
      return kActTab;
    case keys::Space:
      return kActSpace;
    case 'h':
    case 'H':
      return kActHide;
    default:
      return 0;
  }
}

int PointAndSelect(Session& s, int top, int col, int bottom, int fg, int bg) {
  SetColor(s, fg, bg);
  int row = top;
  auto draw = [&](std::uint8_t ch) { s.console.put(row, col, ch, fg, bg); };
  draw(16);
  for (;;) {
    Key key = s.console.wait();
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
    if (!key.extended && key.code == keys::Enter) return row;
    if (int action = ActionOfKey(key)) return action;
  }
}

namespace {

int KeyCode(Key key) { return key.extended ? -static_cast<int>(key.code) : key.code; }

bool NumericChar(int c) { return (c >= '0' && c <= '9') || c == '.' || c == '-'; }

}  // namespace

void EditField(Session& s, int mode, std::string& text, int row, int col, int width,
               int& exitCode) {
  Console& con = s.console;
  con.setCursorShape(CursorShape::Overwrite);
  con.moveCursor(row, col);
  std::string work = PadField(text, static_cast<std::size_t>(width));
  int pos = 1;
  bool insert = false;
  PrintAt(s, row, col, work);
  // Rewrites the field from position p to its end.
  auto rewrite = [&](int p) { PrintAt(s, row, col + p - 1, std::string_view(work).substr(p - 1)); };

  for (;;) {
    con.moveCursor(row, col + pos - 1);
    con.showCursor(true);
    const int code = KeyCode(con.wait());
    if (code == keys::Backspace) {
      --pos;
      if (pos >= 1) {
        con.showCursor(false);
        if (insert) {
          work.erase(static_cast<std::size_t>(pos - 1), 1);
          work.push_back(' ');
        } else {
          work[pos - 1] = ' ';
        }
        rewrite(pos);
      }
    } else if (code == keys::Enter || code == keys::Esc) {
      exitCode = code;
      break;
    } else if (code >= 32 && code <= 254) {
      if (mode == 1 && !NumericChar(code)) continue;
      con.showCursor(false);
      if (insert) {
        work.insert(work.begin() + (pos - 1), static_cast<char>(code));
        work.pop_back();
        rewrite(pos);
      } else {
        work[pos - 1] = static_cast<char>(code);
        PrintAt(s, row, col + pos - 1, std::string_view(work).substr(pos - 1, 1));
      }
      ++pos;
    } else if (code == -scan::Up) {
      exitCode = kExitUp;
      break;
    } else if (code == -scan::Down) {
      exitCode = kExitDown;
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
      break;  // any other key ends the field, exit code untouched
    }
    if (pos > width) pos = width;
    if (pos < 1) pos = 1;
  }
  text = TrimRight(work);
  con.showCursor(false);
  con.setCursorShape(CursorShape::Overwrite);
}

namespace {

// The number formed by the leading decimal digits of a text; 0 when it does
// not begin with a digit.
int LeadingNumber(std::string_view t) {
  int n = 0;
  for (char c : t) {
    if (c < '0' || c > '9') break;
    n = n * 10 + (c - '0');
  }
  return n;
}

char KeyChar(Key k) { return k.extended ? '\0' : static_cast<char>(k.code); }

}  // namespace

std::string EnterDate(Session& s, int row, int col) {
  auto fresh = [&] { return s.clock.today().substr(0, 6) + s.twoDigitYear(); };
  std::string def = fresh();
  for (;;) {
    PrintAt(s, row, col, def);
    Key first = s.console.wait();
    if (!first.extended && (first.code == keys::Esc || first.code == keys::Enter)) return def;

    std::string date(1, KeyChar(first) == '1' ? '1' : '0');
    auto show = [&] { PrintAt(s, row, col, date); };
    PrintAt(s, row, col, "        ");
    show();
    date += KeyChar(s.console.wait());
    date += '-';
    show();
    char d1 = KeyChar(s.console.wait());
    if (d1 >= '4' && d1 <= '9') {
      date += '0';
      date += d1;
      date += '-';
    } else {
      date += d1;
      show();
      date += KeyChar(s.console.wait());
      date += '-';
    }
    date += s.twoDigitYear();
    show();

    const int day = LeadingNumber(std::string_view(date).substr(3, 2));
    const int month = LeadingNumber(std::string_view(date).substr(0, 2));
    if (day < 1 || day > 31 || month < 1 || month > 12) {
      s.console.beep();
      def = fresh();
      continue;
    }
    def = date;
  }
}

char ReadAnswer(Session& s) {
  Key k = s.console.wait();
  if (k.extended) return 0;
  char c = static_cast<char>(k.code);
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace coinspring
