#include "tools/date_order_screens.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

#include "app/main_screen.h"
#include "ledger/record_file.h"
#include "support/test_session.h"

namespace coinspring {
namespace {

using test::Entry;
using test::SessionTest;

class DateOrderScreenTest : public SessionTest {
 protected:
  std::vector<std::string> Notes() {
    std::vector<std::string> notes;
    for (const LedgerRecord& r : ReadLedger(SystemFileOps(), session.ledgerPath()))
      notes.push_back(r.note.str().substr(0, r.note.str().find(' ')));
    return notes;
  }
};

TEST_F(DateOrderScreenTest, InsertPlacesTheEntryAndShowsTheWaitMessage) {
  WriteLedger({Entry("03-09-26", "FO", -100, "a"), Entry("03-05-26", "FO", -100, "b"),
               Entry("03-01-26", "FO", -100, "c")});
  InsertInOrder(session, Entry("03-05-26", "FO", -500, "new"));
  EXPECT_EQ(Notes(), (std::vector<std::string>{"a", "new", "b", "c"}));
  EXPECT_EQ(console.text(16, 13, 41), "Hold on... placing new record in order...");
  EXPECT_EQ(Fg(16, 13), session.canvas.colors[kInfoBoxFg]);
  EXPECT_EQ(Bg(16, 13), session.canvas.colors[kInfoBoxBg]);
  EXPECT_EQ(console.cell(18, 11).ch, 176);  // shadow
  // Under 100 records the message stands for a second.
  EXPECT_EQ(console.pauses(), std::vector<int>{1});
  EXPECT_EQ(FileBytes("2026CWL.DAT").size(), 4u * 58);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "tempsort.$$$"));
}

TEST_F(DateOrderScreenTest, NoPauseFromAHundredRecordsOn) {
  WriteLedger(std::vector<LedgerRecord>(100, Entry("03-01-26", "FO", -1)));
  InsertInOrder(session, Entry("03-02-26", "FO", -1, "top"));
  EXPECT_TRUE(console.pauses().empty());
  EXPECT_EQ(Notes().front(), "top");
}

TEST_F(DateOrderScreenTest, ResortShowsEveryPassAndFinishes) {
  WriteLedger({Entry("03-01-26", "FO", 1, "old"), Entry("03-03-26", "FO", 1, "new"),
               Entry("03-02-26", "FO", 1, "mid")});
  ResortLedger(session);
  EXPECT_EQ(Notes(), (std::vector<std::string>{"new", "mid", "old"}));
  EXPECT_EQ(console.text(13, 22, 34), "Hold on while file is re-sorted...");
  EXPECT_EQ(console.text(14, 26, 28), " <ESC> to stop at next pass ");
  EXPECT_EQ(console.text(17, 22, 22), "pass number  3  of  3 ");
  EXPECT_EQ(console.text(20, 37, 7), " DONE! ");
  EXPECT_EQ(console.beeps(), 1);
  EXPECT_EQ(console.pauses(), std::vector<int>{2});
}

TEST_F(DateOrderScreenTest, EscBetweenPassesKeepsThePassesSoFar) {
  // Keys ascending: one pass of the bubble sort moves only the oldest entry to the end.
  WriteLedger({Entry("03-01-26", "FO", 1, "d1"), Entry("03-02-26", "FO", 1, "d2"),
               Entry("03-03-26", "FO", 1, "d3"), Entry("03-04-26", "FO", 1, "d4")});
  // The poll before pass 1 finds an ordinary key, which is dropped; the one
  // before pass 2 finds Esc.
  console.press({Ch('x'), kEsc});
  ResortLedger(session);
  EXPECT_EQ(Notes(), (std::vector<std::string>{"d2", "d3", "d4", "d1"}));
  EXPECT_EQ(console.text(17, 22, 22), "pass number  1  of  4 ");
  EXPECT_EQ(console.find("DONE").first, 0);
  EXPECT_EQ(console.beeps(), 0);
  EXPECT_EQ(console.pendingKeys(), 0u);
}

// A clock that moves on by a quarter of a millisecond each time it is read,
// and has Esc typed when it reaches half a millisecond.
std::function<KeyCheckThrottle::Clock::time_point()> EscAtHalfAMillisecond(MemoryConsole& console) {
  auto now = std::make_shared<KeyCheckThrottle::Clock::time_point>();
  return [now, &console] {
    *now += std::chrono::microseconds(250);
    if (*now == KeyCheckThrottle::Clock::time_point{} + std::chrono::microseconds(500))
      console.press(Key::Char(keys::Esc));
    return *now;
  };
}

