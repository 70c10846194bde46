/*
 * Checks case folding for code pages 437 and 858, on single bytes, on whole texts and on file
 * names held as UTF-8. Most expectations are written in UTF-8 and go through FromUtf8 first, so a
 * wrong conversion there would surface here too. The first test sweeps the full byte range against
 * a table of letter pairs; the others pin down letters without a partner, comparison and the
 * letter-or-digit question.
 */
#include "platform/case_fold.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/cp437.h"

namespace coinspring {
namespace {

// Every letter pair of a code page, written in Unicode: the small letters
// and their capitals in the same order. Nothing else may change case.
struct Pairs {
  CodePage page;
  // After conversion the two strings must have the same number of bytes, because the test matches
  // them by index.
  std::string small, capital;  // UTF-8
};

const Pairs kPairs[] = {
    {CodePage::Cp437, "abcdefghijklmnopqrstuvwxyzäöüéåæñç", "ABCDEFGHIJKLMNOPQRSTUVWXYZÄÖÜÉÅÆÑÇ"},
    {CodePage::Cp858, "abcdefghijklmnopqrstuvwxyzàáâãäåæçèéêëìíîïðñòóôõöøùúûüýþ",
     "ABCDEFGHIJKLMNOPQRSTUVWXYZÀÁÂÃÄÅÆÇÈÉÊËÌÍÎÏÐÑÒÓÔÕÖØÙÚÛÜÝÞ"},
};

TEST(CaseFold, EveryLetterPairOfTheCodePageAndNoOtherByte) {
  for (const Pairs& p : kPairs) {
    SCOPED_TRACE(static_cast<int>(p.page));
    // The zero byte stands in for a character the page lacks. No pair uses it, so finding one
    // below means that the table is wrong, not the folding.
    const std::string small = FromUtf8(p.page, p.small, '\0');
    const std::string capital = FromUtf8(p.page, p.capital, '\0');
    ASSERT_EQ(small.size(), capital.size());
    ASSERT_EQ(small.find('\0'), std::string::npos) << "a letter the code page lacks";
    ASSERT_EQ(capital.find('\0'), std::string::npos) << "a letter the code page lacks";
    EXPECT_EQ(ToUpperCase(p.page, small), capital);
    EXPECT_EQ(ToUpperCase(p.page, capital), capital);
    for (std::size_t i = 0; i < small.size(); ++i) {
      // The casts keep bytes above 0x7F in the range 128 to 255; a plain char may be signed and
      // would turn them negative.
      const auto s = static_cast<std::uint8_t>(small[i]), c = static_cast<std::uint8_t>(capital[i]);
      EXPECT_EQ(LowerCase(p.page, c), s) << ToUtf8(p.page, std::string(1, capital[i]));
      EXPECT_EQ(LowerCase(p.page, s), s);
    }
    // Every other byte keeps its case both ways.
    int changed = 0;
    for (int b = 0; b < 256; ++b) {
      const auto code = static_cast<std::uint8_t>(b);
      if (UpperCase(p.page, code) != code) ++changed;
      if (LowerCase(p.page, code) != code) ++changed;
    }
    // A small letter counts once through UpperCase and its capital once through LowerCase. The 34
    // pairs of 437 therefore give 68 changes and the 56 pairs of 858 give 112. The pairs
    // themselves were checked above, so a higher count means that some further byte folds.
    EXPECT_EQ(changed, static_cast<int>(2 * small.size()));
  }
}

TEST(CaseFold, LettersWithoutAPartnerAndSignsStayAsTheyAre) {
  struct Case {
    CodePage page;
    const char* text;  // UTF-8
  };
  const Case cases[] = {
      {CodePage::Cp437, "ßÿ"},                // their capitals are missing
      {CodePage::Cp437, "âàêëèïîìôòûùáíóú"},  // small letters whose capitals 437 lacks
      {CodePage::Cp437, "ΣσΦφαπ"},            // Greek letters as mathematical signs
      {CodePage::Cp437, "│═░▓¢£¥ƒ½«»"},
      {CodePage::Cp858, "ßÿµ×÷€©®¤"},
      {CodePage::Cp858, "0123456789 #(-.@[`{~"},
  };
  for (const Case& c : cases) {
    const std::string bytes = FromUtf8(c.page, c.text, '\0');
    // Without this stop a character missing from the page would be tested as byte 0, which proves
    // nothing about the character.
    ASSERT_EQ(bytes.find('\0'), std::string::npos) << c.text;
    EXPECT_EQ(ToUpperCase(c.page, bytes), bytes) << c.text;
    for (char ch : bytes)
      EXPECT_EQ(LowerCase(c.page, static_cast<std::uint8_t>(ch)), static_cast<std::uint8_t>(ch))
          << c.text;
  }
}

TEST(CaseFold, TextsComparedWithoutCase) {
  struct Case {
    CodePage page;
    const char* a;
    const char* b;
    bool equal;
  };
  const Case cases[] = {
      {CodePage::Cp437, "ärzt", "ÄRZT", true},
      {CodePage::Cp858, "ärzt", "ÄRZT", true},
      {CodePage::Cp858, "Ærø", "æRØ", true},
      {CodePage::Cp437, "âge", "ÂGE", false},  // 437 has no Â: â has no capital there
      {CodePage::Cp858, "âge", "ÂGE", true},
      {CodePage::Cp858, "señor", "SEÑOR", true},
      {CodePage::Cp437, "rent", "RENTS", false},
      {CodePage::Cp437, "ä", "a", false},
      {CodePage::Cp437, "", "", true},
  };
  // FromUtf8 runs with its default replacement here: in 437 the Â becomes a question mark, which
  // does not match the byte of â.
  for (const Case& c : cases)
    EXPECT_EQ(EqualIgnoringCase(c.page, FromUtf8(c.page, c.a), FromUtf8(c.page, c.b)), c.equal)
        << c.a << " / " << c.b << " in " << static_cast<int>(c.page);
}

// The result has to keep characters the page cannot hold. Folding by way of code page bytes and
// back would not do: β reads as the byte of ß in 437 and would return as ß.
TEST(CaseFold, FileNamesInUtf8FoldTheCodePagesLetters) {
  struct Case {
    CodePage page;
    std::string name, upper;
  };
  const Case cases[] = {
      {CodePage::Cp437, "müll.mcr", "MÜLL.MCR"},
      {CodePage::Cp437, "øl.mcr", "øL.MCR"},  // 437 has no ø
      {CodePage::Cp858, "øl.mcr", "ØL.MCR"},
      {CodePage::Cp437,
       "\xFF"
       "ab"
       "\xC3",
       "\xFF"
       "AB"
       "\xC3"},                           // bytes that are no UTF-8 stay
      {CodePage::Cp437, "βeta", "βETA"},  // a look-alike of ß keeps its spelling
      {CodePage::Cp858, "€uro", "€URO"},
  };
  for (const Case& c : cases) EXPECT_EQ(ToUpperCaseUtf8(c.page, c.name), c.upper) << c.name;
}

TEST(CaseFold, LettersAndDigits) {
  struct Case {
    CodePage page;
    const char* text;  // UTF-8
    bool letters;
  };
  const Case cases[] = {
      {CodePage::Cp437, "azAZ09ÄäßÿéÑ", true}, {CodePage::Cp858, "ÀþÐðØøÝý", true},
      {CodePage::Cp437, " !-.@[`{~", false},   {CodePage::Cp437, "│░Σσµªº", false},
      {CodePage::Cp858, "×÷€µ", false},
  };
  for (const Case& c : cases) {
    const std::string bytes = FromUtf8(c.page, c.text, '\0');
    ASSERT_EQ(bytes.find('\0'), std::string::npos) << c.text;
    for (char ch : bytes)
      EXPECT_EQ(IsLetterOrDigit(c.page, static_cast<std::uint8_t>(ch)), c.letters) << c.text;
  }
  // Byte 0 marks a missing character in the loop above, so it is asked for directly.
  EXPECT_FALSE(IsLetterOrDigit(CodePage::Cp437, 0));
  EXPECT_FALSE(IsLetterOrDigit(CodePage::Cp437, 1));  // a smiley
}

}  // namespace
}  // namespace coinspring
