// The values of a statement's fields: dates in the formats rules files
// name, amounts as banks write them, and text as messages quote it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "ledger/currency.h"

namespace coinspring {

// A field as an error message quotes it: control characters and bytes that
// are not UTF-8 as \r, \n, \t or \xNN, so that the message stays one line.
std::string ShownText(std::string_view text);

// The value of the digits at text[i], up to `most` of them and at least
// one, with i moved past them; nothing (i unmoved) when there is none.
std::optional<int> Digits(std::string_view text, std::size_t& i, std::size_t most);

// A date of the statement.
struct StatementDate {
  int year = 0, month = 0, day = 0;
};

// A date read with an strftime-style format (%Y, %y, %m, %d, %e, %b, %B,
// %h, %H, %M, %S, %I, %l, %p, %%; "%-m" and the like take the digits without
// leading zeros); the whole text must match. Without a format: YYYY-MM-DD,
// YYYY/MM/DD or YYYY.MM.DD. Nothing when the text is no existing day.
std::optional<StatementDate> ParseStatementDate(std::string_view text,
                                                const std::optional<std::string>& format);

bool ValidStatementDate(const StatementDate& date);

// An amount as banks write it: a currency symbol or name before or after, a
// leading or trailing minus, a plus, parentheses for a negative, thousands
// separators ('.', ',', blank, apostrophe) and the decimal mark `mark` ('.'
// or ','; without one, the last mark is the decimal one unless it occurs
// twice). Empty text (or a lone sign) gives nothing with an empty reason;
// text that is no amount, more than four decimals or an amount too large
// give nothing with the reason.
std::optional<Currency> ParseStatementAmount(std::string_view text, std::optional<char> mark,
                                             std::string& reason);

}  // namespace coinspring
