/*
 * Drives SelectCategory with scripted keys and checks the screen, the returned choice and the
 * files. When the script runs out inside the picker, the exception ends the call and the screen
 * stays as it was while waiting; the layout and paging tests look at a picker that is still open
 * in this way. Keys must therefore be queued before Pick(), and each call starts again from record
 * 1 with the pointer on row 4.
 */
#include "tools/category_picker.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "ledger/personal_record.h"
#include "ledger/record_file.h"
#include "ledger/text.h"
#include "tools/category_screen_test.h"

namespace coinspring {
namespace {

using test::FileOp;
using test::Numbered;

class CategoryPickerTest : public test::CategoryScreenTest {
 protected:
  // Runs the picker on the scripted keys until it returns (true) or asks for
  // a key after the script (false).
  bool Pick() {
    try {
      returned = SelectCategory(session, name, code);
      return true;
    } catch (const ScriptExhausted&) {
      return false;
    }
  }

  // Values that no test category carries, so a picker left without a choice can be shown not to
  // have written them.
  std::string name = "unchanged", code = "un";
  bool returned = false;
};

TEST_F(CategoryPickerTest, LayoutOfThePicker) {
  Categories(20);
  EXPECT_FALSE(Pick());
  const ColorTable& colors = session.canvas.colors;
  // The function bar of the picker.
  EXPECT_EQ(console.text(1, 1, 22), " <ESC>\xB3\x1B\x12 \xB3<F1>HELP\xB3<P");
  EXPECT_NE(console.text(1).find("POINT+<ENTER>SELECT\xB3<INS>\xB3<DEL>\xB3<F3>EDIT"),
            std::string::npos);
  EXPECT_EQ(Bg(1, 80), colors[kMainBarBg]);
  // The main screen's pointer column is blanked in the main screen colours.
  for (int r = 3; r <= 22; ++r)
    for (int col : {3, 4}) {
      EXPECT_EQ(console.cell(r, col).ch, 0) << r << "," << col;
      EXPECT_EQ(Bg(r, col), colors[kMainScreenBg]);
    }
  // The panel: double frame in the pop-up colours.
  EXPECT_EQ(console.cell(2, 61).ch, 201);
  EXPECT_EQ(console.cell(23, 80).ch, 188);
  EXPECT_EQ(Fg(2, 61), colors[kPopUpFg]);
  EXPECT_EQ(Bg(2, 61), colors[kPopUpBg]);
  EXPECT_EQ(console.text(3, 63, 17), " SELECT Category ");
  EXPECT_EQ(Fg(3, 63), colors[kPopUpFg]);
  // The list from column 65, the first 10 letters of each name.
  EXPECT_EQ(console.text(4, 65, 14), "AA Name 1     ");
  EXPECT_EQ(Fg(4, 65), colors[kPopUpFg]);
  EXPECT_EQ(Bg(4, 65), colors[kPopUpBg]);
  EXPECT_EQ(Page(), (std::pair{1, 18}));
  EXPECT_EQ(console.text(22, 63, 16), " (MORE...)      ");
  // The pointer in the secondary highlight on the pop-up background.
  EXPECT_EQ(PointerRow(), 4);
  EXPECT_EQ(Fg(4, 63), colors[kSecondaryHighlight]);
  EXPECT_EQ(Bg(4, 63), colors[kPopUpBg]);
}

TEST_F(CategoryPickerTest, PagesBySeventeenAndTheLastPageEndsOnTheLastRecord) {
  const Key pgDn = Ext(scan::PgDn), pgUp = Ext(scan::PgUp);
  // A step is 17 while a page holds 18, so one record stays in view. With 40 records PgDn goes
  // from 1 to 18; the next step, to 35, is pulled back to 23 so that the page ends on 40. PgUp
  // then gives 23 - 17 = 6, and another one would reach -11 and stops at 1. An empty list gives
  // {0, 0}.
  struct Case {
    int count;
    std::vector<Key> keys;
    std::pair<int, int> page;
  } cases[] = {
      {40, {}, {1, 18}},
      {40, {pgDn}, {18, 35}},
      {40, {pgDn, pgDn}, {23, 40}},
      {40, {pgDn, pgDn, pgUp}, {6, 23}},
      {40, {pgDn, pgDn, pgUp, pgUp}, {1, 18}},
      {40, {pgUp}, {1, 18}},
      {40, {pgDn, pgDn, pgDn}, {23, 40}},
      {20, {pgDn}, {3, 20}},
      {20, {pgDn, pgUp}, {1, 18}},
      {18, {pgDn}, {1, 18}},
      {5, {pgDn}, {1, 5}},
      {5, {pgUp}, {1, 5}},
      {0, {pgDn}, {0, 0}},
  };
  for (const Case& c : cases) {
    Categories(c.count);
    // Without this, rows or a note left by the previous case could pass for this one's.
    console.clear(7, 0);
    for (Key k : c.keys) console.press(k);
    EXPECT_FALSE(Pick());
    EXPECT_EQ(Page(), c.page) << c.count << " categories, " << c.keys.size() << " keys";
    // Only the first page notes that there are more.
    EXPECT_EQ(console.text(22, 63, 16) == " (MORE...)      ", c.count > 18 && c.page.first == 1)
        << c.count << " categories, " << c.keys.size() << " keys";
    EXPECT_EQ(console.text(3, 63, 17), " SELECT Category ");
    EXPECT_EQ(PointerRow(), 4);
  }
}

TEST_F(CategoryPickerTest, EnterChoosesTheRecordPointedAt) {
  // The record chosen is the first of the page plus the pointer's row minus 4. Up from row 4 wraps
  // to row 21, which is 1 + 17 = 18 on the first page and 23 + 17 = 40 on the last. PgDn puts the
  // pointer on row 4, so Enter takes record 18.
  struct Case {
    std::vector<Key> keys;
    int record;
  } cases[] = {
      {{kEnter}, 1},
      {{Ext(scan::Down), Ext(scan::Down), kEnter}, 3},
      {{Ext(scan::Up), kEnter}, 18},  // the pointer wraps to row 21
      {{Ext(scan::PgDn), kEnter}, 18},
      {{Ext(scan::PgDn), Ext(scan::PgDn), Ext(scan::Up), kEnter}, 40},
  };
  for (const Case& c : cases) {
    Categories(40);
    name = "";
    code = "";
    for (Key k : c.keys) console.press(k);
    ASSERT_TRUE(Pick());
    EXPECT_TRUE(returned);
    const CategoryRecord want = Numbered(c.record);
    EXPECT_EQ(name, want.name.str()) << c.record;
    EXPECT_EQ(name.size(), 16u);  // trailing blanks included
    EXPECT_EQ(code, want.code.str()) << c.record;
  }
}

TEST_F(CategoryPickerTest, ChosenNameAndCodeAreTheBytesOfTheFile) {
  WriteCategories({{" x", "Odd one"}, {"A", ""}});
  console.press({Ext(scan::Down), kEnter});
  ASSERT_TRUE(Pick());
  // The one-letter code comes back padded to two characters and the empty name as sixteen blanks:
  // the caller gets the fixed width, untrimmed.
  EXPECT_EQ(code, "A ");
  EXPECT_EQ(name, std::string(16, ' '));
}

TEST_F(CategoryPickerTest, EnterBelowTheListShowsThePickerAgainFromItsFirstPage) {
  // 10 categories: row 15 stands for record 12.
  Categories(10);
  // Eleven steps from row 4 reach row 15, and 1 + 11 = 12 lies past the tenth record.
  for (int i = 0; i < 11; ++i) console.press(Ext(scan::Down));
  console.press(kEnter);
  EXPECT_FALSE(Pick());
  EXPECT_EQ(PointerRow(), 4);
  EXPECT_EQ(console.cell(15, 63).ch, 0);
  EXPECT_EQ(Page(), (std::pair{1, 10}));
  EXPECT_EQ(name, "unchanged");

  // An empty category file: Enter shows the picker again, Esc leaves.
  WriteCategories({});
  console.press({kEnter, kEsc});
  ASSERT_TRUE(Pick());
  EXPECT_FALSE(returned);
  EXPECT_EQ(name, "unchanged");
  EXPECT_EQ(code, "un");
}

TEST_F(CategoryPickerTest, EscAndLeftLeaveWithoutAChoice) {
  for (Key leave : {kEsc, Ext(scan::Left)}) {
    Categories(3);
    // Down comes first so that the pointer has left its starting record when the picker is closed.
    console.press({Ext(scan::Down), leave});
    ASSERT_TRUE(Pick());
    EXPECT_FALSE(returned);
    EXPECT_EQ(name, "unchanged");
    EXPECT_EQ(code, "un");
  }
}

TEST_F(CategoryPickerTest, OtherKeysShowThePickerAgainFromItsFirstPage) {
  for (Key k : {Ext(scan::F2), Ext(scan::F10), Ext(scan::Home), Ext(scan::End), Ext(scan::Right),
                Ch(' '), kTab}) {
    Categories(40);
    console.clear(7, 0);
    // PgDn and Down move off the starting page and row; otherwise the return to them could not be
    // seen.
    console.press({Ext(scan::PgDn), Ext(scan::Down), k});
    EXPECT_FALSE(Pick());
    EXPECT_EQ(Page(), (std::pair{1, 18})) << int{k.code};
    EXPECT_EQ(PointerRow(), 4) << int{k.code};
    // The whole picker: the function bar too.
    EXPECT_EQ(console.text(1, 1, 6), " <ESC>") << int{k.code};
  }
}

TEST_F(CategoryPickerTest, HideClearsTheScreenWaitsThenAsksForThePasscode) {
  Categories(3);
  PersonalRecord r = PersonalRecord::NewFile("03-01-2026");
  r.setPasscode(321);
  r.setReminderMode(kRemindNever);
  WritePersonalRecord(SystemFileOps(), dir.path() / "PERSONAL.DAT", r);

  console.press(Ch('h'));
  EXPECT_FALSE(Pick());
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(TrimRight(console.text(row)), row == 12 ? std::string(34, ' ') + "any key..." : "")
        << row;
    EXPECT_EQ(Bg(row, 70), 0);
  }
  EXPECT_EQ(Fg(12, 35), 7);
  EXPECT_EQ(Bg(12, 35), 0);

