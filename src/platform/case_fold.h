// Letters compared without regard to case, in the code page of the user's
// text. The letter pairs are those the code page holds: A-Z with a-z, and
// beyond ASCII each pair of Latin-1 whose two letters both have a code
// there (in 437 Ä/ä, Ö/ö, Ü/ü, É/é, Å/å, Æ/æ, Ñ/ñ, Ç/ç; in 858 all thirty).
// They are found through the code pages' Unicode tables, not listed here.
// The Greek letters of 437 stand for mathematical signs there (Σ the sum, φ
// the empty set) and are left as they are; so are ß and ÿ, whose capitals
// the code pages lack.
//
// Every comparison of user text without case goes through here. Stored
// category codes are not: they keep upper-casing a-z only, so the files stay
// as they were written.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/cp437.h"

namespace coinspring {

// For each byte, its letter in upper case (in lower case) when the code page
// has the other case of it, otherwise the byte itself.
using CaseTable = std::array<std::uint8_t, 256>;
struct CaseTables {
  CaseTable upper{}, lower{};
};
// Both tables of a code page, for a loop that folds many bytes: looked up
// once, outside it.
const CaseTables& CaseTablesOf(CodePage page);

inline std::uint8_t UpperCase(CodePage page, std::uint8_t code) {
  return CaseTablesOf(page).upper[code];
}
inline std::uint8_t LowerCase(CodePage page, std::uint8_t code) {
  return CaseTablesOf(page).lower[code];
}

// The text with every letter that has a capital in the code page in upper
// case.
std::string ToUpperCase(CodePage page, std::string_view text);

// UTF-8 text (a file name) with the letters of the code page in upper case,
// as ToUpperCase gives them; a character the code page lacks, and a byte
// that is not part of valid UTF-8, stay as they are.
std::string ToUpperCaseUtf8(CodePage page, std::string_view utf8);

// Whether two texts hold the same letters, case aside.
bool EqualIgnoringCase(CodePage page, std::string_view a, std::string_view b);

// ASCII's letters alone, A-Z with a-z; every other byte stays as it is. For
// the program's own words (keywords of the files it reads, file names,
// drive letters, answer keys) and for stored category codes, which must
// read the same in every code page.
inline char AsciiUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
inline char AsciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
std::string ToUpperAscii(std::string_view text);
std::string ToLowerAscii(std::string_view text);
bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b);

// Whether the byte is a digit or a letter of the code page (of either case,
// or one without a partner, such as ß): ASCII's and Latin-1's letters.
bool IsLetterOrDigit(CodePage page, std::uint8_t code);

}  // namespace coinspring
