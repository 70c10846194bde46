// The pure parts of the terminal console: colours, key codes, cursor-shape
// support. What terminals send for each key is stated once, in the console's
// pty test.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/terminal_console.h"

// Both macros work only if set before curses.h is read. The first makes the header declare its
// wide-character interface; the second keeps it from defining functions such as move and clear as
// macros that would rewrite those names elsewhere.
#define NCURSES_WIDECHAR 1
#define NCURSES_NOMACROS 1
#include <curses.h>

namespace coinspring {
namespace {

// DOS keeps blue in bit 0 and red in bit 2, ANSI the reverse, so those two bits change places: 3
// (011) becomes 6 (110), while 5 (101) stays 5.
TEST(TerminalColors, DosOrderBecomesAnsiOrder) {
  // DOS: black blue green cyan red magenta brown grey; ANSI: black red green
  // yellow blue magenta cyan white.
  const short expected[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  for (int dos = 0; dos < 8; ++dos) EXPECT_EQ(DosToAnsi(dos), expected[dos]) << "DOS " << dos;
}

// With sixteen colours or more, brightness is part of the colour number and bold stays off. DOS 12
// is 8 + 4: the 4 becomes ANSI 1, and adding the 8 back gives 9.
TEST(TerminalColors, BrightForegroundsOnSixteenColours) {
  for (int fg = 0; fg < 16; ++fg) {
    TerminalColor c = MapDosColor(fg, 1, 256);
    EXPECT_EQ(c.fg, DosToAnsi(fg & 7) + (fg >= 8 ? 8 : 0)) << "DOS " << fg;
    EXPECT_FALSE(c.bold) << "DOS " << fg;
    EXPECT_EQ(c.bg, 4);
  }
  EXPECT_EQ(MapDosColor(12, 0, 16), (TerminalColor{9, 0, false}));   // light red
  EXPECT_EQ(MapDosColor(14, 0, 16), (TerminalColor{11, 0, false}));  // yellow
}

// Eight colours leave no numbers 8 to 15, so the bright bit moves into the bold flag: DOS 12 gives
// colour 1 with bold, not 9.
TEST(TerminalColors, BrightForegroundsAreBoldOnEightColours) {
  for (int fg = 0; fg < 16; ++fg) {
    TerminalColor c = MapDosColor(fg, 0, 8);
    EXPECT_EQ(c.fg, DosToAnsi(fg & 7)) << "DOS " << fg;
    EXPECT_EQ(c.bold, fg >= 8) << "DOS " << fg;
  }
  EXPECT_EQ(MapDosColor(15, 1, 8), (TerminalColor{7, 4, true}));  // white on blue
}

// The low three bits alone choose the background: 9 & 7 is 1, which becomes ANSI 4. The pair
// numbering relies on there being just eight backgrounds.
TEST(TerminalColors, BackgroundsAboveSevenLoseTheirBrightBit) {
  EXPECT_EQ(MapDosColor(0, 9, 16).bg, 4);   // light blue -> blue
  EXPECT_EQ(MapDosColor(0, 14, 16).bg, 3);  // yellow -> brown
  EXPECT_EQ(MapDosColor(0, 15, 8).bg, 7);
}

// Curses keeps pair 0 for the terminal's default colours, so numbering starts at 1 where there is
// room, and 16 x 8 combinations need 129 pairs. With 64 pairs for 8 x 8 combinations none is
// spare, and pair 0 must serve as well.
TEST(TerminalColors, EveryColourCombinationGetsItsOwnPair) {
  struct Case {
    int colors, pairs, lowest, highest;
  };
  const Case cases[] = {
      {256, 65536, 1, 128},  // xterm-256color
      {16, 129, 1, 128},     // just enough for 16 x 8
      {8, 256, 1, 64},
      {8, 64, 0, 63},  // screen and linux: pair 0 is taken too
  };
  for (const Case& c : cases) {
    std::set<int> pairs;
    const int fgCount = c.colors >= 16 ? 16 : 8;
    for (int fg = 0; fg < fgCount; ++fg)
      for (int bg = 0; bg < 8; ++bg) {
        int pair = ColorPairNumber(TerminalColor{static_cast<short>(fg), static_cast<short>(bg)},
                                   c.colors, c.pairs);
        EXPECT_GE(pair, c.lowest) << fg << " on " << bg;
        EXPECT_LE(pair, c.highest) << fg << " on " << bg;
        pairs.insert(pair);
      }
    // The set drops duplicates, so a full count proves that no two combinations share a number.
    EXPECT_EQ(pairs.size(), static_cast<std::size_t>(fgCount * 8))
        << c.colors << " colours, " << c.pairs << " pairs";
  }
  // Light grey on black is what pair 0 shows when pair 0 is used.
  EXPECT_EQ(ColorPairNumber(TerminalColor{7, 0}, 8, 64), 0);
}

// The refusal is -1, since 0 is a valid pair. Eight colours need 8 x 8 = 64 pairs, so 63 is one
// too few.
TEST(TerminalColors, PairsThatDoNotFitAreRefused) {
  EXPECT_EQ(ColorPairNumber(TerminalColor{7, 7}, 8, 63), -1);
  EXPECT_EQ(ColorPairNumber(TerminalColor{7, 7}, 0, 0), -1);
  EXPECT_EQ(ColorPairNumber(TerminalColor{9, 0}, 8, 64), -1);  // bright needs 16 colours
}

struct KeyCodeCase {
  int code;
  Key key;
};

// The flag true marks the number as a curses key code, not a character. The two ranges overlap:
// KEY_DOWN is 258, which as a character would be U+0102.
TEST(TerminalKeys, CursesKeyCodesBecomeExtendedKeys) {
  const KeyCodeCase cases[] = {
      {KEY_F(1), Key::Ext(scan::F1)},
      {KEY_F(2), Key::Ext(scan::F2)},
      {KEY_F(3), Key::Ext(scan::F3)},
      {KEY_F(4), Key::Ext(scan::F4)},
      {KEY_F(5), Key::Ext(scan::F5)},
      {KEY_F(6), Key::Ext(scan::F6)},
      {KEY_F(7), Key::Ext(scan::F7)},
      {KEY_F(8), Key::Ext(scan::F8)},
      {KEY_F(9), Key::Ext(scan::F9)},
      {KEY_F(10), Key::Ext(scan::F10)},
      {KEY_HOME, Key::Ext(scan::Home)},
      {KEY_END, Key::Ext(scan::End)},
      {KEY_PPAGE, Key::Ext(scan::PgUp)},
      {KEY_NPAGE, Key::Ext(scan::PgDn)},
      {KEY_IC, Key::Ext(scan::Ins)},
      {KEY_DC, Key::Ext(scan::Del)},
      {KEY_UP, Key::Ext(scan::Up)},
      {KEY_DOWN, Key::Ext(scan::Down)},
      {KEY_LEFT, Key::Ext(scan::Left)},
      {KEY_RIGHT, Key::Ext(scan::Right)},
      {KEY_ENTER, Key::Char(13)},
      {KEY_BACKSPACE, Key::Char(8)},
      // The keypad's corners and the VT220 names for Home and End.
      {KEY_A1, Key::Ext(scan::Home)},
      {KEY_C1, Key::Ext(scan::End)},
      {KEY_A3, Key::Ext(scan::PgUp)},
      {KEY_C3, Key::Ext(scan::PgDn)},
      {KEY_FIND, Key::Ext(scan::Home)},
      {KEY_SELECT, Key::Ext(scan::End)},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DecodeTerminalKey(true, static_cast<std::uint32_t>(c.code)), c.key)
        << "key code " << c.code;
}

// Curses reports events such as a resize through the same channel as keys. These must give no key
// at all, or a resized window would look like typing.
TEST(TerminalKeys, KeyCodesTheProgramDoesNotUseAreNoKeys) {
  for (int code : {KEY_RESIZE, KEY_MOUSE, KEY_F(11), KEY_F(12), KEY_B2, KEY_BTAB, 0})
    EXPECT_EQ(DecodeTerminalKey(true, static_cast<std::uint32_t>(code)), std::nullopt)
        << "key code " << code;
}

// There are three outcomes: a key, Unstorable for real text that the code page lacks, and nullopt
// for input that is no text. The euro sign is therefore still reported as typed, while U+0085
// vanishes.
TEST(TerminalKeys, CharactersAsTheProgramReadsThem) {
  struct Case {
    std::uint32_t ch;
    std::optional<Key> key;
    const char* what;
  };
  const Case cases[] = {
      {10, Key::Char(13), "line feed is Enter"},
      {13, Key::Char(13), "carriage return is Enter"},
      {127, Key::Char(8), "DEL is Backspace"},
      {8, Key::Char(8), "^H is Backspace"},
      {27, Key::Char(27), "Esc"},
      {9, Key::Char(9), "Tab"},
      {3, Key::Char(3), "^C stays a key"},
      {26, Key::Char(26), "^Z stays a key"},
      {'a', Key::Char('a'), "a letter"},
      {' ', Key::Char(' '), "Space"},
      {0xE9, Key::Char(130), "é in code page 437"},
      {0xA3, Key::Char(156), "the pound sign"},
      {0x2591, Key::Char(176), "a shade typed from a character map"},
      {0x20AC, Key::Unstorable(), "the euro sign is not in the code page"},
      {0x17B, Key::Unstorable(), "nor is the Polish Z with a dot"},
      {0x4E2D, Key::Unstorable(), "nor are CJK characters"},
      {0x1F600, Key::Unstorable(), "nor emoji"},
      {0xA4, Key::Unstorable(), "the first character above the C1 controls"},
      {0x85, std::nullopt, "C1 control characters are no typed text"},
      {0x9F, std::nullopt, "the last C1 control character"},
      {0, std::nullopt, "NUL would look like an extended key"},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeTerminalKey(false, c.ch), c.key) << c.what;
}

TEST(TerminalKeys, TypedCharactersBecomeBytesOfTheUsersCodePage) {
  struct Case {
    std::uint32_t ch;
    std::optional<Key> key;
    const char* what;
  } cases[] = {
      {0x20AC, Key::Char(0xD5), "the euro sign"},
      {0xE9, Key::Char(130), "é as in 437"},
      {0xD3, Key::Char(0xE0), "Ó, which 437 lacks"},
      {0xF8, Key::Char(0x9B), "ø"},
      {0x2591, Key::Char(176), "the shades are the same"},
      {0x3B1, Key::Unstorable(), "the Greek alpha of 437 is not in 858"},
      {0x85, std::nullopt, "C1 control characters are still no text"},
  };
  // The third argument picks the code page. The test above leaves it out and gets 437's answers:
  // there the euro sign is Unstorable, here it is byte 0xD5.
  for (const Case& c : cases)
    EXPECT_EQ(DecodeTerminalKey(false, c.ch, CodePage::Cp858), c.key) << c.what;
}

// ncurses gives the keys of a terminal description's extended capabilities
// (xterm's kUP5 for Ctrl+Up, kDC5 for Ctrl+Del, hundreds of them) the codes
// from KEY_MAX upwards. Those are keys the program has no use for.
TEST(TerminalKeys, CodesOfExtendedCapabilitiesAreNoKeys) {
  for (int code = KEY_MAX; code < KEY_MAX + 1024; ++code)
    EXPECT_EQ(DecodeTerminalKey(true, static_cast<std::uint32_t>(code)), std::nullopt)
        << "key code KEY_MAX + " << code - KEY_MAX;
  // Extra sequences are numbered above the block probed in the loop before, so the code ncurses
  // gives an extended capability is not taken for one of them while there are at most 1024 such
  // codes.
  for (std::size_t i = 0; i < ExtraKeySequences().size(); ++i)
    EXPECT_GE(ExtraKeyCode(i), KEY_MAX + 1024) << "the code of extra sequence " << i;
}

// Either a known terminal name or the Ss capability is enough, as the two "linux" rows show.
// "stupid" begins with "st" yet is refused, so a bare prefix match on that name would be wrong.
TEST(TerminalCursor, ShapeEscapesOnlyForTerminalsThatTakeThem) {
  struct Case {
    const char* term;
    bool ss;
    bool takes;
  };
  const Case cases[] = {
      {"xterm-256color", false, true}, {"xterm", false, true},        {"screen", false, true},
      {"tmux-256color", false, true},  {"rxvt-unicode", false, true}, {"st-256color", false, true},
      {"linux", false, false},         {"vt100", false, false},       {"dumb", false, false},
      {"stupid", false, false},        {"linux", true, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TakesCursorShapeEscapes(c.term, c.ss), c.takes) << c.term << " Ss=" << c.ss;
}

}  // namespace
}  // namespace coinspring
