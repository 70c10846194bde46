/*
 * Checks what ledger entries become as CSV and as a plain-text accounting journal, and that the
 * text can be read back. The expected texts are spelled out in UTF-8 bytes, so characters, signs,
 * decimals and line ends are compared exactly. The journal's two building blocks are also tested
 * alone: the description made from a note, which must turn back into the same note, and the
 * commodity made from a currency byte. Entries that cannot be exported are gathered in an error
 * list, which the tests look at after the call.
 */
#include "texts/entries_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "import/entries_csv.h"
#include "platform/cp437.h"
#include "support/test_session.h"

namespace coinspring {
namespace {

using test::Entry;

TEST(EntriesText, TheUsersCodePageGivesTheCharacters) {
  const std::vector<CategoryRecord> categories = {{"FO", "Caf\x82"}};
  // Byte D5 is the euro sign in code page 858 and a box-drawing character in 437, while byte 82 is
  // the same accented letter in both, so only the note differs between the two texts.
  const std::vector<LedgerRecord> ledger = {Entry("03-12-26", "FO", -10000, "5\xD5 tip")};
  std::vector<ExportError> errors;
  EXPECT_EQ(EntriesCsv(categories, ledger, 2026, errors, CodePage::Cp858),
            "date,code,category,amount,note\r\n"
            "2026-03-12,FO,Caf\xC3\xA9,-100.00,5\xE2\x82\xAC tip\r\n");
  EXPECT_EQ(EntriesCsv(categories, ledger, 2026, errors, CodePage::Cp437),
            "date,code,category,amount,note\r\n"
            "2026-03-12,FO,Caf\xC3\xA9,-100.00,5\xE2\x95\x92 tip\r\n");
  EXPECT_EQ(JournalCommodity(0xD5, CodePage::Cp858), "\xE2\x82\xAC");
  EXPECT_TRUE(errors.empty());
  // And read back: the euro sign is a character of 858 only.
  const std::string csv = "date,code,amount,note\r\n2026-03-12,FO,-1,5\xE2\x82\xAC tip\r\n";
  const CsvImport in858 = ReadEntriesCsv(csv, categories, 2026, CodePage::Cp858);
  ASSERT_EQ(in858.entries.size(), 1u);
  EXPECT_EQ(in858.entries[0].note, FixedText<kNoteWidth>("5\xD5 tip"));
  const CsvImport in437 = ReadEntriesCsv(csv, categories, 2026, CodePage::Cp437);
  // Code page 437 has no byte for the euro sign, so the row is reported with a reason rather than
  // read with a substitute character.
  ASSERT_EQ(in437.errors.size(), 1u);
  EXPECT_NE(in437.errors[0].reason.find("code page 437 lacks"), std::string::npos);
}

TEST(EntriesCsv, AnImpossibleDateIsLeftOutAndNamed) {
  const std::vector<CategoryRecord> categories = {{"FO", "Food"}};
  const std::vector<LedgerRecord> ledger = {Entry("02-30-26", "FO", -1, "a"),
                                            Entry("02-01-26", "FO", -2, "b"),
                                            Entry("02-29-26", "FO", -3, "c")};
  std::vector<ExportError> errors;
  EXPECT_EQ(EntriesCsv(categories, ledger, 2026, errors, CodePage::Cp437),
            "date,code,category,amount,note\r\n2026-02-01,FO,Food,-0.02,b\r\n");
  ASSERT_EQ(errors.size(), 2u);
  // Records are numbered from 1 in ledger order, with the left-out ones included: the impossible
  // dates are the first and third of three entries.
  EXPECT_EQ(errors[0].record, 1);
  EXPECT_EQ(errors[1].record, 3);
  EXPECT_EQ(errors[1].reason, "date \"02-29-26\" is not a day of 2026");
  // In a leap year 02-29 is a day.
  std::vector<ExportError> leap;
  const std::vector<LedgerRecord> in2028 = {Entry("02-29-28", "FO", -3, "c")};
  EXPECT_EQ(EntriesCsv(categories, in2028, 2028, leap, CodePage::Cp437),
            "date,code,category,amount,note\r\n2028-02-29,FO,Food,-0.03,c\r\n");
  EXPECT_TRUE(leap.empty());
}

TEST(EntriesJournal, TheNoteIsTheDescriptionAndTheCurrencyTheCommodity) {
  const std::vector<CategoryRecord> categories = {{"FO", "Food"}, {"SA", "Salary"}};
  // The ledger runs from newest to oldest, the journal from oldest to newest. Of the two entries
  // of 03-12, the one further down the ledger comes first.
  const std::vector<LedgerRecord> ledger = {
      Entry("03-12-26", "SA", 250000, "december bonus"),
      Entry("03-12-26", "FO", -1, ""),
      Entry("03-11-26", "FO", -85000, "TESCO; milk"),
      Entry("01-02-26", "ZZ", -123456, "(no category)"),
  };
  LedgerRecord fourDecimals = Entry("01-01-26", "FO", 0, "Tesco");
  // Entry takes whole cents, so this amount is set directly. It needs all four decimals in the
  // journal, where whole cents are written with two.
  fourDecimals.amount = -123456789;  // 12,345.6789
  std::vector<LedgerRecord> all = ledger;
  all.push_back(fourDecimals);
  std::vector<ExportError> error;
  const std::string journal = EntriesJournal(categories, all, 2026, 156, error);  // the pound
  EXPECT_TRUE(error.empty());
  // Each entry has two postings that add up to zero: money out is positive under expenses, money
  // in is negative under income, and cash takes the opposite sign. A code without a category, ZZ,
  // still gets an account of its own. The literals are split after \xA3 where a digit follows,
  // since a hex escape would take in that digit too.
  EXPECT_EQ(journal,
            "commodity \xC2\xA3\n"
            "    format \xC2\xA3"
            "1,000.00\n"
            "\n"
            "2026-01-01 Tesco\n"
            "    expenses:Food  \xC2\xA3"
            "12345.6789\n"
            "    assets:cash  \xC2\xA3-12345.6789\n"
            "\n"
            "2026-01-02 \xEF\xBC\x88no category)\n"
            "    expenses:code ZZ  \xC2\xA3"
            "1234.56\n"
            "    assets:cash  \xC2\xA3-1234.56\n"
            "\n"
            "2026-03-11 TESCO\xEF\xBC\x9B milk\n"
            "    expenses:Food  \xC2\xA3"
            "850.00\n"
            "    assets:cash  \xC2\xA3-850.00\n"
            "\n"
            "2026-03-12\n"
            "    expenses:Food  \xC2\xA3"
            "0.01\n"
            "    assets:cash  \xC2\xA3-0.01\n"
            "\n"
            "2026-03-12 december bonus\n"
            "    income:Salary  \xC2\xA3-2500.00\n"
            "    assets:cash  \xC2\xA3"
            "2500.00\n"
            "\n");
}

TEST(EntriesJournal, ABlankCurrencyGivesPlainAmountsAndNoDeclaration) {
  const std::vector<CategoryRecord> categories = {{"FO", "Food"}};
  const std::vector<LedgerRecord> ledger = {Entry("03-12-26", "FO", -750, "lunch")};
  std::vector<ExportError> error;
  // A blank and a zero byte both mean that there is no currency sign to declare or to write.
  for (std::uint8_t blank : {std::uint8_t{' '}, std::uint8_t{0}}) {
    EXPECT_EQ(EntriesJournal(categories, ledger, 2026, blank, error),
              "2026-03-12 lunch\n"
              "    expenses:Food  7.50\n"
              "    assets:cash  -7.50\n"
              "\n");
  }
  EXPECT_TRUE(error.empty());
}

TEST(EntriesJournal, ADescriptionKeepsWhatTheJournalReadsAsItIs) {
  struct Case {
    std::string note, description;
  };
  // A semicolon is replaced wherever it stands, the other marks only where they would open the
  // description. Leading blanks become visible signs, and a mark right after them is still
  // replaced, as in "  *lead". In "**" only the first star changes.
  const std::vector<Case> cases = {
      {"Tesco", "Tesco"},
      {"", ""},
      {"two  blanks inside", "two  blanks inside"},
      {"a;b ; c",
       "a\xEF\xBC\x9B"
       "b \xEF\xBC\x9B c"},
      {";", "\xEF\xBC\x9B"},
      {"* cleared", "\xEF\xBC\x8A cleared"},
      {"! pending", "\xEF\xBC\x81 pending"},
      {"(42) code",
       "\xEF\xBC\x88"
       "42) code"},
      {"| payee", "\xEF\xBD\x9C payee"},
      {"  *lead",
       "\xE2\x90\xA3\xE2\x90\xA3\xEF\xBC\x8A"
       "lead"},
      {" ;x", "\xE2\x90\xA3\xEF\xBC\x9Bx"},
      // Only at the start are these read otherwise.
      {"x * ! ( |", "x * ! ( |"},
      {"**", "\xEF\xBC\x8A*"},
      {"\"quoted\" \\ = @ # [x]", "\"quoted\" \\ = @ # [x]"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(JournalDescription(c.note), c.description) << c.note;
    EXPECT_EQ(NoteOfJournalDescription(c.description), c.note) << c.note;
  }
}

// Every note comes back from its description: each character of code page
// 437 at the start, alone and in the middle.
TEST(EntriesJournal, EveryNoteComesBackFromItsDescription) {
  for (int code = 1; code < 256; ++code) {
    const std::string ch = Cp437ToUtf8(std::string(1, static_cast<char>(code)));
    for (const std::string& note : {ch, ch + "x", "x" + ch + "y", ch + ch, " " + ch}) {
      const std::string description = JournalDescription(note);
      EXPECT_EQ(NoteOfJournalDescription(description), note) << code;
      // The journal's own readings are kept out of the description.
      EXPECT_EQ(description.find(';'), std::string::npos) << code;
      // An empty description has no first character, so the test stops here before the next line
      // looks at one.
      ASSERT_FALSE(description.empty());
      EXPECT_EQ(std::string("*!(| ").find(description[0]), std::string::npos) << code;
    }
  }
  // The stand-ins are no characters of the code page, so no note has one.
  for (const char* standIn : {"\xEF\xBC\x9B", "\xEF\xBC\x8A", "\xEF\xBC\x81", "\xEF\xBC\x88",
                              "\xEF\xBD\x9C", "\xE2\x90\xA3"})
    EXPECT_EQ(Utf8ToCp437(standIn, '\0'), std::string(1, '\0')) << standIn;
}

// Without a code page argument the bytes are read as code page 437, where 158 is the peseta.
// Characters that could be taken for part of an amount, such as a digit, the minus or the point,
// are put in quotes. The semicolon, the quote and the backslash get full-width forms instead, as
// do h, m and s.
TEST(EntriesJournal, TheCommodityOfACurrencyCharacter) {
  struct Case {
    std::uint8_t currency;
    std::string commodity;
  };
  const std::vector<Case> cases = {
      {'$', "$"},
      {'E', "E"},
      {'r', "r"},
      {156, "\xC2\xA3"},      // pound
      {157, "\xC2\xA5"},      // yen
      {158, "\xE2\x82\xA7"},  // peseta
      {1, "\xE2\x98\xBA"},    // a PC symbol
      {'1', "\"1\""},
      {'-', "\"-\""},
      {'.', "\".\""},
      {'~', "\"~\""},
      {'&', "\"&\""},
      {'@', "\"@\""},
      {255, "\"\xC2\xA0\""},  // the no-break blank
      {';', "\xEF\xBC\x9B"},
      {'"', "\xEF\xBC\x82"},
      {'\\', "\xEF\xBC\xBC"},
      {'h', "\xEF\xBD\x88"},  // ledger's hours, minutes and seconds
      {'m', "\xEF\xBD\x8D"},
      {'s', "\xEF\xBD\x93"},
      {' ', ""},
      {0, ""},
  };
  // The unary plus makes a failure print the currency byte as a number, not as a character.
  for (const Case& c : cases) EXPECT_EQ(JournalCommodity(c.currency), c.commodity) << +c.currency;
}

}  // namespace
}  // namespace coinspring
