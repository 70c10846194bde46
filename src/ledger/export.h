// What writing entries out for other programs and reading them back needs
// of the store: amounts as plain numbers, ISO dates of the year, a code's
// category name, and the merge that puts read entries at their places in
// date order. No console, no files.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ledger/currency.h"
#include "ledger/records.h"

namespace coinspring {

// The days of a month (1-12) of a year of the Gregorian calendar.
int DaysInMonth(int year, int month);

// A signed amount with two decimals and no grouping ("-1250.50", "0.00");
// more decimals (up to four) only when the amount has them, so that no
// digit is lost. Works for every Currency value.
std::string PlainAmount(Currency amount);

// The ISO date ("2026-03-12") of an entry's "MM-DD-YY" date, or nothing when
// the date is not a day of `year` (a two-digit year other than year's, a
// month or day that does not exist, anything but digits and dashes).
std::optional<std::string> IsoDate(const LedgerRecord& entry, int year);

// The date "MM-DD-YY" of an ISO date of `year`, or nothing when the text is
// not exactly YYYY-MM-DD of an existing day of that year.
std::optional<std::string> LedgerDate(std::string_view iso, int year);

// The name of the first category with the entry's code (trailing blanks
// cut), or nothing.
std::optional<std::string> CategoryNameOf(std::span<const CategoryRecord> categories,
                                          const FixedText<kCodeWidth>& code);

// The ledger with `additions` put in as if each were inserted at its place
// in date order (as InsertInOrderFile does), the last one first: so
// additions with equal keys keep their order, in front of equal entries
// already there.
std::vector<LedgerRecord> MergeInDateOrder(std::span<const LedgerRecord> ledger,
                                           std::span<const LedgerRecord> additions);

}  // namespace coinspring
