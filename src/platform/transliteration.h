// The nearest a code page can come to a character it lacks: a Latin letter
// without its accents (Z for Ż, l for ł, o for ő, AE for Æ), "EUR" for the
// euro sign, plain quotes and dashes for typographic ones; "?" for any
// other. For text from outside (bank statements) that must be stored in
// the code page.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/cp437.h"

namespace coinspring {

// The ASCII letters (or signs) a character is written as where it is
// lacking; nothing for a character with no such spelling.
std::optional<std::string_view> AsciiSpelling(char32_t cp);

// UTF-8 text as code page text, each character the code page lacks spelt
// as AsciiSpelling gives, else "?". Bytes that are not valid UTF-8 and
// control characters are still faults, as in FromUtf8Strict (the text is
// then empty). `changed` tells whether any character was so spelt.
StrictCp437 FromUtf8Nearest(CodePage page, std::string_view utf8, bool& changed);

}  // namespace coinspring
