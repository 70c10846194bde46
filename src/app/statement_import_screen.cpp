/*
 * Takes a bank statement from a file to new ledger entries in three steps: a list of statement
 * files, the choice of a rules file, and a review list where rows get a category or are left out.
 * ImportStatementScreen fills one ReviewRequest on the way and PrepareReview turns it into a
 * StatementReview, which the review loop edits in place and hands to WriteReview with the same
 * request. That call comes only after F2 has found no row short of a category, at least one row
 * taken, and a yes. The list loops repaint from their state before each key, so a resize needs
 * just another pass.
 */
#include "app/statement_import_screen.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "import/import_commit.h"
#include "import/learned_rules.h"
#include "import/values.h"
#include "ledger/record_file.h"
#include "platform/case_fold.h"
#include "platform/text_basics.h"
#include "screen/box.h"
#include "screen/colors.h"
#include "screen/input.h"
#include "screen/ledger_rows.h"
#include "screen/message.h"
#include "screen/text.h"
#include "tools/category_picker.h"

namespace coinspring {

namespace fs = std::filesystem;

namespace {

constexpr std::uint8_t kPointer = 16;

// The rows of a list drawn in the frame: from row 4 to two above the
// bottom bar (the frame's top holds the title, row 3 the column heads).
int ListTop() { return 4; }
// Six rows go to the two bars, the frame's top and bottom, the column heads and the status line:
// 25 rows leave 19, rows 4 to 22. At least 1, so that paging still moves on a tiny terminal.
int ListRows(const Canvas& c) { return std::max(1, c.console.height() - 6); }

// Blanks (or cuts) `text` to exactly `width` cells.
std::string Fit(std::string text, int width) {
  // A narrow terminal can make a computed column width negative; cast to size_t it would ask
  // resize for an enormous string.
  if (width <= 0) return {};
  text.resize(static_cast<std::size_t>(width), ' ');
  return text;
}

// The bars at the top and bottom, the frame and the status line, in the
// main screen's colours.
void PaintFrame(Canvas& c, std::string_view title, std::string_view legend) {
  const int width = c.console.width(), height = c.console.height();
  c.console.clear(c.colors[kMainScreenFg], c.colors[kMainScreenBg]);
  SetColor(c, c.colors[kMainBarFg], c.colors[kMainBarBg]);
  for (const int row : {1, height}) {
    GotoXY(c, row, 1);
    WriteRepeated(c, ' ', width);
  }
  const std::string head(title.substr(0, static_cast<std::size_t>(width)));
  // Centred with 1-based columns: a title of 20 on 80 columns starts at (80 - 20) / 2 + 1 = 31 and
  // leaves 30 cells on either side.
  PrintAt(c, 1, std::max(1, (width - static_cast<int>(head.size())) / 2 + 1), head);
  PrintAt(c, height, 2, legend.substr(0, static_cast<std::size_t>(width - 2)));
  DrawBox(c, {.top = 2, .left = 1, .bottom = height - 2, .right = width},
          {.fg = c.colors[kMainScreenFg], .bg = c.colors[kMainScreenBg]});
}

// Blanks the whole row first, so that a short text leaves nothing of a longer one behind it, and
// sets its own colours because callers arrive with whatever was drawn last.
void PaintStatus(Canvas& c, std::string_view text) {
  const int width = c.console.width(), row = c.console.height() - 1;
  SetColor(c, c.colors[kMainScreenFg], c.colors[kMainScreenBg]);
  GotoXY(c, row, 1);
  WriteRepeated(c, ' ', width);
  PrintAt(c, row, 2, text.substr(0, static_cast<std::size_t>(width - 2)));
}

// A box in the middle of the screen with `lines`; waits for a key when
// `wait` and returns it.
void CentredBox(Canvas& c, const std::vector<std::string>& lines, int fg, int bg) {
  std::size_t longest = 0;
  for (const std::string& l : lines) longest = std::max(longest, l.size());
  const int width = c.console.width(), height = c.console.height();
  // The box is four cells wider than its text: a border and a blank on each side. On 80 columns a
  // 30-character line gives left 24, text from 26 to 55 and right 57. Longer lines are cut to
  // width - 6. The key is read by Ask and Tell, not here.
  const int inner = std::min(static_cast<int>(longest), width - 6);
  const int left = std::max(1, (width - inner) / 2 - 1);
  const int top = std::max(2, height / 2 - 1 - static_cast<int>(lines.size()) / 2);
  DrawBox(c,
          {.top = top,
           .left = left,
           .bottom = top + static_cast<int>(lines.size()) + 1,
           .right = left + inner + 3},
          {.fg = fg, .bg = bg, .shadow = true});
  for (std::size_t i = 0; i < lines.size(); ++i)
    PrintAt(c, top + 1 + static_cast<int>(i), left + 2,
            lines[i].substr(0, static_cast<std::size_t>(inner)));
}

// Asks a yes/no question; Enter gives the default, Esc no.
bool Ask(Canvas& c, const std::string& question, bool defaultYes) {
  CentredBox(c, {question}, c.colors[kWarningBoxFg], c.colors[kWarningBoxBg]);
  for (;;) {
    const char answer = ReadAnswer(c);
    if (answer == 'Y') return true;
    if (answer == 'N') return false;
    // Only Enter depends on the question. Esc means no even where the default is yes, so backing
    // out of a question never confirms it.
    if (answer == keys::Enter) return defaultYes;
    if (answer == keys::Esc) return false;
    c.console.beep();
  }
}

void Tell(Canvas& c, const std::string& text) {
  CentredBox(c, {text, "(any key...)"}, c.colors[kPopUpFg], c.colors[kPopUpBg]);
  c.console.wait();
}

// Esc, or Left as everywhere else.
bool IsLeave(Key key) { return key.extended ? key.code == scan::Left : key.code == keys::Esc; }

// Where a key moves a pointer over `count` rows in pages of `page` rows;
// nothing for a key that is not a move.
std::optional<std::size_t> Moved(Key key, std::size_t at, std::size_t count, int page) {
  // An empty list must be refused here: count - 1 below would wrap round to a huge index. Up and
  // Down wrap at the ends while the page keys stop there: with 25 rows and a page of 19, PgDn from
  // 10 gives 24 and PgUp from 10 gives 0.
  if (!key.extended || count == 0) return std::nullopt;
  const std::size_t step = static_cast<std::size_t>(std::max(1, page));
  switch (key.code) {
    case scan::Up:
      return at == 0 ? count - 1 : at - 1;
    case scan::Down:
      return at + 1 >= count ? 0 : at + 1;
    case scan::PgUp:
      return at >= step ? at - step : 0;
    case scan::PgDn:
      return std::min(count - 1, at + step);
    case scan::Home:
      return std::size_t{0};
    case scan::End:
      return count - 1;
    default:
      return std::nullopt;
  }
}

// The first row shown, so that `pointer` is on the page.
std::size_t FirstShowing(std::size_t first, std::size_t pointer, int page) {
  // Scrolls by as little as needed. With 19 rows and first 0, pointer 19 gives first 1, so the
  // pointer sits on the last row; a pointer above the page becomes its first row. Callers run it
  // before each paint, since a resize changes the page too.
  const std::size_t rows = static_cast<std::size_t>(std::max(1, page));
  if (pointer < first) return pointer;
  if (pointer >= first + rows) return pointer + 1 - rows;
  return first;
}

// Paths are held as UTF-8 and the screen's text is in the books' code page, so a path is converted
// before it is printed. TypedPath does the reverse.
std::string ShownPath(const Session& s, const fs::path& p) {
  return FromUtf8(s.conventions.codePage, p.string());
}

// ---- the statement files ------------------------------------------------

struct StatementFile {
  fs::path path;
  // Both the date column and the sort key of the list.
  std::time_t modified = 0;
  std::uint64_t size = 0;
};

// Judged by the extension alone, in either case, so "BANK.CSV" is listed; the contents are first
// looked at when the statement is prepared for review.
bool IsStatementName(const fs::path& p) {
  const std::string ext = ToLowerAscii(p.extension().string());
  return ext == ".csv" || ext == ".ofx" || ext == ".qfx" || ext == ".qif";
}

// A variable that is set but empty counts as unset. Whether the folder exists is not asked:
// StatementFiles gets no entries from one that it cannot open.
std::optional<fs::path> DownloadFolder() {
  if (const char* dir = std::getenv("XDG_DOWNLOAD_DIR"); dir != nullptr && *dir != '\0')
    return fs::path(dir);
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
    return fs::path(home) / "Downloads";
  return std::nullopt;
}

std::optional<fs::path> LastImportFolder(FileOps& files) {
  const std::optional<fs::path> file = LastImportFolderFile();
  if (!file) return std::nullopt;
  try {
    const std::vector<std::uint8_t> bytes = ReadExistingFileBytes(files, *file);
    // RememberImportFolder ends the path with a newline, which would otherwise become part of the
    // folder's name.
    std::string text(bytes.begin(), bytes.end());
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (text.empty()) return std::nullopt;
    return fs::path(text);
  } catch (const StoreError&) {
    return std::nullopt;  // a folder not remembered is only not offered
  }
}

// Runs after the entries have been written, so a store failure here must not reach the caller and
// make the import look failed. The result of creating the directories is not examined; what counts
// is whether the write goes through.
void RememberImportFolder(FileOps& files, const fs::path& folder) {
  const std::optional<fs::path> file = LastImportFolderFile();
  if (!file) return;
  std::error_code ec;
  fs::create_directories(file->parent_path(), ec);
  const std::string text = folder.string() + "\n";
  try {
    ReplaceFileAtomically(files, *file, std::vector<std::uint8_t>(text.begin(), text.end()),
                          "last-import-folder", WorkFileNaming::kUnique);
  } catch (const StoreError&) {
    // Only the offer of the folder next time is lost.
  }
}

std::vector<StatementFile> StatementFiles(Session& s) {
  std::vector<fs::path> folders{s.dataDir};
  if (const auto downloads = DownloadFolder()) folders.push_back(*downloads);
  if (const auto last = LastImportFolder(s.files)) folders.push_back(*last);
  std::vector<StatementFile> found;
  std::set<fs::path> seenFolders;
  for (const fs::path& folder : folders) {
    std::error_code ec;
    // The download folder or the remembered one may be the data folder under another spelling or
    // through a link. Comparing resolved paths keeps its statements from being listed twice; when
    // resolving fails, the path as given is the key.
    const fs::path canonical = fs::weakly_canonical(folder, ec);
    if (!seenFolders.insert(ec ? folder : canonical).second) continue;
    // With an error code instead of exceptions, a missing or unreadable folder adds nothing and
    // the next one is still searched.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      if (!IsStatementName(it->path())) continue;
      FileInfo info;
      // A directory may be called "old.csv" too, so only regular files are taken.
      if (s.files.Stat(it->path(), info) != 0 || !info.regular()) continue;
      found.push_back({it->path(), info.modified, info.size});
    }
  }
  // Newest first, as a fresh download is the likely choice; files of the same time go by path, so
  // that their order does not depend on how the folder is read.
  std::stable_sort(found.begin(), found.end(), [](const StatementFile& a, const StatementFile& b) {
    return a.modified != b.modified ? a.modified > b.modified : a.path < b.path;
  });
  return found;
}

std::string ShownDay(const Session& s, std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  char stored[48];
  // Builds the month-day-year form that ShownDate turns into the user's order: 5 March 2026
  // becomes "03-05-2026". tm_mon counts from 0 and tm_year from 1900, hence the additions.
  std::snprintf(stored, sizeof stored, "%02d-%02d-%04d", local.tm_mon + 1, local.tm_mday,
                local.tm_year + 1900);
  return ShownDate(stored, s.conventions.dates);
}

// Rounds up to the next whole unit, so that a size is not understated: 9999 stays "9999 B", 10000
// becomes "10 KB" and 10240000 "10 MB". Up to the megabytes the text fits the 8 cells of the size
// column.
std::string ShownSize(std::uint64_t size) {
  if (size < 10000) return std::to_string(size) + " B";
  if (size < 10000 * 1024ull) return std::to_string((size + 1023) / 1024) + " KB";
  return std::to_string((size + 1024 * 1024 - 1) / (1024 * 1024)) + " MB";
}

void PaintFileList(Session& s, const std::vector<StatementFile>& list, std::size_t first,
                   std::size_t pointer) {
  Canvas& c = s.canvas;
  WideText wide(c);
  const int width = c.console.width();
  PaintFrame(c, " Import a statement ", "Enter take the file   Tab type a path   Esc leave");
  // The fixed part takes 22 cells: two gaps of 2, a date of 10 and a size of 8. At 80 columns the
  // name has 46 cells from column 5, the date starts at 53 and the size at 65, under the heads
  // printed with the same width.
  const int nameWidth = width - 34;
  PrintAt(c, 3, 5, Fit("Statement", nameWidth) + "  Date        Size");
  if (list.empty())
    PrintAt(c, ListTop(), 5, "No statement (.csv .ofx .qfx .qif) here: Tab types a path");
  const int page = ListRows(c);
  for (int i = 0; i < page && first + static_cast<std::size_t>(i) < list.size(); ++i) {
    const StatementFile& f = list[first + static_cast<std::size_t>(i)];
    const int row = ListTop() + i;
    std::string size = ShownSize(f.size);
    // Aligns the size to the right in 8 cells. The comparison comes first because the subtraction
    // is unsigned and would wrap for a longer text.
    size.insert(0, size.size() < 8 ? 8 - size.size() : 0, ' ');
    PrintAt(c, row, 5,
            Fit(ShownPath(s, f.path.filename()), nameWidth) + "  " +
                Fit(ShownDay(s, f.modified), 10) + "  " + size);
    if (first + static_cast<std::size_t>(i) == pointer) {
      GotoXY(c, row, 3);
      DrawRepeated(c, kPointer, 1);
    }
  }
  // The list mixes several folders, so the status line tells where the marked file lies. An empty
  // list has no element at pointer and must not be indexed.
  PaintStatus(
      c, list.empty() ? std::string() : "in " + ShownPath(s, list[pointer].path.parent_path()));
}

// A path typed on the status line; nothing when left with Esc or blank.
std::optional<fs::path> TypedPath(Session& s) {
  Canvas& c = s.canvas;
  WideText wide(c);
  const int row = c.console.height() - 1, width = c.console.width();
  PaintStatus(c, "Path:");
  // The field starts after "Path:" and ends two cells short of the right edge: 71 cells, columns 8
  // to 78, on a terminal of 80.
  const FieldResult typed = EditField(c, FieldMode::Text, "", row, 8, width - 9);
  if (typed.exit != FieldExit::Enter) return std::nullopt;
  std::string path = ToUtf8(s.conventions.codePage, typed.text);
  while (!path.empty() && path.back() == ' ') path.pop_back();
  if (path.empty()) return std::nullopt;
  // No shell expands the path here, so a leading "~/" is replaced by hand; substr(1) keeps the
  // slash, giving HOME + "/bank.csv" for "~/bank.csv". Other uses of a tilde stay as typed, and so
  // does this one when HOME is unset.
  if (path.rfind("~/", 0) == 0)
    if (const char* home = std::getenv("HOME"); home != nullptr) path = home + path.substr(1);
  return fs::path(path);
}

std::optional<fs::path> ChooseStatement(Session& s) {
  Canvas& c = s.canvas;
  // The folders are read once per visit, which keeps pointer valid for the whole loop. A file that
  // arrives meanwhile shows when the screen is entered again.
  const std::vector<StatementFile> list = StatementFiles(s);
  std::size_t first = 0, pointer = 0;
  Console::ResizeReports reports(c.console);
  for (;;) {
    first = FirstShowing(first, pointer, ListRows(c));
    PaintFileList(s, list, first, pointer);
    const Key key = c.console.wait();
    if (const auto moved = Moved(key, pointer, list.size(), ListRows(c))) {
      pointer = *moved;
    } else if (!key.extended && key.code == keys::Enter && !list.empty()) {
      return list[pointer].path;
    } else if (!key.extended && key.code == keys::Tab) {
      // Leaving the path field without a path returns to the list instead of ending the import.
      if (const auto typed = TypedPath(s)) return typed;
    } else if (IsLeave(key)) {
      return std::nullopt;
    } else if (!key.extended || key.code != scan::Resize) {
      c.console.beep();
    }
  }
}

// The rules a statement is read with: the file beside it, else for a CSV
// one of the data folder's the user picks (or none: cwl's own columns).
// Nothing chosen (Esc) leaves the dialog: `left` is set.
std::optional<fs::path> ChooseRules(Session& s, const fs::path& statement, bool& left) {
  // An empty result has two meanings, no rules and leaving the dialog; this flag tells them apart,
  // so the caller must test it before going on.
  left = false;
  if (auto beside = RulesBeside(s.files, statement)) return beside;
  const std::string ext = ToLowerAscii(statement.extension().string());
  // Just a CSV leads to the question; a statement of another kind goes on without rules unless a
  // file lies beside it.
  if (ext != ".csv") return std::nullopt;
  const std::vector<fs::path> found = RulesFilesIn(s.dataDir);
  if (found.empty()) return std::nullopt;
  Canvas& c = s.canvas;
  Console::ResizeReports reports(c.console);
  // The extra row has no element in found: with 3 files, count is 4 and pointer 3 means none. Each
  // use of found is therefore guarded by a comparison with its size.
  const std::size_t count = found.size() + 1;  // the last: none
  std::size_t first = 0, pointer = 0;
  for (;;) {
    WideText wide(c);
    first = FirstShowing(first, pointer, ListRows(c));
    PaintFrame(c, " Rules for " + ShownPath(s, statement.filename()) + " ",
               "Enter take   Esc leave");
    PrintAt(c, 3, 5, "The rules of the data folder that read this bank's CSV:");
    for (int i = 0; i < ListRows(c) && first + static_cast<std::size_t>(i) < count; ++i) {
      const std::size_t k = first + static_cast<std::size_t>(i);
      PrintAt(c, ListTop() + i, 5,
              k < found.size() ? ShownPath(s, found[k].filename())
                               : std::string("none: the CSV has cwl's own columns"));
      if (k == pointer) {
        GotoXY(c, ListTop() + i, 3);
        DrawRepeated(c, kPointer, 1);
      }
    }
    PaintStatus(c, "");
    const Key key = c.console.wait();
    if (const auto moved = Moved(key, pointer, count, ListRows(c))) {
      pointer = *moved;
    } else if (!key.extended && key.code == keys::Enter) {
      if (pointer < found.size()) return found[pointer];
      return std::nullopt;
    } else if (IsLeave(key)) {
      left = true;
      return std::nullopt;
    } else if (!key.extended || key.code != scan::Resize) {
      c.console.beep();
    }
  }
}

// ---- the review list ----------------------------------------------------

struct ReviewColumns {
  // Screen columns counted from 1. The fields without a value here depend on the terminal's width
  // and are set by ColumnsFor.
  int state = 5, date = 11, amount = 20, code = 36, name = 39, nameWidth = 10, source, note,
      noteWidth;
};

// At 80 columns the source starts at 50 and the note at 56 with 24 cells, up to the frame's right
// edge. At 100 the name grows to 16 cells, moving the note to 62 with 38. Below 56 columns the
// note's width is negative, which Fit turns into an empty text.
ReviewColumns ColumnsFor(int width) {
  ReviewColumns k;
  k.nameWidth = width >= 100 ? 16 : 10;
  k.source = k.name + k.nameWidth + 1;
  k.note = k.source + 6;
  k.noteWidth = std::min(40, width - k.note);
  return k;
}

// The taken flag has a meaning only for new rows, so the other two states are tested before it.
std::string_view StateText(const ReviewRow& row) {
  if (row.state == ReviewState::There) return "there";
  if (row.state == ReviewState::Matched) return "typed";
  return row.taken ? "new" : "out";
}

std::string_view SourceText(CategorySource source) {
  switch (source) {
    case CategorySource::Rule:
      return "rule";
    case CategorySource::Guess:
      return "guess";
    case CategorySource::User:
      return "you";
    case CategorySource::None:
      break;
  }
  return "none";
}

// Maps code to name. When a code occurs twice, emplace keeps the first name. If the file cannot be
// read the map is empty, and the review still works with bare codes.
std::map<std::string, std::string> CategoryNames(Session& s) {
  std::map<std::string, std::string> names;
  try {
    for (const CategoryRecord& c : ReadCategories(s.files, s.categoryPath()))
      names.emplace(c.code.str(), c.name.str());
  } catch (const StoreError&) {
    // The codes alone are shown.
  }
  return names;
}

// Counts a row as taken only while it is new, as the F2 branch does. Ten rows, seven of them new
// and five of those taken, read "10 rows: 5 of 7 new taken, 2 there, 1 typed".
std::string ReviewStatus(const StatementReview& review) {
  int fresh = 0, taken = 0, there = 0, typed = 0;
  for (const ReviewRow& r : review.rows) {
    if (r.state == ReviewState::There) ++there;
    if (r.state == ReviewState::Matched) ++typed;
    if (r.state == ReviewState::New) ++fresh;
    if (r.state == ReviewState::New && r.taken) ++taken;
  }
  std::string text = std::to_string(review.rows.size()) + " rows: " + std::to_string(taken) +
                     " of " + std::to_string(fresh) + " new taken, " + std::to_string(there) +
                     " there, " + std::to_string(typed) + " typed";
  if (const int need = RowsNeedingCategory(review); need > 0)
    text += "; " + std::to_string(need) + " need a category";
  return text;
}

void PaintReview(Session& s, const fs::path& statement, const StatementReview& review,
                 const std::map<std::string, std::string>& names, std::size_t first,
                 std::size_t pointer) {
  Canvas& c = s.canvas;
  WideText wide(c);
  const ReviewColumns k = ColumnsFor(c.console.width());
  PaintFrame(c, " Review " + ShownPath(s, statement.filename()) + " ",
             "Enter category  Space take/leave out  F2 add  Esc leave");
  PrintAt(c, 3, k.state, "State");
  PrintAt(c, 3, k.date, "Date");
  PrintAt(c, 3, k.amount + 9, "Amount");
  PrintAt(c, 3, k.code, "Category");
  PrintAt(c, 3, k.source, "From");
  PrintAt(c, 3, k.note, "Note");
  const int page = ListRows(c);
  for (int i = 0; i < page && first + static_cast<std::size_t>(i) < review.rows.size(); ++i) {
    const std::size_t at = first + static_cast<std::size_t>(i);
    const ReviewRow& r = review.rows[at];
    const int row = ListTop() + i;
    SetColor(c, c.colors[kMainScreenFg], c.colors[kMainScreenBg]);
    if (at == pointer) {
      GotoXY(c, row, 3);
      DrawRepeated(c, kPointer, 1);
    }
    PrintAt(c, row, k.state, StateText(r));
    PrintAt(c, row, k.date, ShownDate(r.entry.date.view(), s.conventions.dates));
    GotoXY(c, row, k.amount);
    WriteMoney(c, s.currency(), r.entry.amount, s.conventions.decimalMark);
    // Set again so that the cells after the amount do not depend on the colour WriteMoney leaves.
    SetColor(c, c.colors[kMainScreenFg], c.colors[kMainScreenBg]);
    if (r.hasCategory()) {
      PrintAt(c, row, k.code, r.entry.code.view());
      const auto name = names.find(r.entry.code.str());
      if (name != names.end()) PrintAt(c, row, k.name, Fit(name->second, k.nameWidth));
    } else {
      PrintAt(c, row, k.code, "??");
    }
    PrintAt(c, row, k.source, SourceText(r.source));
    PrintAt(c, row, k.note, Fit(r.entry.note.trimmed(), k.noteWidth));
  }
  PaintStatus(c, ReviewStatus(review));
}

// The account a rule learned from a choice names: the category's name under
// expenses or income, as the placing finds a category by the account's
// last part.
std::string AccountOf(const Session& s, const ReviewRow& row,
                      const std::map<std::string, std::string>& names) {
  // The sign of the amount chooses the top account, and zero counts as an expense: a category
  // named Food gives "expenses:Food" for -12.50. A code without a name stands in for the name
  // itself. The result is UTF-8, as the payee stored with it is.
  const auto name = names.find(row.entry.code.str());
  const std::string part = TrimRight(name != names.end() ? name->second : row.entry.code.str());
  return std::string(row.entry.amount > 0 ? "income:" : "expenses:") +
         ToUtf8(s.conventions.codePage, part);
}

// After the write: each payee placed by hand, once, may become a rule.
void OfferLearnedRules(Session& s, const ReviewRequest& request, const StatementReview& review,
                       const std::map<std::string, std::string>& names) {
  Canvas& c = s.canvas;
  fs::path rules = request.statement;
  // Appends to the whole name instead of replacing the extension: "bank.csv" gets
  // "bank.csv.rules". A rules file used for this import takes precedence, so that what is learned
  // goes where the other rules are.
  rules += ".rules";
  if (request.rulesFile) rules = *request.rulesFile;
  std::set<std::string> asked;
  for (const ReviewRow& r : review.rows) {
    // The insertion must stay last in this condition: a payee is marked as asked only by a row
    // that qualifies, so an earlier row placed by a rule does not suppress the question. If one
    // payee was given two categories by hand, the first row's is offered, and a no is not asked
    // again.
    if (!r.taken || r.state != ReviewState::New || r.source != CategorySource::User ||
        r.payee.empty() || !asked.insert(r.payee).second)
      continue;
    const std::string account = AccountOf(s, r, names);
    const std::string payee = FromUtf8(s.conventions.codePage, r.payee);
    const auto name = names.find(r.entry.code.str());
    std::string category = r.entry.code.str();
    if (name != names.end()) category += " " + name->second;
    category = TrimRight(category);
    WideText wide(c);
    if (!Ask(c, "Remember: " + payee + " -> " + category + "? (y/N)", false)) continue;
    try {
      AppendLearnedRule(s.files, rules, r.payee, account);
    } catch (const StoreError& e) {
      // The entries are already in the ledger at this point, so a failed rule costs only the rule.
      // The remaining questions would append to the same file and are dropped.
      ShowFailure(c, e.what(), e.path().filename().string());
      return;
    }
  }
}

// The lines of `text` of at most `width` characters, broken at blanks.
std::vector<std::string> Wrapped(std::string_view text, std::size_t width) {
  std::vector<std::string> lines;
  while (text.size() > width) {
    // Searching from width itself admits a blank just past a full line: with width 10, "alpha beta
    // gamma" gives "alpha beta" and "gamma". A word longer than the line is cut at width. An empty
    // text gives no lines.
    std::size_t cut = text.rfind(' ', width);
    if (cut == std::string_view::npos || cut == 0) cut = width;
    lines.emplace_back(text.substr(0, cut));
    text.remove_prefix(cut);
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  }
  if (!text.empty()) lines.emplace_back(text);
  return lines;
}

// Shows why the statement cannot be reviewed or written: the import's first
// message, whole (the failure box grows by the lines it needs), with its
// file and line, and the bell.
void TellProblems(Canvas& c, CodePage page, const std::vector<StatementProblem>& problems) {
  // Needs at least one problem; both callers test for that first.
  const StatementProblem& p = problems.front();
  std::string where = FromUtf8(page, ShownText(fs::path(p.file).filename().string()));
  if (p.line > 0) where += " line " + std::to_string(p.line);
  if (problems.size() > 1) where += " (+" + std::to_string(problems.size() - 1) + " more)";
  constexpr std::size_t kWidth = 54;
  std::vector<std::string> lines = Wrapped(FromUtf8(page, p.reason), kWidth);
  if (lines.size() > 6) lines.resize(6);
  // One line of reason puts the bottom at row 15, three at 17 and the maximum of six at 20, which
  // still fits 25 rows. The place follows the last line, and text of up to 54 characters centred
  // on column 40 stays inside the borders.
  const int bottom = 15 + std::max(0, static_cast<int>(lines.size()) - 1);
  DrawBox(c, {.top = 10, .left = 12, .bottom = bottom, .right = 68},
          {.fg = c.colors[kWarningBoxFg], .bg = c.colors[kWarningBoxBg], .shadow = true});
  PrintAt(c, 11, 14, " Error:");
  int row = 12;
  for (const std::string& line : lines)
    PrintAt(c, row++, 40 - static_cast<int>(line.size()) / 2, line);
  where = where.substr(0, kWidth);
  PrintAt(c, row, 40 - static_cast<int>(where.size()) / 2, where);
  PrintAt(c, bottom, 32, " (any key...) ");
  c.console.beep();
  c.console.wait();
}

// Returns true when the rows were written.
bool ReviewStatement(Session& s, const ReviewRequest& request, StatementReview& review) {
  Canvas& c = s.canvas;
  std::map<std::string, std::string> names = CategoryNames(s);
  // Starts where the user has work to do, or at the top when each row is already settled.
  std::size_t pointer = FirstRowNeedingCategory(review).value_or(0), first = 0;
  Console::ResizeReports reports(c.console);
  for (;;) {
    first = FirstShowing(first, pointer, ListRows(c));
    PaintReview(s, request.statement, review, names, first, pointer);
    const Key key = c.console.wait();
    if (const auto moved = Moved(key, pointer, review.rows.size(), ListRows(c))) {
      pointer = *moved;
      continue;
    }
    if (key.extended && key.code == scan::Resize) continue;
    if (IsLeave(key)) {
      WideText wide(c);
      if (Ask(c, "Leave without adding anything? (y/N)", false)) return false;
      continue;
    }
    // The reference taken below needs a row at pointer. Leaving and resizing are handled before
    // this test, so that an empty review can still be left.
    if (review.rows.empty()) {
      c.console.beep();
      continue;
    }
    ReviewRow& row = review.rows[pointer];
    if (!key.extended && key.code == keys::Enter) {
      // A row that is already in the ledger or was typed by hand is not written, so neither its
      // category nor its taken flag can be changed.
      if (row.state != ReviewState::New) {
        c.console.beep();
        continue;
      }
      std::string name, code;
      // Leaving the picker without a choice keeps the row's category and source. Marking the
      // source as the user's is what later makes the payee a candidate for a learned rule.
      if (SelectCategory(s, name, code)) {
        row.entry.code = code;
        row.source = CategorySource::User;
      }
      names = CategoryNames(s);  // the picker may have added or changed one
    } else if (!key.extended && key.code == keys::Space) {
      if (row.state != ReviewState::New) {
        c.console.beep();
        continue;
      }
      row.taken = !row.taken;
    } else if (key.extended && key.code == scan::F2) {
      WideText wide(c);
      if (const int need = RowsNeedingCategory(review); need > 0) {
        // A count above zero means there is such a row, so the result is used untested. The
        // pointer has moved by the time the message is dismissed, and the repaint shows the row to
        // be settled.
        pointer = *FirstRowNeedingCategory(review);
        Tell(c, std::to_string(need) + (need == 1 ? " row still needs" : " rows still need") +
                    " a category (Enter chooses one, Space leaves it out)");
        continue;
      }
      const int taken = static_cast<int>(
          std::count_if(review.rows.begin(), review.rows.end(),
                        [](const ReviewRow& r) { return r.taken && r.state == ReviewState::New; }));
      if (taken == 0) {
        Tell(c, "No new row is taken: nothing to add");
        continue;
      }
      if (!Ask(c, "Add " + std::to_string(taken) + (taken == 1 ? " entry" : " entries") + "? (Y/n)",
               true))
        continue;
      ImportOutcome outcome;
      try {
        // Failure comes in two forms. An exception is shown and ends the review; problems returned
        // in the outcome are told and the loop goes on, with the user's choices kept for another
        // try.
        outcome = WriteReview(s.files, request, review);
      } catch (const ImportWriteError& e) {
        ShowFailure(c, e.what());
        return false;
      } catch (const StoreError& e) {
        ShowFailure(c, e.what(), e.path().filename().string());
        return false;
      }
      if (!outcome.problems.empty()) {
        TellProblems(c, s.conventions.codePage, outcome.problems);
        continue;
      }
      std::error_code ec;
      // A typed path may be relative, and the remembered folder has to mean the same place when a
      // later run starts in another directory.
      const fs::path absolute = fs::absolute(request.statement, ec);
      if (!ec) RememberImportFolder(s.files, absolute.parent_path());
      OfferLearnedRules(s, request, review, names);
      return true;
    } else {
      c.console.beep();
    }
  }
}

}  // namespace

