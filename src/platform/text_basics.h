// ASCII digits, two-digit numbers, the days of the calendar and trimming:
// the small text helpers every floor uses. Letters' case is folded in
// case_fold.h.
#pragma once

#include <string>
#include <string_view>

namespace coinspring {

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Whether the character is a blank within a line: a space or a tab.
inline bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Whether the text is not empty and holds ASCII digits only.
bool AllDigits(std::string_view text);

// The value of a text of ASCII digits (0 for the empty text); the caller
// has checked the digits and that they fit.
int DigitsValue(std::string_view text);

// The last two digits of a number >= 0, with a leading zero: 7 -> "07",
// 2026 -> "26".
std::string TwoDigits(int n);

// Whether year-month-day is a day of the Gregorian calendar.
bool IsDay(int year, int month, int day);

// The days of a month (1-12) of a year of the Gregorian calendar.
int DaysInMonth(int year, int month);

// The two sets of blanks a trim removes. The books' own text is padded with
// the blank alone: a tab or a zero byte in a field is data (a field of zero
// bytes is an unwritten record) and stays. Lines read from other programs'
// files (statements, rules) lose tabs and line ends as well, as a file
// written on Windows ends its lines with CR LF.
inline constexpr std::string_view kBlank = " ";
inline constexpr std::string_view kWhiteSpace = " \t\r\n";

// The text without the blanks at its left, right or both ends; a view of
// `text`.
std::string_view TrimmedLeft(std::string_view text, std::string_view blanks = kBlank);
std::string_view TrimmedRight(std::string_view text, std::string_view blanks = kBlank);
std::string_view Trimmed(std::string_view text, std::string_view blanks = kBlank);

// The same by the blank alone, as a string of its own (safe to keep when
// `text` is a temporary).
inline std::string TrimRight(std::string_view text) { return std::string(TrimmedRight(text)); }
inline std::string TrimLeft(std::string_view text) { return std::string(TrimmedLeft(text)); }
inline std::string Trim(std::string_view text) { return std::string(Trimmed(text)); }

}  // namespace coinspring
