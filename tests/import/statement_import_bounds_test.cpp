// What the import refuses by size: a statement with more rows of one year
// than a year holds, a year that would hold too many entries, an amount
// that would take a year's money past the Currency range. And the table of
// formats, and the summary in the books' conventions.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <sstream>

#include "import/statement_import.h"
#include "ledger/data_lock.h"
#include "ledger/record_file.h"
#include "support/faulty_file_ops.h"
#include "support/temp_dir.h"

namespace coinspring::test {
namespace {

namespace fs = std::filesystem;

// An amount is held in ten-thousandths, so 0.0001 is one unit and 0.0010 is ten. A ledger that
// holds kMost - 10 therefore has room for a row of 0.0010 and not for one of 0.0011.
constexpr Currency kMost = std::numeric_limits<Currency>::max();

TEST(StatementFormats, NamesAndDetectionComeFromOneTable) {
  const std::vector<std::pair<std::string, std::optional<StatementFormat>>> names = {
      {"csv", StatementFormat::Csv},
      {"bank-csv", StatementFormat::BankCsv},
      {"ofx", StatementFormat::Ofx},
      {"qfx", StatementFormat::Ofx},
      {"qif", StatementFormat::Qif},
      {"OFX", std::nullopt},
      {"", std::nullopt},
      {"journal", std::nullopt},
  };
  for (const auto& [word, format] : names) EXPECT_EQ(StatementFormatNamed(word), format) << word;

  const std::string ofx = "OFXHEADER:100\nDATA:OFXSGML\n<OFX>\n";
  const std::string qif = "\n!Type:Bank\nD03/01/2024\nT-1.00\n^\n";
  const std::string csv = "date,code,amount,note\n";
  struct Case {
    StatementFormat asked;
    const std::string* text;
    bool withRules;
    StatementFormat read;
  };
  // OFX is known by its content with or without rules, and QIF although rules are given. The rules
  // decide for plain separated text, where the same csv is BankCsv with them and Csv without.
  const std::vector<Case> cases = {
      {StatementFormat::Detect, &ofx, false, StatementFormat::Ofx},
      {StatementFormat::Detect, &ofx, true, StatementFormat::Ofx},
      {StatementFormat::Detect, &qif, true, StatementFormat::Qif},
      {StatementFormat::Detect, &csv, true, StatementFormat::BankCsv},
      {StatementFormat::Detect, &csv, false, StatementFormat::Csv},
      // A format asked for is read as such, whatever the text looks like.
      {StatementFormat::Qif, &ofx, true, StatementFormat::Qif},
      {StatementFormat::Csv, &qif, true, StatementFormat::Csv},
  };
  for (const Case& c : cases)
    EXPECT_EQ(StatementFormatOf(c.asked, *c.text, c.withRules).format, c.read)
        << static_cast<int>(c.asked) << " " << *c.text;
}

class ImportBoundsTest : public ::testing::Test {
 protected:
  // Leaves the state the tests start from: 2024 has categories and no ledger, the lock is held,
  // and the rules read a comma-separated statement without a header, so row n stands on line n.
  // The rules name no date-format, hence the ISO dates of the rows.
  ImportBoundsTest() {
    ReplaceCategories(SystemFileOps(), dir / "2024CATS.DAT",
                      std::vector<CategoryRecord>{{"FO", "Food"}, {"HO", "Housing"}}, "t.$$$");
    lock = DataDirectoryLock::Acquire(SystemFileOps(), dir.path());
    Write("bank.rules",
          "fields date, payee, amount\ndescription %payee\naccount1 assets:bank\n"
          "account2 expenses:food\n");
  }

  void Write(const std::string& name, const std::string& text) {
    ReplaceFileAtomically(SystemFileOps(), dir / name,
                          std::vector<std::uint8_t>(text.begin(), text.end()), "w.$$$");
  }

  void Ledger(const std::vector<LedgerRecord>& entries) {
    ReplaceLedger(SystemFileOps(), dir / "2024CWL.DAT", entries, "t.$$$");
  }

