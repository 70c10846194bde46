/*
 * Plays macro text through the real reader, menu and ledger code on a scripted in-memory console,
 * then compares the ledger on disk, the screen and the leftover files with what is expected. A
 * macro is cut into data lines of 80 characters, taken three at a time as code, amount and note,
 * and posted under one date asked for at the start. The keys must be queued before the code runs,
 * since a read past the script's end throws ScriptExhausted. File failures are armed on the shared
 * `files` object just before the call that should meet them, while results are read back through
 * the plain system calls.
 */
#include "tools/macros.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "app/main_screen.h"
#include "ledger/personal_record.h"
#include "ledger/record_file.h"
#include "ledger/text.h"
#include "platform/program_files.h"
#include "support/file_bytes.h"
#include "support/test_session.h"

namespace coinspring {
namespace {

namespace fs = std::filesystem;
using test::Entry;
using test::FileOp;
using test::SessionTest;

// Currency counts ten-thousandths, so -45.5 in a macro is -455000 here and the smallest step,
// 0.0001, is 1.
constexpr Currency kUnit = kCurrencyScale;  // 1.00

// A literal with its zero bytes.
template <std::size_t N>
std::string Bytes(const char (&text)[N]) {
  // The explicit length keeps zero bytes inside the text, where a plain conversion would stop at
  // the first; N - 1 leaves out the literal's own closing zero.
  return std::string(text, N - 1);
}

// A console that notes rows 9 (the entry shown) and 16 (the wait box) at
// every pause, and the rows of a failure when the play tells one.
class RecordingConsole : public MemoryConsole {
 public:
  void pause(int seconds) override {
    // The row is copied before the base class takes over, so shown holds what stood on the screen
    // as the pause began. The 61 columns are the date, code, amount and 40-character note with
    // their separators, and what is left of the row.
    shown.push_back(text(9, 10, 61));
    MemoryConsole::pause(seconds);
  }
  std::vector<std::string> shown;
};

// The entry a macro posts under the date 04-01 of 2026.
LedgerRecord Posted(std::string code, Currency amount, std::string note) {
  // The fields have fixed widths, so a short code or note given here compares equal to its
  // blank-padded form in the ledger. The amount is in Currency units; test::Entry takes hundredths
  // instead, so the two helpers' numbers can't be swapped without converting.
  LedgerRecord r;
  r.date = "04-01-26";
  r.code = std::move(code);
  r.amount = amount;
  r.note = std::move(note);
  return r;
}

class MacroTest : public SessionTest {
 protected:
  // The personal record is set up both in memory and on disk, with reminders off so that no
  // reminder takes keys from a script.
  MacroTest() {
    session.personal = PersonalRecord::NewFile("03-15-2026");
    session.personal.setReminderMode(kRemindNever);
    WritePersonalRecord(SystemFileOps(), session.personalPath(), session.personal);
    session.editorCommand = "nano";
  }

  // The bytes go to disk untranslated, so CR, Ctrl-Z, zero bytes and broken UTF-8 reach the reader
  // exactly as written in the test. A name may hold a subfolder, which must exist already.
  fs::path WriteMacro(const std::string& name, const std::string& text) {
    test::WriteBytes(dir.path() / name, std::vector<std::uint8_t>(text.begin(), text.end()));
    return dir.path() / name;
  }
  // The date 04-01 typed, accepted, and "Continue?" answered with Enter.
  static void DateAndGoOn(MemoryConsole& c) {
    // Only month and day are typed; the year comes from the session. The first Enter accepts the
    // date and the second answers the question, so a change to either prompt shifts the keys of
    // nearly all the plays below.
    c.type("0401");
    c.press({kEnter, kEnter});
  }
  // Plays the macro text as "m.mcr" on a console of its own.
  void Play(const std::string& text) {
    // The file is rewritten without going through `files`, so a failure armed for m.mcr beforehand
    // is still waiting when PlayMacro reads it. The screen and the noted rows are cleared for each
    // play, but the ledger is not: a test that plays in a loop removes it itself.
    const fs::path file = WriteMacro("m.mcr", text);
    con.clear(7, 0);
    con.shown.clear();
    DateAndGoOn(con);
    Session s = SessionOn(con);
    s.personal = session.personal;
    PlayMacro(s, file);
    // No key may be left over: one that is would mean the play ended before it asked both
    // questions.
    EXPECT_EQ(con.pendingKeys(), 0u);
  }
  // Reads past the failing `files` object, so an armed failure can't disturb the check. A ledger
  // file that doesn't exist yet reads as an empty list.
  std::vector<LedgerRecord> Ledger() { return ReadLedger(SystemFileOps(), session.ledgerPath()); }
  // The work file lives in the data directory during a play and must be gone afterwards, whether
  // the play succeeded, was declined or failed.
  bool WorkFileThere() const { return fs::exists(dir.path() / "tempmac.$$$"); }

