/*
 * Asks in a row of boxes what a report should cover and where it should go, then hands the answers
 * to BuildReport as one ReportRequest. The order is fixed: categories, months, kind, destination;
 * Esc at a single-key question or in the destination menu drops the whole dialog before anything
 * is built. Picked categories travel in a work file, so the builder reads either that file or the
 * full category list through the same path field. A StoreError from any step, the building
 * included, unwinds to ReportParameters and is shown there.
 */
#include "reports/report_parameters.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "ledger/currency.h"
#include "ledger/record_file.h"
#include "ledger/records.h"
#include "ledger/work_files.h"
#include "platform/text_basics.h"
#include "reports/report_builder.h"
#include "screen/box.h"
#include "screen/category_list.h"
#include "screen/colors.h"
#include "screen/input.h"
#include "screen/message.h"
#include "screen/text.h"

namespace coinspring {

namespace fs = std::filesystem;

namespace {

// The "Selected" panel lists picks from row 5 to row 22, inside its frame.
constexpr int kSelectedRows = 18;

void DialogBox(Canvas& c, int top, int left, int bottom, int right) {
  DrawBox(
      c, {.top = top, .left = left, .bottom = bottom, .right = right},
      {.fg = c.colors[kMainScreenFg], .bg = c.colors[kMainScreenBg], .style = LineStyle::Single});
}

void ShowPanel(Session& s) {
  ShowCategoryPanel(s.canvas, ReadCategories(s.files, s.categoryPath()));
}

// Reads keys until one of `answers` (letters in upper case) or Esc; returns
// that key in upper case, or nothing for Esc.
std::optional<char> ReadChoice(Canvas& c, std::string_view answers) {
  for (;;) {
    const Key key = c.console.wait();
    // An extended key carries a scan code, which must not be compared with letters.
    if (key.extended) continue;
    if (key.code == keys::Esc) return std::nullopt;
    // ASCII small letters lie 32 above the capitals: 'y' (121) becomes 'Y' (89).
    const char ch =
        static_cast<char>(key.code >= 'a' && key.code <= 'z' ? key.code - 32 : key.code);
    if (answers.find(ch) != std::string_view::npos) return ch;
  }
}

// The value of a month field: its leading number (blanks before it
// skipped), as a real number would compare; nothing when outside 1 to 12.
std::optional<int> MonthValue(const std::string& text) {
  const std::optional<Currency> value = ParseCurrency(text);
  // The limits are scaled like the value and tested before the division, so a fraction is not cut
  // into range: 0.5 and 12.5 are both refused.
  if (!value || *value < 1 * kCurrencyScale || *value > 12 * kCurrencyScale) return std::nullopt;
  return static_cast<int>(*value / kCurrencyScale);
}

// Both months as two-digit text, "01" to "12", with `first` never after `last`.
struct Months {
  std::string first, last;
};

// Only the text of each field is looked at, so the loop ends with two valid months and has no way
// to cancel. The range stays within one year: 11 through 2 is asked again.
Months AskMonths(Canvas& c) {
  for (;;) {
    DialogBox(c, 8, 1, 10, 35);
    PrintAt(c, 9, 4, "Begin with month number    ");
    const std::optional<int> first =
        MonthValue(EditField(c, FieldMode::Numeric, "", 9, 28, 2).text);
    if (!first) {
      c.console.beep();
      continue;
    }
    Months months{TwoDigits(*first), ""};
    // The accepted value replaces what was typed, so "3" then shows as "03".
    PrintAt(c, 9, 28, months.first);

    DialogBox(c, 11, 1, 13, 35);
    // After December no other last month is possible, so 12 is filled in without asking.
    if (*first == 12) {
      PrintAt(c, 12, 4, "...through month number ");
      Write(c, "12");
      months.last = "12";
      return months;
    }
    PrintAt(c, 12, 4, "...through month number    ");
    const std::optional<int> last =
        MonthValue(EditField(c, FieldMode::Numeric, "", 12, 28, 2).text);
    if (!last || *last < *first) {
      // Both months are asked again, both fields shown empty.
      c.console.beep();
      // The loop redraws only the first box before it asks again; the second has to be emptied
      // here.
      DialogBox(c, 11, 1, 13, 35);
      continue;
    }
    months.last = TwoDigits(*last);
    PrintAt(c, 12, 28, months.last);
    return months;
  }
}

std::optional<ReportDestination> AskDestination(Session& s) {
  Canvas& c = s.canvas;
  for (;;) {
    DialogBox(c, 17, 1, 23, 35);
    PrintAt(c, 17, 6, " Send to... ");
    PrintAt(c, 18, 7, "Printer Port LPT1");
    PrintAt(c, 19, 7, "Printer Port LPT2");
    PrintAt(c, 20, 7, "Printer Port LPT3");
    PrintAt(c, 21, 7, "Display on SCREEN");
    PrintAt(c, 22, 7, "FILE");
    const Selection choice =
        PointAndSelect(c, 18, 5, 22, c.colors[kMainScreenFg], c.colors[kMainScreenBg]);
    if (choice.is(Action::Escape)) return std::nullopt;
    // Any other way out of the menu draws it anew and asks again.
    if (!choice.isRow()) continue;
    switch (choice.row) {
      case 18:
      case 19:
      case 20:
        // Rows 18 to 20 stand for ports 1 to 3: row 19 gives 19 - 17 = 2, LPT2.
        return ReportDestination::Printer(choice.row - 17);
      case 21:
        return ReportDestination::Screen();
      case 22: {
        // The two colours are swapped, so the name field on row 24, below the box, stands out from
        // the screen.
        SetColor(c, c.colors[kMainScreenBg], c.colors[kMainScreenFg]);
        return ReportDestination::Named(EditField(c, FieldMode::Text, "", 24, 3, 60).text);
      }
      default:
        continue;
    }
  }
}

// The picking loop of "Select": returns the picks, or nothing after Esc.
std::optional<std::vector<CategoryRecord>> PickCategories(Session& s, WorkFile& workFile) {
  Canvas& c = s.canvas;
  std::vector<CategoryRecord> picks;
  // Written empty before the first pick, so the file holds a list of none if the chooser is left
  // with Esc and the next answer is N.
  workFile.Write({});
  DialogBox(c, 2, 37, 23, 59);
  PrintAt(c, 3, 39, "    Selected ");
  for (;;) {
    std::string code, name;
    // Esc in the chooser skips this one pick only; the question below still follows, and Esc there
    // gives up the dialog.
    const bool chosen = ChooseReportCategory(s, code, name);
    ShowPanel(s);
    if (chosen) {
      picks.push_back({code, name});
      // The whole list is rewritten after each pick, keeping the file equal to `picks` in the
      // order chosen.
      workFile.Write(PackCategoryRecords(picks));
    }
    SetColor(c, c.colors[kMainScreenFg], c.colors[kMainScreenBg]);
    // With more picks than rows, the latest ones show.
    const std::size_t shown = std::min<std::size_t>(picks.size(), kSelectedRows);
    for (std::size_t i = 0; i < shown; ++i) {
      // With 20 picks, 18 are shown and the first row takes picks[2], the third one.
      const CategoryRecord& pick = picks[picks.size() - shown + i];
      PrintAt(c, 5 + static_cast<int>(i), 39, pick.code.str() + " " + pick.name.str());
      EndLine(c);
    }

    DialogBox(c, 5, 1, 7, 35);
    PrintAt(c, 6, 3, "Add another category ? (y/n)");
    const std::optional<char> answer = ReadChoice(c, "YN");
    if (!answer) return std::nullopt;
    if (*answer == 'N') return picks;
  }
}

void RunDialog(Session& s) {
  Canvas& c = s.canvas;
  SetColor(c, c.colors[kInfoBoxFg], c.colors[kInfoBoxBg]);
  ClearScreen(c);
  ShowPanel(s);
  ShowFunctionBar(c, BarMode::ReportParameters, c.colors[kMainBarFg], c.colors[kMainBarBg], s.clock,
                  s.conventions.dates);

  DialogBox(c, 2, 1, 4, 35);
  PrintAt(c, 3, 3, "(A)ll categories, or (S)elect ?");
  const std::optional<char> which = ReadChoice(c, "AS");
  if (!which) return;

  ReportRequest request;
  // The picked categories; gone however the dialog ends.
  WorkFile picks(s.files, s.dataDir, s.scratchFile(std::string(kReportCategoriesWorkFile)));
  if (*which == 'A') {
    DialogBox(c, 5, 1, 7, 35);
    PrintAt(c, 6, 3, "* All Categories are Selected *");
    request.categoryList = s.categoryPath();
  } else {
    // The result is tested for Esc only; the picks themselves reach the report through the work
    // file.
    if (!PickCategories(s, picks)) return;
    // The request keeps just the path, so `picks` must live until BuildReport returns and is
    // declared outside this branch.
    request.categoryList = picks.path();
  }

  const Months months = AskMonths(c);
  request.firstMonth = months.first;
  request.lastMonth = months.last;

  DialogBox(c, 14, 1, 16, 35);
  PrintAt(c, 15, 4, "(S)ummary or (F)ull report ?");
  const std::optional<char> kind = ReadChoice(c, "SF");
  if (!kind) return;
  request.kind = *kind;

  const std::optional<ReportDestination> destination = AskDestination(s);
  if (!destination) return;
  request.destination = *destination;
  BuildReport(s, request);
}

}  // namespace

// Only StoreError is caught. By then RunDialog has unwound and its work file object is gone, so
// the message relies on the path kept in the exception.
void ReportParameters(Session& s) {
  try {
    RunDialog(s);
  } catch (const StoreError& e) {
    // A typed report file shows as typed, a work file as the settings
    // spell it.
    ShowFailure(s.canvas, e.what(), ShownName(s.dataDir, e.path()));
  }
}

// Sets `code` and `name` and returns true on a choice; after Esc it returns false and leaves both
// as they were.
bool ChooseReportCategory(Session& s, std::string& code, std::string& name) {
  Canvas& c = s.canvas;
  const fs::path file = s.categoryPath();
  constexpr int kStep = kCategoryPageRows - 1;
  CategoryPage page;
  for (;;) {
    // Read again on each pass, so paging works with the file's present number of categories.
    const std::vector<CategoryRecord> categories = ReadCategories(s.files, file);
    const int n = static_cast<int>(categories.size());
    // Captures by reference, so each call draws the page as it stands at that moment.
    auto showPage = [&] {
      DrawBox(c, {.top = 2, .left = 61, .bottom = 23, .right = 80},
              {.fg = c.colors[kMainScreenFg], .bg = c.colors[kMainScreenBg], .shadow = true});
      PrintAt(c, 3, 63, " SELECT Category ");
      int row = 4;
      ListCategories(c, categories, row, 65, page.first, page.last);
    };
    showPage();

    // Every letter and digit goes to a category (the chooser has no hide key).
    const Selection choice =
        PointAndSelect(c, 4, 63, 21, c.colors[kMainScreenFg], c.colors[kMainScreenBg],
                       CategoryJumpKeys(c, categories, page, kStep, 4, false, showPage));
    if (choice.is(Action::PgDn)) {
      NextCategoryPage(page, n, kStep);
      continue;
    }
    if (choice.is(Action::PgUp)) {
      PreviousCategoryPage(page, n, kStep);
      continue;
    }
    if (choice.is(Action::Escape)) return false;
    if (choice.isRow()) {
      // Row 4 is the top of the list: with page.first 18, row 6 is record 18 + 6 - 4 = 20.
      const int record = page.first + choice.row - 4;
      // The menu also covers rows without a category: with 5 records and page.first 1, row 10
      // gives 7 and is not read.
      if (record <= CountRecords(s.files, file, kCategoryRecordLength)) {
        const CategoryRecord chosen = ReadCategoryRecord(s.files, file, record);
        code = chosen.code.str();
        name = chosen.name.str();
        return true;
      }
    }
    // A row below the last category, or a key that chooses nothing: the
    // first page again.
    page = CategoryPage{};
  }
}

}  // namespace coinspring
