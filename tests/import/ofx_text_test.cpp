// The OFX reader's own scan of the text, without libofx: which values each
// STMTTRN writes and where it begins, however its tags are written.
#include "import/ofx_text.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace coinspring::test {
namespace {

using Values = std::vector<std::optional<std::string>>;

// Puts the values in the order posted, amount, fitid, with a missing tag as nullopt. The line is
// left out, so the tests check it separately.
Values Of(const OfxWrittenTransaction& t) { return {t.posted, t.amount, t.fitid}; }

TEST(OfxText, EachTransactionTakesTheFirstValuesWrittenInsideIt) {
  const std::string text =
      "OFXHEADER:100\n"
      "<OFX><BANKTRANLIST><DTSTART>20240101\n"  // no transaction's
      "<STMTTRN>\n"                             // line 3
      "<DTPOSTED> 20240105 \n<TRNAMT>-1.00<FITID>a</FITID>\n"
      "<PAYEE><NAME>x<DTPOSTED>19990101</PAYEE>\n"  // a later DTPOSTED is not its
      "</STMTTRN>\n"
      "<DTPOSTED>20240202\n"  // between transactions: nobody's
      "< stmttrn\t>\n"        // line 9
      "<!-- <TRNAMT>9 -->\n"
      "< trnamt >+2<fitid>b\n"
      "</ StmtTrn >\n"
      "<STMTTRN><DTPOSTED>20240107\n"  // line 13: no end tag before the next
      "<STMTTRN><TRNAMT>3</STMTTRN></BANKTRANLIST></OFX>\n";
  const std::vector<OfxWrittenTransaction> found = ScanOfxTransactions(text);
  ASSERT_EQ(found.size(), 4u);
  EXPECT_EQ(found[0].line, 3);
  // The blanks around 20240105 are trimmed, and the 19990101 inside PAYEE does not replace it
  // because the first DTPOSTED wins.
  EXPECT_EQ(Of(found[0]), (Values{"20240105", "-1.00", "a"}));
  EXPECT_EQ(found[1].line, 9);
  // The date is absent because 20240202 stands after the previous end tag, before this transaction
  // opens. The amount is +2, not 9, because the tag inside the comment is skipped.
  EXPECT_EQ(Of(found[1]), (Values{std::nullopt, "+2", "b"}));
  EXPECT_EQ(found[2].line, 13);
  EXPECT_EQ(Of(found[2]), (Values{"20240107", std::nullopt, std::nullopt}));
  EXPECT_EQ(found[3].line, 14);
  EXPECT_EQ(Of(found[3]), (Values{std::nullopt, "3", std::nullopt}));
}

TEST(OfxText, LinesEndWithLfCrLfOrALoneCr) {
  const std::vector<OfxWrittenTransaction> found =
      ScanOfxTransactions("<OFX>\r<STMTTRN>\r\n<TRNAMT>1\n\r<STMTTRN>\r\r<STMTTRN>");
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0].line, 2);
  EXPECT_EQ(found[1].line, 5);
  EXPECT_EQ(found[2].line, 7);
}

TEST(OfxText, TextThatIsNoTagIsPassedOver) {
  for (const std::string& text : std::vector<std::string>{
           "",
           "<",
           "<STMTTRN",
           "<?xml version=\"1.0\"?><STMTTRN><!DOCTYPE x><DTPOSTED>20240101",
           "<STMTTRN><!-- never closed <TRNAMT>1",
           "<STMTTRN><TRNAMT>1 < 2 <> <\xff> </>",
       }) {
    SCOPED_TRACE(text);
    const std::vector<OfxWrittenTransaction> found = ScanOfxTransactions(text);
    // The first three texts hold no complete start tag, so they must give no transaction. The
    // others must give exactly one, whatever follows it.
    if (text.find("<STMTTRN>") == std::string::npos) {
      EXPECT_TRUE(found.empty());
      continue;
    }
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].line, 1);
  }
  // A stray '<' ends no value: the amount runs to the next tag.
  const std::vector<OfxWrittenTransaction> found =
      ScanOfxTransactions("<STMTTRN><TRNAMT>1 < 2 <> <\xff> </>");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].amount, "1 < 2 <> <\xff> </>");
}

TEST(OfxText, ValuesOfATransactionOrWhyItHasNone) {
  struct Case {
    OfxWrittenTransaction t;
    std::string reason;
  };
  // The fields are line, posted, amount and fitid. The last case has no FITID and still no reason,
  // so only the date and the amount are required. It must stay last, since cases.back() is read
  // again below.
  const std::vector<Case> cases = {
      {{1, std::nullopt, "1", "a"}, "a transaction without a posted date (DTPOSTED)"},
      {{1, "20240101", std::nullopt, "a"}, "a transaction without an amount (TRNAMT)"},
      {{1, "20240230", "x", "a"}, "DTPOSTED \"20240230\" is no day"},
      {{1, "20240101", "1..2", "a"}, "TRNAMT \"1..2\" is no amount"},
      {{1, "20240101", "-12.3400", std::nullopt}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    const OfxValues values = ReadOfxValues(c.t);
    EXPECT_EQ(values.reason, c.reason);
    // A date is given only when there is no reason: with "1..2" as amount it stays empty although
    // 20240101 is a day.
    EXPECT_EQ(values.date.has_value(), c.reason.empty());
  }
  const OfxValues good = ReadOfxValues(cases.back().t);
  ASSERT_TRUE(good.date);
  EXPECT_EQ((std::array{good.date->year, good.date->month, good.date->day}),
            (std::array{2024, 1, 1}));
  // Amounts are whole ten-thousandths, so -12.3400 becomes -123400.
  EXPECT_EQ(good.amount, -123400);
}

TEST(OfxText, LooksLikeOfx) {
  EXPECT_TRUE(LooksLikeOfx("OFXHEADER:100\n"));
  // An XML prolog alone is not enough, as the html case shows; the ofx tag counts in lower case
  // too.
  EXPECT_TRUE(LooksLikeOfx("<?xml version=\"1.0\"?>\n<?OFX x?>\n<ofx>"));
  EXPECT_FALSE(LooksLikeOfx("<?xml version=\"1.0\"?>\n<html>"));
  EXPECT_FALSE(LooksLikeOfx("date,amount\n"));
}

}  // namespace
}  // namespace coinspring::test
