// The conventions of one run (the file's, overridden by the environment),
// those a new folder takes from the locale, and dates typed and shown in
// either order.
#include "ledger/conventions.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/text_basics.h"

namespace coinspring {
namespace {

using Variables = std::map<std::string, std::string>;

// These tests cover how conventions are chosen and how dates are typed, stored and shown under
// them. Env stands in for the process environment: it returns a lookup that owns a copy of the map
// and yields nothing for an absent name, so an empty variable stays distinct from a missing one.
// Tables of variables go through it into ResolveConventions and ConventionsOfLocale, and the
// results are compared as the text Describe makes. The date tests then convert between typed
// digits, the stored month-first text and the shown form, by table and over every day of two
// years.
Environment Env(const Variables& vars) {
  return [vars](const std::string& name) -> std::optional<std::string> {
    const auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

// Comparing text makes a failure readable, as in "858 DMY ," against "437 MDY .". No difference is
// lost by it, because ValueNamesReadBack checks that each name parses back to its own value.
std::string Describe(const Conventions& c) {
  return std::string(CodePageName(c.codePage)) + " " + std::string(DateOrderName(c.dates)) + " " +
         std::string(DecimalMarkName(c.decimalMark));
}

// Code page 437, month first and a decimal point, as the case that sets every variable over a
// German file shows.
constexpr Conventions kDefaults{};
constexpr Conventions kGerman{CodePage::Cp858, DateOrder::DMY, DecimalMark::Comma};

// Each key is settled on its own: the variable if it is set and not empty, else the file, else the
// default. A German file with COINSPRING_DATES=MDY thus gives 858, MDY and the comma.
TEST(ResolveConventions, TheEnvironmentWinsOverTheFileAndTheDefaultsFillTheRest) {
  const ConventionsSettings none{};
  const ConventionsSettings german{CodePage::Cp858, DateOrder::DMY, DecimalMark::Comma};
  const ConventionsSettings datesOnly{std::nullopt, DateOrder::DMY, std::nullopt};
  const struct {
    const char* what;
    ConventionsSettings file;
    Variables env;
    Conventions expected;
  } cases[] = {
      {"nothing set", none, {}, kDefaults},
      {"the file alone", german, {}, kGerman},
      {"a key the file lacks",
       datesOnly,
       {},
       {CodePage::Cp437, DateOrder::DMY, DecimalMark::Point}},
      {"every variable over the file",
       german,
       {{"COINSPRING_CODEPAGE", "437"},
        {"COINSPRING_DATES", "MDY"},
        {"COINSPRING_DECIMAL_MARK", "."}},
       kDefaults},
      {"every variable without a file",
       none,
       {{"COINSPRING_CODEPAGE", "858"},
        {"COINSPRING_DATES", "dmy"},
        {"COINSPRING_DECIMAL_MARK", ","}},
       kGerman},
      {"one variable, the file for the others",
       german,
       {{"COINSPRING_DATES", "MDY"}},
       {CodePage::Cp858, DateOrder::MDY, DecimalMark::Comma}},
      {"empty variables count as unset",
       german,
       {{"COINSPRING_CODEPAGE", ""}, {"COINSPRING_DATES", ""}, {"COINSPRING_DECIMAL_MARK", ""}},
       kGerman},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Describe(ResolveConventions(c.file, Env(c.env))), Describe(c.expected));
  }
}

// A bad value is refused, not skipped, so a typing mistake cannot quietly leave another convention
// in force. Unlike a value in the file, a variable is not trimmed: " DMY" with its leading blank
// is an error.
TEST(ResolveConventions, AVariableThatNamesNoConventionIsAnErrorEvenOverAFile) {
  const ConventionsSettings german{CodePage::Cp858, DateOrder::DMY, DecimalMark::Comma};
  const struct {
    const char* name;
    const char* value;
    const char* message;
  } cases[] = {
      {"COINSPRING_CODEPAGE", "850", "COINSPRING_CODEPAGE must be 437 or 858, not \"850\""},
      {"COINSPRING_DATES", "YMD", "COINSPRING_DATES must be MDY or DMY, not \"YMD\""},
      {"COINSPRING_DATES", " DMY", "COINSPRING_DATES must be MDY or DMY, not \" DMY\""},
      {"COINSPRING_DECIMAL_MARK", ";", "COINSPRING_DECIMAL_MARK must be \".\" or \",\", not \";\""},
      {"COINSPRING_DECIMAL_MARK", "comma",
       "COINSPRING_DECIMAL_MARK must be \".\" or \",\", not \"comma\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    // Tried without settings and with a full set, since a good value in the file must not hide a
    // bad variable.
    for (const ConventionsSettings& file : {ConventionsSettings{}, german}) {
      try {
        ResolveConventions(file, Env({{c.name, c.value}}));
        ADD_FAILURE() << "no ConventionsError";
      } catch (const ConventionsError& e) {
        EXPECT_STREQ(e.what(), c.message);
      }
    }
  }
}

// The three answers are independent of each other and depend on the country, not just the
// language: de_DE gives 858 and a comma, de_CH gives 437 and a point, and en_IE gives 858 with a
// point. A language alone, "de", still gives day first and the comma but not 858, as it names no
// country that uses the euro. Encoding and modifier may be missing or present, and de-DE reads
// like de_DE. A name that is not understood gives the defaults.
TEST(ConventionsOfLocale, TheLocalesDatesDecimalMarkAndTheEuro) {
  const struct {
    const char* lang;
    Conventions expected;
  } cases[] = {
      {"", kDefaults},
      {"C", kDefaults},
      {"POSIX", kDefaults},
      {"C.UTF-8", kDefaults},
      {"C.utf8", kDefaults},
      {"en_US.UTF-8", kDefaults},
      {"en_US", kDefaults},
      {"en_CA.UTF-8", kDefaults},
      {"ja_JP.UTF-8", kDefaults},
      {"zh_CN.UTF-8", kDefaults},
      {"ko_KR.UTF-8", kDefaults},
      {"not a locale", kDefaults},
      {"de_DE.UTF-8", kGerman},
      {"de_DE", kGerman},
      {"de_DE@euro", kGerman},
      {"de_DE.ISO-8859-15@euro", kGerman},
      {"de-DE", kGerman},
      {"de_AT.UTF-8", kGerman},
      {"de_LU.UTF-8", kGerman},
      {"fr_FR.UTF-8", kGerman},
      {"fr_BE.UTF-8", kGerman},
      {"it_IT.UTF-8", kGerman},
      {"es_ES.UTF-8", kGerman},
      {"nl_NL.UTF-8", kGerman},
      {"fi_FI.UTF-8", kGerman},
      {"pt_PT.UTF-8", kGerman},
      {"el_GR.UTF-8", kGerman},
      {"sk_SK.UTF-8", kGerman},
      {"hr_HR.UTF-8", kGerman},
      {"lv_LV.UTF-8", kGerman},
      {"ca_ES@valencia", kGerman},
      {"sv_FI.UTF-8", kGerman},
      {"de_CH.UTF-8", {CodePage::Cp437, DateOrder::DMY, DecimalMark::Point}},
      {"fr_CH.UTF-8", {CodePage::Cp437, DateOrder::DMY, DecimalMark::Point}},
      {"de", {CodePage::Cp437, DateOrder::DMY, DecimalMark::Comma}},
      {"pl_PL.UTF-8", {CodePage::Cp437, DateOrder::DMY, DecimalMark::Comma}},
      {"cs_CZ.UTF-8", {CodePage::Cp437, DateOrder::DMY, DecimalMark::Comma}},
      {"da_DK.UTF-8", {CodePage::Cp437, DateOrder::DMY, DecimalMark::Comma}},
      {"nb_NO.UTF-8", {CodePage::Cp437, DateOrder::DMY, DecimalMark::Comma}},
      {"ru_RU.UTF-8", {CodePage::Cp437, DateOrder::DMY, DecimalMark::Comma}},
      {"pt_BR.UTF-8", {CodePage::Cp437, DateOrder::DMY, DecimalMark::Comma}},
      {"es_MX.UTF-8", {CodePage::Cp437, DateOrder::DMY, DecimalMark::Point}},
      {"en_GB.UTF-8", {CodePage::Cp437, DateOrder::DMY, DecimalMark::Point}},
      {"en_AU.UTF-8", {CodePage::Cp437, DateOrder::DMY, DecimalMark::Point}},
      {"en_NZ.UTF-8", {CodePage::Cp437, DateOrder::DMY, DecimalMark::Point}},
      {"en_IE.UTF-8", {CodePage::Cp858, DateOrder::DMY, DecimalMark::Point}},
      {"ga_IE.UTF-8", {CodePage::Cp858, DateOrder::DMY, DecimalMark::Point}},
      {"mt_MT.UTF-8", {CodePage::Cp858, DateOrder::DMY, DecimalMark::Point}},
      // Written year first: the month still comes before the day.
      {"hu_HU.UTF-8", {CodePage::Cp437, DateOrder::MDY, DecimalMark::Comma}},
      {"sv_SE.UTF-8", {CodePage::Cp437, DateOrder::MDY, DecimalMark::Comma}},
      {"fr_CA.UTF-8", {CodePage::Cp437, DateOrder::MDY, DecimalMark::Comma}},
      {"lt_LT.UTF-8", {CodePage::Cp858, DateOrder::MDY, DecimalMark::Comma}},
      {"en_DK.UTF-8", {CodePage::Cp437, DateOrder::MDY, DecimalMark::Comma}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lang);
    // LANG is the only variable set, so it answers for dates, decimal mark and code page alike.
    EXPECT_EQ(Describe(ConventionsOfLocale(Env({{"LANG", c.lang}}))), Describe(c.expected));
  }
}

// LC_TIME decides the order of dates, LC_NUMERIC the decimal mark and LC_MONETARY the code page. A
// non-empty LC_ALL overrides them all, and LANG serves any category that is not set. With LANG at
// en_US and LC_MONETARY at de_DE the result is 858, but still MDY and a point.
TEST(ConventionsOfLocale, LcAllThenEachCategoryThenLang) {
  const struct {
    Variables env;
    Conventions expected;
  } cases[] = {
      {{{"LC_ALL", "C"}, {"LANG", "de_DE.UTF-8"}}, kDefaults},
      {{{"LC_ALL", "de_DE.UTF-8"}, {"LC_TIME", "en_US.UTF-8"}, {"LC_NUMERIC", "C"}}, kGerman},
      {{{"LC_ALL", ""}, {"LANG", "de_DE.UTF-8"}}, kGerman},
      {{{"LANG", "en_US.UTF-8"}, {"LC_TIME", "de_DE.UTF-8"}},
       {CodePage::Cp437, DateOrder::DMY, DecimalMark::Point}},
      {{{"LANG", "en_US.UTF-8"}, {"LC_NUMERIC", "de_DE.UTF-8"}},
       {CodePage::Cp437, DateOrder::MDY, DecimalMark::Comma}},
      {{{"LANG", "en_US.UTF-8"}, {"LC_MONETARY", "de_DE.UTF-8"}},
       {CodePage::Cp858, DateOrder::MDY, DecimalMark::Point}},
      {{{"LANG", "de_DE.UTF-8"}, {"LC_TIME", "C"}, {"LC_NUMERIC", "C"}, {"LC_MONETARY", "C"}},
       kDefaults},
      {{{"LC_TIME", "de_DE.UTF-8"}, {"LC_NUMERIC", "de_DE.UTF-8"}, {"LC_MONETARY", "de_DE.UTF-8"}},
       kGerman},
  };
  for (const auto& c : cases) {
    std::string trace;
    // These cases carry no description, so a failure is labelled with the variables themselves.
    for (const auto& [name, value] : c.env) trace += name + "=" + value + " ";
    SCOPED_TRACE(trace);
    EXPECT_EQ(Describe(ConventionsOfLocale(Env(c.env))), Describe(c.expected));
  }
}

// Only a complete date with dashes is turned round, with a year of two or four digits: "01-06-26"
// is shown as "06.01.26" in day-first books. Month-first books show the stored text unchanged.
TEST(ShownDate, DayFirstBooksShowTheStoredDateWithItsDayFirst) {
  // Built by length, because a literal would end at its first zero byte and give an empty string
  // instead of eight zero bytes.
  const std::string zeros(8, '\0');
  const struct {
    std::string stored, mdy, dmy;
  } cases[] = {
      {"01-06-26", "01-06-26", "06.01.26"},
      {"12-31-99", "12-31-99", "31.12.99"},
      {"12-31-2026", "12-31-2026", "31.12.2026"},
      // A blank, damaged or unwritten date is shown as it is.
      {"        ", "        ", "        "},
      {"", "", ""},
      {"01/06/26", "01/06/26", "01/06/26"},
      {"01-06-2", "01-06-2", "01-06-2"},
      {zeros, zeros, zeros},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    EXPECT_EQ(ShownDate(c.stored, DateOrder::MDY), c.mdy);
    EXPECT_EQ(ShownDate(c.stored, DateOrder::DMY), c.dmy);
  }
}

// The result is month first whatever the typing order: "0601" is stored as "06-01-26" in MDY books
// and as "01-06-26" in DMY books. Anything but four digits that form a real day gives nothing. The
// full year is needed for 29 February: 2000 is a leap year and 1900 is not, though both end in 00.
TEST(StoredDate, TypedDigitsInTheBooksOrderAreARealDayOfTheYear) {
  const struct {
    const char* typed;
    int year;
    std::optional<std::string> mdy, dmy;
  } cases[] = {
      {"0601", 2026, "06-01-26", "01-06-26"},     {"1231", 2026, "12-31-26", std::nullopt},
      {"3112", 2026, std::nullopt, "12-31-26"},   {"1301", 2026, std::nullopt, "01-13-26"},
      {"0113", 2026, "01-13-26", std::nullopt},   {"0229", 2024, "02-29-24", std::nullopt},
      {"2902", 2024, std::nullopt, "02-29-24"},   {"2902", 2026, std::nullopt, std::nullopt},
      {"2902", 2000, std::nullopt, "02-29-00"},   {"2902", 1900, std::nullopt, std::nullopt},
      {"3104", 2026, std::nullopt, std::nullopt}, {"3004", 2026, std::nullopt, "04-30-26"},
      {"0000", 2026, std::nullopt, std::nullopt}, {"0100", 2026, std::nullopt, std::nullopt},
      {"0001", 2026, std::nullopt, std::nullopt}, {"06 1", 2026, std::nullopt, std::nullopt},
      {"061", 2026, std::nullopt, std::nullopt},  {"06012", 2026, std::nullopt, std::nullopt},
      {"0101", 1999, "01-01-99", "01-01-99"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + " in " + std::to_string(c.year));
    EXPECT_EQ(StoredDate(c.typed, c.year, DateOrder::MDY), c.mdy);
    EXPECT_EQ(StoredDate(c.typed, c.year, DateOrder::DMY), c.dmy);
  }
}

TEST(StoredDate, EveryDayTypedInEitherOrderIsShownAsItWasTyped) {
  // One leap year and one ordinary year, so 29 February is tried both as a real day and as one to
  // refuse.
  for (const int year : {2024, 2026}) {
    int days = 0;
    for (int month = 1; month <= 12; ++month) {
      // Runs to 31 in every month on purpose, so that days such as 31 April are typed too and must
      // be refused.
      for (int day = 1; day <= 31; ++day) {
        // Two digits with a leading zero, 6 becoming "06"; right only for 0 to 99, which is why
        // the year is reduced before it is passed.
        auto two = [](int n) { return std::string{char('0' + n / 10), char('0' + n % 10)}; };
        const bool real = day <= DaysInMonth(year, month);
        const std::optional<std::string> mdy =
            StoredDate(two(month) + two(day), year, DateOrder::MDY);
        const std::optional<std::string> dmy =
            StoredDate(two(day) + two(month), year, DateOrder::DMY);
        ASSERT_EQ(mdy.has_value(), real) << year << "-" << month << "-" << day;
        // The same day typed in either order must be stored as the same text, or refused in both.
        // An ASSERT, because both values are dereferenced further down.
        ASSERT_EQ(mdy, dmy);
        if (!real) continue;
        ++days;
        const std::string yy = two(year % 100);
        EXPECT_EQ(*mdy, two(month) + "-" + two(day) + "-" + yy);
        EXPECT_EQ(ShownDate(*dmy, DateOrder::DMY), two(day) + "." + two(month) + "." + yy);
        EXPECT_EQ(ShownDate(*mdy, DateOrder::MDY), *mdy);
      }
    }
    // The loop takes DaysInMonth as its measure of a real day, so the total checks that measure
    // against the known length of the year.
    EXPECT_EQ(days, year == 2024 ? 366 : 365);
  }
}

// Error texts and Describe rely on these names, and each must lead back to the value it came from.
TEST(Conventions, ValueNamesReadBack) {
  for (const DateOrder order : {DateOrder::MDY, DateOrder::DMY})
    EXPECT_EQ(ParseDateOrder(DateOrderName(order)), order);
  for (const DecimalMark mark : {DecimalMark::Point, DecimalMark::Comma})
    EXPECT_EQ(ParseDecimalMark(DecimalMarkName(mark)), mark);
  for (const CodePage page : {CodePage::Cp437, CodePage::Cp858})
    EXPECT_EQ(ParseCodePage(CodePageName(page)), page);
  EXPECT_EQ(ParseDateOrder("Dmy"), DateOrder::DMY);
  EXPECT_EQ(ParseDateOrder("YMD"), std::nullopt);
  EXPECT_EQ(ParseDateOrder(""), std::nullopt);
  // The whole text has to match, so a doubled comma is not taken for a comma.
  EXPECT_EQ(ParseDecimalMark(",,"), std::nullopt);
  EXPECT_EQ(ParseDecimalMark(""), std::nullopt);
}

}  // namespace
}  // namespace coinspring
