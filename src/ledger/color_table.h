// The sixteen configurable screen colours as the settings file stores them,
// and the built-in scheme.
#pragma once

#include <array>
#include <cstdint>

namespace coinspring {

using ColorTable = std::array<std::int16_t, 16>;

// The built-in colours, entries 0 to 15.
inline constexpr ColorTable kDefaultColors = {4,  7, 0,  7, 15, 1,  11, 1,
                                              15, 5, 15, 4, 15, 12, 7,  14};

}  // namespace coinspring