  // A key brings the passcode prompt of the settings loader.
  console.press({Ch('H'), Ch('x')});
  EXPECT_FALSE(Pick());
  EXPECT_EQ(console.text(12, 26, 15), "passcode please");
  EXPECT_EQ(console.find("SELECT Category").first, 0);

  // The right passcode: the picker returns without a choice.
  console.press({Ch('h'), Ch('x')}).type("321").press(kEnter);
  ASSERT_TRUE(Pick());
  EXPECT_FALSE(returned);
  EXPECT_EQ(name, "unchanged");
  EXPECT_EQ(code, "un");
}

TEST_F(CategoryPickerTest, AnUnreadableCategoryFileIsToldAndNothingIsChosen) {
  Categories(3);
  // The picker opens the category file itself and meets the fault there; the space key ends the
  // message.
  files.Fail(FileOp::Open, 1, EACCES, session.categoryPath());
  console.press(Ch(' '));
  ASSERT_TRUE(Pick());
  EXPECT_FALSE(returned);
  EXPECT_EQ(console.text(12, 32, 17), "Permission denied");
  EXPECT_NE(console.text(13).find("2026CATS.DAT"), std::string::npos);
  EXPECT_EQ(console.beeps(), 1);
  EXPECT_EQ(name, "unchanged");
}

TEST_F(CategoryPickerTest, AFailedAddEndsThePickerSoThatTheWholeScreenIsPaintedAgain) {
  const std::vector<CategoryRecord> cats = Categories(3);
  // The new list goes to a temporary file first, so a full disk at that point leaves the category
  // file byte for byte as it was.
  files.Fail(FileOp::PWrite, 1, ENOSPC, dir.path() / "tempkeys.$$$");
  // Ins asks for the name and then for the code; the final space ends the failure box.
  console.press(Ext(scan::Ins)).type("Travel").press(kEnter).type("TR").press({kEnter, Ch(' ')});
  ASSERT_TRUE(Pick());
  EXPECT_FALSE(returned);
  EXPECT_EQ(console.pendingKeys(), 0u);
  EXPECT_NE(console.text(12).find("Disk full"), std::string::npos);
  EXPECT_EQ(FileBytes("2026CATS.DAT"), test::CategoryFileBytes(cats));
  EXPECT_EQ(name, "unchanged");

  // Without the fault the picker stays, with the new category in its list.
  console.press(Ext(scan::Ins)).type("Travel").press(kEnter).type("TR").press(kEnter);
  EXPECT_FALSE(Pick());
  EXPECT_NE(console.find("TR Travel").first, 0);
}

}  // namespace
}  // namespace coinspring
