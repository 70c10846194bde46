#include "settings/color_setup.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "ledger/text.h"
#include "settings/personal_settings.h"
#include "settings/settings_fixture.h"
#include "support/built_in_colors.h"

namespace coinspring {
namespace {

using test::FileOp;

// The item rows as the colour screen lists them, entry by entry.
constexpr const char* kLabels[16] = {
    " Main Function Bar FG ", " Main Function Bar BG ", " Alt. Function Bar FG ",
    " Alt. Function Bar BG ", " Main Screen FG       ", " Main Screen BG       ",
    " Pop-Up Screen FG     ", " Pop-Up Screen BG     ", " Information Box FG   ",
    " Information Box BG   ", " Warning Box FG       ", " Warning Box BG       ",
    " Positive Amounts     ", " Negative Amounts     ", " Primary Highlight    ",
    " Secondary Highlight  ",
};

ColorTable DocumentedDefaults() {
  ColorTable t{};
  for (std::size_t i = 0; i < t.size(); ++i)
    t[i] = static_cast<std::int16_t>(test::kBuiltInColors[i]);
  return t;
}

// A table in which every entry has a colour of its own among its kind.
constexpr ColorTable kDistinct = {9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 1, 8, 15, 6};

class ColorSetupTest : public test::SettingsFileTest {
 protected:
  ColorSetupTest() { StoreColors(DocumentedDefaults()); }

  void StoreColors(const ColorTable& colors) {
    PersonalRecord r = PersonalRecord::NewFile("03-01-2026");
    r.setReminderMode(kRemindNever);
    r.setColors(colors);
    Store(r);
  }

  // Points at an item row from the top row (4) and chooses it.
  void Choose(int row) {
    for (int r = 4; r < row; ++r) console.press(Ext(scan::Down));
    console.press(kEnter);
  }
  void ChooseSave() { console.press({Ext(scan::Up), Ext(scan::Up), kEnter}); }
  void ChooseDefaults() { console.press({Ext(scan::Up), kEnter}); }

  void Run() {
    ColorSetup(session);
    EXPECT_EQ(console.pendingKeys(), 0u);
  }
  void RunToEndOfScript() { EXPECT_THROW(ColorSetup(session), ScriptExhausted); }

  // The stored bytes with this colour table at offset 96.
  std::vector<std::uint8_t> StoredWithColors(const ColorTable& t) const {
    std::string words;
    for (std::int16_t v : t) words += Le16(v);
    return StoredWith(96, words);
  }

