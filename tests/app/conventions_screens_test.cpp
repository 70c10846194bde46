// The screens of a day-first book of the decimal comma: what is typed is
// stored as the files always held it ("MM-DD-YY", the binary amount), and
// every date and amount is shown in the books' conventions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/chart_screen.h"
#include "app/main_screen.h"
#include "app/new_entry_form.h"
#include "ledger/little_endian.h"
#include "ledger/record_file.h"
#include "ledger/text.h"
#include "reports/report_parameters.h"
#include "support/test_session.h"
#include "texts/chart_text.h"
#include "tools/entry_edit.h"

namespace coinspring {
namespace {

using test::Entry;
using test::SessionTest;

// Each test sets up its ledger, queues the keys and runs a screen. Where the keys run out before
// the screen returns, ScriptExhausted ends the run and leaves the last picture on the console to
// be checked.
class DayFirstCommaBooksTest : public SessionTest {
 protected:
  DayFirstCommaBooksTest() {
    session.conventions = {CodePage::Cp437, DateOrder::DMY, DecimalMark::Comma};
    session.personal.setCurrency('$');
    // Names are padded to 16 characters. FO comes first, so it is the category a bare Enter picks
    // in the entry form.
    WriteCategories({{"FO", "Food            "}, {"RE", "Rent            "}});
  }
  std::string Text(const std::string& name) const {
    const std::vector<std::uint8_t> bytes = FileBytes(name);
    return std::string(bytes.begin(), bytes.end());
  }
};

// 0601 is a valid date either way round (6 January or June 1), so only the stored month tells
// which order was used.
TEST_F(DayFirstCommaBooksTest, ANewEntryIsTypedDayFirstWithTheCommaAndStoredAsAlways) {
  WriteLedger({});
  // An expense, the first category, 6 January, 2.845,60, a note; stop at SAVE?.
  console.press({Ch('x'), kEnter}).type("0601").press(kEnter).type("2.845,60").press(kEnter);
  console.type("rent").press(kEnter);
  // The script stops at the SAVE? prompt, so this run shows the form but stores nothing; the size
  // check below finds the second run's record alone.
  EXPECT_THROW(NewEntryForm(session), ScriptExhausted);
  EXPECT_EQ(console.text(10, 14, 8), "06.01.26");
  EXPECT_EQ(console.text(11, 14, 15), "$      2.845,60");
  EXPECT_EQ(console.text(16, 22, 11), "SAVE? (Y/n)");

  console.press({Ch('x'), kEnter}).type("0601").press(kEnter).type("2.845,60").press(kEnter);
  console.type("rent").press({kEnter, Ch('Y')});
  NewEntryForm(session);
  // No key left over means that each prompt took the key meant for it.
  EXPECT_EQ(console.pendingKeys(), 0u);
  EXPECT_EQ(console.beeps(), 0);
  const std::vector<std::uint8_t> bytes = FileBytes("2026CWL.DAT");
  ASSERT_EQ(bytes.size(), kLedgerRecordLength);
  // The raw bytes are checked, not a parsed record: eight of date, month first, then the two of
  // the category code.
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 10), "01-06-26FO");
  // Amounts are stored in ten-thousandths: 2.845,60 becomes 28456000, negative because the entry
  // is an expense though no minus was typed.
  EXPECT_EQ(GetLE64(bytes.data() + kAmountOffset), -28456000);
}

// In 2.845,60 three digits follow the point; in 850.00 only two do, so the form beeps once and
// takes the amount again.
TEST_F(DayFirstCommaBooksTest, ThePointWhereItGroupsNoThousandsIsRefusedInTheForm) {
  WriteLedger({});
  console.press({Ch('x'), kEnter, kEnter}).type("850.00").press(kEnter);
  console.type("850,00").press(kEnter).type("rent").press({kEnter, Ch('Y')});
  NewEntryForm(session);
  EXPECT_EQ(console.pendingKeys(), 0u);
  EXPECT_EQ(console.beeps(), 1);
  EXPECT_EQ(ReadLedger(SystemFileOps(), session.ledgerPath()).at(0).amount, -8500000);
}

