/*
 * Drives the year dialog with scripted keys and checks the session, the screen and the year's
 * files afterwards. Arrows pick a year, Enter looks at its category file, and an empty one brings
 * the offer to copy the categories in use, answered with Y or N. The dialog is run directly, or
 * from the main screen with F9 where the screen after the switch matters. Several tests run it
 * twice, first with a script that stops early so that the picture can be read, then with the full
 * one; files and session carry over between the runs.
 */
#include "app/year_selection.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <vector>

#include "app/main_screen.h"
#include "ledger/record_file.h"
#include "support/test_session.h"

namespace coinspring {
namespace {

using test::Entry;
using test::FileOp;
using test::SessionTest;

namespace fs = std::filesystem;

class YearSelectionTest : public SessionTest {
 protected:
  YearSelectionTest() {
    WriteCategories({{"FO", "Food            "}, {"SA", "Salary          "}});
    WriteLedger({Entry("03-01-26", "FO", -500, "bread")});
  }

  Key Up() const { return Ext(scan::Up); }
  Key Down() const { return Ext(scan::Down); }

  fs::path Path(const std::string& name) const { return dir.path() / name; }

  // True when the dialog ended by itself, false when it still waited for a key after the script's
  // last one. False leaves the dialog on the screen to be read. True does not mean that the year
  // changed: a failed look at a year ends the dialog as well.
  bool Select() {
    try {
      SelectYear(session);
      return true;
    } catch (const ScriptExhausted&) {
      return false;
    }
  }
};

TEST_F(YearSelectionTest, TheDialogStartsAtTheCurrentYear) {
  ASSERT_FALSE(Select());
  const ColorTable& colors = canvas().colors;
  // Characters 201 and 188 are the top left and bottom right corners of a double-line frame in
  // code page 437, so the box covers rows 12 to 15 and columns 18 to 54.
  EXPECT_EQ(console.cell(12, 18).ch, 201);
  EXPECT_EQ(console.cell(15, 54).ch, 188);
  EXPECT_EQ(console.cell(16, 19).ch, 0);  // no shadow
  EXPECT_EQ(console.text(13, 25, 23), " Look at year ->  2026 ");
  EXPECT_EQ(console.text(15, 25, 24), " (use arrows to select) ");
  EXPECT_EQ(Fg(13, 26), colors[kInfoBoxFg]);
  EXPECT_EQ(Bg(13, 26), colors[kInfoBoxBg]);

  // The year in use plays no part: the current year is the system date's.
  session.year = 2020;
  // From 2026 the keys give 2027, 2028, no change for x, then 2027. Starting from the session's
  // 2020 they would have ended at 2021.
  console.press({Up(), Up(), Ch('x'), Down()});
  ASSERT_FALSE(Select());
  EXPECT_EQ(console.text(13, 25, 23), " Look at year ->  2027 ");
}

TEST_F(YearSelectionTest, EnterOnTheCurrentYearStaysOnItsFiles) {
  const auto categories = FileBytes("2026CATS.DAT");
  console.press(kEnter);
  EXPECT_TRUE(Select());
  EXPECT_EQ(console.pendingKeys(), 0u);
  EXPECT_EQ(session.year, 2026);
  // The pair of zeros means that the text is not on the screen. The fixture's categories for 2026
  // are what keeps the offer away.
  EXPECT_EQ(console.find("create new data files?"), (std::pair<int, int>{0, 0}));
  EXPECT_EQ(FileBytes("2026CATS.DAT"), categories);
}

TEST_F(YearSelectionTest, AYearWithCategoriesIsSwitchedToAtOnce) {
  session.year = 2020;
  // The clock stands in 2026, so Enter alone leaves 2020.
  console.press(kEnter);
  EXPECT_TRUE(Select());
  EXPECT_EQ(session.year, 2026);
  EXPECT_EQ(session.ledgerFile(), "2026CWL.DAT");
  EXPECT_EQ(session.categoryFile(), "2026CATS.DAT");

  // A year that has categories but no ledger yet gets an empty one.
  ReplaceCategories(files, Path("2025CATS.DAT"), std::vector<CategoryRecord>{{"FO", "Food"}},
                    "tempkeys.$$$");
  // Only the category file decides about the offer; the missing ledger is made without a question.
  console.press({Down(), kEnter});
  EXPECT_TRUE(Select());
  EXPECT_EQ(session.year, 2025);
  ASSERT_TRUE(fs::exists(Path("2025CWL.DAT")));
  EXPECT_EQ(fs::file_size(Path("2025CWL.DAT")), 0u);
}

TEST_F(YearSelectionTest, UpEnterYCopiesTheCategoriesToTheNextYear) {
  // From F9 on the main screen: the next year's category file is a copy of
  // this year's, and the main screen shows no records for the next year.
  const auto categories = FileBytes("2026CATS.DAT");
  console.press({Ext(scan::F9), Up(), kEnter});
  ASSERT_THROW(MainScreen(session), ScriptExhausted);
  EXPECT_EQ(console.text(13, 22, 28), "you have no records for 2027");
  EXPECT_EQ(console.text(14, 22, 28), "create new data files? (y/n)");
  EXPECT_EQ(fs::file_size(Path("2027CATS.DAT")), 0u);  // looking at the year made it

  // The run before stopped at the offer, so 2026 is still in use. The empty 2027 file it left
  // behind does not count as having categories: the offer comes again.
  console.press({Ext(scan::F9), Up(), kEnter, Ch('y')});
  ASSERT_THROW(MainScreen(session), ScriptExhausted);
  EXPECT_EQ(session.year, 2027);
  EXPECT_EQ(FileBytes("2027CATS.DAT"), categories);
  EXPECT_EQ(fs::file_size(Path("2027CWL.DAT")), 0u);
  EXPECT_EQ(console.text(24, 8, 36), " 0  2027 records for all categories ");
  EXPECT_FALSE(fs::exists(Path("tempyear.$$$")));
}

TEST_F(YearSelectionTest, AnEmptyCategoryFileBringsTheOfferWhateverTheLedgerHolds) {
  // The reverse of a year with categories and no ledger: here the ledger holds a record and the
  // category file is empty.
  ReplaceLedger(files, Path("2025CWL.DAT"), std::vector{Entry("05-01-25", "FO", -100, "old")},
                "temp.$$$");
  ReplaceCategories(files, Path("2025CATS.DAT"), {}, "tempkeys.$$$");
  console.press({Down(), kEnter});
  ASSERT_FALSE(Select());
  EXPECT_EQ(console.text(13, 22, 28), "you have no records for 2025");

  // Y: the categories in use are copied; the ledger stays as it is.
  const auto ledger = FileBytes("2025CWL.DAT");
  console.press({Down(), kEnter, Ch('Y')});
  EXPECT_TRUE(Select());
  EXPECT_EQ(session.year, 2025);
  EXPECT_EQ(FileBytes("2025CATS.DAT"), FileBytes("2026CATS.DAT"));
  EXPECT_EQ(FileBytes("2025CWL.DAT"), ledger);
}

TEST_F(YearSelectionTest, TheCopyIsMadeFromTheFileInUseBeforeTheFirstEnter) {
  const auto categories = FileBytes("2026CATS.DAT");
  // Down, Enter, a key other than Y or N (back at 2025), Enter, Y.
  console.press({Down(), kEnter, Ch('x')});
  ASSERT_FALSE(Select());
  EXPECT_EQ(console.text(13, 25, 23), " Look at year ->  2025 ");
  EXPECT_EQ(console.find("create new data files?"), (std::pair<int, int>{0, 0}));
  EXPECT_EQ(session.year, 2026);  // the files in use stay

  // By the second Enter the dialog has already looked at 2025. The source must still be 2026's
  // file; copying from the year looked at would give an empty one.
  console.press({Down(), kEnter, Ch('x'), kEnter, Ch('Y')});
  EXPECT_TRUE(Select());
  EXPECT_EQ(session.year, 2025);
  EXPECT_EQ(FileBytes("2025CATS.DAT"), categories);
}

TEST_F(YearSelectionTest, NGoesBackToTheCurrentYear) {
  console.press({Down(), Down(), kEnter, Ch('n')});
  ASSERT_FALSE(Select());
  EXPECT_EQ(console.text(13, 25, 23), " Look at year ->  2026 ");
  EXPECT_EQ(session.year, 2026);
  // The declined year keeps an empty category file; choosing it again offers again.
  EXPECT_EQ(fs::file_size(Path("2024CATS.DAT")), 0u);

  // N returns to 2026, so two more Downs reach 2024 again; had the dialog stayed at 2024, they
  // would have led to 2022.
  console.press({Down(), Down(), kEnter, Ch('N'), Down(), Down(), kEnter});
  ASSERT_FALSE(Select());
  EXPECT_EQ(console.text(13, 22, 28), "you have no records for 2024");

  // Enter right after N takes the current year, which has categories, so the dialog ends there.
  console.press({Down(), Down(), kEnter, Ch('N'), kEnter});
  EXPECT_TRUE(Select());
  EXPECT_EQ(session.year, 2026);
  EXPECT_EQ(fs::file_size(Path("2024CATS.DAT")), 0u);
}

TEST_F(YearSelectionTest, TheYearKeepsFourDigits) {
  clock.set("01-01-9999");
  session.year = 9999;
  // The fixture's categories belong to 2026. Year 9999 needs its own, or Enter would bring the
  // offer instead of ending the dialog.
  WriteCategories({{"FO", "Food            "}});
  console.press({Up(), Up(), kEnter});
  EXPECT_TRUE(Select());
  // One bell for each Up that would have led to 10000.
  EXPECT_EQ(console.beeps(), 2);
  EXPECT_EQ(session.year, 9999);
  EXPECT_FALSE(fs::exists(Path("10000CATS.DAT")));

  clock.set("01-01-1000");
  session.year = 1000;
  WriteCategories({{"FO", "Food            "}});
  console.press({Down(), kEnter});
  EXPECT_TRUE(Select());
  // The console goes on counting from the first half: two bells there and one here for the Down
  // below 1000.
  EXPECT_EQ(console.beeps(), 3);
  EXPECT_EQ(session.year, 1000);
  EXPECT_FALSE(fs::exists(Path("999CATS.DAT")));
  EXPECT_EQ(session.twoDigitYear(), "00");
}

TEST_F(YearSelectionTest, AFailedCopyIsToldAndTheNewYearHasNoCategories) {
  // The Enter after Y clears the message about the failed copy.
  console.press({Up(), kEnter, Ch('Y'), kEnter});
  files.Fail(FileOp::PWrite, 1, ENOSPC);
  EXPECT_TRUE(Select());
  EXPECT_NE(console.find("Disk full"), (std::pair<int, int>{0, 0})) << console.dump();
  // The switch stands even though the copy failed, and the new year is left with the empty file
  // made by looking at it.
  EXPECT_EQ(session.year, 2027);
  EXPECT_EQ(fs::file_size(Path("2027CATS.DAT")), 0u);
  EXPECT_FALSE(fs::exists(Path("tempyear.$$$")));
}

TEST_F(YearSelectionTest, AYearThatCannotBeLookedAtKeepsTheFilesInUse) {
  // A directory under the file's name makes opening it fail even for a user whom file permissions
  // do not stop.
  fs::create_directory(Path("2027CATS.DAT"));
  console.press({Up(), kEnter, kEnter});
  EXPECT_TRUE(Select());
  EXPECT_EQ(session.year, 2026);
  EXPECT_NE(console.find("2027CATS.DAT"), (std::pair<int, int>{0, 0})) << console.dump();
}

}  // namespace
}  // namespace coinspring
