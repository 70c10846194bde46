// The ledger lists on a terminal larger than 80x25, in the real program
// under tmux: the main screen and the ledger of one category take every row
// between the bars and page by them, show whole notes and category names,
// and follow a resize with the selected entry kept in view.
#include <string>

#include "e2e/program_harness.h"
#include "e2e/tmux_session.h"
#include "ledger/records.h"

namespace coinspring::e2e {
namespace {

constexpr int kEntries = 200;

std::string Number(int n) {
  std::string digits = std::to_string(n);
  return std::string(3 - digits.size(), '0') + digits;
}

// The whole 40-character note of entry n: its number at both ends, so that
// a note cut short shows.
std::string NoteOf(int n) {
  std::string note = "entry " + Number(n);
  note.resize(35, '.');
  return note + " z" + Number(n);
}

// 200 entries of Food (a 16-letter name), entry n of n.00.
void WriteBooks(const std::filesystem::path& data) {
  CategoryRecord food;
  food.code = "FO";
  food.name = "Food and grocery";
  CategoryRecord salary;
  salary.code = "SA";
  salary.name = "Salary and bonus";
  std::string cats;
  for (const CategoryRecord& c : {food, salary}) {
    const auto b = PackCategory(c);
    cats.append(b.begin(), b.end());
  }
  WriteFile(data / (ThisYear() + "CATS.DAT"), cats);
  std::string ledger;
  const std::string yy = ThisYear().substr(2);
  for (int n = 1; n <= kEntries; ++n)
    ledger += LedgerBytes("03-01-" + yy, "FO", -10000LL * n, NoteOf(n));
  WriteFile(data / (ThisYear() + "CWL.DAT"), ledger);
}

// The row of the screen that shows entry n, or 0.
int RowOf(TmuxSession& t, int n) {
  const std::vector<std::string> rows = t.lines();
  for (std::size_t r = 0; r < rows.size(); ++r)
    if (rows[r].find(NoteOf(n)) != std::string::npos) return static_cast<int>(r) + 1;
  return 0;
}

struct Size {
  int width, height;
};

class LargerTerminal : public ::testing::TestWithParam<Size> {};

// Every row between the bars holds an entry; PgDn, PgUp and End page by
// those rows and ring where the fixed layout rings.
void ExpectPaging(TmuxSession& t, Bells& bells, int pageRows, int bellsBefore) {
  EXPECT_EQ(RowOf(t, 1), 3) << t.screen();
  EXPECT_EQ(RowOf(t, pageRows), 2 + pageRows) << t.screen();
  EXPECT_EQ(RowOf(t, pageRows + 1), 0) << t.screen();
  t.sendKey("PageDown");
  ASSERT_TRUE(t.waitForText(NoteOf(pageRows + 1))) << t.screen();
  EXPECT_EQ(RowOf(t, pageRows + 1), 3);
  t.sendKey("End");
  ASSERT_TRUE(t.waitForText(NoteOf(kEntries))) << t.screen();
  EXPECT_EQ(RowOf(t, kEntries), 2 + pageRows);
  EXPECT_EQ(RowOf(t, kEntries - pageRows + 1), 3);
  EXPECT_EQ(bells.count(), bellsBefore);
  // At the last page PgDn rings and stays.
  t.sendKey("PageDown");
  ASSERT_TRUE(bells.waitFor(bellsBefore + 1));
  EXPECT_EQ(RowOf(t, kEntries - pageRows + 1), 3);
  t.sendKey("Home");
  t.sendKey("PageUp");
  ASSERT_TRUE(bells.waitFor(bellsBefore + 2));
  ASSERT_TRUE(t.waitForText(NoteOf(1))) << t.screen();
  EXPECT_EQ(RowOf(t, 1), 3);
}

TEST_P(LargerTerminal, TheMainScreenShowsARowPerLineWholeNotesAndWholeNames) {
  COINSPRING_REQUIRE_TMUX();
  const Size size = GetParam();
  Program p;
  WriteBooks(p.data());
  p.tmux().resize(size.width, size.height);
  TmuxSession& t = p.launch();
  ASSERT_TRUE(t.waitForText("records for all categories"));
  Bells bells(t);
  // The frames end at the last column, the status line above the bottom bar.
  EXPECT_EQ(Cells(t, 2, size.width, 1), "\u2510") << t.screen();
  EXPECT_NE(t.line(size.height - 1).find("200  " + ThisYear() + " records for all categories"),
            std::string::npos)
      << t.screen();
  EXPECT_NE(t.line(4).find("FO Food and grocery"), std::string::npos) << t.screen();
  EXPECT_NE(t.line(5).find("SA Salary and bonus"), std::string::npos) << t.screen();
  ExpectPaging(t, bells, size.height - 5, 0);
  p.quit();
}

TEST_P(LargerTerminal, TheCategoryViewShowsARowPerLineAndPagesByThem) {
  COINSPRING_REQUIRE_TMUX();
  const Size size = GetParam();
  Program p;
  WriteBooks(p.data());
  p.tmux().resize(size.width, size.height);
  TmuxSession& t = p.launch();
  ASSERT_TRUE(t.waitForText("records for all categories"));
  t.sendKey("Right");
  ASSERT_TRUE(t.waitForText("SELECT Category"));
  t.sendKey("Enter");
  ASSERT_TRUE(t.waitForText("records for category -> Food and grocery"));
  EXPECT_NE(t.line(size.height - 1).find("records for category"), std::string::npos) << t.screen();
  Bells bells(t);
  ExpectPaging(t, bells, size.height - 5, 0);
  t.sendKey("Escape");
  ASSERT_TRUE(t.waitForText("records for all categories"));
  p.quit();
}

INSTANTIATE_TEST_SUITE_P(Sizes, LargerTerminal, ::testing::Values(Size{132, 43}, Size{200, 60}),
                         [](const ::testing::TestParamInfo<Size>& shown) {
                           return std::to_string(shown.param.width) + "x" +
                                  std::to_string(shown.param.height);
                         });

TEST(LargerTerminalAt80x25, TheListsKeepTheirTwentyRowsAndNotesOf24) {
  COINSPRING_REQUIRE_TMUX();
  Program p;
  WriteBooks(p.data());
  TmuxSession& t = p.launch();
  ASSERT_TRUE(t.waitForText("records for all categories"));
  EXPECT_NE(t.line(3).find(NoteOf(1).substr(0, 24) + " \u2551"), std::string::npos) << t.screen();
  EXPECT_NE(t.line(22).find(NoteOf(20).substr(0, 24)), std::string::npos);
  EXPECT_NE(t.line(4).find("FO Food and g "), std::string::npos);
  EXPECT_EQ(t.line(4).find("FO Food and gr"), std::string::npos);
  p.quit();
}

// Row `row` holds the pointer and entry n.
::testing::AssertionResult PointerOn(TmuxSession& t, int row, int n) {
  if (!t.waitForText(NoteOf(n).substr(0, 24))) return ::testing::AssertionFailure() << t.screen();
  const std::string line = t.line(row);
  if (line.find("\u25BA") == std::string::npos ||
      line.find(NoteOf(n).substr(0, 24)) == std::string::npos)
    return ::testing::AssertionFailure() << "row " << row << " is not entry " << n << ":\n"
                                         << t.screen();
  return ::testing::AssertionSuccess();
}

TEST(LargerTerminalResize, TheSelectedEntryOfPageThreeStaysInViewBothWays) {
  COINSPRING_REQUIRE_TMUX();
  Program p;
  WriteBooks(p.data());
  TmuxSession& t = p.launch();
  ASSERT_TRUE(t.waitForText("records for all categories"));
  // Page 3 (entries 41 to 60), the pointer on entry 45.
  t.sendKeys({"PageDown", "PageDown", "Down", "Down", "Down", "Down"});
  ASSERT_TRUE(PointerOn(t, 7, 45));
  t.resize(132, 43);
  ASSERT_TRUE(t.waitForText(NoteOf(78))) << t.screen();
  EXPECT_TRUE(PointerOn(t, 7, 45));
  EXPECT_EQ(Cells(t, 2, 132, 1), "\u2510") << t.screen();
  // Down to entry 70 (row 32), then back to 80x25: the page now ends on it.
  for (int i = 0; i < 25; ++i) t.sendKey("Down");
  ASSERT_TRUE(t.waitForKeysTaken());
  ASSERT_TRUE(PointerOn(t, 32, 70));
  t.resize(80, 25);
  ASSERT_TRUE(t.waitForTextGone(NoteOf(78))) << t.screen();
  EXPECT_TRUE(PointerOn(t, 22, 70));
  EXPECT_NE(t.line(3).find(NoteOf(51).substr(0, 24)), std::string::npos) << t.screen();
  // Nothing of the larger screen stays: every row ends by column 80.
  for (const std::string& row : t.lines()) {
    std::size_t characters = 0;
    for (char ch : row) characters += (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
    EXPECT_LE(characters, 80u) << row;
  }
  // Enter edits the entry the pointer shows.
  t.sendKey("Enter");
  ASSERT_TRUE(t.waitForText("<F2>SAVE CHANGES"));
  EXPECT_TRUE(t.waitForText(NoteOf(70).substr(0, 24)));
  t.sendKey("Escape");
  ASSERT_TRUE(t.waitForText("records for all categories"));
  p.quit();
}

TEST(LargerTerminalResize, TooSmallAndBackRedrawsTheList) {
  COINSPRING_REQUIRE_TMUX();
  Program p;
  WriteBooks(p.data());
  p.tmux().resize(132, 43);
  TmuxSession& t = p.launch();
  ASSERT_TRUE(t.waitForText("records for all categories"));
  t.sendKeys({"PageDown", "Down", "Down"});
  ASSERT_TRUE(PointerOn(t, 5, 41));
  t.resize(70, 20);
  ASSERT_TRUE(t.waitForText("Please make the terminal at least 80x25"));
  t.resize(200, 60);
  ASSERT_TRUE(t.waitForText(NoteOf(93))) << t.screen();
  EXPECT_TRUE(PointerOn(t, 5, 41));
  EXPECT_EQ(Cells(t, 2, 200, 1), "\u2510") << t.screen();
  p.quit();
}

}  // namespace
}  // namespace coinspring::e2e
