// The books' stored dates ("MM-DD-YY") and ISO dates ("2026-03-12") of a
// year, each to the other, for the programs that read and write ISO dates.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "ledger/records.h"

namespace coinspring {

// The ISO date ("2026-03-12") of an entry's "MM-DD-YY" date, or nothing when
// the date is not a day of `year` (a two-digit year other than year's, a
// month or day that does not exist, anything but digits and dashes).
std::optional<std::string> IsoDate(const LedgerRecord& entry, int year);

// The date "MM-DD-YY" of an ISO date of `year`, or nothing when the text is
// not exactly YYYY-MM-DD of an existing day of that year.
std::optional<std::string> LedgerDate(std::string_view iso, int year);

}  // namespace coinspring
