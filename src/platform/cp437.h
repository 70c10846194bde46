// Code pages <-> Unicode. Inside the program all text is bytes of one code
// page, as stored in the files: 437 by default, or 858 (850 with the euro
// sign) when the user's files are written in it. The program's own frames,
// shades and blocks are always those of 437. This is the one place that
// knows how bytes look in Unicode and the one UTF-8 decoder, used at the
// terminal boundary and when reading or writing UTF-8 text files.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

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

// The first UTF-8 character of `s` (not empty): its code point and length in
// bytes, or length 0 when the bytes there are not valid UTF-8 (overlong
// forms, surrogates and values above U+10FFFF included).
std::pair<char32_t, std::size_t> DecodeUtf8(std::string_view s);

// How many bytes a UTF-8 sequence that starts with this byte has: 1 to 4,
// or 0 for a byte that cannot start one.
std::size_t Utf8SequenceLength(std::uint8_t lead);

// Whether the text is valid UTF-8 with at least one character beyond ASCII:
// text that a modern editor wrote, rather than code page bytes.
bool IsUtf8BeyondAscii(std::string_view text);

// Text cut after `bytes` bytes without the incomplete UTF-8 sequence the cut
// may have left at its end.
std::string_view WithoutCutUtf8Sequence(std::string_view text);

// Whether a character is a control character: C0 (U+0000-U+001F), DEL and
// C1 (U+0080-U+009F). The PC's graphic symbols for codes 1-31 are not.
constexpr bool IsControlCharacter(char32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp < 0xA0); }

// Why UTF-8 text cannot be kept as code page 437 text.
enum class TextFault {
  None,
  InvalidUtf8,       // a byte that is not part of valid UTF-8
  ControlCharacter,  // a line break, a tab or another control character
  NotInCodePage,     // a character the code page lacks
};

struct StrictCp437 {
  std::string text;  // the code page 437 text, when there is no fault
  TextFault fault = TextFault::None;
  char32_t character = 0;  // the character at fault (ControlCharacter, NotInCodePage)
};

// UTF-8 text as code page 437 with nothing guessed: the first byte that is
// not valid UTF-8, control character or character the code page lacks is
// the fault, and the text is then empty.
StrictCp437 Utf8ToCp437Strict(std::string_view utf8);

// UTF-8 text as code page 437. A character the code page lacks becomes
// `missing`; a byte that is not part of valid UTF-8 is taken as a code page
// 437 byte as it is, so that text written by the original DOS tools still
// reads correctly.
std::string Utf8ToCp437(std::string_view utf8, char missing = '?');

// The code pages user text can be kept in.
enum class CodePage : int {
  Cp437 = 437,  // the PC's own: box drawing, Greek letters and mathematical signs
  Cp858 = 858,  // multilingual Latin 1 with the euro sign at 0xD5 (code page 850 otherwise)
};

// The code page of a setting's text ("437", "858"), or nothing.
std::optional<CodePage> ParseCodePage(std::string_view text);

// The code page named by COINSPRING_CODEPAGE; 437 when it is unset, empty or
// names no code page this program knows (the programs refuse to start with
// such a value: see CodePageOfEnvironmentFault).
CodePage CodePageOfEnvironment();

// What is wrong with COINSPRING_CODEPAGE when it is set to a value that
// names no code page this program knows: "COINSPRING_CODEPAGE must be 437
// or 858, not "850"". Nothing when it is unset, empty, 437 or 858.
std::optional<std::string> CodePageOfEnvironmentFault();

// The same conversions for any code page. Code page 437 gives what the
// functions above give. Bytes below 128 are the same in every code page.
char32_t ToUnicode(CodePage page, std::uint8_t code);
std::optional<std::uint8_t> FromUnicode(CodePage page, char32_t cp);
std::string ToUtf8(CodePage page, std::string_view text);
std::string FromUtf8(CodePage page, std::string_view utf8, char missing = '?');
StrictCp437 FromUtf8Strict(CodePage page, std::string_view utf8);

}  // namespace coinspring