  RecordingConsole con;
};

// The expected lists follow the ledger's order, not the macro's: within one date the higher code
// stands first, so RE followed by SA in the macro reads back as SA, RE. Grouping goes by position
// alone. With FO, -12, EL, -30, light the first entry takes EL as its note; the second gets "-30"
// cut to the code "-3", "light" read as amount 0, and a blank note. A single line left after a
// full group is dropped, yet a macro of one line posts it.
TEST_F(MacroTest, EachGroupOfThreeDataLinesPostsOneEntry) {
  const std::string longNote(50, 'n');
  struct Case {
    const char* what;
    std::string text;
    std::vector<LedgerRecord> ledger;  // in ledger order
  } cases[] = {
      {"comments and an empty line between the groups",
       "' rent and salary\r\n'\r\n' every month\r\nRE\r\n-850\r\nRent\r\n\r\nSA\r\n2400.00\r\n"
       "Salary\r\n",
       {Posted("SA", 2400 * kUnit, "Salary"), Posted("RE", -850 * kUnit, "Rent")}},
      {"an apostrophe after blanks makes no comment",
       " 'x\r\n5\r\nnote\r\n",
       {Posted("'X", 5 * kUnit, "note")}},
      {"a line of blanks is a data line", "RE\r\n   \r\n-10\r\n", {Posted("RE", 0, "-10")}},
      {"a group out of step is posted as read",
       "FO\r\n-12\r\nEL\r\n-30\r\nlight\r\n",
       {Posted("FO", -12 * kUnit, "EL"), Posted("-3", 0, "")}},
      {"four data lines post one entry", "AA\r\n1\r\nn1\r\nBB\r\n", {Posted("AA", kUnit, "n1")}},
      {"five data lines post two, the second with a blank note",
       "AA\r\n1\r\nn1\r\nBB\r\n2\r\n",
       {Posted("BB", 2 * kUnit, ""), Posted("AA", kUnit, "n1")}},
      {"a code alone", "ZZ\r\n", {Posted("ZZ", 0, "")}},
      {"amounts read up to the first character that is not part of a number; a comma groups "
       "thousands",
       "A1\r\n-1,250.00\r\none\r\nA2\r\n  -45.5 \r\ntwo\r\nA3\r\nabc\r\nthree\r\n",
       {Posted("A3", 0, "three"), Posted("A2", -455000, "two"),
        Posted("A1", -1250 * kUnit, "one")}},
      {"more decimals than four are rounded", "RD\r\n0.00005\r\nr\r\n", {Posted("RD", 1, "r")}},
      {"codes trimmed, upper-cased and cut to two",
       " fo \r\n1\r\nx\r\nfood\r\n2\r\ny\r\n",
       {Posted("FO", 2 * kUnit, "y"), Posted("FO", kUnit, "x")}},
      {"a one-letter code is padded with a blank", "x\r\n1\r\nq\r\n", {Posted("X ", kUnit, "q")}},
      {"notes: the first 40 characters, leading blanks and case kept",
       "NO\r\n1\r\n" + longNote + "\r\nNO\r\n2\r\n   Leading blanks and Case\r\n",
       {Posted("NO", 2 * kUnit, "   Leading blanks and Case"),
        Posted("NO", kUnit, longNote.substr(0, 40))}},
      {"LF line ends, and a last line without one",
       "LF\n3\nno end",
       {Posted("LF", 3 * kUnit, "no end")}},
      {"UTF-8 as the code page's characters, ? for one it lacks",
       "ut\n-4.5\nCaf\xC3\xA9 au lait \xC2\xA3 \xE2\x9C\x93\n",
       {Posted("UT", -45000, "Caf\x82 au lait \x9C ?")}},
      {"a byte order mark before a comment",
       "\xEF\xBB\xBF' made by Notepad\r\nBO\r\n1\r\nbom\r\n",
       {Posted("BO", kUnit, "bom")}},
      {"the text ends at a Ctrl-Z",
       "CZ\r\n1\r\nz\r\n\x1AXX\r\n9\r\nafter\r\n",
       {Posted("CZ", kUnit, "z")}},
      {"binary bytes are posted as they stand",
       Bytes("B\0N\r\n1\0\x02\r\n\xFF\xFE note\r\n"),
       {Posted(std::string("B\0", 2), kUnit, "\xFF\xFE note")}},
      {"the largest amount Currency holds",
       "MX\r\n922337203685477.5807\r\nmax\r\n",
       {Posted("MX", std::numeric_limits<Currency>::max(), "max")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts without a ledger; otherwise the entries of the case before would be
    // compared too.
    fs::remove(session.ledgerPath());
    Play(c.text);
    EXPECT_EQ(Ledger(), c.ledger);
    EXPECT_FALSE(WorkFileThere());
  }
}

TEST_F(MacroTest, EntriesGoToTheirPlacesAmongTheEntriesThere) {
  // One entry is dated after 04-01 and one before it, so the posted ones must land between them;
  // appending at either end would fail the comparison.
  WriteLedger({Entry("04-15-26", "FO", -1000, "later"), Entry("03-10-26", "FO", -2000, "earlier")});
  Play("' three comments\r\n'\r\n'\r\nRE\r\n-850\r\nRent\r\n\r\nAA\r\n7\r\nfirst\r\n");
  EXPECT_EQ(Ledger(),
            (std::vector<LedgerRecord>{
                Entry("04-15-26", "FO", -1000, "later"), Posted("RE", -850 * kUnit, "Rent"),
                Posted("AA", 7 * kUnit, "first"), Entry("03-10-26", "FO", -2000, "earlier")}));
}

TEST_F(MacroTest, EveryEntryIsShownBeforeItIsPosted) {
  // The rows compared are 61 characters long. "04-01-26 RE -850.5 Rent" is 23, then 36 blanks fill
  // the note up to 40 and 2 more lie behind it.
  Play("RE\r\n-850.5\r\nRent\r\nSA\r\n2400\r\n  Salary\r\n");
  // InsertInOrder pauses once per entry with its wait box on the screen.
  ASSERT_EQ(con.shown.size(), 2u);
  // The date, the code, the amount and the whole note, each after a blank.
  EXPECT_EQ(con.shown[0], "04-01-26 RE -850.5 Rent" + std::string(36 + 2, ' '));
  // The note keeps its two leading blanks, so "  Salary" is 8 characters and 32 blanks fill it.
  // The shorter amount leaves 4 behind it instead of 2, because amounts are printed without
  // padding.
  EXPECT_EQ(con.shown[1], "04-01-26 SA 2400   Salary" + std::string(32 + 4, ' '));
  // The entry box: a double frame in the information box colours.
  EXPECT_EQ(con.cell(8, 8).ch, 201);
  EXPECT_EQ(con.cell(10, 72).ch, 188);
  EXPECT_EQ(con.cell(9, 10).bg, session.canvas.colors[kInfoBoxBg]);
}

TEST_F(MacroTest, TheDateAndTheQuestionBeforeAnythingIsPosted) {
  const fs::path file = WriteMacro("m.mcr", "RE\r\n-1\r\nr\r\n");
  // Both cases of the letter must refuse, and refusing must leave neither an entry nor a work file
  // behind.
  for (Key answer : {Ch('n'), Ch('N')}) {
    MemoryConsole c;
    c.press(kEnter);  // today's month and day
    c.press(answer);
    Session s = SessionOn(c);
    PlayMacro(s, file);
    EXPECT_EQ(c.text(18, 7, 5), "Date?");
    EXPECT_EQ(c.text(18, 16, 8), "03-15-26");
    EXPECT_EQ(c.text(22, 7, 22), "       Continue? (Y/n)");
    EXPECT_EQ(c.cell(22, 7).bg, session.canvas.colors[kWarningBoxBg]);
    EXPECT_TRUE(Ledger().empty());
    EXPECT_FALSE(WorkFileThere());
  }
  // Any other key goes on; Enter at the date takes today.
  MemoryConsole c;
  c.press({kEnter, Ch('x')});
  Session s = SessionOn(c);
  PlayMacro(s, file);
  ASSERT_EQ(Ledger().size(), 1u);
  EXPECT_EQ(Ledger()[0].date, FixedText<8>("03-15-26"));
}

// The counterpart of the single-code case above: one data line is enough for an entry, none gives
// no entry and no pause.
TEST_F(MacroTest, NothingButCommentsAndEmptyLinesPostsNothing) {
  Play("' only\r\n\r\n'comments\r\n\r\n");
  EXPECT_TRUE(Ledger().empty());
  EXPECT_FALSE(WorkFileThere());
  EXPECT_TRUE(con.shown.empty());
}

TEST_F(MacroTest, AnAmountTooLargeEndsThePlayAfterTheEntriesBeforeIt) {
  // The first two lie one step outside the 64-bit range, which ends at ...5807 above and ...5808
  // below. The others are far outside it; of the 5000 digits only the 80 that fit a data line can
  // be read.
  const std::vector<std::string> bigs = {"922337203685477.5808", "-922337203685477.5809",
                                         "99999999999999999999", std::string(5000, '9')};
  for (const std::string& big : bigs) {
    SCOPED_TRACE(big.substr(0, 30));
    fs::remove(session.ledgerPath());
    Play("OK\r\n1\r\nfine\r\nBG\r\n" + big + "\r\nbig\r\nNO\r\n2\r\nnever\r\n");
    // The play stops at the bad amount: the entry before it stays posted, and the good group
    // behind it is not reached.
    EXPECT_EQ(Ledger(), std::vector<LedgerRecord>{Posted("OK", kUnit, "fine")});
    // The failure on a line of its own, the file on the next.
    const auto [row, col] = con.find("can't find macro file m.mcr");
    // A text that isn't found gives row 0, so this has to hold before the row above it is read.
    ASSERT_EQ(col, 1) << con.dump();
    EXPECT_EQ(TrimRight(con.text(row - 1)).substr(0, 8), "Overflow");
    // Row 9 at the last pause still shows the entry before, so the amount is converted before its
    // entry is drawn.
    EXPECT_EQ(con.shown.back().substr(0, 11), "04-01-26 OK");
    EXPECT_EQ(con.pauses().back(), 2);
    EXPECT_FALSE(WorkFileThere());
  }
}

TEST_F(MacroTest, AFailureAtTheKthInsertionLeavesTheEntriesBeforeItEachOnce) {
  // The codes run from high to low, so the macro's order is also the ledger's order. That is what
  // lets the expected ledger be a plain prefix of the full list.
  const std::string text = "CC\r\n-3\r\nthird\r\nBB\r\n-2\r\nsecond\r\nAA\r\n-1\r\nfirst\r\n";
  const std::vector<LedgerRecord> all = {Posted("CC", -3 * kUnit, "third"),
                                         Posted("BB", -2 * kUnit, "second"),
                                         Posted("AA", -kUnit, "first")};
  for (int k = 1; k <= 3; ++k) {
    SCOPED_TRACE(k);
    fs::remove(session.ledgerPath());
    // An insertion takes effect with the rename of the sort work file, so failing the k-th one
    // loses entry k and leaves k - 1 posted: none for k = 1, CC and BB for k = 3.
    files.Fail(FileOp::Rename, k, EIO, dir.path() / std::string(kSortWorkFile));
    Play(text);
    EXPECT_EQ(Ledger(), std::vector<LedgerRecord>(all.begin(), all.begin() + (k - 1)));
    // The failure is told below the wait box's text.
    EXPECT_NE(con.find("Device I/O error").first, 0) << con.dump();
    const auto [row, col] = con.find("can't find macro file m.mcr");
    EXPECT_EQ(col, 1);
    EXPECT_EQ(TrimRight(con.text(row - 1)).substr(0, 16), "Device I/O error");
    EXPECT_FALSE(WorkFileThere());
  }
}

TEST_F(MacroTest, AMacroFileThatCannotBeReadPostsNothing) {
  struct Case {
    FileOp op;
    int errnum;
    const char* text;
  } cases[] = {
      {FileOp::Open, EACCES, "Permission denied"},
      {FileOp::PRead, EIO, "Device I/O error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const fs::path file = WriteMacro("m.mcr", "RE\r\n-1\r\nr\r\n");
    // The failure is tied to this path, the same one Play writes and reads, so other files the
    // play opens don't use it up.
    files.Fail(c.op, 1, c.errnum, file);
    Play("RE\r\n-1\r\nr\r\n");
    EXPECT_TRUE(Ledger().empty());
    EXPECT_NE(con.find(c.text).first, 0) << con.dump();
    EXPECT_NE(con.find("can't find macro file m.mcr").first, 0);
  }
  // A full disk for the work file.
  files.Fail(FileOp::PWrite, 1, ENOSPC, dir.path() / "tempmac.$$$");
  Play("RE\r\n-1\r\nr\r\n");
  EXPECT_TRUE(Ledger().empty());
  EXPECT_NE(con.find("Disk full").first, 0) << con.dump();
  EXPECT_FALSE(WorkFileThere());
}

TEST_F(MacroTest, AHugeLineCountsForItsFirstEightyCharactersOnly) {
  // Far longer than one piece of the reading, with the next group behind it.
  Play("LL\r\n1\r\n" + std::string(200000, 'x') + "\r\nMM\r\n2\r\nafter\r\n");
  EXPECT_EQ(Ledger(), (std::vector<LedgerRecord>{Posted("MM", 2 * kUnit, "after"),
                                                 Posted("LL", kUnit, std::string(40, 'x'))}));
}

TEST(MacroRecords, DataLinesBecomeEightyByteRecords) {
  const std::string e = "\xC3\xA9";  // é in UTF-8, 0x82 in the code page
  std::string manyE;
  // 400 letters of two bytes each make 800 bytes, so a width counted in bytes would cut at the
  // wrong place. In the case with 79 a's, one é still fits as the 80th character although it ends
  // at byte 81.
  for (int i = 0; i < 400; ++i) manyE += e;
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"cut or padded", "ab\r\n" + std::string(90, 'c') + "\r\n", {"ab", std::string(80, 'c')}},
      {"CR LF and LF alike; a lone CR stays", "a\r\nb\nc\rd\n", {"a", "b", "c\rd"}},
      {"a CR at the very end ends the last line", "a\r\nb\r", {"a", "b"}},
      {"an empty line at the end is no data line", "a\r\n\r\n", {"a"}},
      {"UTF-8 counted in characters",
       std::string(79, 'a') + manyE + "\n",
       {std::string(79, 'a') + "\x82"}},
      // The kept part of the line ends inside a character: that half of it
      // does not make the line look like something else than UTF-8.
      {"a long UTF-8 line", "x" + manyE + "\n", {"x" + std::string(79, '\x82')}},
      {"code page bytes stay as they are", "\x82t\xE9\n", {"\x82t\xE9"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string expected;
    // The subtraction is unsigned, so an expected line longer than 80 characters would wrap round
    // to a huge padding; keep the lines in the table within the width.
    for (const std::string& line : c.lines)
      expected += line + std::string(kMacroLineWidth - line.size(), ' ');
    EXPECT_EQ(MacroRecords(c.text), expected);
  }
}

TEST(MacroRecords, ThePiecesOfTheFileDoNotMatter) {
  const std::string text = "\xEF\xBB\xBF' c\r\nRE\r\n-8\r\nnote \xC3\xA9\r\n\r\nx\r\n";
  MacroLineReader reader;
  // One byte at a time splits the byte order mark, the two bytes of é and each CR LF across calls,
  // so the reader has to carry its state from one Feed to the next.
  for (char ch : text) reader.Feed(std::string_view(&ch, 1));
  reader.Finish();
  // RE, -8, the note and x; the comment and the empty line are not counted.
  EXPECT_EQ(reader.count(), 4u);
  EXPECT_EQ(reader.records(), MacroRecords(text));
  // Records follow each other without separators, so the third one starts at 2 * 80 = 160. The
  // seventh character is already padding.
  EXPECT_EQ(reader.records().substr(160, 7), "note \x82 ");
}

// ---- The menu ----

class MacroMenuTest : public MacroTest {
 protected:
  // Runs the menu until it returns (true) or asks for a key after the script.
  bool Menu(MemoryConsole& c) {
    // The session on the test's console is a new one, so what a test set on `session` has to be
    // carried over by hand. A further setting the menu depends on must be added here too.
    Session s = SessionOn(c);
    s.personal = session.personal;
    s.editorCommand = session.editorCommand;
    s.programDir = session.programDir;
    try {
      MacroMenu(s);
      return true;
    } catch (const ScriptExhausted&) {
      // The menu was still waiting for a key. The console keeps the screen as it was at that
      // moment, so tests can look at it afterwards.
      return false;
    }
  }
  // Chooses "Play a Macro" and types the name (the field starts with
  // "standard": Home and Del 8 times clear it).
  void TypeName(MemoryConsole& c, const std::string& name) {
    c.press(kEnter);
    // One Del for each letter of "standard". As the first key is an editing key, the field keeps
    // its text and has to be emptied letter by letter.
    for (int i = 0; i < 8; ++i) c.press(Ext(scan::Del));
    c.type(name);
    c.press(kEnter);
  }
};

TEST_F(MacroMenuTest, TheMenu) {
  MemoryConsole c;
  c.clear(7, 0);
  // With no keys at all the menu is drawn and then waits, hence false.
  EXPECT_FALSE(Menu(c));
  // The main screen's pointer column blanked in its colours.
  for (int row = 3; row <= 22; ++row)
    EXPECT_EQ(c.cell(row, 3).bg, session.canvas.colors[kMainScreenBg]);
  // 201 and 188 are the top left and bottom right corners of a double frame in the code page, so
  // these two cells fix the box's position and size.
  EXPECT_EQ(c.cell(7, 4).ch, 201);
  EXPECT_EQ(c.cell(11, 35).ch, 188);
  EXPECT_EQ(c.cell(7, 4).fg, 14);
  EXPECT_EQ(c.cell(7, 4).bg, 1);
  EXPECT_EQ(c.cell(12, 5).ch, 176);  // the shadow
  EXPECT_EQ(c.text(7, 9, 23), " Coinspring Macro Menu ");
  EXPECT_EQ(c.text(8, 10, 12), "Play a Macro");
  EXPECT_EQ(c.text(9, 10, 12), "Edit a Macro");
  EXPECT_EQ(c.text(10, 10, 14), "Make New Macro");
  EXPECT_EQ(c.cell(8, 8).ch, 16);  // the pointer
  EXPECT_EQ(c.cell(8, 8).fg, 15);
}

TEST_F(MacroMenuTest, EscAndLeftReturnOtherKeysShowTheMenuAgain) {
  for (Key k : {kEsc, Ext(scan::Left)}) {
    MemoryConsole c;
    // The first three keys must be swallowed and only the last may return. The check for pending
    // keys would catch a menu that left early.
    c.press({Ext(scan::F1), Ch('h'), Ext(scan::PgDn), k});
    EXPECT_TRUE(Menu(c));
    EXPECT_EQ(c.pendingKeys(), 0u);
  }
}

TEST_F(MacroMenuTest, TheNameTypedPlaysItsFileWhateverTheCase) {
  WriteMacro("standard.mcr", "ST\r\n1\r\nstandard\r\n");
  WriteMacro("RENT.MCR", "RE\r\n-850\r\nrent\r\n");
  struct Case {
    const char* what;
    // An empty list stands for clearing the field and typing "rent" through TypeName.
    std::vector<Key> name;  // the keys at "Macro Name?"
    std::string posted;
  } cases[] = {
      {"the default", {kEnter}, "ST"},
      {"rent as RENT.MCR", {}, "RE"},
      // Typed over the offered "standard", "rent" replaces all of it.
      {"rent typed over standard", {Ch('r'), Ch('e'), Ch('n'), Ch('t'), kEnter}, "RE"},
      // An editing key first keeps "standard".
      {"End first keeps standard", {Ext(scan::End), kEnter}, "ST"},
  };
  for (const Case& cs : cases) {
    SCOPED_TRACE(cs.what);
    fs::remove(session.ledgerPath());
    MemoryConsole c;
    if (cs.name.empty()) {
      TypeName(c, "rent");
    } else {
      c.press(kEnter);
      for (Key k : cs.name) c.press(k);
    }
    DateAndGoOn(c);
    // After a play the menu returns without asking for another key, unlike after a name that isn't
    // found.
    EXPECT_TRUE(Menu(c));
    EXPECT_EQ(c.text(14, 7, 12), "Macro Name? ");
    EXPECT_EQ(c.text(14, 27, 4), ".mcr");
    ASSERT_EQ(Ledger().size(), 1u);
    EXPECT_EQ(Ledger()[0].code, FixedText<2>(cs.posted));
  }
}

TEST_F(MacroMenuTest, TheFieldStartsWithStandardAndEscLeaves) {
  MemoryConsole c;
  c.press({kEnter, kEsc});
  WriteMacro("standard.mcr", "ST\r\n1\r\ns\r\n");
  // Esc in the name field leaves the menu as well, since no key is left in the script. The macro
  // exists, so an empty ledger shows that it wasn't played.
  EXPECT_TRUE(Menu(c));
  EXPECT_EQ(c.text(14, 19, 8), "standard");
  EXPECT_TRUE(Ledger().empty());
}

TEST_F(MacroMenuTest, ANameWithoutAFileIsNotFoundAndTheMenuComesBack) {
  fs::create_directory(dir.path() / "sub");
  // This file and "dots...mcr" do exist, so their names are turned down for their form and not
  // because nothing is there.
  WriteMacro("sub/in.mcr", "IN\r\n1\r\ni\r\n");
  WriteMacro("dots...mcr", "DO\r\n1\r\nd\r\n");
  fs::create_directory(dir.path() / "dir.mcr");
  WriteMacro("locked.mcr", "LO\r\n1\r\nl\r\n");
  fs::permissions(dir.path() / "locked.mcr", fs::perms::none);
  // A user with root's rights can read the file despite its permissions, so the case is left out
  // where access succeeds.
  const bool rootReads = ::access((dir.path() / "locked.mcr").c_str(), R_OK) == 0;
  for (const std::string name : {"nothing", "sub/in", "../in", "dots..", "dir", " ", "locked"}) {
    if (name == "locked" && rootReads) continue;
    SCOPED_TRACE(name);
    MemoryConsole c;
    TypeName(c, name);
    // False means the menu is waiting again after the message, where a found macro would have made
    // it return.
    EXPECT_FALSE(Menu(c));
    EXPECT_EQ(c.pauses(), std::vector<int>{2});
    EXPECT_EQ(c.text(14, 19, 16), " File not found ");
    EXPECT_EQ(c.cell(14, 19).fg, session.canvas.colors[kSecondaryHighlight]);
    // The menu again, waiting on its first row.
    EXPECT_EQ(c.cell(8, 8).ch, 16);
    EXPECT_TRUE(Ledger().empty());
  }
}

// "monatlich" in the field of eight: the ninth letter rings and is not
// taken, so what is looked for is what the field shows.
TEST_F(MacroMenuTest, ANameLongerThanTheFieldRingsAtTheLetterPastIt) {
  WriteMacro("monatlic.mcr", "MO\r\n-12\r\nmonthly\r\n");
  MemoryConsole c;
  c.press(kEnter).type("monatlich").press(kEnter);
  DateAndGoOn(c);
  EXPECT_TRUE(Menu(c));
  EXPECT_EQ(c.beeps(), 1);
  ASSERT_EQ(Ledger().size(), 1u);
  EXPECT_EQ(Ledger()[0].code, FixedText<2>("MO"));
}

TEST_F(MacroMenuTest, ANameCannotReachOutsideTheDataDirectory) {
  // The data directory inside the temporary one, a macro beside it.
  const fs::path data = dir.path() / "data";
  fs::create_directory(data);
  WriteMacro("outside.mcr", "OU\r\n1\r\no\r\n");
  MemoryConsole c;
  // Built directly and not with SessionOn, because its data directory is the inner folder.
  // "../outside" then names a real file, and only the lookup's own rule keeps it from being found.
  Session s(c, clock, files, data, 2026);
  for (const char* name : {"../outside", "..", "/outside", "./../outside"})
    EXPECT_FALSE(FindMacroFile(s, name)) << name;
  WriteMacro("data/inside.mcr", "IN\r\n1\r\ni\r\n");
  const std::optional<fs::path> inside = FindMacroFile(s, "INSIDE");
  ASSERT_TRUE(inside);
  // The path returned carries the name as it is on disk, not as it was typed.
  EXPECT_EQ(*inside, data / "inside.mcr");
}

// The code page's letters fold in a macro's name as A-Z do: "müll" plays
// MÜLL.MCR, written by an editor in UTF-8.
TEST_F(MacroMenuTest, AMacrosNameFoldsTheCodePagesLetters) {
  WriteMacro("MÜLL.MCR", "MU\r\n1\r\nm\r\n");
  WriteMacro("øl.mcr", "OL\r\n1\r\no\r\n");
  for (CodePage page : {CodePage::Cp437, CodePage::Cp858}) {
    SCOPED_TRACE(static_cast<int>(page));
    MemoryConsole c;
    c.setCodePage(page);
    Session s = SessionOn(c);
    const std::optional<fs::path> found = FindMacroFile(s, FromUtf8(page, "müll"));
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, dir.path() / "MÜLL.MCR");
    // Folding joins the two cases of a letter but doesn't strip accents: u is not ü.
    EXPECT_FALSE(FindMacroFile(s, "mull"));
  }
  MemoryConsole c;
  // Only 858 is used for this name, because 437 has no Ø to type.
  c.setCodePage(CodePage::Cp858);
  Session s = SessionOn(c);
  const std::optional<fs::path> found = FindMacroFile(s, FromUtf8(CodePage::Cp858, "ØL"));
  ASSERT_TRUE(found);
  EXPECT_EQ(*found, dir.path() / "øl.mcr");
}

TEST_F(MacroMenuTest, EditAMacroStartsTheEditorInTheDataDirectory) {
  MemoryConsole c;
  c.press({Ext(scan::Down), kEnter});
  EXPECT_TRUE(Menu(c));
  ASSERT_EQ(c.commands().size(), 1u);
  // The "--" keeps a folder name that begins with a dash from being read as an option, and the
  // exit keeps the editor from starting in some other folder when cd fails.
  EXPECT_EQ(c.commands()[0], "cd -- '" + dir.path().string() + "' || exit 1\nnano");
  EXPECT_EQ(c.pauses(), (std::vector<int>{2, 2}));
}

TEST_F(MacroMenuTest, EditorMessages) {
  // What shows while the editor is announced, from a cleared screen.
  class FirstPause : public MemoryConsole {
   public:
    void pause(int seconds) override {
      // True at the first pause only, since the base class notes each pause in the list. The call
      // to it therefore has to come after this check.
      if (pauses().empty()) {
        remember = text(10, 16, 46);
        starting = text(12, 20, 32);
        menuGone = find("Coinspring Macro Menu").first == 0;
      }
      MemoryConsole::pause(seconds);
    }
    std::string remember, starting;
    bool menuGone = false;
  };
  FirstPause c;
  session.editorCommand = "  vim  ";
  c.press({Ext(scan::Down), kEnter});
  // 127 is the shell's status for a command it can't find.
  c.setRunResult(127);
  EXPECT_TRUE(Menu(c));
  EXPECT_EQ(c.remember, "remember, macro files must have extension .MCR");
  EXPECT_EQ(c.starting, "starting external editor vim ...");
  EXPECT_TRUE(c.menuGone);
  // The command as given, blanks included.
  EXPECT_EQ(c.commands().at(0).substr(c.commands()[0].size() - 8), "\n  vim  ");
  // The editor could not be started: said after the screen came back.
  EXPECT_EQ(c.text(12, 20, 24), "Bad command or file name");
  EXPECT_EQ(c.pauses(), (std::vector<int>{2, 2}));
}

TEST_F(MacroMenuTest, MakeNewMacroCopiesTheShippedTemplateOnceAndEditsIt) {
  // The shipped template one level above the executable's folder.
  const fs::path prefix = dir.path() / "prefix";
  fs::create_directories(prefix / "bin");
  fs::create_directories(prefix / "share" / "coinspring");
  test::WriteBytes(prefix / "share" / "coinspring" / "template.mcr", {'\'', 'T', '\n'});
  const fs::path data = dir.path() / "data";
  fs::create_directory(data);

  MemoryConsole c;
  Session s(c, clock, files, data, 2026);
  s.editorCommand = "nano";
  s.programDir = prefix / "bin";
  // Up from the first row wraps round to the last, "Make New Macro".
  c.press({Ext(scan::Up), kEnter});
  MacroMenu(s);
  EXPECT_EQ(test::ReadBytes(data / "template.mcr"), (std::vector<std::uint8_t>{'\'', 'T', '\n'}));
  ASSERT_EQ(c.commands().size(), 1u);
  EXPECT_EQ(c.commands()[0], "cd -- '" + data.string() + "' || exit 1\nnano 'template.mcr'");
  EXPECT_EQ(c.pauses(), (std::vector<int>{2, 2}));

  // The user's own template stays as it is.
  test::WriteBytes(data / "template.mcr", {'m', 'i', 'n', 'e'});
  c.press({Ext(scan::Up), kEnter});
  MacroMenu(s);
  EXPECT_EQ(test::ReadBytes(data / "template.mcr"),
            (std::vector<std::uint8_t>{'m', 'i', 'n', 'e'}));
  EXPECT_EQ(c.commands().size(), 2u);
  // The copy goes through a work file before it gets its name; none may be left in the data
  // directory.
  for (const auto& entry : fs::directory_iterator(data))
    EXPECT_NE(entry.path().extension(), ".$$$") << entry.path();
}

TEST_F(MacroMenuTest, MakeNewMacroWithoutAShippedTemplateHandsTheNameOver) {
  MemoryConsole c;
  c.press({Ext(scan::Up), kEnter});
  EXPECT_TRUE(Menu(c));
  EXPECT_EQ(c.commands().at(0).substr(c.commands()[0].find('\n')), "\nnano 'template.mcr'");
  // The menu only passes the name on; creating the file is left to the editor.
  EXPECT_FALSE(fs::exists(dir.path() / "template.mcr"));
}

TEST_F(MacroMenuTest, ATemplateThatCannotBeCopiedIsToldAndNoEditorStarts) {
  const fs::path prefix = dir.path() / "prefix";
  fs::create_directories(prefix / "share" / "coinspring");
  test::WriteBytes(prefix / "share" / "coinspring" / "template.mcr", {'\'', '\n'});
  session.programDir = prefix / "bin";
  // No path is given, so the first rename of any file fails. That is the step that would put the
  // finished copy in place, and the editor must not start without it.
  files.Fail(FileOp::Rename, 1, EROFS);
  MemoryConsole c;
  c.press({Ext(scan::Up), kEnter, Ch('x')});
  EXPECT_TRUE(Menu(c));
  EXPECT_TRUE(c.commands().empty());
  EXPECT_NE(c.find("Disk write-protected").first, 0) << c.dump();
}

TEST_F(MacroMenuTest, TheShippedTemplateIsAMacroOfThreeEntries) {
  // The build copies it beside the executables.
  const std::optional<fs::path> shipped =
      FindFileIgnoringCase(ExecutableDirectory() / "share" / "coinspring", "template.mcr");
  // Checked before the result is used below, so a missing template ends the test with a failure
  // and not with an empty optional being read.
  ASSERT_TRUE(shipped);
  const std::vector<std::uint8_t> bytes = test::ReadBytes(*shipped);
  Play(std::string(bytes.begin(), bytes.end()));
  EXPECT_EQ(Ledger(),
            (std::vector<LedgerRecord>{Posted("SA", 2400 * kUnit, "Salary"),
                                       Posted("RE", -850 * kUnit, "Rent for the flat"),
                                       Posted("EL", -624000, "Electricity, monthly payment")}));
}

TEST_F(MacroMenuTest, F3OnTheMainScreenOpensTheMenu) {
  WriteMacro("standard.mcr", "ST\r\n5\r\nfrom the macro\r\n");
  MemoryConsole c;
  // F3 opens the menu, the first Enter picks "Play a Macro" and the second takes the offered
  // "standard".
  c.press({Ext(scan::F3), kEnter, kEnter});
  DateAndGoOn(c);
  c.idle();                 // the wait box's pause runs out
  c.press({kEsc, kEnter});  // quit
  Session s = SessionOn(c);
  s.personal = session.personal;
  MainScreen(s);
  EXPECT_EQ(c.pendingKeys(), 0u);
  // The main screen has to count the ledger again after the menu; the entry was posted while it
  // was already running.
  EXPECT_EQ(c.text(24, 8, 36), " 1  2026 records for all categories ");
  EXPECT_EQ(Ledger(), std::vector<LedgerRecord>{Posted("ST", 5 * kUnit, "from the macro")});
}

// A macro file that cannot be read gives the system's failure with its
// errno, and "Path not found" when its folder is missing too.
TEST_F(MacroTest, AnUnreadableMacroFileKeepsTheErrno) {
  const fs::path file = WriteMacro("PAY.MCR", "ST\r\n5\r\nfrom the macro\r\n");
  struct Case {
    FileOp op;
    int errnum;
    const char* text;
  };
  for (const Case& c : {Case{FileOp::Open, EACCES, "Permission denied"},
                        Case{FileOp::FStat, EIO, "Device I/O error"},
                        Case{FileOp::PRead, EIO, "Device I/O error"}}) {
    SCOPED_TRACE(test::NameOf(c.op));
    files.Fail(c.op, 1, c.errnum, file);
    try {
      // Called directly, because a play turns the failure into text on the screen; only the
      // exception carries the errno and the path.
      ReadMacroRecords(files, file, CodePage::Cp437);
      // Reached only if nothing was thrown; without it a read that wrongly succeeds would pass
      // unnoticed.
      ADD_FAILURE() << "no failure";
    } catch (const StoreError& e) {
      EXPECT_EQ(e.path(), file);
      EXPECT_EQ(e.errnum(), c.errnum);
      EXPECT_STREQ(e.what(), c.text);
    }
  }
  try {
    ReadMacroRecords(files, dir.path() / "gone" / "PAY.MCR", CodePage::Cp437);
    ADD_FAILURE() << "no failure";
  } catch (const StoreError& e) {
    EXPECT_EQ(e.errnum(), ENOENT);
    EXPECT_TRUE(e.folderMissing());
    EXPECT_STREQ(e.what(), "Path not found");
  }
}

}  // namespace
}  // namespace coinspring
