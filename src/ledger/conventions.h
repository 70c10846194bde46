// The conventions of the books: the code page of their text, the order in
// which dates are typed and shown, and the decimal mark of amounts. They
// change how the books are typed and shown, never the bytes of the data
// files: a stored date is always "MM-DD-YY", an amount always the record's
// binary number. Kept in COINSPRING.INI (ledger/conventions_file.h); the
// environment overrides them for one run, and a new folder takes them from
// the user's locale.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "ledger/currency.h"
#include "platform/cp437.h"
#include "platform/drives.h"  // Environment

namespace coinspring {

// How a date is typed and shown: month first (typed MMDD, shown MM-DD-YY) or
// day first (typed DDMM, shown DD.MM.YY).
enum class DateOrder { MDY, DMY };

struct Conventions {
  CodePage codePage = CodePage::Cp437;
  DateOrder dates = DateOrder::MDY;
  DecimalMark decimalMark = DecimalMark::Point;

  friend bool operator==(const Conventions&, const Conventions&) = default;
};

// What a conventions file sets; a key it does not hold is nothing, and the
// default (or the environment) fills it.
struct ConventionsSettings {
  std::optional<CodePage> codePage;
  std::optional<DateOrder> dates;
  std::optional<DecimalMark> decimalMark;

  friend bool operator==(const ConventionsSettings&, const ConventionsSettings&) = default;
};

// A value that names no convention, in the conventions file or in the
// environment. what() is the whole message, naming the file and line or
// the variable.
class ConventionsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The values as the file and the environment spell them: "437" and "858";
// "MDY" and "DMY" (in any case); "." and ",". Nothing for any other text.
std::optional<DateOrder> ParseDateOrder(std::string_view text);
std::optional<DecimalMark> ParseDecimalMark(std::string_view text);
std::string_view CodePageName(CodePage page);
std::string_view DateOrderName(DateOrder order);
std::string_view DecimalMarkName(DecimalMark mark);

// The conventions of one run (`env` is ProcessEnvironment() in the
// programs): each of COINSPRING_CODEPAGE,
// COINSPRING_DATES and COINSPRING_DECIMAL_MARK that is set (and not empty)
// wins over what the file sets, and the defaults (437, MDY, ".") fill what
// neither sets. A variable set to a value that names no convention is a
// ConventionsError: "COINSPRING_DATES must be MDY or DMY, not "YMD"".
Conventions ResolveConventions(const ConventionsSettings& file, const Environment& env);

// The conventions a new folder takes from the user's locale: the locale of
// LC_ALL, else of the category (LC_TIME for the dates, LC_NUMERIC for the
// decimal mark, LC_MONETARY for the currency), else of LANG, each in the
// form language[_TERRITORY][.codeset][@modifier]. Dates are day first where
// the locale writes the day first (de, fr, es, en_GB, ...); where it writes
// the year first (hu, sv_SE, ja, zh, ko, ...) the month still comes before
// the day, so those keep MDY. The decimal mark is the locale's. Code page
// 858 is taken where the locale's currency is the euro (its territory uses
// the euro, or the "@euro" modifier), for the euro sign. C, POSIX, C.UTF-8,
// en_US and what this does not know give the defaults.
Conventions ConventionsOfLocale(const Environment& env);

// A date as the books show it: the stored "MM-DD-YY" (or a day "MM-DD-YYYY"
// of the clock) itself in MDY books, "DD.MM.YY" ("DD.MM.YYYY") in DMY
// books. A text of another shape (the blank or damaged date of a record) is
// shown as it is stored.
std::string ShownDate(std::string_view stored, DateOrder order);

// The stored "MM-DD-YY" of a date typed as four digits in the books' order
// ("MMDD", or "DDMM" in DMY books) in the year in use, or nothing when the
// four are not digits or name no day of that year (13-01, 02-30, 02-29 of a
// common year).
std::optional<std::string> StoredDate(std::string_view typed, int year, DateOrder order);

}  // namespace coinspring
