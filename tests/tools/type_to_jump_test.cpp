// Type to jump in the category lists: a letter or digit moves the pointer to
// the next category whose name begins with it, paging as PgDn and PgUp do.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ledger/records.h"
#include "platform/cp437.h"
#include "reports/report_parameters.h"
#include "screen/category_list.h"
#include "tools/category_picker.h"
#include "tools/category_pointing.h"
#include "tools/category_screen_test.h"

namespace coinspring {
namespace {

std::vector<CategoryRecord> Named(const std::vector<std::string>& names) {
  std::vector<CategoryRecord> cats;
  for (std::size_t i = 0; i < names.size(); ++i)
    cats.push_back(
        {std::string{static_cast<char>('A' + i / 26), static_cast<char>('A' + i % 26)}, names[i]});
  return cats;
}

TEST(NextCategoryStartingWith, TheNextNameThatBeginsWithTheKeyCaseAside) {
  const std::vector<CategoryRecord> cats = Named({
      "Auto",                              // 1
      "rates",                             // 2
      FromUtf8(CodePage::Cp437, "Ärzte"),  // 3
      "  Rent",                            // 4: blanks before the name
      "1st aid",                           // 5
      "#misc",                             // 6
      "Repairs",                           // 7
      FromUtf8(CodePage::Cp858, "Øl"),     // 8: a letter in 858, the yen sign in 437
  });
  struct Case {
    int from;
    std::uint8_t key;
    CodePage page;
    std::optional<int> found;
  };
  const Case cases[] = {
      {1, 'r', CodePage::Cp437, 2},
      {2, 'R', CodePage::Cp437, 4},
      {4, 'r', CodePage::Cp437, 7},
      {7, 'r', CodePage::Cp437, 2},  // wraps to the first
      {2, 'a', CodePage::Cp437, 1},  // Ä is no A
      {1, 'A', CodePage::Cp437, 1},  // the pointer's own category comes last
      {1, 0x84 /* ä */, CodePage::Cp437, 3},
      {3, 0x8E /* Ä */, CodePage::Cp437, 3},
      {1, '1', CodePage::Cp437, 5},
      {1, '#', CodePage::Cp437, std::nullopt},  // no letter or digit
      {1, 'z', CodePage::Cp437, std::nullopt},
      {1, 0x9B /* ø */, CodePage::Cp858, 8},
      {1, 0x9B /* ¢ */, CodePage::Cp437, std::nullopt},
      {9, 'a', CodePage::Cp437, 1},  // a row below the list: from the top again
  };
  for (const Case& c : cases)
    EXPECT_EQ(NextCategoryStartingWith(cats, c.from, c.key, c.page), c.found)
        << "from " << c.from << " key " << static_cast<int>(c.key) << " in "
        << static_cast<int>(c.page);
  EXPECT_EQ(NextCategoryStartingWith({}, 1, 'a', CodePage::Cp437), std::nullopt);
}

// 40 categories: R names at 3, 30 and 40, H at 5, a digit at 2, Ä at 4; the
// rest "Misc k".
std::vector<std::string> FortyNames() {
  std::vector<std::string> names;
  for (int k = 1; k <= 40; ++k) names.push_back("Misc " + std::to_string(k));
  names[1] = "2nd hand";
  names[2] = "Rates";
  names[3] = FromUtf8(CodePage::Cp437, "Ärzte");
  names[4] = "Hotel";
  names[29] = "Rent";
  names[39] = "repairs";
  return names;
}

class TypeToJumpTest : public test::CategoryScreenTest {
 protected:
  TypeToJumpTest() { WriteCategories(Named(FortyNames())); }

  // The name on a list row, as listed (its first 10 letters).
  std::string NameAt(int row) const { return TrimRight(console.text(row, 68, 10)); }

