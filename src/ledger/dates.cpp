/*
 * Converts a date between the stored form and ISO by checking dashes, then digits, then the
 * calendar day, before rearranging the text; the caller's year supplies the century that the
 * stored form lacks.
 */
#include "ledger/dates.h"

#include "platform/text_basics.h"

namespace coinspring {

std::optional<std::string> IsoDate(const LedgerRecord& entry, int year) {
  const std::string_view d = entry.date.view();
  if (d[2] != '-' || d[5] != '-') return std::nullopt;
  const std::string_view mm = d.substr(0, 2), dd = d.substr(3, 2), yy = d.substr(6, 2);
  if (!AllDigits(mm) || !AllDigits(dd) || !AllDigits(yy)) return std::nullopt;
  // For 2026 the stored year must be 26, while the day is checked against the full year.
  if (DigitsValue(yy) != year % 100 || !IsDay(year, DigitsValue(mm), DigitsValue(dd)))
    return std::nullopt;
  return std::to_string(year) + "-" + std::string(mm) + "-" + std::string(dd);
}

std::optional<std::string> LedgerDate(std::string_view iso, int year) {
  if (iso.size() != 10 || iso[4] != '-' || iso[7] != '-') return std::nullopt;
  const std::string_view yyyy = iso.substr(0, 4), mm = iso.substr(5, 2), dd = iso.substr(8, 2);
  if (!AllDigits(yyyy) || !AllDigits(mm) || !AllDigits(dd)) return std::nullopt;
  // The whole year is compared, so 1926-03-12 is refused for 2026, although its last two digits
  // match.
  if (DigitsValue(yyyy) != year || !IsDay(year, DigitsValue(mm), DigitsValue(dd)))
    return std::nullopt;
  return std::string(mm) + "-" + std::string(dd) + "-" + TwoDigits(year % 100);
}

}  // namespace coinspring