TEST_F(DateOrderScreenTest, EscStopsTheResortWhenTheKeyboardIsLookedAtOnceAMillisecond) {
  // Ten entries in ascending order: each pass moves one more of the oldest to the end.
  std::vector<LedgerRecord> records;
  for (int day = 1; day <= 10; ++day)
    records.push_back(Entry("03-" + std::string(day < 10 ? "0" : "") + std::to_string(day) + "-26",
                            "FO", 1, "d" + std::to_string(day)));
  WriteLedger(records);
  // One clock reading per pass: the check before pass 1 finds nothing, Esc
  // is typed before pass 2, and the keyboard is next looked at a millisecond
  // after the first check, before pass 5.
  console.throttlePolls(EscAtHalfAMillisecond(console));
  ResortLedger(session);
  EXPECT_EQ(Notes(), (std::vector<std::string>{"d5", "d6", "d7", "d8", "d9", "d10", "d4", "d3",
                                               "d2", "d1"}));
  EXPECT_EQ(console.text(17, 22, 23), "pass number  4  of  10 ");
  EXPECT_EQ(console.find("DONE").first, 0);
  EXPECT_EQ(console.pendingKeys(), 0u);
}

TEST_F(DateOrderScreenTest, ThePassLineShowsThePassWhereverEscStopsIt) {
  // Twelve records: the pass number grows from one digit to two on the way.
  std::vector<LedgerRecord> records;
  for (int day = 1; day <= 12; ++day)
    records.push_back(Entry("03-" + std::string(day < 10 ? "0" : "") + std::to_string(day) + "-26",
                            "FO", 1, "d" + std::to_string(day)));
  struct Case {
    int stopBefore;  // the pass before which Esc is found; 0: never
    std::string line;
  } const cases[] = {
      {2, "pass number  1  of  12 "},   {9, "pass number  8  of  12 "},
      {10, "pass number  9  of  12 "},  {11, "pass number  10  of  12 "},
      {12, "pass number  11  of  12 "}, {0, "pass number  12  of  12 "},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.line);
    WriteLedger(records);
    console.clear(7, 0);
    for (int pass = 1; pass < k.stopBefore; ++pass) console.press(Ch('x'));
    if (k.stopBefore > 0) console.press(kEsc);
    ResortLedger(session);
    // The rest of the box's row is the box's own.
    EXPECT_EQ(console.text(17, 22, 40), k.line + std::string(40 - k.line.size(), ' '));
    EXPECT_EQ(console.pendingKeys(), 0u);
  }
}

TEST_F(DateOrderScreenTest, EscBeforeTheFirstPassChangesNothing) {
  std::vector<LedgerRecord> records = {Entry("03-01-26", "AB", 1, "x"),
                                       Entry("03-01-26", "BA", 1, "y")};
  WriteLedger(records);
  const auto before = FileBytes("2026CWL.DAT");
  console.press(kEsc);
  ResortLedger(session);
  EXPECT_EQ(FileBytes("2026CWL.DAT"), before);
}

TEST_F(DateOrderScreenTest, OneRecordMakesOnePassWithoutComparison) {
  WriteLedger({Entry("03-01-26", "FO", 1, "only")});
  ResortLedger(session);
  EXPECT_EQ(console.text(17, 22, 11), "           ");
  EXPECT_EQ(console.text(20, 37, 7), " DONE! ");
  EXPECT_EQ(Notes(), std::vector<std::string>{"only"});
}

TEST_F(DateOrderScreenTest, F5OnTheMainScreenResorts) {
  WriteLedger({Entry("03-01-26", "AB", 1, "ab"), Entry("03-01-26", "BA", 1, "ba")});
  console.press(Ext(scan::F5)).idle().press({kEsc, kEnter});
  MainScreen(session);
  EXPECT_EQ(Notes(), (std::vector<std::string>{"ba", "ab"}));
  EXPECT_EQ(console.pendingKeys(), 0u);
  // The rebuilt screen lists the new order.
  EXPECT_EQ(console.text(3, 31, 2), "BA");
}

}  // namespace
}  // namespace coinspring