  static constexpr Key kPgDn = Key::Ext(scan::PgDn), kPgUp = Key::Ext(scan::PgUp);
};

struct Jump {
  std::vector<Key> keys;
  int pointerRow;
  const char* firstListed;  // the name on the list's first row
  const char* chosen;       // the category Enter then chooses
};

// The picker pages by 17: pages 1-18, 18-35, 23-40.
TEST_F(TypeToJumpTest, ThePickerGoesToTheNextCategoryOfTheLetterOnAnyPage) {
  const Key r = Ch('r');
  const Jump jumps[] = {
      {{r}, 6, "Misc 1", "Rates"},
      {{Ch('R')}, 6, "Misc 1", "Rates"},
      {{r, r}, 16, "Misc 18", "Rent"},  // a page down
      {{r, r, r}, 21, "Misc 23", "repairs"},
      {{r, r, r, r}, 6, "Misc 1", "Rates"},  // back to the first page
      {{r, r, kPgUp}, 4, "Misc 1", "Misc 1"},
      {{r, r, kPgDn}, 4, "Misc 23", "Misc 23"},  // PgDn steps from the page shown
      {{Ch('2')}, 5, "Misc 1", "2nd hand"},
      {{Key::Char(0x84) /* ä */},
       7,
       "Misc 1",
       "\x8E"
       "rzte"},
      {{Ch('x')}, 4, "Misc 1", "Misc 1"},  // no category: the pointer stays
      {{Ext(scan::Down), Ext(scan::Down), Ext(scan::Down), r}, 16, "Misc 18", "Rent"},
  };
  for (const Jump& j : jumps) {
    SCOPED_TRACE(::testing::PrintToString(j.chosen));
    for (Key k : j.keys) console.press(k);
    std::string name, code;
    EXPECT_THROW(SelectCategory(session, name, code), ScriptExhausted);
    EXPECT_EQ(PointerRow(), j.pointerRow);
    EXPECT_EQ(NameAt(4), j.firstListed);

    for (Key k : j.keys) console.press(k);
    console.press(kEnter);
    ASSERT_TRUE(SelectCategory(session, name, code));
    EXPECT_EQ(TrimRight(name), j.chosen);
  }
}

TEST_F(TypeToJumpTest, HStaysTheHideKeyOfThePicker) {
  console.press(Ch('h'));
  std::string name, code;
  EXPECT_THROW(SelectCategory(session, name, code), ScriptExhausted);
  EXPECT_EQ(TrimRight(console.text(12)), std::string(34, ' ') + "any key...");
}

// The lists of renaming and removal page by 18: pages 1-18, 19-36, 23-40;
// their pointer has a 19th row. h hides nothing there: it jumps.
TEST_F(TypeToJumpTest, TheListsOfRenamingAndRemovalJumpWithEveryLetter) {
  const Key r = Ch('r');
  const struct {
    std::vector<Key> keys;
    int pointerRow;
    const char* firstListed;
    int chosen;
  } jumps[] = {
      {{r}, 6, "Misc 1", 3},
      {{r, r}, 15, "Misc 19", 30},
      {{r, r, r}, 21, "Misc 23", 40},
      {{r, r, r, r}, 6, "Misc 1", 3},
      {{Ch('h')}, 8, "Misc 1", 5},
      {{Ch('H'), Ch('h')}, 8, "Misc 1", 5},  // the only H: it stays
      // From the 19th row (record 19, not listed) to the next R.
      {{Ext(scan::Up), r}, 15, "Misc 19", 30},
  };
  for (const auto& j : jumps) {
    SCOPED_TRACE(j.chosen);
    for (Key k : j.keys) console.press(k);
    EXPECT_THROW(PointAtCategory(session, 10, 11, " REMOVE WHAT ? "), ScriptExhausted);
    EXPECT_EQ(PointerRow(), j.pointerRow);
    EXPECT_EQ(NameAt(4), j.firstListed);

    for (Key k : j.keys) console.press(k);
    console.press(kEnter);
    EXPECT_EQ(PointAtCategory(session, 10, 11, " REMOVE WHAT ? "), j.chosen);
  }
}

TEST_F(TypeToJumpTest, TheReportsChooserJumpsWithEveryLetter) {
  const Key r = Ch('r');
  const Jump jumps[] = {
      {{r, r}, 16, "Misc 18", "Rent"},
      {{r, r, r, r}, 6, "Misc 1", "Rates"},
      {{Ch('h')}, 8, "Misc 1", "Hotel"},
      {{Ch('x'), Ch('2')}, 5, "Misc 1", "2nd hand"},
  };
  for (const Jump& j : jumps) {
    SCOPED_TRACE(j.chosen);
    std::string code, name;
    for (Key k : j.keys) console.press(k);
    EXPECT_THROW(ChooseReportCategory(session, code, name), ScriptExhausted);
    EXPECT_EQ(PointerRow(), j.pointerRow);
    EXPECT_EQ(NameAt(4), j.firstListed);

    for (Key k : j.keys) console.press(k);
    console.press(kEnter);
    ASSERT_TRUE(ChooseReportCategory(session, code, name));
    EXPECT_EQ(TrimRight(name), j.chosen);
  }
}

TEST_F(TypeToJumpTest, TheCodePageInUseSaysWhichBytesAreLetters) {
  // Ø (0x9D) and ø (0x9B) are a pair in 858; in 437 they are ¥ and ¢.
  std::vector<std::string> names = FortyNames();
  names[24] =
      "\x9D"
      "l";
  WriteCategories(Named(names));
  std::string name, code;
  console.setCodePage(CodePage::Cp858);
  console.press({Key::Char(0x9B), kEnter});
  ASSERT_TRUE(SelectCategory(session, name, code));
  EXPECT_EQ(TrimRight(name),
            "\x9D"
            "l");
  console.setCodePage(CodePage::Cp437);
  console.press({Key::Char(0x9B), kEnter});
  ASSERT_TRUE(SelectCategory(session, name, code));
  EXPECT_EQ(TrimRight(name), "Misc 1");
}

}  // namespace
}  // namespace coinspring
