// The built-in colours, entry by entry, written out by hand (entry: label):
// the one place the tests spell out their numbers, so that a change of the
// program's own table shows.
#pragma once

namespace coinspring::test {

inline constexpr int kBuiltInColors[16] = {
    4,   // Main Function Bar FG
    7,   // Main Function Bar BG
    0,   // Alt. Function Bar FG
    7,   // Alt. Function Bar BG
    15,  // Main Screen FG
    1,   // Main Screen BG
    11,  // Pop-Up Screen FG
    1,   // Pop-Up Screen BG
    15,  // Information Box FG
    5,   // Information Box BG
    15,  // Warning Box FG
    4,   // Warning Box BG
    15,  // Positive Amounts
    12,  // Negative Amounts
    7,   // Primary Highlight
    14,  // Secondary Highlight
};

}  // namespace coinspring::test