  // Whether the cells of a text on the screen have these colours.
  ::testing::AssertionResult Colored(int row, int col, std::string_view text, int fg, int bg) {
    if (console.text(row, col, static_cast<int>(text.size())) != text)
      return ::testing::AssertionFailure()
             << "row " << row << " shows [" << console.text(row, col, static_cast<int>(text.size()))
             << "]";
    for (int i = 0; i < static_cast<int>(text.size()); ++i)
      if (Fg(row, col + i) != fg || Bg(row, col + i) != bg)
        return ::testing::AssertionFailure() << "cell " << row << "," << col + i << " is "
                                             << Fg(row, col + i) << " on " << Bg(row, col + i);
    return ::testing::AssertionSuccess();
  }
};

TEST_F(ColorSetupTest, SamplesShowEveryEntryInItsCurrentColour) {
  StoreColors(kDistinct);
  PersonalRecord r = session.personal;
  r.setCurrency(156);
  Store(r);
  RunToEndOfScript();
  const ColorTable& t = kDistinct;

  // The bars, with the main bar's name and the alternate bar's.
  EXPECT_TRUE(Colored(1, 1, "                                Main Function Bar ", t[0], t[1]));
  EXPECT_TRUE(Colored(1, 60, " Alt. Function Bar   ", t[2], t[3]));
  EXPECT_TRUE(Colored(24, 27, "Screen Color Configuration", t[0], t[1]));
  EXPECT_EQ(console.text(25, 20, 41), " Coinspring 1.4(E) \x04 Today is: 03-15-2026");

  // The main-screen sample: double frame, the currency, the amounts and highlights.
  EXPECT_EQ(console.cell(2, 31).ch, 201);
  EXPECT_EQ(console.cell(23, 59).ch, 188);
  EXPECT_EQ(Fg(2, 31), t[4]);
  EXPECT_EQ(Bg(2, 31), t[5]);
  EXPECT_TRUE(Colored(4, 34, "\x9C", t[4], t[5]));
  EXPECT_TRUE(Colored(4, 35, " 100.00 (+)", t[12], t[5]));
  EXPECT_TRUE(Colored(5, 34, "\x9C", t[4], t[5]));
  EXPECT_TRUE(Colored(5, 35, " 100.00 (-)", t[13], t[5]));
  EXPECT_TRUE(Colored(7, 34, " Highlight 1 ", t[14], t[5]));
  EXPECT_TRUE(Colored(8, 34, " Highlight 2 ", t[15], t[5]));

  // The pop-up sample: single frame, the same rows on its own colours.
  EXPECT_EQ(console.cell(2, 60).ch, 218);
  EXPECT_EQ(console.cell(23, 80).ch, 217);
  EXPECT_EQ(Fg(23, 80), t[6]);
  EXPECT_EQ(Bg(23, 80), t[7]);
  EXPECT_TRUE(Colored(4, 63, "\x9C", t[6], t[7]));
  EXPECT_TRUE(Colored(4, 64, " 100.00 (+)", t[12], t[7]));
  EXPECT_TRUE(Colored(5, 63, "\x9C", t[6], t[7]));
  EXPECT_TRUE(Colored(5, 64, " 100.00 (-)", t[13], t[7]));
  EXPECT_TRUE(Colored(7, 63, " Highlight 1 ", t[14], t[7]));
  EXPECT_TRUE(Colored(8, 63, " Highlight 2 ", t[15], t[7]));

  // The information and warning boxes, with shadows.
  EXPECT_EQ(console.cell(12, 45).ch, 201);
  EXPECT_TRUE(Colored(13, 47, "Information Box", t[8], t[9]));
  EXPECT_EQ(console.cell(15, 46).ch, 176);
  EXPECT_EQ(console.cell(13, 71).ch, 176);
  EXPECT_EQ(console.cell(17, 45).ch, 201);
  EXPECT_TRUE(Colored(18, 47, "Warning Box", t[10], t[11]));
  EXPECT_EQ(console.cell(20, 46).ch, 176);

  // The item list in grey on black, each label followed by its value.
  EXPECT_EQ(console.cell(2, 1).ch, 201);
  EXPECT_EQ(console.cell(23, 30).ch, 188);
  EXPECT_TRUE(Colored(3, 4, "       ITEM           VAL", 7, 0));
  for (std::size_t i = 0; i < 16; ++i) {
    const std::string row = std::string(kLabels[i]) + " " + std::to_string(t[i]) + " ";
    EXPECT_TRUE(Colored(4 + static_cast<int>(i), 4, row, 7, 0)) << i;
  }
  EXPECT_TRUE(Colored(21, 4, " Save Colors and EXIT", 7, 0));
  EXPECT_TRUE(Colored(22, 4, " Default Colors", 7, 0));
  EXPECT_EQ(console.cell(4, 3).ch, 16);
  EXPECT_EQ(Fg(4, 3), 15);
  EXPECT_EQ(Bg(4, 3), 0);
}

TEST_F(ColorSetupTest, TheItemListStaysReadableWhenTheTableIsAllBlack) {
  StoreColors(ColorTable{});
  RunToEndOfScript();
  // The samples vanish (black on black); the list and the pointer do not.
  EXPECT_EQ(Fg(4, 35), Bg(4, 35));
  EXPECT_TRUE(Colored(4, 4, " Main Function Bar FG  0 ", 7, 0));
  EXPECT_TRUE(Colored(21, 4, " Save Colors and EXIT", 7, 0));
  EXPECT_EQ(Fg(4, 3), 15);
}

TEST_F(ColorSetupTest, MainScreenBackgroundStepsThroughTheEightBackgrounds) {
  for (int expected : {2, 3, 4, 5, 6, 7, 0, 1}) {
    Choose(9);
    console.press(kEsc);
    Run();
    EXPECT_EQ(session.canvas.colors[kMainScreenBg], expected);
    EXPECT_EQ(console.text(9, 4, 25), " Main Screen BG        " + std::to_string(expected) + " ");
    // Drawn again at once in the new colour.
    EXPECT_EQ(Bg(4, 34), expected);
  }
  EXPECT_FALSE(Wrote());
  EXPECT_EQ(FileBytes("PERSONAL.DAT"), stored);
}

TEST_F(ColorSetupTest, SixteenStepsOfAForegroundComeBackToTheStart) {
  for (int i = 0; i < 12; ++i) console.press(kEnter);  // the pointer starts on row 4
  RunToEndOfScript();
  EXPECT_EQ(session.canvas.colors[kMainBarFg], 0);  // 4 + 12 = 16 wraps to 0
  EXPECT_EQ(Fg(1, 40), 0);
  for (int i = 0; i < 4; ++i) console.press(kEnter);
  console.press(kEsc);
  Run();
  EXPECT_EQ(session.canvas.colors[kMainBarFg], 4);
  EXPECT_EQ(console.text(4, 4, 25), " Main Function Bar FG  4 ");
}

TEST_F(ColorSetupTest, EachEntryWrapsAtTheTopOfItsRange) {
  struct Case {
    std::size_t entry;
    std::int16_t from, to;
  } cases[] = {
      {5, 7, 0},    {9, 12, 0},  // a background above 7 (written elsewhere) becomes 0
      {1, 6, 7},    {11, 7, 0},  {3, 0, 1},  {7, 7, 0},
      {0, 15, 0},   {4, 20, 0},  // a foreground above 15 becomes 0
      {13, 14, 15}, {15, 15, 0}, {12, 7, 8}, {14, -1, 0},
  };
  for (const Case& c : cases) {
    ColorTable t = DocumentedDefaults();
    t[c.entry] = c.from;
    StoreColors(t);
    Choose(4 + static_cast<int>(c.entry));
    console.press(kEsc);
    Run();
    EXPECT_EQ(session.canvas.colors[c.entry], c.to) << c.entry << " from " << c.from;
    EXPECT_EQ(console.text(4 + static_cast<int>(c.entry), 26, 4), Padded(RunningNumber(c.to), 4))
        << c.entry;
  }
}

TEST_F(ColorSetupTest, SaveColorsAndExitWritesTheTableAtOffset96) {
  Choose(4);   // Main Function Bar FG 4 -> 5
  Choose(15);  // Warning Box BG 4 -> 5
  Choose(15);  // 5 -> 6
  ChooseSave();
  Run();
  ColorTable expected = DocumentedDefaults();
  expected[0] = 5;
  expected[11] = 6;
  EXPECT_EQ(session.canvas.colors, expected);
  EXPECT_EQ(session.personal.colors(), expected);
  EXPECT_EQ(FileBytes("PERSONAL.DAT"), StoredWithColors(expected));
}

TEST_F(ColorSetupTest, DefaultColorsThenEscKeepThemForTheRunOnly) {
  StoreColors(kDistinct);
  ChooseDefaults();
  RunToEndOfScript();
  EXPECT_EQ(session.canvas.colors, DocumentedDefaults());
  EXPECT_EQ(console.text(4, 4, 25), " Main Function Bar FG  4 ");
  EXPECT_EQ(Bg(4, 34), 1);

  ChooseDefaults();
  console.press(kEsc);
  Run();
  EXPECT_EQ(session.canvas.colors, DocumentedDefaults());
  EXPECT_EQ(session.personal.colors(), kDistinct);
  EXPECT_FALSE(Wrote());
  EXPECT_EQ(FileBytes("PERSONAL.DAT"), stored);

  // The next settings load (the hide command) puts the stored colours back.
  LoadPersonalSettings(session);
  EXPECT_EQ(session.canvas.colors, kDistinct);
}

TEST_F(ColorSetupTest, ASaveThatFailsIsToldAndTheScreenStays) {
  files.Fail(FileOp::Rename, 1, EACCES);
  Choose(4);
  ChooseSave();
  RunToEndOfScript();
  EXPECT_NE(console.find("Permission denied").first, 0) << console.dump();
  EXPECT_EQ(console.beeps(), 1);
  EXPECT_EQ(FileBytes("PERSONAL.DAT"), stored);
  EXPECT_EQ(session.personal.colors(), DocumentedDefaults());

  // After a key the colour screen is drawn again; saving again works.
  files.Fail(FileOp::Rename, 1, EACCES);
  ChooseSave();
  console.press(Ch('x'));
  RunToEndOfScript();
  EXPECT_EQ(console.find("Permission denied").first, 0);
  EXPECT_EQ(console.text(4, 4, 25), " Main Function Bar FG  5 ");
  ChooseSave();
  Run();
  ColorTable expected = DocumentedDefaults();
  expected[0] = 5;
  EXPECT_EQ(FileBytes("PERSONAL.DAT"), StoredWithColors(expected));
  EXPECT_EQ(session.personal.colors(), expected);
}

TEST_F(ColorSetupTest, RowTwentyAndOtherKeysOnlyRedraw) {
  RunToEndOfScript();
  const std::string first = console.dump();
  Choose(20);
  for (Key k : {Ext(scan::F1), kTab, Ch(' '), Ch('h'), Ext(scan::PgUp), Ext(scan::Ins)})
    console.press(k);
  RunToEndOfScript();
  EXPECT_EQ(console.dump(), first);
  EXPECT_EQ(session.canvas.colors, DocumentedDefaults());
  EXPECT_FALSE(Wrote());
  // Left leaves like Esc.
  console.press(Ext(scan::Left));
  Run();
}

}  // namespace
}  // namespace coinspring