  ImportOutcome Import(const std::string& statement, bool dryRun, bool withRules = true,
                       FileOps& files = SystemFileOps()) {
    ImportRequest request;
    request.dataDir = dir.path();
    request.year = 2024;
    request.files = {(dir / statement).string()};
    // Without a rules file the import reads a csv as CWL's own format, which has a header and
    // gives the category code in a column.
    if (withRules) request.rulesFile = (dir / "bank.rules").string();
    request.page = CodePage::Cp437;
    request.dryRun = dryRun;
    std::istringstream none;
    return ImportStatements(files, lock, request, none);
  }

  std::size_t LedgerSize() const { return ReadLedger(SystemFileOps(), dir / "2024CWL.DAT").size(); }

  // dir comes before lock because members are built in this order and destroyed in the reverse:
  // the lock goes away while the directory's object is still there.
  TempDir dir;
  DataDirectoryLock lock;
};

// `n` rows of March 2024, each its own coffee.
std::string Coffees(int n, int from = 0) {
  std::string text;
  for (int i = from; i < from + n; ++i) text += "2024-03-01,coffee " + std::to_string(i) + ",-1\n";
  return text;
}

TEST_F(ImportBoundsTest, AStatementWithMoreRowsOfAYearThanItHoldsIsNotReadFurther) {
  // Row 32,768 is one too many; the unreadable amount after it is never
  // reached.
  Write("many.csv", Coffees(kMaxRecordCount + 1) + "2024-03-02,coffee,-1x\n");
  const ImportOutcome o = Import("many.csv", true);
  // One problem and not two shows the stop: had the reading gone on, the amount -1x on the next
  // line would be reported as well.
  ASSERT_EQ(o.problems.size(), 1u);
  EXPECT_EQ(o.problems[0].file, (dir / "many.csv").string());
  EXPECT_EQ(o.problems[0].line, kMaxRecordCount + 1);
  EXPECT_NE(o.problems[0].reason.find("more than 32767 rows of 2024"), std::string::npos)
      << o.problems[0].reason;
  EXPECT_TRUE(o.years.empty());
}

TEST_F(ImportBoundsTest, ThatManyRowsSpreadOverTwoYearsAreRead) {
  Write("two.csv", Coffees(kMaxRecordCount) + "2025-01-02,coffee,-1\n");
  // The file has 32768 rows, the same number as refused above, yet 32767 fall in 2024 and one in
  // 2025. The limit is counted for each year and not for the file.
  const ImportOutcome o = Import("two.csv", true);
  ASSERT_TRUE(o.problems.empty()) << o.problems[0].reason;
  ASSERT_EQ(o.years.size(), 2u);
  EXPECT_EQ(o.years[0].added, kMaxRecordCount);
  EXPECT_EQ(o.years[1].added, 1);
}

TEST_F(ImportBoundsTest, CwlsOwnCsvWithMoreRowsThanAYearHoldsIsRefusedAtTheRowTooMany) {
  std::string text = "date,code,amount,note\n";
  for (int i = 0; i <= kMaxRecordCount; ++i)
    text += "2024-03-01,FO,-1.00,c" + std::to_string(i) + "\n";
  text += "2024-13-01,FO,-1.00,never read\n";
  Write("own.csv", text);
  const ImportOutcome o = Import("own.csv", true, false);
  ASSERT_EQ(o.problems.size(), 1u);
  EXPECT_EQ(o.problems[0].line, kMaxRecordCount + 2);  // after the header
  EXPECT_NE(o.problems[0].reason.find("more than 32767 rows"), std::string::npos)
      << o.problems[0].reason;
}

TEST_F(ImportBoundsTest, AYearThatWouldHoldTooManyEntriesIsSaidAsSuchAndNothingIsWritten) {
  std::vector<LedgerRecord> held;
  // 32762 entries are held, so six more make 32768, one too many, and five more make exactly
  // 32767. They have the coffees' amount and category but lie a month earlier; the number in the
  // message shows that no coffee was taken for one of them.
  for (int i = 0; i < kMaxRecordCount - 5; ++i)
    held.push_back({"02-01-24", "FO", -10000, "held " + std::to_string(i)});
  Ledger(held);
  Write("six.csv", Coffees(6));
  const ImportOutcome o = Import("six.csv", false);
  ASSERT_EQ(o.problems.size(), 1u);
  EXPECT_EQ(o.problems[0].line, 0);
  EXPECT_EQ(o.problems[0].reason,
            "2024 would hold 32768 entries, more than the 32767 a year holds");
  const std::vector<std::string> lines = ImportSummaryLines(o, false, CodePage::Cp437);
  EXPECT_EQ(lines,
            (std::vector<std::string>{
                "2024CWL.DAT: 2024 would hold 32768 entries, more than the 32767 a year holds",
                "nothing was written",
            }));
  EXPECT_EQ(LedgerSize(), held.size());

  // Five fill the year to the last entry.
  Write("five.csv", Coffees(5));
  const ImportOutcome five = Import("five.csv", false);
  ASSERT_TRUE(five.problems.empty()) << five.problems[0].reason;
  EXPECT_EQ(LedgerSize(), static_cast<std::size_t>(kMaxRecordCount));
}

TEST_F(ImportBoundsTest, AnAmountThatTakesTheYearsMoneyOutOfRangeIsABadRow) {
  struct Case {
    const char* what;
    // A negative value is money out, where the total may go down to -kMost. The type's minimum is
    // one unit lower and has no positive counterpart.
    Currency held;          // the one entry the ledger holds
    std::string statement;  // rows of March 2024
    std::vector<int> badLines;
  };
  // Money in and money out are summed apart. From kMost - 10, a row of 0.0011 would reach kMost +
  // 1 and is bad; two rows of 0.0006 make 12 units, so the first fits and the second is the bad
  // one. A row of -5 goes to the other sum and makes no room for money in.
  const std::vector<Case> cases = {
      {"in up to the largest amount", kMost - 10, "2024-03-01,a,0.0010\n", {}},
      {"in one past it", kMost - 10, "2024-03-01,a,0.0011\n", {1}},
      {"two rows that pass it together: the second",
       kMost - 10,
       "2024-03-01,a,0.0006\n2024-03-02,b,0.0006\n",
       {2}},
      {"out as far as it can be made positive", -(kMost - 10), "2024-03-01,a,-0.0010\n", {}},
      {"out one past it", -(kMost - 10), "2024-03-01,a,-0.0011\n", {1}},
      {"money out does not take from money in", kMost - 10, "2024-03-01,a,-5\n", {}},
      {"every row past it is bad",
       kMost - 10,
       "2024-03-01,a,1\n2024-03-02,b,-1\n2024-03-03,c,1\n",
       {1, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Ledger({{"01-05-24", "HO", c.held, "held"}});
    Write("s.csv", c.statement);
    const ImportOutcome o = Import("s.csv", false);
    std::vector<int> lines;
    for (const StatementProblem& p : o.problems) {
      lines.push_back(p.line);
      EXPECT_EQ(p.file, (dir / "s.csv").string());
      EXPECT_NE(p.reason.find("of 2024 beyond the largest total"), std::string::npos) << p.reason;
    }
    EXPECT_EQ(lines, c.badLines);
    // Each row ends in a newline, so the newlines count the rows. One bad row keeps the good ones
    // out too: with three rows of which the first and third are bad, the ledger stays at its one
    // entry.
    const auto rows =
        static_cast<std::size_t>(std::count(c.statement.begin(), c.statement.end(), '\n'));
    EXPECT_EQ(LedgerSize(), c.badLines.empty() ? 1 + rows : 1);
  }
}

TEST_F(ImportBoundsTest, ARowTheLedgerHoldsAddsNothingToTheMoney) {
  // The ledger is at the largest amount in; the statement's row is one it
  // holds, so nothing is added and nothing passes the range.
  Ledger({{"01-05-24", "HO", kMost - 10000, "held"}, {"03-01-24", "FO", 10000, "a"}});
  // The row equals the second entry in date, category, amount and note. Were its 10000 units added
  // all the same, the total would be kMost + 10000 and the row bad.
  Write("s.csv", "2024-03-01,a,1\n");
  const ImportOutcome o = Import("s.csv", false);
  ASSERT_TRUE(o.problems.empty()) << o.problems[0].reason;
  ASSERT_EQ(o.years.size(), 1u);
  EXPECT_EQ(o.years[0].skipped, 1);
}

TEST_F(ImportBoundsTest, TheSummaryShowsDatesAndAmountsInTheBooksConventions) {
  Ledger({{"03-01-24", "HO", -8500000, "Rent March, typed"}});
  Write("bank.rules",
        "separator ;\nfields date, payee, amount\ndate-format %d.%m.%Y\ndecimal-mark ,\n"
        "description %payee\naccount1 assets:bank\naccount2 expenses:food\n"
        "if miete\n account2 expenses:housing\n");
  Write("march.csv", "02.03.2024;DAUERAUFTRAG MIETE;-850,00\n03.03.2024;Coffee;-1234,50\n");
  // The typed rent is dated 1 March and has another note, the statement's row is of 2 March, yet
  // both are -850.00 in HO and count as one entry. The row is not added but named beside the entry
  // it matched. The rule for miete finds MIETE in capitals.
  const ImportOutcome o = Import("march.csv", true);
  ASSERT_TRUE(o.problems.empty()) << o.problems[0].reason;
  Conventions books;
  books.codePage = CodePage::Cp437;
  books.dates = DateOrder::DMY;
  books.decimalMark = DecimalMark::Comma;
  EXPECT_EQ(ImportSummaryLines(o, true, books),
            (std::vector<std::string>{
                "1 entry would be added to 2024CWL.DAT, 1 matched an entry typed by hand",
                "  2024  03.03.24  FO        -1234,50  Coffee",
                "  2024  01.03.24  HO         -850,00  Rent March, typed  is the row of 02.03.24 "
                "\"DAUERAUFTRAG MIETE\"",
            }));
}

TEST_F(ImportBoundsTest, AStatementMakesTheYearsItNamesAndNoOther) {
  // The year given (2024) is named by no row: its files stay as they are.
  Write("s.csv", "2023-12-30,a,-1\n2026-01-02,b,-2\n");
  const ImportOutcome o = Import("s.csv", false);
  ASSERT_TRUE(o.problems.empty()) << o.problems[0].reason;
  std::vector<int> years;
  for (const YearImport& y : o.years) years.push_back(y.year);
  EXPECT_EQ(years, (std::vector<int>{2023, 2026}));
  // 2023 and 2026 each get a ledger and a category file. 2024 keeps its category file and gets no
  // ledger, as no row falls in it.
  std::vector<std::string> files;
  for (const auto& e : fs::directory_iterator(dir.path()))
    if (e.path().extension() == ".DAT") files.push_back(e.path().filename().string());
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"2023CATS.DAT", "2023CWL.DAT", "2024CATS.DAT",
                                             "2026CATS.DAT", "2026CWL.DAT"}));
}

TEST_F(ImportBoundsTest, AFailedWriteNamesTheDataFileNeverAWorkFile) {
  // Two years: 2024 gains an entry, 2025 is made with 2024's categories.
  Write("s.csv", "2024-03-01,a,-1\n2025-01-02,b,-2\n");
  // Puts the directory back to an empty 2024 ledger and no files of 2025. It runs before the
  // counting import as well, so that each later run starts from the same files and its k-th call
  // is the one counted.
  const auto restore = [&] {
    Ledger({});
    fs::remove(dir / "2025CWL.DAT");
    fs::remove(dir / "2025CATS.DAT");
  };
  restore();
  FaultyFileOps counting;
  // A run without a fault counts the calls of each kind; the loops then fail the first, the second
  // and so on up to that count. A kind that is not called adds no rounds.
  ASSERT_TRUE(Import("s.csv", false, true, counting).written);
  int failures = 0;
  for (FileOp op : {FileOp::Open, FileOp::PWrite, FileOp::FSync, FileOp::Rename,
                    FileOp::SyncDirectory, FileOp::FTruncate, FileOp::Close}) {
    for (int k = 1; k <= counting.Count(op); ++k) {
      SCOPED_TRACE(testing::Message() << op << " " << k);
      restore();
      FaultyFileOps faulty;
      faulty.Fail(op, k, ENOSPC);
      try {
        Import("s.csv", false, true, faulty);
      } catch (const StoreError& e) {
        ++failures;
        EXPECT_FALSE(IsWorkFileName(e.path().filename().string())) << e.path();
        EXPECT_EQ(std::string(e.what()).find("$$$"), std::string::npos) << e.what();
      }
    }
  }
  // The checks stand in the catch block, so without this count the test would pass even if no
  // failure ever reached it.
  EXPECT_GT(failures, 0);
}

}  // namespace
}  // namespace coinspring::test
