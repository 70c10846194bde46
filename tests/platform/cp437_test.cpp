/*
 * Checks the conversions between code page bytes, Unicode characters and UTF-8 text, first for 437
 * and then for 858. The lenient reading replaces characters the page lacks and passes malformed
 * bytes through as code page bytes; the strict reading gives back either the whole text or the
 * first fault. Round trips over the byte range guard the tables as a whole, and small tables of
 * cases pin single glyphs and malformed input. The last tests cover the code page setting and the
 * UTF-8 helpers.
 */
#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace coinspring {
namespace {

// Two codes that shared a character could not both come back from it, so the set names the clash
// itself and not just the failed return. Zero stays out because it shows as a blank, and a blank
// belongs to code 32.
TEST(Cp437, EveryCodeButZeroRoundTripsThroughUnicode) {
  std::set<char32_t> seen;
  for (int c = 1; c < 256; ++c) {
    const char32_t u = Cp437ToUnicode(static_cast<std::uint8_t>(c));
    EXPECT_TRUE(seen.insert(u).second)
        << "code " << c << " shares U+" << std::hex << static_cast<std::uint32_t>(u);
    EXPECT_EQ(UnicodeToCp437(u), std::optional<std::uint8_t>(c)) << "code " << c;
  }
}

// The way back is not the same: a blank reads as 32, so a zero byte does not survive a trip
// through Unicode.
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

// Low codes can be reached from two characters. Both U+0004 and the diamond ♦ give code 4, but
// code 4 gives only the diamond back. A control character in a text thus becomes a symbol after a
// round trip.
TEST(Cp437, AsciiAndItsControlCharactersMapToThemselves) {
  for (char32_t u = 0; u < 0x80; ++u)
    EXPECT_EQ(UnicodeToCp437(u), std::optional<std::uint8_t>(u))
        << "U+" << std::hex << static_cast<std::uint32_t>(u);
}

// U+0080 is in the list because its number would fit in a byte: it must not be taken for byte
// 0x80, which is a letter in 437.
TEST(Cp437, CharactersTheCodePageLacksHaveNoCode) {
  for (char32_t u : {U'€', U'中', U'\u0080', U'\u00A4', U'\U0001F600', U'\uFFFD'})
    EXPECT_EQ(UnicodeToCp437(u), std::nullopt) << "U+" << std::hex << static_cast<int>(u);
}

// These mappings go one way. Typed β becomes 225, and 225 is shown as ß, so a text with
// look-alikes does not come back as it was typed.
TEST(Cp437, LookAlikesMapToTheCodePagesGlyph) {
  EXPECT_EQ(UnicodeToCp437(U'β'), 225);  // the sharp s doubles as beta
  EXPECT_EQ(UnicodeToCp437(U'μ'), 230);  // Greek mu for the micro sign
  EXPECT_EQ(UnicodeToCp437(U'Ω'), 234);  // the ohm sign
  EXPECT_EQ(UnicodeToCp437(U'▶'), 16);
}

TEST(Cp437, TextConvertsBothWays) {
  EXPECT_EQ(Cp437ToUtf8("\xC9\xCD\xBB caf\x82"), "╔═╗ café");
  EXPECT_EQ(Utf8ToCp437("╔═╗ café"), "\xC9\xCD\xBB caf\x82");
  // One string with the codes 1 to 255 in a row also shows that neighbouring characters do not
  // disturb each other's decoding.
  std::string all;
  for (int c = 1; c < 256; ++c) all.push_back(static_cast<char>(c));
  EXPECT_EQ(Utf8ToCp437(Cp437ToUtf8(all)), all);
}

TEST(Cp437, Utf8TextWithCharactersTheCodePageLacks) {
  // The replacement stands once for a character, not once for a byte: the euro sign takes three
  // bytes in UTF-8 and leaves a single question mark.
  EXPECT_EQ(Utf8ToCp437("5 € or 中"), "5 ? or ?");
  EXPECT_EQ(Utf8ToCp437("5 €", '_'), "5 _");
}

TEST(Cp437, BytesThatAreNotUtf8AreTakenAsCodePageBytes) {
  struct Case {
    std::string in, out;
    const char* what;
  };
  // A malformed byte is kept and reading goes on right behind it. In the last case B0 cannot start
  // a sequence and stays, then E2 95 90 decodes to ═, which is CD. In the case before it E2 stays
  // alone, so the bracket that follows is not swallowed.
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
    // The character at fault. It is 0 when the bytes decode to no character, but also when the
    // fault is U+0000 itself, so only the fault field tells the two apart.
    char32_t character;
  };
  // The zero character is built with an explicit length, since a string made from the bare literal
  // would end before it and be empty.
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
    // A fault leaves no partial text: for "5 €" the two good characters before the euro sign are
    // dropped as well.
    EXPECT_EQ(r.text, "") << c.in;
  }
}

