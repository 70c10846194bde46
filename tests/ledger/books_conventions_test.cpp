// The conventions of a data directory as the store loads them (its
// COINSPRING.INI under the environment), and COINSPRING.INI as one of the
// books' files: never a report's destination, and a link of it takes its
// folder into the lock.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ledger/books.h"
#include "ledger/books_lock.h"
#include "ledger/conventions_file.h"
#include "ledger/record_file.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"
#include "texts/report_destination.h"

namespace coinspring {
namespace {

namespace fs = std::filesystem;

using Variables = std::map<std::string, std::string>;

// The returned function holds its own copy of the map, so it stays valid after the argument is
// gone, as with the temporary in Env({}). A name missing from the map gives nullopt, which is
// distinct from a variable set to an empty text.
Environment Env(const Variables& vars) {
  return [vars](const std::string& name) -> std::optional<std::string> {
    const auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

// The text goes out byte for byte, so the "\r\n" line ends of a case reach the file as written,
// and no terminating zero is added.
void WriteText(const fs::path& file, const std::string& text) {
  test::WriteBytes(file, std::vector<std::uint8_t>(text.begin(), text.end()));
}

// Each field differs from that of Conventions{} (437, MDY and the point), so a key that the load
// failed to take would show in the comparison.
constexpr Conventions kGerman{CodePage::Cp858, DateOrder::DMY, DecimalMark::Comma};

// Each key is settled by itself. With the German file and COINSPRING_DATES=MDY only the date order
// changes, while 858 and the comma stay. A file that holds just "dates = dmy" leaves the other two
// at their defaults, and the value counts in lower case too.
TEST(LoadConventions, TheFileOfTheDataDirectoryUnderTheEnvironment) {
  const std::string german = "codepage = 858\r\ndates = DMY\r\ndecimal-mark = ,\r\n";
  const struct {
    const char* what;
    // A missing file and an empty one are separate cases, nullopt and "", and both must give the
    // defaults.
    std::optional<std::string> file;  // none: no COINSPRING.INI
    Variables env;
    Conventions expected;
  } cases[] = {
      {"no file", std::nullopt, {}, Conventions{}},
      {"an empty file", "", {}, Conventions{}},
      {"the file", german, {}, kGerman},
      {"one key",
       "# mine\ndates = dmy\n",
       {},
       {CodePage::Cp437, DateOrder::DMY, DecimalMark::Point}},
      {"a variable over the file",
       german,
       {{"COINSPRING_DATES", "MDY"}},
       {CodePage::Cp858, DateOrder::MDY, DecimalMark::Comma}},
      {"every variable over the file",
       german,
       {{"COINSPRING_CODEPAGE", "437"},
        {"COINSPRING_DATES", "MDY"},
        {"COINSPRING_DECIMAL_MARK", "."}},
       Conventions{}},
      {"variables without a file",
       std::nullopt,
       {{"COINSPRING_CODEPAGE", "858"}, {"COINSPRING_DECIMAL_MARK", ","}},
       {CodePage::Cp858, DateOrder::MDY, DecimalMark::Comma}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh directory for each case keeps the file of one case from being read by the next,
    // which matters for the cases that write none.
    test::TempDir dir;
    if (c.file) WriteText(dir / "COINSPRING.INI", *c.file);
    EXPECT_EQ(LoadConventions(SystemFileOps(), dir.path(), Env(c.env)), c.expected);
  }
}

TEST(LoadConventions, AnUnknownKeyOrValueIsAnErrorNamingTheFileAndLine) {
  const struct {
    std::string file;
    Variables env;
    std::string message;
  } cases[] = {
      {"codepage = 858\ndate = DMY\n",
       {},
       "COINSPRING.INI line 2: unknown key \"date\" (the keys are codepage, dates and "
       "decimal-mark)"},
      {"\n\ndecimal-mark = ;\n",
       {},
       "COINSPRING.INI line 3: decimal-mark must be \".\" or \",\", "
       "not \";\""},
      // A variable does not mend the file: the file is read first.
      {"dates = YMD\n",
       {{"COINSPRING_DATES", "DMY"}},
       "COINSPRING.INI line 1: dates must be MDY or DMY, not \"YMD\""},
      // A good file and a variable that names nothing.
      {"dates = DMY\n",
       {{"COINSPRING_DECIMAL_MARK", "comma"}},
       "COINSPRING_DECIMAL_MARK must be \".\" or \",\", not \"comma\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    test::TempDir dir;
    WriteText(dir / "COINSPRING.INI", c.file);
    try {
      LoadConventions(SystemFileOps(), dir.path(), Env(c.env));
      // Reached only if the load returned without throwing. The failure is recorded and the loop
      // goes on to the other cases.
      ADD_FAILURE() << "taken";
    } catch (const ConventionsError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

TEST(LoadConventions, AFileThatCannotBeReadIsAStoreErrorNamingIt) {
  test::TempDir dir;
  // A folder under the file's name exists but has no text to read, so it must not pass for a
  // missing file, which would quietly give the defaults.
  fs::create_directory(dir / "COINSPRING.INI");
  try {
    LoadConventions(SystemFileOps(), dir.path(), Env({}));
    ADD_FAILURE() << "a folder was read as a file";
  } catch (const StoreError& e) {
    EXPECT_EQ(e.path(), dir / "COINSPRING.INI");
  }
}

TEST(Books, TheConventionsFileLivesInTheDataDirectory) {
  const Books books{"/data/books", 2026};
  EXPECT_EQ(books.conventionsPath(), fs::path("/data/books/COINSPRING.INI"));
  EXPECT_EQ(books.conventions, Conventions{});
}

TEST(BooksFileName, TheConventionsFileIsOneOfTheBooks) {
  for (const char* name : {"COINSPRING.INI", "coinspring.ini", "Coinspring.Ini"})
    EXPECT_TRUE(IsBooksFileName(name)) << name;
  // Near misses: a suffix after the full name, no extension, another stem, and a stem one letter
  // short.
  for (const char* name : {"COINSPRING.INI.txt", "COINSPRING", "OTHER.INI", "COINSPRIN.INI"})
    EXPECT_FALSE(IsBooksFileName(name)) << name;
}

TEST(ReportDestination, NoReportGoesIntoTheConventionsFile) {
  test::TempDir dir, other;
  const std::string text = "dates = DMY\n";
  WriteText(dir / "COINSPRING.INI", text);
  // Neither link bears the books' name, so only the file they lead to can give them away. The hard
  // link needs both temporary directories on one file system.
  fs::create_symlink(dir / "COINSPRING.INI", other / "settings-link.txt");
  fs::create_hard_link(dir / "COINSPRING.INI", other / "settings-copy.txt");
  // The bare names are relative paths, in both cases of letters. The COINSPRING.INI in the other
  // folder does not exist, so it has to be refused by its name alone.
  for (const fs::path& file :
       {fs::path("COINSPRING.INI"), fs::path("coinspring.ini"), dir / "COINSPRING.INI",
        other / "COINSPRING.INI", other / "settings-link.txt", other / "settings-copy.txt"}) {
    SCOPED_TRACE(file.string());
    try {
      CheckReportFile(SystemFileOps(), dir.path(), file);
      ADD_FAILURE() << "taken for a report";
    } catch (const StoreError& e) {
      EXPECT_EQ(std::string(e.what()), kReportIntoDataFile);
    }
  }
  // A refusal must come before anything is written: the settings keep their bytes, and the check
  // leaves no new file in the other folder.
  EXPECT_EQ(test::ReadBytes(dir / "COINSPRING.INI"),
            std::vector<std::uint8_t>(text.begin(), text.end()));
  EXPECT_FALSE(fs::exists(other / "COINSPRING.INI"));
}

// The setup screen rewrites the file beside the target of its link: that
// folder is locked with the books.
TEST(BooksLock, AConventionsFileLinkedElsewhereTakesItsFolderIntoTheLock) {
  test::TempDir books, synced;
  // The target's own name is not one of the books'; the folder counts because the link in the data
  // directory is named COINSPRING.INI.
  WriteText(synced / "books.ini", "codepage = 858\n");
  fs::create_symlink(synced / "books.ini", books / "COINSPRING.INI");
  const std::vector<fs::path> folders = LinkedFolders(SystemFileOps(), books.path());
  // An ASSERT, because the next line indexes the first element and must not run on an empty list.
  ASSERT_EQ(folders.size(), 1u);
  // Both sides are made canonical, so that a temporary path spelled through a link still compares
  // equal.
  EXPECT_EQ(fs::canonical(folders[0]), fs::canonical(synced.path()));
}

}  // namespace
}  // namespace coinspring
