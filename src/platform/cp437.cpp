/*
 * Converts text between the one-byte code pages 437 and 858 and Unicode, mostly as UTF-8. Going
 * out, a byte indexes a glyph table and the character is encoded; coming in, DecodeUtf8 takes one
 * character off the front and FromUnicode searches a sorted reverse table, then a short list of
 * look-alikes. The reverse tables are built from the glyph tables at first use, so the two
 * directions cannot drift apart. The strict reader stops at the first character it cannot store,
 * while the lenient one substitutes and goes on.
 */
#include "platform/cp437.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <utility>

namespace coinspring {
namespace {

// What each of the 256 codes looks like. Code 0 is shown as a blank.
constexpr std::array<char32_t, 256> kCp437 = {
    // 0-31: the PC's graphic symbols for the control codes.
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  //
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  //
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  //
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  //
    // 32-126: ASCII; 127: the house.
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  //
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  //
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  //
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  //
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  //
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  //
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  //
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  //
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  //
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  //
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  //
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,  //
    // 128-175: accented letters, currency, punctuation.
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  //
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  //
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  //
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  //
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  //
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  //
    // 176-223: shades, box drawing, blocks.
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  //
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  //
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  //
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  //
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  //
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  //
    // 224-255: Greek letters and mathematical signs.
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  //
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  //
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  //
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  //
};

// Code page 858, codes 128-255: code page 850 (multilingual Latin 1) with
// the euro sign at 0xD5, where 850 has the dotless i. Codes 0-127 are those
// of 437.
constexpr std::array<char32_t, 128> kCp858High = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 0x80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  //
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 0x90
    0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192,  //
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // 0xA0
    0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  //
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0,  // 0xB0
    0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510,  //
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3,  // 0xC0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4,  //
    0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x20AC, 0x00CD, 0x00CE,  // 0xD0
    0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580,  //
    0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE,  // 0xE0
    0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4,  //
    0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8,  // 0xF0
    0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0,  //
};

// Characters that are not in the table but that people type or that
// editors write for the same glyph.
constexpr std::pair<char32_t, std::uint8_t> kLookAlikes[] = {
    {0x03B2, 225},  // Greek beta for the sharp s
    {0x03BC, 230},  // Greek mu for the micro sign
    {0x2126, 234},  // ohm sign
    {0x2211, 228},  // n-ary summation
    {0x03D5, 237},  // phi symbol
    {0x2205, 237},  // empty set
    {0x2208, 238},  // element of
    {0x25B6, 16},   // right-pointing triangles
    {0x25C0, 17},   // left-pointing triangles
};

// The same look-alikes where code page 858 has the glyph.
constexpr std::pair<char32_t, std::uint8_t> kLookAlikes858[] = {
    {0x03B2, 0xE1},  // Greek beta for the sharp s
    {0x03BC, 0xE6},  // Greek mu for the micro sign
    {0x25B6, 16},    // right-pointing triangles
    {0x25C0, 17},    // left-pointing triangles
};

// Codes 1-31, 127 and 128-255 show as characters above ASCII.
constexpr std::size_t kAboveAscii = 31 + 1 + 128;
using ReverseTable = std::array<std::pair<char32_t, std::uint8_t>, kAboveAscii>;

// The 858 table starts at code 0x80, hence the subtraction: 0xD5 reads entry 0x55, the euro sign.
// Lower codes share the 437 table.
char32_t Glyph(CodePage page, std::uint8_t code) {
  if (page == CodePage::Cp858 && code >= 0x80) return kCp858High[code - 0x80];
  return kCp437[code];
}

// A character that shows for two codes (858 has the pilcrow and the section
// sign as letters at 0xF4 and 0xF5 besides the PC's symbols of codes 20 and
// 21) is read as the code of the upper half: the code page's own letter.
ReverseTable MakeReverse(CodePage page) {
  // The array has exactly as many entries as there are codes showing above ASCII. A glyph table
  // edited to hold more of them makes at() throw instead of writing past the end.
  ReverseTable t{};
  std::size_t n = 0;
  auto add = [&](int from, int to) {
    for (int c = from; c <= to; ++c) {
      const char32_t u = Glyph(page, static_cast<std::uint8_t>(c));
      if (u >= 0x80) t.at(n++) = {u, static_cast<std::uint8_t>(c)};
    }
  };
  // The upper half goes in first and the sort is stable, so of two equal characters the upper code
  // stays in front, where lower_bound finds it. In 858 U+00B6 thus gives 0xF4; in 437, where only
  // code 20 shows it, 20.
  add(128, 255);
  add(1, 127);
  std::stable_sort(t.begin(), t.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  return t;
}

// The characters above ASCII of a code page, sorted, with their codes.
const ReverseTable& Reverse(CodePage page) {
  // Built once, on the first call for either page, and kept until the program ends, so the
  // returned reference stays valid.
  static const ReverseTable k437 = MakeReverse(CodePage::Cp437);
  static const ReverseTable k858 = MakeReverse(CodePage::Cp858);
  return page == CodePage::Cp858 ? k858 : k437;
}

}  // namespace

char32_t Cp437ToUnicode(std::uint8_t code) { return kCp437[code]; }

std::optional<std::uint8_t> UnicodeToCp437(char32_t cp) { return FromUnicode(CodePage::Cp437, cp); }

char32_t ToUnicode(CodePage page, std::uint8_t code) { return Glyph(page, code); }

std::optional<std::uint8_t> FromUnicode(CodePage page, char32_t cp) {
  // ASCII maps to itself, control characters included: U+0009 gives code 9 although that code
  // shows as a circle. A caller that must not store control characters has to refuse them before
  // this call.
  if (cp < 0x80) return static_cast<std::uint8_t>(cp);
  const auto& table = Reverse(page);
  // Finds the first entry not below cp, which may be a larger character or the end; hence the two
  // checks that follow.
  auto it = std::lower_bound(table.begin(), table.end(), cp,
                             [](const auto& entry, char32_t key) { return entry.first < key; });
  if (it != table.end() && it->first == cp) return it->second;
  // Each page needs its own list, as the same code shows differently: U+2211 may become 228 in
  // 437, but in 858 code 228 is a small o with tilde.
  if (page == CodePage::Cp858) {
    for (const auto& [alike, code] : kLookAlikes858)
      if (alike == cp) return code;
    return std::nullopt;
  }
  for (const auto& [alike, code] : kLookAlikes)
    if (alike == cp) return code;
  return std::nullopt;
}

// Only the exact digits match; an empty text or one with a space around the number gives nothing.
std::optional<CodePage> ParseCodePage(std::string_view text) {
  if (text == "437") return CodePage::Cp437;
  if (text == "858") return CodePage::Cp858;
  return std::nullopt;
}

CodePage CodePageOfEnvironment() {
  const char* value = std::getenv("COINSPRING_CODEPAGE");
  if (value == nullptr) return CodePage::Cp437;
  // An unknown value quietly counts as 437 here; CodePageOfEnvironmentFault is what reports it.
  return ParseCodePage(value).value_or(CodePage::Cp437);
}

std::optional<std::string> CodePageOfEnvironmentFault() {
  const char* value = std::getenv("COINSPRING_CODEPAGE");
  // An empty variable counts as unset and is no fault, which agrees with the 437 that
  // CodePageOfEnvironment returns for it.
  if (value == nullptr || *value == '\0' || ParseCodePage(value)) return std::nullopt;
  return "COINSPRING_CODEPAGE must be 437 or 858, not \"" + std::string(value) + "\"";
}

void AppendUtf8(std::string& out, char32_t cp) {
  // Surrogates and values past the end of Unicode have no valid UTF-8 form, so the replacement
  // character is written for them.
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    // The lead byte carries the top 4 bits and each following byte 6 more: U+20AC becomes E2 82
    // AC.
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::string Cp437ToUtf8(std::string_view cp437) { return ToUtf8(CodePage::Cp437, cp437); }

// Cannot fail, since each byte has a glyph, but control codes turn into their symbols: a newline
// byte comes out as U+25D9, not as a line break, and code 0 as a space.
std::string ToUtf8(CodePage page, std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) AppendUtf8(out, Glyph(page, static_cast<std::uint8_t>(c)));
  return out;
}

std::size_t Utf8SequenceLength(std::uint8_t lead) {
  if (lead < 0x80) return 1;
  // C0 and C1 could only start an overlong form of an ASCII character, so they count as no lead
  // byte, like the continuation bytes 80 to BF.
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// The text must not be empty, as its first byte is read at once. A length of 0 means failure; test
// that and not the character, because a real NUL decodes to character 0 with length 1.
std::pair<char32_t, std::size_t> DecodeUtf8(std::string_view s) {
  const auto b0 = static_cast<std::uint8_t>(s[0]);
  const std::size_t len = Utf8SequenceLength(b0);
  if (len == 1) return {b0, 1};
  // Also refuses a sequence that the end of the text cuts short, before the loop would read beyond
  // it.
  if (len == 0 || s.size() < len) return {0, 0};
  // Keeps the payload bits of the lead byte: 5, 4 or 3 of them. For E2 82 AC the value grows from
  // 0x2 to 0x82 to 0x20AC.
  char32_t cp = b0 & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
  for (std::size_t i = 1; i < len; ++i) {
    const auto b = static_cast<std::uint8_t>(s[i]);
    if ((b & 0xC0) != 0x80) return {0, 0};
    cp = (cp << 6) | (b & 0x3F);
  }
  // Refuses overlong forms (E0 80 80), surrogates (ED A0 80) and values too large (F4 90 80 80).
  // Two-byte forms need no such check, because a lead of C2 or more already gives at least 0x80.
  if ((len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) || cp > 0x10FFFF ||
      (cp >= 0xD800 && cp <= 0xDFFF))
    return {0, 0};
  return {cp, len};
}

bool IsUtf8BeyondAscii(std::string_view text) {
  bool beyond = false;
  while (!text.empty()) {
    const auto [cp, len] = DecodeUtf8(text);
    // One invalid sequence makes the whole answer false, whatever came before it. Plain ASCII and
    // empty text give false too.
    if (len == 0) return false;
    beyond = beyond || len > 1;
    text.remove_prefix(len);
  }
  return beyond;
}

std::string_view WithoutCutUtf8Sequence(std::string_view text) {
  std::size_t back = 0;
  // Steps back over the continuation bytes at the end; three are enough, the most that a sequence
  // can have.
  while (back < 3 && back < text.size() &&
         (static_cast<std::uint8_t>(text[text.size() - 1 - back]) & 0xC0) == 0x80)
    ++back;
  // Empty, or nothing but continuation bytes: there is no lead byte to judge by, and the index
  // below would fall before the start.
  if (back == text.size()) return text;
  const std::size_t need =
      Utf8SequenceLength(static_cast<std::uint8_t>(text[text.size() - 1 - back]));
  // Cuts only when the lead byte asks for more bytes than are there. E2 82 has 2 of 3 and goes
  // entirely; E2 82 AC stays, and so does a tail with an invalid lead, whose length is 0.
  if (need > back + 1) text.remove_suffix(back + 1);
  return text;
}

StrictCp437 Utf8ToCp437Strict(std::string_view utf8) {
  return FromUtf8Strict(CodePage::Cp437, utf8);
}

StrictCp437 FromUtf8Strict(CodePage page, std::string_view utf8) {
  StrictCp437 out;
  out.text.reserve(utf8.size());
  while (!utf8.empty()) {
    const auto [cp, len] = DecodeUtf8(utf8);
    std::optional<std::uint8_t> code;
    // The order matters: a failed decode leaves cp at 0, which must not be judged as a character,
    // and FromUnicode would accept ASCII control characters.
    if (len == 0) {
      out.fault = TextFault::InvalidUtf8;
    } else if (IsControlCharacter(cp)) {
      out.fault = TextFault::ControlCharacter;
    } else if (!(code = FromUnicode(page, cp))) {
      out.fault = TextFault::NotInCodePage;
    }
    // On a fault no partial text is returned, only the kind of fault and the character, which is 0
    // when the UTF-8 itself was invalid.
    if (out.fault != TextFault::None) {
      out.character = cp;
      out.text.clear();
      return out;
    }
    out.text.push_back(static_cast<char>(*code));
    utf8.remove_prefix(len);
  }
  return out;
}

std::string Utf8ToCp437(std::string_view utf8, char missing) {
  return FromUtf8(CodePage::Cp437, utf8, missing);
}

std::string FromUtf8(CodePage page, std::string_view utf8, char missing) {
  std::string out;
  out.reserve(utf8.size());
  while (!utf8.empty()) {
    auto [cp, len] = DecodeUtf8(utf8);
    // A byte that starts no valid sequence is copied unchanged, so a lone 0x84 stays 0x84, and
    // decoding resumes at the next byte.
    if (len == 0) {
      out.push_back(utf8[0]);
      utf8.remove_prefix(1);
      continue;
    }
    auto code = FromUnicode(page, cp);
    // The substitute stands for a whole character: three UTF-8 bytes the page cannot show become
    // one byte.
    out.push_back(code ? static_cast<char>(*code) : missing);
    utf8.remove_prefix(len);
  }
  return out;
}

}  // namespace coinspring
