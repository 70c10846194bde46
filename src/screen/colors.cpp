/*
 * Fills a colour table with sixteen fixed values, ordered as in ColorEntry.
 */
#include "screen/colors.h"

namespace coinspring {

void SetDefaultColors(ColorTable& colors) {
  colors = {4, 7, 0, 7, 15, 1, 11, 1, 15, 5, 15, 4, 15, 12, 7, 14};
}

}  // namespace coinspring
