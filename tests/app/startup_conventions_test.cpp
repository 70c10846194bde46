// The conventions a run starts with: COINSPRING.INI under the environment's
// overrides, and on the first start in a new folder the user's locale.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "app/startup.h"
#include "ledger/conventions_file.h"
#include "ledger/personal_record.h"
#include "ledger/record_file.h"
#include "support/file_bytes.h"
#include "support/fixed_clock.h"
#include "support/memory_console.h"
#include "support/temp_dir.h"

namespace coinspring {
namespace {

// Byte 0xD5 is the euro sign in code page 858 only; code page 437 has a box-drawing character
// there, so the value makes sense only next to Cp858.
constexpr std::uint8_t kEuro858 = 0xD5;

// The map is moved into the lambda, so the returned Environment owns its variables and can outlive
// the argument. A name missing from the map gives nullopt (unset), which is not the same as a name
// set to the empty string; the last locale of ALocaleOfTheDefaultConventionsWritesNoFile is such a
// set but empty LANG.
Environment EnvOf(std::map<std::string, std::string> vars) {
  return [vars = std::move(vars)](const std::string& name) -> std::optional<std::string> {
    const auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

std::string TextOf(const std::filesystem::path& file) {
  const std::vector<std::uint8_t> bytes = test::ReadBytes(file);
  return std::string(bytes.begin(), bytes.end());
}

class StartConventionsTest : public ::testing::Test {
 protected:
  std::filesystem::path ini() const { return dir.path() / "COINSPRING.INI"; }
  // Hands over the given variables as the whole environment. Calls in one test share the folder,
  // so a file written by one start is met by the next.
  StartConventions Start(std::map<std::string, std::string> env) {
    return StartingConventions(SystemFileOps(), dir.path(), EnvOf(std::move(env)));
  }
  test::TempDir dir;
};

TEST_F(StartConventionsTest, ANewFolderTakesTheLocaleAndKeepsItInTheFile) {
  // The second case sets both variables: LC_ALL wins, since en_US alone would give the defaults.
  // The fourth shows that the region counts and not just the language: de_DE takes code page 858,
  // the comma and the euro, while de_CH keeps 437, the point and '$'.
  struct Case {
    std::map<std::string, std::string> env;
    Conventions conventions;
    std::uint8_t currency;
  } const cases[] = {
      {{{"LANG", "de_DE.UTF-8"}}, {CodePage::Cp858, DateOrder::DMY, DecimalMark::Comma}, kEuro858},
      {{{"LANG", "en_US.UTF-8"}, {"LC_ALL", "fr_FR.UTF-8"}},
       {CodePage::Cp858, DateOrder::DMY, DecimalMark::Comma},
       kEuro858},
      {{{"LANG", "en_GB.UTF-8"}}, {CodePage::Cp437, DateOrder::DMY, DecimalMark::Point}, '$'},
      {{{"LANG", "de_CH.UTF-8"}}, {CodePage::Cp437, DateOrder::DMY, DecimalMark::Point}, '$'},
  };
  for (const Case& c : cases) {
    // The map is sorted by name and LANG comes before LC_ALL, so the second case is traced as
    // en_US.UTF-8.
    SCOPED_TRACE(c.env.begin()->second);
    // Every case needs a folder of its own: the COINSPRING.INI of the case before would make this
    // one an existing folder, and the locale would not be asked.
    test::TempDir folder;
    const StartConventions start =
        StartingConventions(SystemFileOps(), folder.path(), EnvOf(c.env));
    EXPECT_EQ(start.conventions, c.conventions);
    EXPECT_EQ(start.newSettingsCurrency, c.currency);
    // The file holds what the locale gave: the next start reads it.
    const ConventionsSettings kept =
        ReadConventionsFile(SystemFileOps(), folder.path() / "COINSPRING.INI");
    // The currency is not among the file's settings; it is handed on in newSettingsCurrency for
    // the personal record.
    EXPECT_EQ(kept, (ConventionsSettings{c.conventions.codePage, c.conventions.dates,
                                         c.conventions.decimalMark}));
    EXPECT_EQ(test::Names(folder.path()), std::vector<std::string>{"COINSPRING.INI"});
  }
}

TEST_F(StartConventionsTest, ALocaleOfTheDefaultConventionsWritesNoFile) {
  // The locales can share one folder because none may leave a file behind; the last check in the
  // loop also makes sure that the next locale starts in a new folder again.
  for (const char* locale : {"C", "POSIX", "C.UTF-8", "en_US.UTF-8", ""}) {
    SCOPED_TRACE(locale);
    const StartConventions start = Start({{"LANG", locale}});
    EXPECT_EQ(start.conventions, Conventions{});
    EXPECT_EQ(start.newSettingsCurrency, '$');
    EXPECT_TRUE(test::Names(dir.path()).empty());
  }
}

TEST_F(StartConventionsTest, AnExistingFolderIsNeverChangedByTheLocale) {
  // Each one of the books' files makes the folder an existing one: a
  // settings file deleted to forget a passcode too.
  for (const char* name : {"PERSONAL.DAT", "2026CWL.DAT", "2019cats.dat", "personal.dat.damaged"}) {
    SCOPED_TRACE(name);
    test::TempDir folder;
    // An empty file is enough: the name alone marks the folder as an existing one, in lower case
    // or with a further ending too.
    test::WriteBytes(folder.path() / name, {});
    const StartConventions start =
        StartingConventions(SystemFileOps(), folder.path(), EnvOf({{"LANG", "de_DE.UTF-8"}}));
    // In a new folder de_DE gives code page 858, DMY and the comma, so the defaults here show that
    // the locale was passed over.
    EXPECT_EQ(start.conventions, Conventions{});
    EXPECT_EQ(start.newSettingsCurrency, '$');
    EXPECT_EQ(test::Names(folder.path()), std::vector<std::string>{name});
  }
}

TEST_F(StartConventionsTest, TheFileIsReadAndTheEnvironmentWinsForOneRun) {
  const std::string text = "# my books\ndates = DMY\ndecimal-mark = ,\ncodepage = 858\n";
  test::WriteBytes(ini(), std::vector<std::uint8_t>(text.begin(), text.end()));
  // LANG asks for the defaults here, so this result can only come from the file.
  EXPECT_EQ(Start({{"LANG", "en_US.UTF-8"}}).conventions,
            (Conventions{CodePage::Cp858, DateOrder::DMY, DecimalMark::Comma}));
  // Each variable replaces one key and leaves the others to the file: the code page stays 858. The
  // value is accepted in lower case.
  EXPECT_EQ(Start({{"COINSPRING_DATES", "mdy"}, {"COINSPRING_DECIMAL_MARK", "."}}).conventions,
            (Conventions{CodePage::Cp858, DateOrder::MDY, DecimalMark::Point}));
  EXPECT_EQ(Start({{"COINSPRING_CODEPAGE", "437"}}).conventions,
            (Conventions{CodePage::Cp437, DateOrder::DMY, DecimalMark::Comma}));
  EXPECT_EQ(TextOf(ini()), text);  // the file stays as it was
}

TEST_F(StartConventionsTest, AnUnknownKeyOrValueKeepsTheProgramFromStarting) {
  struct Case {
    const char* text;
    std::map<std::string, std::string> env;
    const char* message;
  } const cases[] = {
      {"dates = DMY\ndate = DMY\n",
       {},
       "COINSPRING.INI line 2: unknown key \"date\" (the keys are codepage, dates and "
       "decimal-mark)"},
      {"codepage = 850\n", {}, "COINSPRING.INI line 1: codepage must be 437 or 858, not \"850\""},
      {"", {{"COINSPRING_DATES", "YMD"}}, "COINSPRING_DATES must be MDY or DMY, not \"YMD\""},
      {"", {{"COINSPRING_CODEPAGE", "850"}}, "COINSPRING_CODEPAGE must be 437 or 858, not \"850\""},
  };
  // Where the text is empty, the file is empty too and gives no error, so the message must come
  // from the variable. Messages about the file count lines from 1.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const std::string text = c.text;
    test::WriteBytes(ini(), std::vector<std::uint8_t>(text.begin(), text.end()));
    try {
      Start(c.env);
      // Reached only if Start accepted the bad setting; without this line such a case would pass
      // silently.
      ADD_FAILURE() << "no error";
    } catch (const ConventionsError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
    EXPECT_EQ(TextOf(ini()), text);
  }
}

TEST_F(StartConventionsTest, TheFirstRunMakesTheSettingsWithTheEuroAndShowsTheBooksConventions) {
  // Both runs below get this one result, as asking again would find the folder no longer new.
  const StartConventions start = Start({{"LANG", "de_DE.UTF-8"}});
  // The clock's date is month first: January 6, shown as 06.01.2027 under DMY with points.
  FixedClock clock{"01-06-2027"};
  {
    // The script runs out at the reminders.
    MemoryConsole console;
    // With no keys scripted, the first wait for a key throws and leaves the screen as it was for
    // the checks below.
    EXPECT_THROW(RunProgram(console, clock, SystemFileOps(), dir.path(), {}, start),
                 ScriptExhausted);
    EXPECT_EQ(console.codePage(), CodePage::Cp858);
    EXPECT_EQ(console.text(17, 13, 22), " Today is: 06.01.2027 ");
    EXPECT_EQ(console.text(6, 14, 10), "00.00.0000");
  }
  MemoryConsole console;
  console.press(Key::Char('x'));                  // clears the reminders
  console.press({Key::Char(27), Key::Char(13)});  // quit, confirmed
  EXPECT_EQ(RunProgram(console, clock, SystemFileOps(), dir.path(), {}, start).status, 0);
  EXPECT_EQ(ReadPersonalRecord(SystemFileOps(), dir.path() / "PERSONAL.DAT").currency(), kEuro858);
  // The reminder's date is kept as the settings file holds dates.
  EXPECT_EQ(ReadPersonalRecord(SystemFileOps(), dir.path() / "PERSONAL.DAT").reminderDate(1),
            "00-00-0000");
}

}  // namespace
}  // namespace coinspring
