#include "tools/category_picker.h"

#include <vector>

#include "ledger/record_file.h"
#include "screen/box.h"
#include "screen/category_list.h"
#include "screen/colors.h"
#include "screen/input.h"
#include "screen/message.h"
#include "screen/text.h"
#include "settings/personal_settings.h"
#include "tools/category_edit.h"
#include "tools/category_removal.h"
#include "tools/help.h"

namespace coinspring {

namespace {

// The picker pages by one record less than a page, so that the last record of
// one page is the first of the next.
constexpr int kPickerStep = kCategoryPageRows - 1;

void DrawPickerPanel(Canvas& c) {
  DrawBox(c, {.top = 2, .left = 61, .bottom = 23, .right = 80},
          {.fg = c.colors[kPopUpFg], .bg = c.colors[kPopUpBg], .shadow = true});
  PrintAt(c, 3, 63, " SELECT Category ");
}

void ListPage(Canvas& c, const std::vector<CategoryRecord>& categories, CategoryPage& page) {
  int row = 4;
  ListCategories(c, categories, row, 65, page.first, page.last);
}

}  // namespace

bool SelectCategory(Session& s, std::string& name, std::string& code) {
  Canvas& c = s.canvas;
  try {
    for (;;) {  // the whole picker, from a fresh count
      std::vector<CategoryRecord> categories = ReadCategories(s.files, s.categoryPath());
      // On a larger terminal the bars run along its edges, as the list's
      // do; the picker keeps its place.
      ShowFunctionBar(c, BarMode::CategoryPicker, c.colors[kMainBarFg], c.colors[kMainBarBg],
                      s.clock, s.conventions.dates, c.console.width(), c.console.height());
      // Blanks the main screen's pointer column (down to the last list row
      // of a taller terminal).
      DrawBox(
          c, {.top = 3, .left = 3, .bottom = c.console.height() - 3, .right = 4},
          {.fg = c.colors[kMainScreenFg], .bg = c.colors[kMainScreenBg], .style = LineStyle::Fill});
      DrawPickerPanel(c);
      CategoryPage page;
      ListPage(c, categories, page);
      auto showPage = [&] {
        DrawPickerPanel(c);
        ListPage(c, categories, page);
      };

      bool redraw = false;
      while (!redraw) {
        const int n = static_cast<int>(categories.size());
        // A letter or digit goes to a category; h stays the hide key.
        const Selection choice =
            PointAndSelect(c, 4, 63, 21, c.colors[kSecondaryHighlight], c.colors[kPopUpBg],
                           CategoryJumpKeys(c, categories, page, kPickerStep, 4, true, showPage));
        if (choice.is(Action::PgDn)) {
          NextCategoryPage(page, n, kPickerStep);
        } else if (choice.is(Action::PgUp)) {
          PreviousCategoryPage(page, n, kPickerStep);
        } else if (choice.isRow()) {
          // The count is taken afresh; a row below the list chooses nothing.
          categories = ReadCategories(s.files, s.categoryPath());
          const int record = page.first + choice.row - 4;
          if (record > static_cast<int>(categories.size())) {
            redraw = true;
            continue;
          }
          const CategoryRecord& chosen = categories[static_cast<std::size_t>(record - 1)];
          name = chosen.name.str();
          code = chosen.code.str();
          return true;
        } else if (choice.is(Action::Escape)) {
          return false;
        } else if (choice.is(Action::Ins)) {
          // The new category is shown in the list. After a failure box the
          // picker ends, as after the other commands, so that its caller
          // paints the whole screen again.
          if (!AddCategory(s)) return false;
          redraw = true;
          continue;
        } else if (choice.is(Action::F3)) {
          EditCategory(s);
          return false;
        } else if (choice.is(Action::Del)) {
          RemoveCategory(s);
          return false;
        } else if (choice.is(Action::Hide)) {
          HideScreen(s);
          return false;
        } else if (choice.is(Action::F1)) {
          // The help screen, then the picker from a cleared screen.
          ShowHelp(s);
          ClearScreen(c);
          redraw = true;
          continue;
        } else {
          // Every other key shows the picker again.
          redraw = true;
          continue;
        }
        showPage();
      }
    }
  } catch (const StoreError& e) {
    ShowFailure(c, e.what(), e.path().filename().string());
    return false;
  }
}

}  // namespace coinspring
