// Code page 437 <-> Unicode. Inside the program all text is code page 437
// bytes; this is the one place that knows how they look in Unicode, used at
// the terminal boundary and when reading or writing UTF-8 text files.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace coinspring {

// The Unicode character shown for a code page 437 byte. Codes 1-31 and 127
// are the PC's graphic symbols (smileys, card suits, arrows, the house);
// code 0 shows as a blank.
char32_t Cp437ToUnicode(std::uint8_t code);

// The code page 437 byte for a Unicode character, or nothing when the code
// page lacks it. ASCII (including its control characters) maps to itself;
// the graphic symbols of codes 1-31 and 127 map back to those codes, and a
// few look-alikes (Greek beta for the sharp s, the micro sign's Greek mu,
// the ohm sign) map to the code page's glyph for them.
std::optional<std::uint8_t> UnicodeToCp437(char32_t cp);

// Appends the UTF-8 encoding of a code point (U+FFFD for invalid ones).
void AppendUtf8(std::string& out, char32_t cp);

// Code page 437 text as UTF-8, one character per byte (code 0 as a blank).
std::string Cp437ToUtf8(std::string_view cp437);

// UTF-8 text as code page 437. A character the code page lacks becomes
// `missing`; a byte that is not part of valid UTF-8 is taken as a code page
// 437 byte as it is, so that text written by the original DOS tools still
// reads correctly.
std::string Utf8ToCp437(std::string_view utf8, char missing = '?');

}  // namespace coinspring
