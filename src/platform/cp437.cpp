#include "platform/cp437.h"

#include <algorithm>
#include <array>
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

// Codes 1-31, 127 and 128-255 show as characters above ASCII.
constexpr std::size_t kAboveAscii = 31 + 1 + 128;
using ReverseTable = std::array<std::pair<char32_t, std::uint8_t>, kAboveAscii>;

// Those characters, sorted, with their codes.
const ReverseTable& Reverse() {
  static const ReverseTable table = [] {
    ReverseTable t{};
    std::size_t n = 0;
    for (std::size_t c = 1; c < kCp437.size(); ++c)
      if (kCp437[c] >= 0x80) t.at(n++) = {kCp437[c], static_cast<std::uint8_t>(c)};
    std::sort(t.begin(), t.end());
    return t;
  }();
  return table;
}

}  // namespace

char32_t Cp437ToUnicode(std::uint8_t code) { return kCp437[code]; }

std::optional<std::uint8_t> UnicodeToCp437(char32_t cp) {
  if (cp < 0x80) return static_cast<std::uint8_t>(cp);
  const auto& table = Reverse();
  auto it = std::lower_bound(table.begin(), table.end(), cp,
                             [](const auto& entry, char32_t key) { return entry.first < key; });
  if (it != table.end() && it->first == cp) return it->second;
  for (const auto& [alike, code] : kLookAlikes)
    if (alike == cp) return code;
  return std::nullopt;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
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

std::string Cp437ToUtf8(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size());
  for (char c : cp437) AppendUtf8(out, Cp437ToUnicode(static_cast<std::uint8_t>(c)));
  return out;
}

std::pair<char32_t, std::size_t> DecodeUtf8(std::string_view s) {
  const auto b0 = static_cast<std::uint8_t>(s[0]);
  std::size_t len;
  char32_t cp;
  if (b0 < 0x80) return {b0, 1};
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3;
    cp = b0 & 0x0F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4;
    cp = b0 & 0x07;
  } else {
    return {0, 0};
  }
  if (s.size() < len) return {0, 0};
  for (std::size_t i = 1; i < len; ++i) {
    const auto b = static_cast<std::uint8_t>(s[i]);
    if ((b & 0xC0) != 0x80) return {0, 0};
    cp = (cp << 6) | (b & 0x3F);
  }
  if ((len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) || cp > 0x10FFFF ||
      (cp >= 0xD800 && cp <= 0xDFFF))
    return {0, 0};
  return {cp, len};
}

StrictCp437 Utf8ToCp437Strict(std::string_view utf8) {
  StrictCp437 out;
  out.text.reserve(utf8.size());
  while (!utf8.empty()) {
    const auto [cp, len] = DecodeUtf8(utf8);
    std::optional<std::uint8_t> code;
    if (len == 0) {
      out.fault = TextFault::InvalidUtf8;
    } else if (IsControlCharacter(cp)) {
      out.fault = TextFault::ControlCharacter;
    } else if (!(code = UnicodeToCp437(cp))) {
      out.fault = TextFault::NotInCodePage;
    }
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
  std::string out;
  out.reserve(utf8.size());
  while (!utf8.empty()) {
    auto [cp, len] = DecodeUtf8(utf8);
    if (len == 0) {
      out.push_back(utf8[0]);
      utf8.remove_prefix(1);
      continue;
    }
    auto code = UnicodeToCp437(cp);
    out.push_back(code ? static_cast<char>(*code) : missing);
    utf8.remove_prefix(len);
  }
  return out;
}

}  // namespace coinspring
