// The category guessed for a statement's note from the user's own entries:
// which words count (folded, no numbers, no single letters), which category
// the evidence favours, and no guess without evidence or on a tie.
#include "import/category_guess.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/cp437.h"

namespace coinspring::test {
namespace {

LedgerRecord Entry(const char* code, const std::string& utf8Note, CodePage page = CodePage::Cp437) {
  LedgerRecord r;
  r.date = "03-01-24";
  r.code = code;
  r.amount = -10000;
  r.note = FromUtf8(page, utf8Note);
  return r;
}

// A household's year, as its bank writes the notes.
std::vector<LedgerRecord> Household() {
  return {
      Entry("FO", "REWE SAGT DANKE 1234"),     Entry("FO", "REWE SAGT DANKE 5678"),
      Entry("FO", "EDEKA CENTER 0815"),        Entry("FO", "LIDL DIENSTL 44"),
      Entry("FO", "Bäckerei Müller"),          Entry("HO", "Amazon Mktp DE*XY34Z"),
      Entry("HO", "AMAZON MKTP DE*9Q1"),       Entry("UT", "SEPA Lastschrift Stadtwerke Köln"),
      Entry("UT", "SEPA Lastschrift Telekom"), Entry("IN", "SEPA Lastschrift Allianz Versicherung"),
      Entry("CA", "ARAL TANKSTELLE 1234"),     Entry("HO", "A + B Baumarkt"),
  };
}

TEST(CategoryGuess, GuessesFromTheWordsOfEarlierNotes) {
  const std::vector<LedgerRecord> history = Household();
  const CategoryGuesser guesser(history, CodePage::Cp437);
  struct Case {
    const char* note;
    const char* code;  // nullptr: no guess
  };
  const Case cases[] = {
      {"REWE SAGT DANKE 9999", "FO"},
      {"rewe markt", "FO"},  // case aside
      {"Amazon Mktp DE*AB12", "HO"},
      {"SEPA Lastschrift Stadtwerke", "UT"},  // the payee, not the bank's words
      {"SEPA-LASTSCHRIFT ALLIANZ", "IN"},
      {"SEPA Lastschrift", "UT"},        // only the bank's words: their most usual category
      {"BÄCKEREI MÜLLER 12.03.", "FO"},  // letters beyond ASCII folded too
      {"bäckerei", "FO"},
      {"STADTWERKE KÖLN", "UT"},
      {"Tankstelle Shell", "CA"},
      {"1234", nullptr},  // a number is no word: ARAL's and REWE's 1234 say nothing
      {"SHELL 1234", nullptr},
      {"Kiosk am Eck", nullptr},  // no word seen before
      {"A B C D", nullptr},       // single letters
      {"", nullptr},
      {"   \t ", nullptr},
  };
  for (const Case& c : cases) {
    double score = -1;
    const auto guess = guesser.Guess(c.note, &score);
    if (c.code == nullptr) {
      EXPECT_FALSE(guess) << c.note << " -> " << guess->str();
    } else {
      ASSERT_TRUE(guess) << c.note;
      EXPECT_EQ(guess->str(), c.code) << c.note;
      EXPECT_GT(score, 0.0) << c.note;
      EXPECT_LE(score, 1.0) << c.note;
    }
  }
}

TEST(CategoryGuess, AFewEntriesOfAPayeeOutweighAManyEntriedCategory) {
  // Forty food entries and two of books: one book shop's name decides, the
  // size of the food category does not.
  std::vector<LedgerRecord> history;
  for (int i = 0; i < 40; ++i)
    history.push_back(Entry("FO", "REWE SAGT DANKE " + std::to_string(i)));
  history.push_back(Entry("BO", "THALIA BUCHHANDLUNG"));
  history.push_back(Entry("BO", "Thalia Bücher"));
  const CategoryGuesser guesser(history, CodePage::Cp437);
  double score = 0;
  const auto guess = guesser.Guess("Thalia Filiale 12", &score);
  ASSERT_TRUE(guess);
  EXPECT_EQ(guess->str(), "BO");
  // A note of words the food category holds many times is a surer guess
  // than one word seen twice.
  double sure = 0;
  ASSERT_TRUE(guesser.Guess("REWE SAGT DANKE", &sure));
  EXPECT_GT(sure, score);
  EXPECT_GT(sure, 0.9);
}

TEST(CategoryGuess, ATieIsNoGuessAndMoreEvidenceBreaksIt) {
  std::vector<LedgerRecord> history = {Entry("FO", "KIOSK"), Entry("HO", "KIOSK")};
  {
    const CategoryGuesser guesser(history, CodePage::Cp437);
    double score = 0;
    EXPECT_FALSE(guesser.Guess("Kiosk", &score));
    EXPECT_NEAR(score, 0.5, 1e-9);
  }
  history.push_back(Entry("HO", "KIOSK AM BAHNHOF"));
  const CategoryGuesser guesser(history, CodePage::Cp437);
  const auto guess = guesser.Guess("Kiosk");
  ASSERT_TRUE(guess);
  EXPECT_EQ(guess->str(), "HO");
}

TEST(CategoryGuess, WithoutHistoryThereIsNoGuess) {
  const CategoryGuesser none({}, CodePage::Cp437);
  double score = 1;
  EXPECT_FALSE(none.Guess("REWE SAGT DANKE", &score));
  EXPECT_EQ(score, 0.0);
  // Entries whose notes hold no word are no history either.
  const std::vector<LedgerRecord> blank = {Entry("FO", ""), Entry("HO", "12345 67")};
  EXPECT_FALSE(CategoryGuesser(blank, CodePage::Cp437).Guess("12345 67"));
}

TEST(CategoryGuess, NotesAreFoldedInTheCodePageOfTheEntries) {
  // 858 holds À/à, which 437 lacks: there "à" folds to "À".
  const std::vector<LedgerRecord> history = {Entry("FO", "ÀLA CARTE", CodePage::Cp858),
                                             Entry("HO", "BAUHAUS", CodePage::Cp858)};
  const CategoryGuesser guesser(history, CodePage::Cp858);
  const auto guess = guesser.Guess("àla carte");
  ASSERT_TRUE(guess);
  EXPECT_EQ(guess->str(), "FO");
}

TEST(CategoryGuess, ControlCharactersInTheNoteAreBlanks) {
  const std::vector<LedgerRecord> history = Household();
  const CategoryGuesser guesser(history, CodePage::Cp437);
  const auto guess = guesser.Guess("REWE\tSAGT\nDANKE\x01");
  ASSERT_TRUE(guess);
  EXPECT_EQ(guess->str(), "FO");
}

}  // namespace
}  // namespace coinspring::test
