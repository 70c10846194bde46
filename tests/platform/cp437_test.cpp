#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace coinspring {
namespace {

TEST(Cp437, EveryCodeButZeroRoundTripsThroughUnicode) {
  std::set<char32_t> seen;
  for (int c = 1; c < 256; ++c) {
    const char32_t u = Cp437ToUnicode(static_cast<std::uint8_t>(c));
    EXPECT_TRUE(seen.insert(u).second)
        << "code " << c << " shares U+" << std::hex << static_cast<std::uint32_t>(u);
    EXPECT_EQ(UnicodeToCp437(u), std::optional<std::uint8_t>(c)) << "code " << c;
  }
}

TEST(Cp437, CodeZeroShowsAsABlank) {
  EXPECT_EQ(Cp437ToUnicode(0), U' ');
  EXPECT_EQ(Cp437ToUtf8(std::string(1, '\0')), " ");
}

TEST(Cp437, TheGlyphsTheScreensDrawWith) {
  struct Case {
    int code;
    char32_t unicode;
  };
  const Case cases[] = {// Single and double box lines.
                        {179, U'│'},
                        {191, U'┐'},
                        {192, U'└'},
                        {196, U'─'},
                        {217, U'┘'},
                        {218, U'┌'},
                        {186, U'║'},
                        {187, U'╗'},
                        {188, U'╝'},
                        {200, U'╚'},
                        {201, U'╔'},
                        {205, U'═'},
                        // Shades and the full block.
                        {176, U'░'},
                        {177, U'▒'},
                        {178, U'▓'},
                        {219, U'█'},
                        // Pointer and arrows, the diamond of the title line.
                        {16, U'►'},
                        {17, U'◄'},
                        {18, U'↕'},
                        {24, U'↑'},
                        {25, U'↓'},
                        {26, U'→'},
                        {27, U'←'},
                        {4, U'♦'},
                        // Letters and signs above ASCII.
                        {127, U'⌂'},
                        {130, U'é'},
                        {156, U'£'},
                        {225, U'ß'},
                        {230, U'µ'},
                        {248, U'°'},
                        {255, U'\u00A0'},
                        // ASCII is itself.
                        {32, U' '},
                        {'A', U'A'},
                        {'~', U'~'}};
  for (const Case& c : cases)
    EXPECT_EQ(Cp437ToUnicode(static_cast<std::uint8_t>(c.code)), c.unicode) << "code " << c.code;
}

TEST(Cp437, AsciiAndItsControlCharactersMapToThemselves) {
  for (char32_t u = 0; u < 0x80; ++u)
    EXPECT_EQ(UnicodeToCp437(u), std::optional<std::uint8_t>(u))
        << "U+" << std::hex << static_cast<std::uint32_t>(u);
}

TEST(Cp437, CharactersTheCodePageLacksHaveNoCode) {
  for (char32_t u : {U'€', U'中', U'\u0080', U'\u00A4', U'\U0001F600', U'\uFFFD'})
    EXPECT_EQ(UnicodeToCp437(u), std::nullopt) << "U+" << std::hex << static_cast<int>(u);
}

TEST(Cp437, LookAlikesMapToTheCodePagesGlyph) {
  EXPECT_EQ(UnicodeToCp437(U'β'), 225);  // the sharp s doubles as beta
  EXPECT_EQ(UnicodeToCp437(U'μ'), 230);  // Greek mu for the micro sign
  EXPECT_EQ(UnicodeToCp437(U'Ω'), 234);  // the ohm sign
  EXPECT_EQ(UnicodeToCp437(U'▶'), 16);
}

TEST(Cp437, TextConvertsBothWays) {
  EXPECT_EQ(Cp437ToUtf8("\xC9\xCD\xBB caf\x82"), "╔═╗ café");
  EXPECT_EQ(Utf8ToCp437("╔═╗ café"), "\xC9\xCD\xBB caf\x82");
  std::string all;
  for (int c = 1; c < 256; ++c) all.push_back(static_cast<char>(c));
  EXPECT_EQ(Utf8ToCp437(Cp437ToUtf8(all)), all);
}

TEST(Cp437, Utf8TextWithCharactersTheCodePageLacks) {
  EXPECT_EQ(Utf8ToCp437("5 € or 中"), "5 ? or ?");
  EXPECT_EQ(Utf8ToCp437("5 €", '_'), "5 _");
}

TEST(Cp437, BytesThatAreNotUtf8AreTakenAsCodePageBytes) {
  struct Case {
    std::string in, out;
    const char* what;
  };
  const Case cases[] = {
      {"caf\x82", "caf\x82", "a lone code page byte"},
      {"\xC0\xAF", "\xC0\xAF", "an overlong form"},
      {"\xE0\x80\xAF", "\xE0\x80\xAF", "an overlong three-byte form"},
      {"\xED\xA0\x80", "\xED\xA0\x80", "a surrogate"},
      {"\xF4\x90\x80\x80", "\xF4\x90\x80\x80", "beyond U+10FFFF"},
      {"ab\xE2\x95", "ab\xE2\x95", "a sequence cut short at the end"},
      {"\xE2(\x95", "\xE2(\x95", "a lead byte without its continuation"},
      {"\xB0\xE2\x95\x90", "\xB0\xCD", "a stray continuation byte before valid text"},
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8ToCp437(c.in), c.out) << c.what;
}

// The strict reading keeps what the lenient one guesses at as faults, and
// still takes everything the code page shows, its symbols for 1-31 included.
TEST(Cp437, StrictReadingNamesTheFirstFault) {
  std::string all;
  for (int c = 1; c < 256; ++c) all.push_back(static_cast<char>(c));
  const std::string shown = Cp437ToUtf8(all);
  const StrictCp437 whole = Utf8ToCp437Strict(shown);
  EXPECT_EQ(whole.fault, TextFault::None);
  EXPECT_EQ(whole.text, all);
  EXPECT_EQ(Utf8ToCp437Strict("").fault, TextFault::None);

  struct Case {
    std::string in;
    TextFault fault;
    char32_t character;
  };
  const Case cases[] = {
      {"5 €", TextFault::NotInCodePage, U'€'},
      {"Żabka", TextFault::NotInCodePage, U'Ż'},
      {"a\tb €", TextFault::ControlCharacter, U'\t'},  // the first fault counts
      {"line\r\n", TextFault::ControlCharacter, U'\r'},
      {std::string("\0", 1), TextFault::ControlCharacter, 0},
      {"\x7F", TextFault::ControlCharacter, 0x7F},
      {"\xC2\x9F", TextFault::ControlCharacter, 0x9F},
      {"caf\xE9", TextFault::InvalidUtf8, 0},
      {"\xC0\xAF", TextFault::InvalidUtf8, 0},
      {"ab\xE2\x95", TextFault::InvalidUtf8, 0},
  };
  for (const Case& c : cases) {
    const StrictCp437 r = Utf8ToCp437Strict(c.in);
    EXPECT_EQ(r.fault, c.fault) << c.in;
    EXPECT_EQ(r.character, c.character) << c.in;
    EXPECT_EQ(r.text, "") << c.in;
  }
}

TEST(Cp437, AppendUtf8EncodesEveryLength) {
  std::string s;
  AppendUtf8(s, U'A');
  AppendUtf8(s, U'é');
  AppendUtf8(s, U'═');
  AppendUtf8(s, U'\U0001F600');
  EXPECT_EQ(s, "Aé═\xF0\x9F\x98\x80");
  std::string bad;
  AppendUtf8(bad, 0x110000);
  AppendUtf8(bad, 0xD800);
  EXPECT_EQ(bad, "\xEF\xBF\xBD\xEF\xBF\xBD");
}

}  // namespace
}  // namespace coinspring
