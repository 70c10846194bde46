#include "tools/note_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ledger/record_file.h"
#include "ledger/text.h"
#include "support/test_session.h"

namespace coinspring {
namespace {

using test::Entry;
using test::SessionTest;

// Forty characters without a blank.
const std::string kFullNote = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn";

TEST(NoteMatches, TheTextBeginsAWordFromItsFirstOrSecondCharacter) {
  struct Case {
    const char* note;
    const char* text;
    bool hit;
  };
  const Case cases[] = {
      {"PAID RENT", "rent", true},
      {"Parent meeting", "rent", false},  // RENT only from the third character of PARENT
      {"RENTAL CAR", "rent", true},
      {"PAID RENT", "ent", true},  // RENT without its first letter
      {"Parent meeting", "ent", false},
      {"RENTAL CAR", "ent", true},  // ENTAL begins with ENT
      {"Rent", "REN", true},
      {"Rent", "ENT", true},
      {"Rent", "NT", false},
      {"fuel (gas)", "GAS", true},
      {"car wash", "car wash", false},  // a blank inside never matches
      {"car wash", "WASH", true},
      {"paid rent", "RENT", true},  // the note's letters compared as upper case
      {"XRENT", "rent", true},
      {"XXRENT", "rent", false},
      {"RE NT", "rent", false},
      {"", "", false},
      {"a", "", false},
      {"rent ", "", true},          // an empty text matches after any blank
      {"#1042 fee", "1042", true},  // a first character that is no letter
      {"  Xrent", "RENT", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(NoteMatches(c.note, c.text, CodePage::Cp437), c.hit)
        << "'" << c.note << "' for '" << c.text << "'";
  // Notes as stored: 40 characters, blank-padded.
  EXPECT_TRUE(NoteMatches(PadField("groceries", kNoteWidth), "", CodePage::Cp437));
  EXPECT_FALSE(NoteMatches(kFullNote, "", CodePage::Cp437));
  EXPECT_TRUE(NoteMatches(kFullNote, "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMN", CodePage::Cp437));
  EXPECT_TRUE(NoteMatches(kFullNote, "bcd", CodePage::Cp437));
}

// The letters of the code page in use fold too: "ärzt" finds "Ärztin" as
// "ÄRZT" does, in 437 and in 858, where the bytes differ.
TEST(NoteMatches, TheCodePagesLettersCompareWithoutCase) {
  struct Case {
    CodePage page;
    const char* note;  // UTF-8
    const char* text;  // UTF-8
    bool hit;
  };
  const Case cases[] = {
      {CodePage::Cp437, "Termin Ärztin", "ärzt", true},
      {CodePage::Cp437, "Termin ärztin", "ÄRZT", true},
      {CodePage::Cp437, "Termin Ärztin", "rztin", true},  // from the second character
      {CodePage::Cp437, "Termin Ärztin", "ztin", false},
      {CodePage::Cp437, "Café Éclair", "ÉCLAIR", true},
      {CodePage::Cp437, "MÜNCHEN", "münchen", true},
      {CodePage::Cp437, "Ñandú", "ñandú", true},
      {CodePage::Cp437, "Ärztin", "arzt", false},  // Ä is no A
      {CodePage::Cp858, "Termin Ärztin", "ärzt", true},
      {CodePage::Cp858, "Termin ärztin", "ÄRZT", true},
      {CodePage::Cp858, "Ñandú", "ÑANDÚ", true},
      {CodePage::Cp858, "Øresund Brücke", "øre", true},
      {CodePage::Cp858, "Øresund Brücke", "rÜcke", true},  // from the word's second letter
      {CodePage::Cp858, "Þórr", "þÓRR", true},
      {CodePage::Cp858, "5€ Gebühr", "5€", true},
  };
  for (const Case& c : cases) {
    const std::string note = FromUtf8(c.page, c.note), text = FromUtf8(c.page, c.text);
    EXPECT_EQ(NoteMatches(note, text, c.page), c.hit)
        << "'" << c.note << "' for '" << c.text << "' in " << static_cast<int>(c.page);
  }
}

// Random notes and texts of a small alphabet (so that hits are common)
// against the rule read word by word: the note split at its blanks, the
// text in upper case the beginning of a word or of a word without its first
// character.
TEST(NoteMatches, AgreesWithTheRuleWordByWord) {
  const auto upper = [](std::string t) {
    for (char& ch : t)
      if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    return t;
  };
  const auto rule = [&](const std::string& note, const std::string& text) {
    if (text.empty()) return note.find(' ') != std::string::npos;
    if (text.find(' ') != std::string::npos) return false;
    const std::string t = upper(text);
    std::size_t at = 0;
    while (at <= note.size()) {
      const std::size_t end = std::min(note.find(' ', at), note.size());
      const std::string word = upper(note.substr(at, end - at));
      if (word.rfind(t, 0) == 0 || (word.size() > 1 && word.substr(1).rfind(t, 0) == 0))
        return true;
      at = end + 1;
    }
    return false;
  };
  std::mt19937 random(99);
  const std::string alphabet = "aAbB (";
  const auto pick = [&](std::size_t length) {
    std::string t;
    for (std::size_t i = 0; i < length; ++i) t += alphabet[random() % alphabet.size()];
    return t;
  };
  int hits = 0;
  for (int round = 0; round < 20000; ++round) {
    const std::string note = pick(random() % 12), text = pick(random() % 4);
    const bool expected = rule(note, text);
    hits += expected ? 1 : 0;
    ASSERT_EQ(NoteMatches(note, text, CodePage::Cp437), expected)
        << "'" << note << "' for '" << text << "'";
  }
  EXPECT_GT(hits, 2000);
  EXPECT_LT(hits, 18000);
}

class NoteSearchTest : public SessionTest {
 protected:
  NoteSearchTest() {
    session.personal.setCurrency('$');
    WriteCategories({{"HO", "Housing         "}, {"TR", "Transport       "}});
  }

  void ThreeNotes() {
    WriteLedger({Entry("03-09-26", "HO", -95000, "PAID RENT"),
                 Entry("03-08-26", "FA", -1200, "Parent meeting"),
                 Entry("03-07-26", "TR", 4550, "RENTAL CAR")});
  }

  // Runs the search on the script; false when it stopped to ask for a key
  // after the script ran out.
  bool Search() {
    try {
      FindInNotes(session);
      return true;
    } catch (const ScriptExhausted&) {
      return false;
    }
  }

  // The note shown on the card.
  std::string CardNote() const { return TrimRight(console.text(12, 19, 40)); }
  std::string ScanStatus() const { return TrimRight(console.text(23, 2, 79)); }

  // A key for the card, after the scan found no key waiting.
  void Card(Key key) { console.idle().press(key); }
};

TEST_F(NoteSearchTest, TheInputScreen) {
  session.searchText = "FUEL";
  ASSERT_FALSE(Search());
  const ColorTable& colors = canvas().colors;
  EXPECT_NE(console.text(1).find("<ENTER>NEXT"), std::string::npos) << console.dump();
  EXPECT_NE(console.text(1).find("<F3>EDIT"), std::string::npos);
  EXPECT_EQ(Bg(1, 40), colors[kAltBarBg]);
  EXPECT_EQ(console.cell(8, 15).ch, 201);
  EXPECT_EQ(console.cell(13, 63).ch, 188);
  EXPECT_EQ(console.cell(14, 64).ch, 176);  // shadow
  EXPECT_EQ(console.text(9, 17, 39), "This utility will search the note field");
  EXPECT_EQ(console.text(12, 17, 46), "entire word, or just the first part of a word.");
  EXPECT_EQ(Fg(9, 17), colors[kInfoBoxFg]);
  EXPECT_EQ(Bg(9, 17), colors[kInfoBoxBg]);
  EXPECT_EQ(console.cell(16, 15).ch, 201);
  EXPECT_EQ(console.text(17, 17, 12), "Find what?: ");
  // The last search text is offered in the field.
  EXPECT_EQ(console.text(17, 31, 20), PadField("FUEL", 20));
  EXPECT_EQ(Bg(5, 5), colors[kMainScreenBg]);
}

TEST_F(NoteSearchTest, RentStopsAtTheFirstAndTheThirdEntry) {
  ThreeNotes();
  console.type("rent").press(kEnter);
  Card(kEnter);
  ASSERT_FALSE(Search());
  EXPECT_EQ(console.beeps(), 2);
  EXPECT_EQ(CardNote(), "RENTAL CAR");
  EXPECT_EQ(ScanStatus(), "Searching For -> RENT : Looking at record:  3  of  3");
}

TEST_F(NoteSearchTest, EachHitInOrderThenTheEnd) {
  ThreeNotes();
  console.type("rent").press(kEnter);
  ASSERT_FALSE(Search());
  EXPECT_EQ(console.beeps(), 1);
  EXPECT_EQ(CardNote(), "PAID RENT");
  EXPECT_EQ(ScanStatus(), "Searching For -> RENT : Looking at record:  1  of  3");

  console.type("rent").press(kEnter);
  Card(kEnter);
  Card(kEnter);
  EXPECT_TRUE(Search());
  EXPECT_EQ(console.pendingKeys(), 0u);
  EXPECT_EQ(console.beeps(), 3);
}

TEST_F(NoteSearchTest, TheCard) {
  ThreeNotes();
  console.type("ren").press(kEnter);
  ASSERT_FALSE(Search());
  const ColorTable& colors = canvas().colors;
  // Rows 2-22 cleared in the main screen's colours, the card over them.
  EXPECT_EQ(console.text(3, 1, 80), std::string(80, ' '));
  EXPECT_EQ(Bg(3, 1), colors[kMainScreenBg]);
  EXPECT_EQ(console.cell(8, 15).ch, 201);
  EXPECT_EQ(console.cell(14, 64).ch, 176);
  EXPECT_EQ(console.text(9, 19, 8), "03-09-26");
  EXPECT_EQ(console.text(10, 19, 20), "HO  Housing         ");
  EXPECT_EQ(console.text(11, 19, 15), "$        950.00");
  EXPECT_EQ(Fg(11, 30), colors[kNegativeAmounts]);
  EXPECT_EQ(Fg(11, 19), colors[kInfoBoxFg]);
  EXPECT_EQ(Fg(12, 19), colors[kInfoBoxFg]);
  EXPECT_EQ(CardNote(), "PAID RENT");
  // The status strip in the information box's colours.
  EXPECT_EQ(Bg(23, 1), colors[kInfoBoxBg]);
  EXPECT_EQ(Bg(23, 80), colors[kInfoBoxBg]);
  // The pointer does not show on the bar.
  EXPECT_EQ(console.cell(1, 1).ch, 16);
  EXPECT_EQ(Fg(1, 1), colors[kAltBarBg]);
  EXPECT_EQ(Bg(1, 1), colors[kAltBarBg]);
}

TEST_F(NoteSearchTest, AnIncomeAndACodeWithoutCategory) {
  WriteLedger({Entry("03-08-26", "FA", -1200, "Parent meeting"),
               Entry("03-07-26", "ZZ", 4550, "car rental")});
  console.type("rental").press(kEnter);
  ASSERT_FALSE(Search());
  EXPECT_EQ(console.text(10, 19, 20), "ZZ                  ");
  EXPECT_EQ(console.text(11, 19, 15), "$         45.50");
  EXPECT_EQ(Fg(11, 30), canvas().colors[kPositiveAmounts]);
}

TEST_F(NoteSearchTest, EnterShowsTheHitsStatusAndTheCardStays) {
  WriteLedger({Entry("03-09-26", "HO", -95000, "PAID RENT"), Entry("03-08-26", "FA", -1200, "x")});
  console.type("rent").press(kEnter);
  Card(kEnter);
  EXPECT_TRUE(Search());
  // The last record was scanned after the hit; the card of the hit stays.
  EXPECT_EQ(CardNote(), "PAID RENT");
  EXPECT_EQ(ScanStatus(), "Searching For -> RENT : Looking at record:  2  of  2");
  EXPECT_NE(console.text(1).find("<ENTER>NEXT"), std::string::npos);

  // With the hit on the last record, what Enter printed stays on the strip.
  WriteLedger({Entry("03-09-26", "FA", -1200, "x"), Entry("03-08-26", "HO", -95000, "PAID RENT")});
  console.type("rent").press(kEnter);
  Card(kEnter);
  EXPECT_TRUE(Search());
  EXPECT_EQ(TrimRight(console.text(23, 2, 79)),
            "   Searching For: RENT Looking at record:  2  of  2");
}

TEST_F(NoteSearchTest, EntSearchFindsTheWordFromItsSecondLetter) {
  ThreeNotes();
  console.type("ent").press(kEnter);
  ASSERT_FALSE(Search());
  EXPECT_EQ(CardNote(), "PAID RENT");
  console.type("ent").press(kEnter);
  Card(kEnter);
  ASSERT_FALSE(Search());
  EXPECT_EQ(CardNote(), "RENTAL CAR");
  EXPECT_EQ(ScanStatus(), "Searching For -> ENT : Looking at record:  3  of  3");
}

TEST_F(NoteSearchTest, AnEmptyTextStopsAtEveryNoteWithABlank) {
  WriteLedger({Entry("03-09-26", "HO", -100, kFullNote), Entry("03-08-26", "HO", -100, "gas"),
               Entry("03-07-26", "HO", -100, kFullNote)});
  // Esc on the empty field searches too.
  console.press(kEsc);
  Card(kEnter);
  EXPECT_TRUE(Search());
  EXPECT_EQ(console.beeps(), 1);
  EXPECT_EQ(CardNote(), "gas");
  EXPECT_EQ(session.searchText, "");
}

TEST_F(NoteSearchTest, ATextWithABlankNeverStops) {
  WriteLedger({Entry("03-09-26", "HO", -100, "car wash"), Entry("03-08-26", "HO", -100, "car")});
  console.type("car wash").press(kEnter);
  EXPECT_TRUE(Search());
  EXPECT_EQ(console.beeps(), 0);
  EXPECT_EQ(session.searchText, "CAR WASH");
}

TEST_F(NoteSearchTest, WithoutAHitTheSearchReturnsAtOnce) {
  ThreeNotes();
  console.type("milk").press(kEnter);
  EXPECT_TRUE(Search());
  EXPECT_EQ(console.beeps(), 0);
  EXPECT_EQ(ScanStatus(), "Searching For -> MILK : Looking at record:  3  of  3");
}

TEST_F(NoteSearchTest, AnEmptyLedgerIsNotScanned) {
  console.type("rent").press(kEnter);
  EXPECT_TRUE(Search());
  EXPECT_EQ(console.beeps(), 0);
  EXPECT_EQ(ScanStatus(), "");
}

TEST_F(NoteSearchTest, TheTextIsKeptUpperCaseForTheNextSearch) {
  ThreeNotes();
  console.type("  milk  ").press(kEnter);
  EXPECT_TRUE(Search());
  EXPECT_EQ(session.searchText, "MILK");
  // Enter alone searches for it again.
  console.press(kEnter);
  EXPECT_TRUE(Search());
  EXPECT_EQ(console.text(17, 31, 20), PadField("MILK", 20));
  EXPECT_EQ(session.searchText, "MILK");
  EXPECT_EQ(ScanStatus(), "Searching For -> MILK : Looking at record:  3  of  3");
}

TEST_F(NoteSearchTest, TheCodePageInUseFoldsItsLetters) {
  for (CodePage page : {CodePage::Cp437, CodePage::Cp858}) {
    SCOPED_TRACE(static_cast<int>(page));
    console.setCodePage(page);
    WriteLedger({Entry("03-09-26", "HO", -100, "Zahnarzt"),
                 Entry("03-08-26", "HO", -100, FromUtf8(page, "Termin Ärztin"))});
    const int beeps = console.beeps();
    console.type(FromUtf8(page, "ärzt")).press(kEnter);
    ASSERT_FALSE(Search());
    EXPECT_EQ(console.beeps(), beeps + 1);
    EXPECT_EQ(CardNote(), FromUtf8(page, "Termin Ärztin"));
    // Kept in capitals for the next search.
    EXPECT_EQ(session.searchText, FromUtf8(page, "ÄRZT"));
  }
  // Bytes 0x9B and 0x9D are ø and Ø in 858, but ¢ and ¥ in 437: a pair in
  // 858 alone.
  WriteLedger({Entry("03-09-26", "HO", -100,
                     "\x9d"
                     "RSTED")});
  console.setCodePage(CodePage::Cp858);
  console
      .type(
          "\x9b"
          "rsted")
      .press(kEnter);
  ASSERT_FALSE(Search());
  EXPECT_EQ(CardNote(),
            "\x9d"
            "RSTED");
  console.setCodePage(CodePage::Cp437);
  const int beeps = console.beeps();
  console
      .type(
          "\x9b"
          "rsted")
      .press(kEnter);
  EXPECT_TRUE(Search());
  EXPECT_EQ(console.beeps(), beeps);
}

TEST_F(NoteSearchTest, TypingOverTheLastTextSearchesForWhatWasTyped) {
  WriteLedger({Entry("03-09-26", "HO", -100, "milk")});
  struct Case {
    std::vector<Key> keys;
    const char* searched;
  } cases[] = {
      {{Ch('l'), Ch('i'), Ch('d'), kEnter}, "LID"},
      // An editing key first edits the last text.
      {{Ext(scan::End), Ch('s'), kEnter}, "TESCOS"},
      {{Ext(scan::Right), Ext(scan::Del), kEnter}, "TSCO"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.searched);
    session.searchText = "TESCO";
    for (Key k : c.keys) console.press(k);
    EXPECT_TRUE(Search());
    EXPECT_EQ(session.searchText, c.searched);
    EXPECT_EQ(ScanStatus(),
              "Searching For -> " + std::string(c.searched) + " : Looking at record:  1  of  1");
  }
}

TEST_F(NoteSearchTest, EachNoteIsScannedOnItsOwn) {
  // The first note's 40th character is no blank: its last word does not run
  // on into the next note, whose first word stands alone.
  const std::string endsInCa = std::string(37, 'x') + " CA";
  WriteLedger({Entry("03-09-26", "HO", -100, endsInCa), Entry("03-08-26", "HO", -100, "R wash"),
               Entry("03-07-26", "HO", -100, kFullNote),
               Entry("03-06-26", "HO", -100, "CAR wash")});
  console.type("car").press(kEnter);
  Card(kEnter);
  EXPECT_TRUE(Search());
  EXPECT_EQ(console.beeps(), 1);
  EXPECT_EQ(CardNote(), "CAR wash");
}

TEST_F(NoteSearchTest, AnEntryIsShownOnceHoweverOftenItHolds) {
  WriteLedger({Entry("03-09-26", "HO", -100, "rent rent rent")});
  console.type("rent").press(kEnter);
  Card(kEnter);
  EXPECT_TRUE(Search());
  EXPECT_EQ(console.beeps(), 1);
}

TEST_F(NoteSearchTest, EscOnTheCardEndsTheSearch) {
  ThreeNotes();
  console.type("rent").press(kEnter);
  Card(kEsc);
  EXPECT_TRUE(Search());
  EXPECT_EQ(console.beeps(), 1);
  // Left ends it too.
  console.type("rent").press(kEnter);
  Card(Ext(scan::Left));
  EXPECT_TRUE(Search());
  EXPECT_EQ(console.beeps(), 2);
  EXPECT_EQ(ScanStatus(), "Searching For -> RENT : Looking at record:  1  of  3");
}

TEST_F(NoteSearchTest, EscWhileScanningEndsBeforeTheNextEntry) {
  ThreeNotes();
  // Esc typed ahead: the search ends before the first entry is looked at.
  console.type("rent").press({kEnter, kEsc});
  EXPECT_TRUE(Search());
  EXPECT_EQ(console.beeps(), 0);
  EXPECT_EQ(ScanStatus(), "");

  // Esc waiting after the first hit: the second entry is not looked at.
  console.type("rent").press(kEnter);
  Card(kEnter);
  console.press(kEsc);
  EXPECT_TRUE(Search());
  EXPECT_EQ(console.beeps(), 1);
  EXPECT_EQ(console.pendingKeys(), 0u);
  EXPECT_EQ(TrimRight(console.text(23, 2, 79)),
            "   Searching For: RENT Looking at record:  1  of  3");
}

TEST_F(NoteSearchTest, EscEndsTheScanWhenTheKeyboardIsLookedAtOnceAMillisecond) {
  WriteLedger(std::vector<LedgerRecord>(10, Entry("03-09-26", "HO", -100, "no hit here")));
  // A quarter of a millisecond per note, and Esc typed before note 2: the
  // check before note 1 finds nothing, the next one, a millisecond later
  // before note 5, finds the Esc.
  auto now = std::make_shared<KeyCheckThrottle::Clock::time_point>();
  console.throttlePolls([this, now] {
    *now += std::chrono::microseconds(250);
    if (*now == KeyCheckThrottle::Clock::time_point{} + std::chrono::microseconds(500))
      console.press(kEsc);
    return *now;
  });
  console.type("rent").press(kEnter);
  EXPECT_TRUE(Search());
  EXPECT_EQ(console.beeps(), 0);
  EXPECT_EQ(console.pendingKeys(), 0u);
  EXPECT_EQ(ScanStatus(), "Searching For -> RENT : Looking at record:  4  of  10");
}

TEST_F(NoteSearchTest, OtherKeysWhileScanningAreDropped) {
  ThreeNotes();
  // h would go on from the card; waiting during the scan it is dropped, so
  // Enter goes on from the first hit and the second hit waits for a key.
  console.type("rent").press({kEnter, Ch('h')});
  Card(kEnter);
  ASSERT_FALSE(Search());
  EXPECT_EQ(console.beeps(), 2);
  EXPECT_EQ(CardNote(), "RENTAL CAR");
}

class NoteSearchEditTest : public NoteSearchTest {
 protected:
  // F3 on the first card, then the note replaced in the edit panel and saved.
  void EditFirstHitTo(const std::string& note) {
    ThreeNotes();
    console.type("rent").press(kEnter);
    Card(Ext(scan::F3));
    console.press({Ext(scan::Down), Ext(scan::Down), Ext(scan::Down), kEnter});
    for (int i = 0; i < 9; ++i) console.press(Ext(scan::Del));
    console.type(note).press({kEnter, Ext(scan::F2)}).idle();
  }
};

TEST_F(NoteSearchEditTest, AnEditedEntryThatStillMatchesIsShownAgain) {
  EditFirstHitTo("RENT PAID");
  ASSERT_FALSE(Search());
  EXPECT_EQ(console.beeps(), 2);
  EXPECT_EQ(CardNote(), "RENT PAID");
  EXPECT_EQ(ScanStatus(), "Searching For -> RENT : Looking at record:  1  of  3");
  EXPECT_EQ(ReadLedgerRecord(files, session.ledgerPath(), 1).note.trimmed(), "RENT PAID");
  // The bar of the search again.
  EXPECT_NE(console.text(1).find("<ENTER>NEXT"), std::string::npos);
}

TEST_F(NoteSearchEditTest, AnEditedEntryThatNoLongerMatchesIsPassed) {
  EditFirstHitTo("groceries");
  ASSERT_FALSE(Search());
  EXPECT_EQ(console.beeps(), 2);
  EXPECT_EQ(CardNote(), "RENTAL CAR");
  EXPECT_EQ(ReadLedgerRecord(files, session.ledgerPath(), 1).note.trimmed(), "groceries");
}

// A ledger longer than the part of it read at a time: hits on both sides
// of a part's end and far into the last part are found in order, and an
// entry edited at the start of a part is read and shown again.
TEST_F(NoteSearchEditTest, HitsAcrossThePartsOfALongLedger) {
  std::vector<LedgerRecord> ledger;
  for (int i = 1; i <= 5000; ++i) {
    std::string note = "filler " + std::to_string(i);
    if (i == 2047) note = "NEEDLE one";
    if (i == 2049) note = "NEEDLE two";
    if (i == 4500) note = "NEEDLE three";
    ledger.push_back(Entry("03-09-26", "HO", -i, note));
  }
  WriteLedger(ledger);
  console.type("needle").press(kEnter);
  ASSERT_FALSE(Search());
  EXPECT_EQ(CardNote(), "NEEDLE one");
  console.type("needle").press(kEnter);
  Card(kEnter);
  Card(Ext(scan::F3));
  console.press({Ext(scan::Down), Ext(scan::Down), Ext(scan::Down), kEnter});
  for (int i = 0; i < 10; ++i) console.press(Ext(scan::Del));
  console.type("NEEDLE twice").press({kEnter, Ext(scan::F2)}).idle();
  ASSERT_FALSE(Search());
  EXPECT_EQ(CardNote(), "NEEDLE twice");
  EXPECT_EQ(ReadLedgerRecord(files, session.ledgerPath(), 2049).note.trimmed(), "NEEDLE twice");
  EXPECT_EQ(console.beeps(), 4);  // a beep for each card shown

  console.type("needle").press(kEnter);
  Card(kEnter);
  Card(kEnter);
  ASSERT_FALSE(Search());
  EXPECT_EQ(CardNote(), "NEEDLE three");
  EXPECT_NE(ScanStatus().find("Looking at record:"), std::string::npos) << ScanStatus();
  console.type("needle").press(kEnter);
  for (int hit = 0; hit < 3; ++hit) Card(kEnter);
  EXPECT_TRUE(Search());
}

TEST_F(NoteSearchEditTest, TheScanEndsAtTheLedgersLastEntryAfterADeletion) {
  ThreeNotes();
  console.type("car").press(kEnter);
  // The hit is the last entry; F3, then Del and y delete it.
  Card(Ext(scan::F3));
  console.press({Ext(scan::Del), Ch('y')});
  EXPECT_TRUE(Search());
  EXPECT_EQ(console.beeps(), 1);
  EXPECT_EQ(CountRecords(files, session.ledgerPath(), kLedgerRecordLength), 2);
  EXPECT_EQ(ScanStatus(), "");  // the strip was redrawn; no record was left to look at
}

}  // namespace
}  // namespace coinspring
