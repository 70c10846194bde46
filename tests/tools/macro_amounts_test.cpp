// A macro's amounts read with the books' decimal mark: the other mark only
// groups thousands; an amount the rule refuses is told with the file and
// its line, before anything of the macro is posted.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ledger/personal_record.h"
#include "ledger/record_file.h"
#include "support/file_bytes.h"
#include "support/test_session.h"
#include "tools/macros.h"

namespace coinspring {
namespace {

namespace fs = std::filesystem;
using test::SessionTest;

// Amounts are stored in fractions of a cent; with this factor the tests can give them in cents, so
// -1482 * kCent is -14.82.
constexpr Currency kCent = kCurrencyScale / 100;

// The first amount line the reader refuses: its line and text.
std::optional<std::pair<std::uint64_t, std::string>> Refused(const std::string& text,
                                                             DecimalMark mark) {
  // The text goes in as one piece and Finish closes it before the result is asked for. An empty
  // result means that the mark accepts all the amounts.
  MacroLineReader reader(CodePage::Cp437, mark);
  reader.Feed(text);
  reader.Finish();
  if (!reader.refused()) return std::nullopt;
  return std::make_pair(reader.refused()->line, reader.refused()->text);
}

TEST(MacroAmounts, TheReaderFindsTheFirstAmountTheMarkRefusesWithItsLine) {
  const std::string head = "' standing orders\r\n\r\n";  // the groups start on line 3
  const struct {
    const char* what;
    std::string text;
    DecimalMark mark;
    std::optional<std::pair<std::uint64_t, std::string>> refused;
  } cases[] = {
      {"a comma in a point book", head + "RE\r\n-14,82\r\nRent\r\n", DecimalMark::Point,
       std::make_pair(4, "-14,82")},
      {"the same in a comma book", head + "RE\r\n-14,82\r\nRent\r\n", DecimalMark::Comma,
       std::nullopt},
      {"thousands grouped by the other mark", head + "SA\r\n2,845.60\r\nPay\r\n",
       DecimalMark::Point, std::nullopt},
      {"thousands grouped in a comma book", head + "SA\r\n2.845,60\r\nPay\r\n", DecimalMark::Comma,
       std::nullopt},
      {"a point book's amount in a comma book", head + "SA\r\n850.00\r\nPay\r\n",
       DecimalMark::Comma, std::make_pair(4, "850.00")},
      {"the first of two, after a good group and a comment",
       head + "SA\r\n100.00\r\nPay\r\n' then\r\nRE\r\n  850,00 \r\nRent\r\nFO\r\n1,5\r\nx\r\n",
       DecimalMark::Point, std::make_pair(8, "850,00")},
      {"codes and notes may hold either mark", head + "1,\r\n5\r\nnote 1,5 kg\r\n",
       DecimalMark::Point, std::nullopt},
      {"LF line ends", "RE\n-14,82\nRent\n", DecimalMark::Point, std::make_pair(2, "-14,82")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Refused(c.text, c.mark), c.refused);
  }
}

// With the comma as decimal mark, -1.014,82 is -1014.82, or -101482 cents. A call without a mark
// reads with the point.
TEST(MacroAmounts, AnEntryReadsItsAmountWithTheMark) {
  EXPECT_EQ(MacroEntry("04-01-26", "RE", "-14,82", "Rent", DecimalMark::Comma).amount,
            -1482 * kCent);
  EXPECT_EQ(MacroEntry("04-01-26", "RE", "-1.014,82", "Rent", DecimalMark::Comma).amount,
            -101482 * kCent);
  EXPECT_EQ(MacroEntry("04-01-26", "RE", "-1,014.82", "Rent").amount, -101482 * kCent);
  try {
    MacroEntry("04-01-26", "RE", "-14,82", "Rent");
    // Reached only if the constructor throws nothing, which would otherwise let the test pass
    // unnoticed.
    ADD_FAILURE() << "taken";
  } catch (const MacroAmountError& e) {
    // The entry knows neither file nor line; playing the macro puts them in front of this text.
    EXPECT_STREQ(e.what(), "amount \"-14,82\" does not read with the decimal mark \".\"");
  }
}

class MacroAmountPlayTest : public SessionTest {
 protected:
  MacroAmountPlayTest() {
    session.personal = PersonalRecord::NewFile("03-15-2026");
    session.personal.setReminderMode(kRemindNever);
    WritePersonalRecord(SystemFileOps(), session.personalPath(), session.personal);
  }
  // Plays `text` as "m.mcr" under the date 04-01, in books of the mark.
  void Play(const std::string& text, DecimalMark mark) {
    const std::vector<std::uint8_t> bytes(text.begin(), text.end());
    test::WriteBytes(dir / "m.mcr", bytes);
    // The date is asked for before the macro is refused, so these keys are used up in both kinds
    // of book and the check for an empty script holds for either.
    console.type("0401");
    console.press({kEnter, kEnter});
    session.conventions.decimalMark = mark;
    PlayMacro(session, dir / "m.mcr");
    EXPECT_EQ(console.pendingKeys(), 0u);
  }
  std::vector<LedgerRecord> Ledger() { return ReadLedger(SystemFileOps(), session.ledgerPath()); }
};

const std::string kMacro = "' the month\r\nSA\r\n2500\r\nPay\r\nRE\r\n-14,82\r\nRent\r\n";

TEST_F(MacroAmountPlayTest, InACommaBookTheCommaIsTheDecimalMark) {
  Play(kMacro, DecimalMark::Comma);
  const std::vector<LedgerRecord> ledger = Ledger();
  ASSERT_EQ(ledger.size(), 2u);
  // An amount without any mark is whole units: 2500 is 250000 cents.
  EXPECT_EQ(ledger[0].amount, 250000 * kCent);
  EXPECT_EQ(ledger[1].amount, -1482 * kCent);
  EXPECT_EQ(ledger[1].note.trimmed(), "Rent");
}

TEST_F(MacroAmountPlayTest, InAPointBookNothingOfTheMacroIsPosted) {
  const std::vector<LedgerRecord> before = {test::Entry("03-10-26", "FO", -2000, "there")};
  // The entry already there makes the check stricter: a ledger that was emptied or rewritten would
  // fail it, as well as one that was added to.
  WriteLedger(before);
  Play(kMacro, DecimalMark::Point);
  EXPECT_EQ(Ledger(), before);  // not even the first group's 2500
  const std::string told =
      "m.mcr line 6: amount \"-14,82\" does not read with the decimal mark \".\"";
  EXPECT_NE(console.find(told).first, 0) << console.dump();
  // The file was found: the line of a file that could not be read is not
  // added.
  EXPECT_EQ(console.find("can't find macro file").first, 0) << console.dump();
  // The macro's temporary file must not stay behind when the macro is refused.
  EXPECT_FALSE(fs::exists(dir / "tempmac.$$$"));
}

}  // namespace
}  // namespace coinspring