// XDG_STATE_HOME counts only as an absolute path; otherwise the place under HOME is used. With
// neither there is no file, and the folder is then neither read nor remembered.
std::optional<fs::path> LastImportFolderFile() {
  if (const char* state = std::getenv("XDG_STATE_HOME"); state != nullptr && *state == '/')
    return fs::path(state) / "coinspring" / "last-import-folder";
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
    return fs::path(home) / ".local" / "state" / "coinspring" / "last-import-folder";
  return std::nullopt;
}

// Paints one review page without reading a key. The page is found as if scrolling from the top:
// with 19 rows, pointer 30 gives first row 12 and stands on the last line.
void PaintStatementReview(Session& s, const fs::path& statement, const StatementReview& review,
                          std::size_t pointer) {
  PaintReview(s, statement, review, CategoryNames(s), FirstShowing(0, pointer, ListRows(s.canvas)),
              pointer);
}

void ImportStatementScreen(Session& s) {
  Canvas& c = s.canvas;
  // A statement that cannot be read is told, and the list is offered again
  // for another one.
  for (;;) {
    const std::optional<fs::path> statement = ChooseStatement(s);
    if (!statement) return;
    bool left = false;
    // Made anew in each round, so that the rules chosen for a statement that failed do not carry
    // over to the next one.
    ReviewRequest request;
    request.dataDir = s.dataDir;
    request.year = s.year;
    request.statement = *statement;
    request.page = s.conventions.codePage;
    try {
      request.rulesFile = ChooseRules(s, *statement, left);
      // Leaving the rules dialog ends the whole import, not just this statement.
      if (left) return;
      StatementReview review = PrepareReview(s.files, request);
      if (!review.problems.empty()) {
        TellProblems(c, s.conventions.codePage, review.problems);
        continue;
      }
      // The result is not needed: whether rows were written or the user left, the screen is done.
      // Only an unreadable statement leads back to the list.
      ReviewStatement(s, request, review);
      return;
    } catch (const StoreError& e) {
      ShowFailure(c, e.what(), e.path().filename().string());
    }
  }
}

}  // namespace coinspring
