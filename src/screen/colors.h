// The colour table's entries by their labels on the colour screen.
#pragma once

#include "ledger/color_table.h"

namespace coinspring {

enum ColorEntry : int {
  kMainBarFg = 0,
  kMainBarBg = 1,
  kAltBarFg = 2,
  kAltBarBg = 3,
  kMainScreenFg = 4,
  kMainScreenBg = 5,
  kPopUpFg = 6,
  kPopUpBg = 7,
  kInfoBoxFg = 8,
  kInfoBoxBg = 9,
  kWarningBoxFg = 10,
  kWarningBoxBg = 11,
  kPositiveAmounts = 12,
  kNegativeAmounts = 13,
  kPrimaryHighlight = 14,
  kSecondaryHighlight = 15,
};

inline void SetDefaultColors(ColorTable& colors) { colors = kDefaultColors; }

}  // namespace coinspring
