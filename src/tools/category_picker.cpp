#include "tools/category_picker.h"

#include "screen/box.h"
#include "screen/text.h"
#include "tools/category_list.h"

namespace coinspring {

namespace {

void PassivePanel(Session& s) {
  DrawBox(s, 2, 61, 23, 80, 0, 1, s.colors[kPrimaryHighlight], s.colors[kPopUpBg], 0);
  PrintAt(s, 3, 64, "\x04 categories \x04");
  int row = 4, first = 1, last = 18;
  ListCategories(s, s.categoryPath(), row, 64, first, last);
}

}  // namespace

void SelectCategory(Session& s, std::string& name, std::string& code, int mode) {
  (void)code;
  if (name == kPassivePanelName && mode == kPassivePanelMode) {
    PassivePanel(s);
    return;
  }
  // The interactive picker arrives with the category commands.
}

}  // namespace coinspring
