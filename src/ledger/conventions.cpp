#include "ledger/conventions.h"

#include <algorithm>
#include <iterator>

#include "platform/case_fold.h"
#include "platform/text_basics.h"

namespace coinspring {

namespace {

std::string Quoted(std::string_view value) { return "\"" + std::string(value) + "\""; }

// One of the three variables: its value read by `parse`, nothing when it is
// not set, a ConventionsError when it names nothing.
template <typename T, typename Parse>
std::optional<T> FromEnvironment(const Environment& env, const char* name, Parse parse,
                                 std::string_view allowed) {
  const std::string value = env(name).value_or("");
  if (value.empty()) return std::nullopt;
  if (const std::optional<T> parsed = parse(value)) return parsed;
  throw ConventionsError(std::string(name) + " must be " + std::string(allowed) + ", not " +
                         Quoted(value));
}

// --- Locales -------------------------------------------------------------

// A locale name taken apart: "de_AT.UTF-8@euro" -> de, AT, euro.
struct Locale {
  std::string language;   // lower case; empty for C, POSIX and names not understood
  std::string territory;  // upper case, or empty
  bool euroModifier = false;
};

Locale ParseLocale(std::string_view name) {
  Locale locale;
  if (const std::size_t at = name.find('@'); at != std::string_view::npos) {
    locale.euroModifier = EqualIgnoringAsciiCase(name.substr(at + 1), "euro");
    name = name.substr(0, at);
  }
  name = name.substr(0, name.find('.'));
  const std::size_t cut = name.find_first_of("_-");
  const std::string_view language = name.substr(0, cut);
  const std::string_view territory =
      cut == std::string_view::npos ? std::string_view() : name.substr(cut + 1);
  auto letters = [](std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char ch) {
      return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z');
    });
  };
  if (language.size() < 2 || language.size() > 3 || !letters(language)) return {};
  if (!territory.empty() && (territory.size() != 2 || !letters(territory))) return {};
  for (char ch : language) locale.language += AsciiLower(ch);
  for (char ch : territory) locale.territory += AsciiUpper(ch);
  if (locale.language == "c") return {};  // "C", "C.UTF-8"
  return locale;
}

// The locale of a category: LC_ALL, else the category's own, else LANG.
Locale LocaleOf(const Environment& env, const char* category) {
  for (const char* name : {"LC_ALL", category, "LANG"}) {
    const std::string value = env(name).value_or("");
    if (!value.empty()) return ParseLocale(value);
  }
  return {};
}

template <std::size_t N>
bool Among(const std::string_view (&list)[N], std::string_view item) {
  return std::find(std::begin(list), std::end(list), item) != std::end(list);
}

// Languages whose locales write the day first. A language whose locales
// write the year first (hu, lt, sv, eu, ja, zh, ko, mn) is not here: the
// month comes before the day there too.
constexpr std::string_view kDayFirstLanguages[] = {
    "af", "an",  "ar", "ast", "az", "be", "bg", "bn", "br",  "bs", "ca", "cs", "cv",  "cy", "da",
    "de", "dsb", "el", "es",  "et", "fi", "fo", "fr", "fur", "fy", "ga", "gd", "gl",  "he", "hi",
    "hr", "hsb", "ia", "id",  "is", "it", "kk", "kl", "ku",  "ky", "lb", "li", "lij", "lv", "mk",
    "ms", "mt",  "nb", "nds", "nl", "nn", "no", "oc", "pl",  "pt", "ro", "ru", "sc",  "sk", "sl",
    "sq", "sr",  "sw", "ta",  "te", "tg", "th", "tr", "tt",  "uk", "ur", "vi", "wa"};
// Where English is written day first; elsewhere (US, Canada, the
// Philippines, South Africa, and en_DK, the locale of ISO dates) the month
// or the year comes first.
constexpr std::string_view kDayFirstEnglish[] = {"GB", "IE", "AU", "NZ", "IN", "SG", "HK", "NG",
                                                 "MT", "IL", "ZW", "BW", "ZM", "SC", "AG"};

// Languages whose locales write a decimal comma.
constexpr std::string_view kCommaLanguages[] = {
    "an", "ast", "az", "be", "bg", "br", "bs",  "ca", "ce",  "crh", "cs", "csb", "cv", "da",
    "de", "dsb", "el", "es", "et", "eu", "fi",  "fo", "fr",  "fur", "fy", "gl",  "hr", "hsb",
    "ht", "hu",  "ia", "id", "is", "it", "ka",  "kk", "kl",  "ku",  "ky", "lb",  "li", "lij",
    "lt", "lv",  "mg", "mk", "mn", "nb", "nds", "nl", "nn",  "no",  "oc", "os",  "pl", "pt",
    "ro", "ru",  "sc", "sk", "sl", "sq", "sr",  "sv", "szl", "tr",  "uk", "vi"};
// Locales of those languages with a decimal point: Switzerland and
// Liechtenstein, and the Spanish of Mexico, the United States, Central
// America and the Caribbean.
constexpr std::string_view kPointLocales[] = {"de_CH", "de_LI", "fr_CH", "it_CH", "es_MX",
                                              "es_US", "es_DO", "es_GT", "es_HN", "es_NI",
                                              "es_PA", "es_PR", "es_SV"};