TEST_F(DayFirstCommaBooksTest, TheMainScreenShowsRowsTotalAndTodayInTheBooksConventions) {
  // Entry takes hundredths: -284560 is 2.845,60 out and 1000 is 10,00 in, which leaves the
  // 2.835,60 of the total.
  WriteLedger({Entry("01-06-26", "RE", -284560, "rent"), Entry("01-02-26", "FO", 1000, "gift")});
  EXPECT_THROW(MainScreen(session), ScriptExhausted);
  EXPECT_EQ(console.text(3, 5, 34), "06.01.26 $      2.845,60  RE  rent");
  EXPECT_EQ(console.text(4, 5, 34), "02.01.26 $         10,00  FO  gift");
  EXPECT_NE(console.text(24).find("(Totaling $      2.835,60)"), std::string::npos)
      << console.text(24);
  EXPECT_NE(console.text(25).find("Today is: 15.03.2026"), std::string::npos) << console.text(25);
}

TEST_F(DayFirstCommaBooksTest, TheEditPanelShowsAndTakesTheBooksConventions) {
  WriteLedger({Entry("01-06-26", "RE", -284560, "rent")});
  int n = 1;
  EXPECT_THROW(EditEntry(session, n), ScriptExhausted);
  EXPECT_EQ(console.text(9, 14, 8), "06.01.26");
  EXPECT_EQ(console.text(11, 14, 15), "$      2.845,60");

  // The date typed day first, the amount with the comma, then F2 saves.
  console.press(kEnter).type("3112");
  // Two Downs lead from the date on row 9 to the amount on row 11. The minus is typed here.
  console.press({kEnter, Ext(scan::Down), Ext(scan::Down), kEnter}).type("-850,5").press(kEnter);
  console.press(Ext(scan::F2));
  // Set again so that the second run edits record 1 whatever the first left in n.
  n = 1;
  EditEntry(session, n);
  EXPECT_EQ(console.pendingKeys(), 0u);
  const LedgerRecord r = ReadLedger(SystemFileOps(), session.ledgerPath()).at(0);
  EXPECT_EQ(r.date.str(), "12-31-26");
  // A single decimal counts as tenths: -850,5 is -850.50, or -8505000 ten-thousandths.
  EXPECT_EQ(r.amount, -8505000);
}

TEST_F(DayFirstCommaBooksTest, TheChartShowsItsFiguresWithTheComma) {
  WriteLedger({Entry("03-10-26", "RE", -50000), Entry("03-01-26", "FO", 200000)});
  PaintChart(session, *LoadChart(session));
  const ChartColumns k = ChartColumnsFor(80);
  // Row 5 is March: in, out and net, 2.000,00 - 500,00 = 1.500,00.
  EXPECT_EQ(console.text(5, k.figures, 48), " $      2.000,00 $        500,00 $      1.500,00");
}

TEST_F(DayFirstCommaBooksTest, AReportToAFileShowsTodayTheItemsAndTheAmountsInTheConventions) {
  WriteLedger({Entry("01-06-26", "RE", -284560, "rent"), Entry("01-02-26", "FO", 123456, "gift")});
  // All categories, January to March, in full, into a file, no note.
  console.press(Ch('a')).type("1").press(kEnter).type("3").press(kEnter).press(Ch('f'));
  for (int i = 0; i < 4; ++i) console.press(Ext(scan::Down));
  console.press(kEnter).type("out.txt").press({kEnter, Ch('n')});
  ReportParameters(session);
  EXPECT_EQ(console.pendingKeys(), 0u);
  const std::string report = Text("out.txt");
  EXPECT_NE(report.find("15.03.2026"), std::string::npos) << report;
  EXPECT_NE(report.find("06.01.26"), std::string::npos) << report;
  EXPECT_NE(report.find("2.845,60"), std::string::npos) << report;
  EXPECT_NE(report.find("1.234,56"), std::string::npos) << report;
  // The stored date form and the decimal point must be absent too, since the searches above would
  // still pass if the report mixed both styles.
  EXPECT_EQ(report.find("01-06-26"), std::string::npos) << report;
  EXPECT_EQ(report.find("2,845.60"), std::string::npos) << report;
}

}  // namespace
}  // namespace coinspring
