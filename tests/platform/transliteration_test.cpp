// Characters a code page lacks, spelt with the nearest letters it has.
#include "platform/transliteration.h"

#include <gtest/gtest.h>

namespace coinspring::test {
namespace {

TEST(Transliteration, ALetterTheCodePageLacksLosesItsAccentOnly) {
  struct Case {
    CodePage page;
    const char* utf8;
    const char* shown;  // the result as UTF-8
    bool changed;
  };
  const Case cases[] = {
      {CodePage::Cp437, "Żabka Kraków", "Zabka Kraków", true},  // ó is in 437
      {CodePage::Cp437, "Łódź", "Lódz", true},
      {CodePage::Cp437, "Győr", "Gyor", true},                 // ő, though ö is there
      {CodePage::Cp437, "Œuvre ĳ ſ", "OEuvre ij s", true},     // letters of their own
      {CodePage::Cp437, "Øresund Þór", "Oresund THór", true},  // Ø is not in 437
      {CodePage::Cp858, "Øresund Þór", "Øresund Þór", false},  // 858 has both
      {CodePage::Cp437, "5 € fee", "5 EUR fee", true},
      {CodePage::Cp858, "5 € fee", "5 € fee", false},
      {CodePage::Cp437, "Phở Hà Nội", "Pho Hà Noi", true},  // Latin Extended Additional
      {CodePage::Cp437, "Joe’s “Diner” – open…", "Joe's \"Diner\" - open...", true},
      {CodePage::Cp437, "Coffee ☕ Кафе", "Coffee ? ????", true},  // no spelling: "?"
      {CodePage::Cp437, "Müller ß", "Müller ß", false},           // all in 437
      {CodePage::Cp437, "", "", false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.utf8);
    bool changed = !k.changed;
    const StrictCp437 out = FromUtf8Nearest(k.page, k.utf8, changed);
    EXPECT_EQ(out.fault, TextFault::None);
    EXPECT_EQ(ToUtf8(k.page, out.text), k.shown);
    EXPECT_EQ(changed, k.changed);
  }
}

TEST(Transliteration, BrokenUtf8AndControlCharactersAreStillFaults) {
  bool changed = false;
  const StrictCp437 broken = FromUtf8Nearest(CodePage::Cp437, "Ż\xC3(", changed);
  EXPECT_EQ(broken.fault, TextFault::InvalidUtf8);
  EXPECT_TRUE(broken.text.empty());
  const StrictCp437 tab = FromUtf8Nearest(CodePage::Cp437, "a\tb", changed);
  EXPECT_EQ(tab.fault, TextFault::ControlCharacter);
  EXPECT_EQ(tab.character, U'\t');
}

TEST(Transliteration, EverySpellingIsPlainAsciiAndTheCommonLettersAreFound) {
  // A spelling outside ASCII could itself be lacking in a code page.
  int found = 0;
  for (char32_t cp = 0; cp < 0x3000; ++cp)
    if (const auto spelt = AsciiSpelling(cp)) {
      ++found;
      ASSERT_FALSE(spelt->empty()) << static_cast<unsigned>(cp);
      for (char c : *spelt) EXPECT_TRUE(c >= 0x20 && c < 0x7F) << static_cast<unsigned>(cp);
    }
  for (const char32_t cp : {U'Ż', U'ż', U'ł', U'Ł', U'ő', U'Ő', U'ř', U'ş', U'ğ', U'ą', U'ę', U'€'})
    EXPECT_TRUE(AsciiSpelling(cp).has_value()) << static_cast<unsigned>(cp);
  EXPECT_FALSE(AsciiSpelling(U'a').has_value());
  EXPECT_FALSE(AsciiSpelling(U'Ж').has_value());
  EXPECT_GT(found, 500);
}

}  // namespace
}  // namespace coinspring::test