// The four characters need one, two, three and four bytes, which covers the lengths UTF-8 has.
TEST(Cp437, AppendUtf8EncodesEveryLength) {
  std::string s;
  AppendUtf8(s, U'A');
  AppendUtf8(s, U'é');
  AppendUtf8(s, U'═');
  AppendUtf8(s, U'\U0001F600');
  EXPECT_EQ(s, "Aé═\xF0\x9F\x98\x80");
  std::string bad;
  // Neither value is a character that UTF-8 may encode: 0x110000 is one past the highest code
  // point and 0xD800 is the first surrogate. Each adds the replacement character U+FFFD, whose
  // bytes are EF BF BD, so the output stays valid UTF-8.
  AppendUtf8(bad, 0x110000);
  AppendUtf8(bad, 0xD800);
  EXPECT_EQ(bad, "\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(Cp858, TheBytesThatDifferFrom437) {
  // Code page 858 is 850 with the euro sign where 850 has the dotless i.
  // Against 437 it differs in these bytes of the upper half, and nowhere else.
  const std::vector<int> expected = {
      0x9B, 0x9D, 0x9E, 0xA9, 0xB5, 0xB6, 0xB7, 0xB8, 0xBD, 0xBE, 0xC6, 0xC7,
      0xCF, 0xD0, 0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8, 0xDD, 0xDE,
      0xE0, 0xE2, 0xE3, 0xE4, 0xE5, 0xE7, 0xE8, 0xE9, 0xEA, 0xEB, 0xEC, 0xED,
      0xEE, 0xEF, 0xF0, 0xF2, 0xF3, 0xF4, 0xF5, 0xF7, 0xF9, 0xFB, 0xFC,
  };
  std::vector<int> differing;
  // The bytes are visited in rising order, so the expected list must be sorted to compare equal.
  for (int b = 0; b < 256; ++b) {
    const auto code = static_cast<std::uint8_t>(b);
    if (ToUnicode(CodePage::Cp858, code) != ToUnicode(CodePage::Cp437, code))
      differing.push_back(b);
  }
  EXPECT_EQ(differing, expected);
  EXPECT_EQ(differing.size(), 47u);
}

TEST(Cp858, GlyphsOfItsOwn) {
  struct Case {
    std::uint8_t code;
    char32_t glyph;
  } cases[] = {
      {0xD5, U'\u20AC'},  // the euro sign
      {0x9B, U'\u00F8'},
      {0x9D, U'\u00D8'},
      {0x9E, U'\u00D7'},
      {0xA9, U'\u00AE'},
      {0xB5, U'\u00C1'},
      {0xBD, U'\u00A2'},
      {0xBE, U'\u00A5'},
      {0xCF, U'\u00A4'},
      {0xD0, U'\u00F0'},
      {0xDD, U'\u00A6'},
      {0xDE, U'\u00CC'},
      {0xE0, U'\u00D3'},
      {0xF0, U'\u00AD'},
      {0xF2, U'\u2017'},
      {0xFF, U'\u00A0'},
      // shared with 437: frames, shades, blocks, the sharp s
      {0xC9, U'\u2554'},
      {0xB0, U'\u2591'},
      {0xDB, U'\u2588'},
      {0xE1, U'\u00DF'},
  };
  for (const Case& c : cases) EXPECT_EQ(ToUnicode(CodePage::Cp858, c.code), c.glyph) << int(c.code);
}

TEST(Cp858, EveryCodeButZeroRoundTripsThroughUnicode) {
  // Except the PC's symbols of codes 20 and 21, the pilcrow and the section
  // sign, which 858 has as letters too: typed, they are its letters.
  std::set<char32_t> seen;
  for (int b = 1; b < 256; ++b) {
    const auto code = static_cast<std::uint8_t>(b);
    const char32_t u = ToUnicode(CodePage::Cp858, code);
    if (b == 20 || b == 21) {
      // The letters sit 0xE0 higher: 20 goes to 0xF4 and 21 to 0xF5.
      EXPECT_EQ(FromUnicode(CodePage::Cp858, u), b + 0xE0) << b;
      // Skipping the insert matters too. The same two characters turn up again at 0xF4 and 0xF5,
      // where the set would report them as shared.
      continue;
    }
    // The set is filled from code 1 on, so a clash is reported at the higher of the two codes.
    EXPECT_TRUE(seen.insert(u).second) << b;
    EXPECT_EQ(FromUnicode(CodePage::Cp858, u), code) << b;
  }
}

TEST(Cp858, TextConvertsBothWaysInTheCodePageAsked) {
  const std::string euro = "\xE2\x82\xAC";
  EXPECT_EQ(ToUtf8(CodePage::Cp858, "5\xD5 ok"), "5" + euro + " ok");
  EXPECT_EQ(ToUtf8(CodePage::Cp437, "\xD5"), "\xE2\x95\x92");  // a frame corner in 437
  // The expected literal is split because a hex escape takes in every hex digit that follows it,
  // and the 1 would become part of the escape.
  EXPECT_EQ(FromUtf8(CodePage::Cp858, euro + "1"),
            "\xD5"
            "1");
  EXPECT_EQ(FromUtf8(CodePage::Cp437, euro), "?");
  // 437's Greek letters are not in 858, and 858's letters not in 437.
  EXPECT_EQ(FromUtf8(CodePage::Cp858, "\xCE\xB1"), "?");     // alpha
  EXPECT_EQ(FromUtf8(CodePage::Cp437, "\xC3\x93"), "?");     // O acute
  // The same byte means different things in the two pages: 0xE0 is O acute in 858 but alpha in
  // 437. Text must be read with the page it was written in.
  EXPECT_EQ(FromUtf8(CodePage::Cp858, "\xC3\x93"), "\xE0");  // O acute
  EXPECT_EQ(FromUtf8Strict(CodePage::Cp858, "caf\xC3\xA9 " + euro).text, "caf\x82 \xD5");
  EXPECT_EQ(FromUtf8Strict(CodePage::Cp437, euro).fault, TextFault::NotInCodePage);
  // The look-alikes that 858 has a glyph for.
  EXPECT_EQ(FromUnicode(CodePage::Cp858, 0x03B2), 0xE1);
  EXPECT_EQ(FromUnicode(CodePage::Cp858, 0x2126), std::nullopt);  // no omega in 858
}

TEST(CodePage, TheSettingsText) {
  EXPECT_EQ(ParseCodePage("437"), CodePage::Cp437);
  EXPECT_EQ(ParseCodePage("858"), CodePage::Cp858);
  // Page 850 is refused and not taken for 858, although the two are the same but for one glyph.
  EXPECT_EQ(ParseCodePage("850"), std::nullopt);
  EXPECT_EQ(ParseCodePage(""), std::nullopt);
}

// A false answer from IsUtf8BeyondAscii has two causes: the text is plain ASCII, or some sequence
// in it is malformed. It does not mean that the text is unusable.
TEST(Utf8, TheOneDecoderAndWhatIsBuiltOnIt) {
  EXPECT_TRUE(IsUtf8BeyondAscii("caf\xC3\xA9"));
  EXPECT_FALSE(IsUtf8BeyondAscii("plain"));
  EXPECT_FALSE(IsUtf8BeyondAscii("caf\x82"));           // a code page byte
  EXPECT_FALSE(IsUtf8BeyondAscii("\xE0\x80\x80"));      // overlong
  EXPECT_FALSE(IsUtf8BeyondAscii("\xED\xA0\x80"));      // a surrogate
  EXPECT_FALSE(IsUtf8BeyondAscii("\xF4\x90\x80\x80"));  // above U+10FFFF
  EXPECT_FALSE(IsUtf8BeyondAscii("\xC3"));              // cut short
  // E2 announces three bytes and only two are there, so both go and the text ends on a whole
  // character. With the third byte present nothing is removed.
  EXPECT_EQ(WithoutCutUtf8Sequence("ab\xE2\x82"), "ab");
  EXPECT_EQ(WithoutCutUtf8Sequence("ab\xE2\x82\xAC"), "ab\xE2\x82\xAC");
  EXPECT_EQ(WithoutCutUtf8Sequence("ab\xC3"), "ab");
  EXPECT_EQ(WithoutCutUtf8Sequence("abc"), "abc");
}

}  // namespace
}  // namespace coinspring
