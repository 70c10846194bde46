// COINSPRING.INI: what its text sets, what is refused (with the file and
// line), and its rewrite, which keeps the user's lines and is durable.
#include "ledger/conventions_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "ledger/record_file.h"
#include "support/faulty_file_ops.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"

namespace coinspring {
namespace {

using test::FileOp;

// The settings text is tested first as plain strings, through ParseConventionsText and
// ConventionsFileText, and then on disk, through ReadConventionsFile and WriteConventionsFile in a
// fixture with a folder of its own. Refused text goes to both string functions, which must answer
// alike, and rewritten text is parsed and rewritten again, so that reader and writer are held to
// the same format. The disk tests add what strings cannot show: a missing file, a folder in its
// place, a failed sync and the order of the system calls.
const ConventionsSettings kNone{};
// The same three values in two types: parsing yields settings in which each key may be absent,
// while a rewrite takes conventions in which each key has a value.
const ConventionsSettings kGermanSettings{CodePage::Cp858, DateOrder::DMY, DecimalMark::Comma};
constexpr Conventions kGerman{CodePage::Cp858, DateOrder::DMY, DecimalMark::Comma};

// A key the text does not name stays empty here instead of taking a default. Key names and date
// orders are read in either case, blanks around them are dropped, and # starts a comment even
// directly after a value, which is why the 999 in a commented line does no harm. The last line
// needs no line end, and a leading UTF-8 byte order mark is skipped.
TEST(ConventionsFile, WhatTheTextSets) {
  const struct {
    const char* text;
    ConventionsSettings expected;
  } cases[] = {
      {"", kNone},
      {"# nothing but comments\n\n   \n\t\n#codepage = 999\n", kNone},
      {"codepage = 858\ndates = DMY\ndecimal-mark = ,\n", kGermanSettings},
      {"decimal-mark=,\r\ncodepage=858\r\nDates=dmy\r\n", kGermanSettings},
      {"  DATES\t=  DMY   # day first\n", {std::nullopt, DateOrder::DMY, std::nullopt}},
      {"decimal-mark = ,", {std::nullopt, std::nullopt, DecimalMark::Comma}},
      {"decimal-mark = ,# the comma\n", {std::nullopt, std::nullopt, DecimalMark::Comma}},
      {"\xEF\xBB\xBF"
       "codepage = 858\n",
       {CodePage::Cp858, std::nullopt, std::nullopt}},
      {"dates = MDY\ncodepage = 437\ndecimal-mark = .\n",
       {CodePage::Cp437, DateOrder::MDY, DecimalMark::Point}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseConventionsText(c.text, "COINSPRING.INI"), c.expected);
  }
}

TEST(ConventionsFile, ABadLineIsToldWithTheFileAndTheLine) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"dates = YMD\n", "COINSPRING.INI line 1: dates must be MDY or DMY, not \"YMD\""},
      {"# mine\n\ndate = DMY\n",
       "COINSPRING.INI line 3: unknown key \"date\" (the keys are codepage, dates and "
       "decimal-mark)"},
      {"codepage = 850\r\n", "COINSPRING.INI line 1: codepage must be 437 or 858, not \"850\""},
      {"codepage = 858 858\n",
       "COINSPRING.INI line 1: codepage must be 437 or 858, not \"858 858\""},
      {"decimal-mark = ;\n",
       "COINSPRING.INI line 1: decimal-mark must be \".\" or \",\", not \";\""},
      {"decimal-mark =\n", "COINSPRING.INI line 1: decimal-mark must be \".\" or \",\", not \"\""},
      {"dates = # DMY\n", "COINSPRING.INI line 1: dates must be MDY or DMY, not \"\""},
      {"dates = D\x01MY\n", "COINSPRING.INI line 1: dates must be MDY or DMY, not \"D\\x01MY\""},
      {"dates = DMY\ncodepage = 858\nDates = MDY\n",
       "COINSPRING.INI line 3: dates is set again (first on line 1)"},
      {"\r\n\r\ncodepage: 858\r\n",
       "COINSPRING.INI line 3: not a setting (a line is \"key = value\"): \"codepage: 858\""},
      {"= DMY\n",
       "COINSPRING.INI line 1: unknown key \"\" (the keys are codepage, dates and decimal-mark)"},
      {"dates = DMY\n\x7F"
       "ELF\x02\x01\n",
       "COINSPRING.INI line 2: not a setting (a line is \"key = value\"): \"\\x7FELF\\x02\\x01\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      ParseConventionsText(c.text, "COINSPRING.INI");
      // ADD_FAILURE records the missing exception but does not leave the test, so the remaining
      // cases still run.
      ADD_FAILURE() << "no ConventionsError";
    } catch (const ConventionsError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
    // The rewrite refuses the same text with the same words.
    try {
      ConventionsFileText(c.text, kGerman, "COINSPRING.INI");
      ADD_FAILURE() << "no ConventionsError";
    } catch (const ConventionsError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

// A key already present gets its new value where it stands; missing keys are appended in the order
// codepage, dates, decimal-mark. Appended lines take the line end the text already uses, CR LF in
// the first case. A last line without a line end is given one first, or the added key would run
// into its value.
TEST(ConventionsFile, TheRewriteKeepsTheUsersLinesAndAddsTheMissingKeys) {
  const struct {
    const char* what;
    const char* current;
    const char* expected;
  } cases[] = {
      {"values in place, spacing, case, comments and CR LF kept",
       "# my books\r\nDates =  MDY   # day or month?\r\n\r\ncodepage=437\r\n",
       "# my books\r\nDates =  DMY   # day or month?\r\n\r\ncodepage=858\r\ndecimal-mark = ,\r\n"},
      {"keys in any order", "decimal-mark = .\ndates = mdy\ncodepage = 437\n",
       "decimal-mark = ,\ndates = DMY\ncodepage = 858\n"},
      {"no line end after the last line", "dates = MDY",
       "dates = DMY\ncodepage = 858\ndecimal-mark = ,\n"},
      {"a comment alone", "# mine", "# mine\ncodepage = 858\ndates = DMY\ndecimal-mark = ,\n"},
      {"a byte order mark kept",
       "\xEF\xBB\xBF"
       "dates = MDY\n",
       "\xEF\xBB\xBF"
       "dates = DMY\ncodepage = 858\ndecimal-mark = ,\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string text = ConventionsFileText(c.current, kGerman, "COINSPRING.INI");
    EXPECT_EQ(text, c.expected);
    // The same result for every case, because kGerman gives all three keys a value whatever the
    // text held before.
    EXPECT_EQ(ParseConventionsText(text, "COINSPRING.INI"), kGermanSettings);
    // Written again with what it holds, the text stays as it is.
    EXPECT_EQ(ConventionsFileText(text, kGerman, "COINSPRING.INI"), text);
  }
}

TEST(ConventionsFile, ANewFileSaysWhatTheKeysMean) {
  // The defaults are tried as well: they too must be written out, since a key left out would read
  // back empty and fail the comparisons below.
  for (const Conventions& c : {Conventions{}, kGerman}) {
    const std::string text = ConventionsFileText("", c, "COINSPRING.INI");
    EXPECT_EQ(text.substr(0, 1), "#");
    EXPECT_NE(text.find("858"), std::string::npos);
    EXPECT_NE(text.find("DD.MM.YY"), std::string::npos);
    const ConventionsSettings read = ParseConventionsText(text, "COINSPRING.INI");
    EXPECT_EQ(read.codePage, c.codePage);
    EXPECT_EQ(read.dates, c.dates);
    EXPECT_EQ(read.decimalMark, c.decimalMark);
  }
}

// Gives each test its own folder and the path of a settings file that does not exist until the
// test makes it. Content and Put bypass the functions under test, so the bytes on disk are
// compared exactly, line ends included.
class ConventionsFileOnDisk : public ::testing::Test {
 protected:
  test::TempDir dir;
  // Initialised from dir, so it must stay declared after it.
  std::filesystem::path file = dir / std::string(kConventionsFileName);

  std::string Content() const {
    const std::vector<std::uint8_t> bytes = test::ReadBytes(file);
    return std::string(bytes.begin(), bytes.end());
  }
  void Put(const std::string& text) const {
    test::WriteBytes(file, std::vector<std::uint8_t>(text.begin(), text.end()));
  }
};

TEST_F(ConventionsFileOnDisk, AMissingFileSetsNothingAndIsNotMade) {
  EXPECT_EQ(ReadConventionsFile(SystemFileOps(), file), kNone);
  // The whole folder is listed, so a work file left behind by the read would show up too.
  EXPECT_EQ(test::Names(dir.path()), std::vector<std::string>{});
}

// Something that exists but cannot be read must not pass for a missing file, or a run would go on
// as if nothing were set.
TEST_F(ConventionsFileOnDisk, AFolderOfItsNameIsAStoreFailureNotAnEmptyFile) {
  std::filesystem::create_directory(file);
  try {
    ReadConventionsFile(SystemFileOps(), file);
    FAIL() << "no StoreError";
  } catch (const StoreError& e) {
    EXPECT_EQ(e.what(), std::string(kAccessError));
    EXPECT_EQ(e.path(), file);
  }
  EXPECT_THROW(WriteConventionsFile(SystemFileOps(), file, kGerman), StoreError);
  EXPECT_TRUE(std::filesystem::is_directory(file));
}

TEST_F(ConventionsFileOnDisk, ErrorsNameTheFileByItsName) {
  Put("# set by hand\ndates = YMD\n");
  try {
    ReadConventionsFile(SystemFileOps(), file);
    FAIL() << "no ConventionsError";
  } catch (const ConventionsError& e) {
    // The file is passed as a full path, yet the message starts with its last part only.
    EXPECT_STREQ(e.what(), "COINSPRING.INI line 2: dates must be MDY or DMY, not \"YMD\"");
  }
}

TEST_F(ConventionsFileOnDisk, WrittenThroughTheDurableRewriteAndReadBack) {
  Put("# keep me\ndates = MDY\n");
  test::FaultyFileOps files;
  WriteConventionsFile(files, file, kGerman);
  EXPECT_EQ(Content(), "# keep me\ndates = DMY\ncodepage = 858\ndecimal-mark = ,\n");
  EXPECT_EQ(ReadConventionsFile(files, file), kGermanSettings);
  EXPECT_EQ(test::Names(dir.path()), std::vector<std::string>{"COINSPRING.INI"});
  // The work file beside it is written and synced before it takes the
  // name, and the folder is synced after.
  const std::string work(kConventionsWorkFile);
  std::vector<std::string> trace = files.Trace(
      dir.path(), {FileOp::PWrite, FileOp::FSync, FileOp::Rename, FileOp::SyncDirectory});
  const std::vector<std::string> expected{"PWrite " + work, "FSync " + work,
                                          "Rename " + work + " -> COINSPRING.INI",
                                          "SyncDirectory ."};
  // Guards the erase below, which steps back four entries from the end and would pass the
  // beginning of a shorter trace.
  ASSERT_GE(trace.size(), expected.size());
  // Only the last four calls are compared. The read above comes after the write, so a read that
  // wrote or synced anything would shift them and fail the test.
  trace.erase(trace.begin(), trace.end() - static_cast<std::ptrdiff_t>(expected.size()));
  EXPECT_EQ(trace, expected);
}

TEST_F(ConventionsFileOnDisk, AFailedWriteLeavesTheFileAsItWas) {
  const std::string before = "dates = MDY # mine\n";
  Put(before);
  test::FaultyFileOps files;
  // The work file is synced before it is renamed, so a failure here comes while the old file still
  // has its name. The listing below checks that the work file is removed as well.
  files.Fail(FileOp::FSync, 1, EIO);
  EXPECT_THROW(WriteConventionsFile(files, file, kGerman), StoreError);
  EXPECT_EQ(Content(), before);
  EXPECT_EQ(test::Names(dir.path()), std::vector<std::string>{"COINSPRING.INI"});
}

// The rewrite parses the current text before it changes anything, so the unknown key currency
// stops it with a ConventionsError and the user's line survives.
TEST_F(ConventionsFileOnDisk, AFileThatDoesNotReadIsNotWrittenOver) {
  const std::string before = "dates = MDY\ncurrency = EUR\n";
  Put(before);
  EXPECT_THROW(WriteConventionsFile(SystemFileOps(), file, kGerman), ConventionsError);
  EXPECT_EQ(Content(), before);
}

TEST_F(ConventionsFileOnDisk, ANewFileIsMadeWhole) {
  WriteConventionsFile(SystemFileOps(), file, kGerman);
  EXPECT_EQ(ReadConventionsFile(SystemFileOps(), file), kGermanSettings);
  // With no file to start from, the written text opens with its explanatory comment.
  EXPECT_EQ(Content().substr(0, 2), "# ");
  EXPECT_EQ(test::Names(dir.path()), std::vector<std::string>{"COINSPRING.INI"});
}

}  // namespace
}  // namespace coinspring
