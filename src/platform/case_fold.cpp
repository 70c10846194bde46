#include "platform/case_fold.h"

#include <algorithm>
#include <optional>

namespace coinspring {
namespace {

// The capital of a small Latin letter (a-z, and Latin-1's à-þ but ÷), in
// Unicode; nothing for any other character. Capital and small letter lie
// 0x20 apart in both blocks.
std::optional<char32_t> LatinCapital(char32_t u) {
  if ((u >= U'a' && u <= U'z') || (u >= 0xE0 && u <= 0xFE && u != 0xF7)) return u - 0x20;
  return std::nullopt;
}

CaseTables MakeTables(CodePage page) {
  CaseTables t;
  for (int c = 0; c < 256; ++c) {
    t.upper[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(c);
    t.lower[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(c);
  }
  // Codes 1-31 and 127 show as symbols, never letters; code 0 shows as a
  // blank.
  for (int c = 32; c < 256; ++c) {
    const auto small = static_cast<std::uint8_t>(c);
    const std::optional<char32_t> capital = LatinCapital(ToUnicode(page, small));
    if (!capital) continue;
    const std::optional<std::uint8_t> code = FromUnicode(page, *capital);
    // Both letters must be the code page's own (a look-alike is no pair).
    if (!code || *code < 32 || ToUnicode(page, *code) != *capital) continue;
    t.upper[small] = *code;
    t.lower[*code] = small;
  }
  return t;
}

bool IsLatinLetter(char32_t u) {
  return (u >= U'A' && u <= U'Z') || (u >= U'a' && u <= U'z') ||
         (u >= 0xC0 && u <= 0xFF && u != 0xD7 && u != 0xF7);
}

}  // namespace

const CaseTables& CaseTablesOf(CodePage page) {
  static const CaseTables k437 = MakeTables(CodePage::Cp437);
  static const CaseTables k858 = MakeTables(CodePage::Cp858);
  return page == CodePage::Cp858 ? k858 : k437;
}

std::string ToUpperCase(CodePage page, std::string_view text) {
  const CaseTable& upper = CaseTablesOf(page).upper;
  std::string out(text);
  for (char& ch : out) ch = static_cast<char>(upper[static_cast<std::uint8_t>(ch)]);
  return out;
}

std::string ToUpperCaseUtf8(CodePage page, std::string_view utf8) {
  const CaseTable& upper = CaseTablesOf(page).upper;
  std::string out;
  out.reserve(utf8.size());
  while (!utf8.empty()) {
    const auto [cp, len] = DecodeUtf8(utf8);
    if (len == 0) {
      out.push_back(utf8[0]);
      utf8.remove_prefix(1);
      continue;
    }
    const std::optional<std::uint8_t> code = FromUnicode(page, cp);
    // A look-alike keeps its own spelling: only the code page's letters fold.
    if (code && ToUnicode(page, *code) == cp && upper[*code] != *code) {
      AppendUtf8(out, ToUnicode(page, upper[*code]));
    } else {
      out.append(utf8.substr(0, len));
    }
    utf8.remove_prefix(len);
  }
  return out;
}

bool EqualIgnoringCase(CodePage page, std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  const CaseTable& upper = CaseTablesOf(page).upper;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (upper[static_cast<std::uint8_t>(a[i])] != upper[static_cast<std::uint8_t>(b[i])])
      return false;
  return true;
}

bool IsLetterOrDigit(CodePage page, std::uint8_t code) {
  if (code >= '0' && code <= '9') return true;
  return code >= 32 && IsLatinLetter(ToUnicode(page, code));
}

std::string ToUpperAscii(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = AsciiUpper(c);
  return upper;
}

std::string ToLowerAscii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = AsciiLower(c);
  return lower;
}

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return AsciiUpper(x) == AsciiUpper(y);
         });
}

}  // namespace coinspring
