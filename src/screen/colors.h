// The sixteen configurable screen colours and the built-in scheme.
#pragma once

#include <array>
#include <cstdint>

namespace coinspring {

using ColorTable = std::array<std::int16_t, 16>;

// Entries of the colour table, by their labels on the colour screen.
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

void SetDefaultColors(ColorTable& colors);

}  // namespace coinspring