// Territories whose currency is the euro (the euro area with Croatia and
// Bulgaria, and the states that use it by agreement).
constexpr std::string_view kEuroTerritories[] = {
    "AD", "AT", "BE", "BG", "CY", "DE", "EE", "ES", "FI", "FR", "GR", "HR", "IE",
    "IT", "LT", "LU", "LV", "MC", "ME", "MT", "NL", "PT", "SI", "SK", "SM", "VA"};

DateOrder DateOrderOfLocale(const Locale& l) {
  if (l.language == "en")
    return Among(kDayFirstEnglish, l.territory) ? DateOrder::DMY : DateOrder::MDY;
  if (l.language == "fr" && l.territory == "CA") return DateOrder::MDY;  // written year first
  if (l.language == "sv" && l.territory == "FI") return DateOrder::DMY;  // Finland's Swedish
  return Among(kDayFirstLanguages, l.language) ? DateOrder::DMY : DateOrder::MDY;
}

DecimalMark DecimalMarkOfLocale(const Locale& l) {
  if (l.language == "en" && l.territory == "DK") return DecimalMark::Comma;
  if (Among(kPointLocales, l.language + "_" + l.territory)) return DecimalMark::Point;
  return Among(kCommaLanguages, l.language) ? DecimalMark::Comma : DecimalMark::Point;
}

bool EuroLocale(const Locale& l) {
  return !l.language.empty() && (l.euroModifier || Among(kEuroTerritories, l.territory));
}

}  // namespace

std::optional<DateOrder> ParseDateOrder(std::string_view text) {
  if (EqualIgnoringAsciiCase(text, "MDY")) return DateOrder::MDY;
  if (EqualIgnoringAsciiCase(text, "DMY")) return DateOrder::DMY;
  return std::nullopt;
}

std::optional<DecimalMark> ParseDecimalMark(std::string_view text) {
  if (text == ".") return DecimalMark::Point;
  if (text == ",") return DecimalMark::Comma;
  return std::nullopt;
}

std::string_view CodePageName(CodePage page) { return page == CodePage::Cp858 ? "858" : "437"; }
std::string_view DateOrderName(DateOrder order) { return order == DateOrder::DMY ? "DMY" : "MDY"; }
std::string_view DecimalMarkName(DecimalMark mark) {
  return mark == DecimalMark::Comma ? "," : ".";
}

Conventions ResolveConventions(const ConventionsSettings& file, const Environment& env) {
  const std::optional<CodePage> page =
      FromEnvironment<CodePage>(env, "COINSPRING_CODEPAGE", ParseCodePage, "437 or 858");
  const std::optional<DateOrder> dates =
      FromEnvironment<DateOrder>(env, "COINSPRING_DATES", ParseDateOrder, "MDY or DMY");
  const std::optional<DecimalMark> mark = FromEnvironment<DecimalMark>(
      env, "COINSPRING_DECIMAL_MARK", ParseDecimalMark, "\".\" or \",\"");
  Conventions c;
  c.codePage = page.value_or(file.codePage.value_or(c.codePage));
  c.dates = dates.value_or(file.dates.value_or(c.dates));
  c.decimalMark = mark.value_or(file.decimalMark.value_or(c.decimalMark));
  return c;
}

Conventions ConventionsOfLocale(const Environment& env) {
  Conventions c;
  c.dates = DateOrderOfLocale(LocaleOf(env, "LC_TIME"));
  c.decimalMark = DecimalMarkOfLocale(LocaleOf(env, "LC_NUMERIC"));
  if (EuroLocale(LocaleOf(env, "LC_MONETARY"))) c.codePage = CodePage::Cp858;
  return c;
}

std::string ShownDate(std::string_view stored, DateOrder order) {
  const bool shaped =
      (stored.size() == 8 || stored.size() == 10) && stored[2] == '-' && stored[5] == '-';
  if (order == DateOrder::MDY || !shaped) return std::string(stored);
  std::string shown;
  shown.reserve(stored.size());
  shown.append(stored.substr(3, 2)).append(".").append(stored.substr(0, 2)).append(".");
  shown.append(stored.substr(6));
  return shown;
}

std::optional<std::string> StoredDate(std::string_view typed, int year, DateOrder order) {
  if (typed.size() != 4 || !std::all_of(typed.begin(), typed.end(), IsDigit)) return std::nullopt;
  const std::string_view first = typed.substr(0, 2), second = typed.substr(2, 2);
  const std::string_view mm = order == DateOrder::DMY ? second : first;
  const std::string_view dd = order == DateOrder::DMY ? first : second;
  const int month = DigitsValue(mm);
  const int day = DigitsValue(dd);
  if (!IsDay(year, month, day)) return std::nullopt;
  const int yy = (year % 100 + 100) % 100;
  std::string stored(mm);
  stored.append("-").append(dd).append("-");
  stored += TwoDigits(yy);
  return stored;
}

}  // namespace coinspring
