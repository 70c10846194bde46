#include "platform/text_basics.h"

#include <algorithm>
#include <chrono>

namespace coinspring {

bool AllDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), IsDigit);
}

int DigitsValue(std::string_view text) {
  int n = 0;
  for (char c : text) n = n * 10 + (c - '0');
  return n;
}

std::string TwoDigits(int n) {
  return {static_cast<char>('0' + n / 10 % 10), static_cast<char>('0' + n % 10)};
}

namespace {

// The calendar repeats every 400 years; so a year of any int stands for one
// within the range of std::chrono::year, which is a short.
std::chrono::year YearOf(int year) { return std::chrono::year{year % 400}; }

}  // namespace

bool IsDay(int year, int month, int day) {
  // Out-of-range values would wrap in the unsigned month and day.
  if (month < 1 || month > 12 || day < 1 || day > 31) return false;
  return std::chrono::year_month_day{YearOf(year), std::chrono::month{static_cast<unsigned>(month)},
                                     std::chrono::day{static_cast<unsigned>(day)}}
      .ok();
}

int DaysInMonth(int year, int month) {
  const std::chrono::year_month_day_last last{
      YearOf(year), std::chrono::month_day_last{std::chrono::month{static_cast<unsigned>(month)}}};
  return static_cast<int>(static_cast<unsigned>(last.day()));
}

std::string_view TrimmedLeft(std::string_view text, std::string_view blanks) {
  const std::size_t first = text.find_first_not_of(blanks);
  return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

std::string_view TrimmedRight(std::string_view text, std::string_view blanks) {
  const std::size_t last = text.find_last_not_of(blanks);
  return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
}

std::string_view Trimmed(std::string_view text, std::string_view blanks) {
  return TrimmedLeft(TrimmedRight(text, blanks), blanks);
}

}  // namespace coinspring
