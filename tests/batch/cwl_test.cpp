// End-to-end tests of the cwl executable: each runs the built program on a
// data directory the test wrote and looks at its output, its exit status
// and the files it leaves.
#include "batch/cwl.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "ledger/books_reader.h"
#include "ledger/category_change.h"
#include "ledger/data_lock.h"
#include "ledger/dates.h"
#include "ledger/ledger_queries.h"
#include "ledger/personal_record.h"
#include "ledger/record_file.h"
#include "reports/report_builder.h"
#include "reports/worked_example.h"
#include "support/child_process.h"
#include "support/faulty_file_ops.h"
#include "support/file_bytes.h"
#include "support/memory_console.h"
#include "support/run_program.h"
#include "support/test_session.h"
#include "texts/entries_text.h"
#include "texts/report_destination.h"

namespace coinspring::test {
namespace {

namespace fs = std::filesystem;

using test::Names;

using Result = RunResult;

// The books lie in dir, which comes from the base class. Files that are not part of them, such as
// input CSVs and journals for other tools, go to scratch, because some tests compare the list of
// names in the books' folder before and after a run.
class CwlTest : public SessionTest {
 protected:
  CwlTest() {
    // cwl runs as a process of its own and sees the settings only through the file. A test that
    // changes session.personal afterwards must write the record again, or cwl goes on with the
    // name and currency saved here.
    session.personal = PersonalRecord::NewFile("03-15-2026");
    session.personal.setUserName("Tester");
    WritePersonalRecord(SystemFileOps(), session.personalPath(), session.personal);
  }

  // cwl with the words given, on this test's data directory and 2026, run
  // in `cwd` (the data directory unless a test moves it).
  Result Cwl(std::vector<std::string> args, const std::string& input = "") {
    // A test that brings its own --year, such as the one with the value "abc", must not get a
    // second one. Just the separate word "--year" is looked for, so tests give the year in that
    // form and not as --year=2026.
    const bool yearGiven = std::find(args.begin(), args.end(), "--year") != args.end();
    // The options go in directly after the command word and not at the end, where they would
    // change the meaning of some cases. {"list", "--month"} must end in the option that lacks its
    // value, and after a "--" the added words would be taken as file names. The result here is:
    // list --year 2026 --data-dir DIR --month.
    args.insert(args.begin() + (args.empty() ? 0 : 1), {"--data-dir", dir.path().string()});
    if (!yearGiven) args.insert(args.begin() + 1, {"--year", "2026"});
    // The members cwd and unprivileged are read at the time of the call, so a test can set them
    // halfway through and change just the runs that follow.
    return RunProgram(CWL_BINARY, args, scratch.path(), input, cwd, unprivileged);
  }
  std::string Text(const std::string& name) const { return ReadText(dir / name); }

  TempDir scratch;
  // The initializer may use dir because the members of a base class are constructed before those
  // of the derived class.
  fs::path cwd = dir.path();
  // Set where permission bits have to count: root may write into a folder whose bits forbid it, so
  // a test run as root would not see the refusal.
  bool unprivileged = false;
};

// ---- report -----------------------------------------------------------------

struct ReportCase {
  // This becomes the last part of the test's name, so it has to be unique in the list and made of
  // letters, digits and underscores, as GoogleTest demands of such names.
  const char* name;
  std::vector<CategoryRecord> picked;  // empty: all categories
  // Months from 1 to 12, both included. They are for the builder; the same range has to be spelled
  // out again in args for cwl.
  int first, last;
  // 'F' is the full report and goes with --full in args; 'S' is the summary, which cwl gives when
  // --full is absent.
  char kind;
  std::string note;      // code page 437, as typed in the dialog
  std::string noteUtf8;  // the same for the command line
  // The words that give cwl the same choices as the fields above. Nothing derives one from the
  // other, so a change to a case must be made in both places. --output and --note are added by the
  // test itself.
  std::vector<std::string> args;
};

// WithParamInterface adds just the parameter. TestWithParam would bring in a second
// ::testing::Test beside the one that CwlTest already has through its base.
class CwlReportTest : public CwlTest, public ::testing::WithParamInterface<ReportCase> {};

// The report the interactive builder writes into "builder.txt" for these
// choices, and cwl's for the same choices, byte for byte; the day is today
// for both (run again when midnight came between).
TEST_P(CwlReportTest, EqualsTheBuildersReportInAFile) {
  const ReportCase& c = GetParam();
  session.personal.setCurrency(156);  // the pound sign
  // Byte 0x82 is é in code page 437, the form in which the settings hold text.
  session.personal.setUserName("Ren\x82");
  // The builder takes the settings from the session in memory, cwl from the file. Without this
  // write the two would work with different names and currencies and the comparison would fail.
  WritePersonalRecord(SystemFileOps(), session.personalPath(), session.personal);
  WriteCategories(ExampleCategories());
  WriteLedger(ExampleLedger());
  // The day is read before the builder runs and again after each run of cwl. If it is still the
  // same, cwl saw the day that the builder was given through the test clock, and the bytes may be
  // compared; otherwise the whole attempt is made again.
  for (int attempt = 0; attempt < 2; ++attempt) {
    const std::string today = SystemClock().today();
    clock.set(today);
    // Reports are added to what a file already holds, so output left by a first attempt would put
    // two reports into the file on the second.
    fs::remove(dir / "builder.txt");
    fs::remove(dir / "cwl.txt");
    ReportRequest request;
    request.categoryList = session.categoryPath();
    // The builder takes its categories from a file. A picked list is therefore written as a
    // category file of its own, in the order picked and with repeats kept, so that FO,FO reaches
    // the builder as two records.
    if (!c.picked.empty()) {
      request.categoryList = dir / "tempcats.$$$";
      ReplaceCategories(SystemFileOps(), request.categoryList, c.picked, "x.$$$");
    }
    // The request holds months as two digits: 3 becomes "03" and 12 stays "12".
    request.firstMonth = (c.first < 10 ? "0" : "") + std::to_string(c.first);
    request.lastMonth = (c.last < 10 ? "0" : "") + std::to_string(c.last);
    request.kind = c.kind;
    request.destination = ReportDestination::Named("builder.txt");
    // The builder reads its answers from the console while it runs, so the keys must be queued
    // before BuildReport is called: n for a case without a note, otherwise y, the note's text and
    // Enter.
    if (c.note.empty()) {
      console.press(Ch('n'));
    } else {
      console.press(Ch('y')).type(c.note).press(kEnter);
    }
    BuildReport(session, request);

    // --output and its value stand directly after the command so that they can be cut out again
    // further down. The relative name ends up beside builder.txt because cwl runs in the data
    // directory here.
    std::vector<std::string> args = {"report", "--output", "cwl.txt"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // The note is given in UTF-8, while the report file must hold code page 437: "café £" on the
    // command line has to come out as the bytes "caf\x82 \x9C" that were typed into the builder.
    if (!c.noteUtf8.empty()) args.insert(args.end(), {"--note", c.noteUtf8});
    const Result r = Cwl(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    // This has to come before the comparison, since a report made on either side of midnight may
    // carry another date without anything being wrong.
    if (SystemClock().today() != today) continue;
    const std::string expected = Text("builder.txt");
    // Two empty files would be equal too, and the test would then pass without having compared a
    // report.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(Text("cwl.txt"), expected);

    // To standard output: the same bytes.
    std::vector<std::string> toStdout(args.begin(), args.end());
    // Removes elements 1 and 2, "--output" and "cwl.txt", and keeps element 0, the command,
    // together with the case's own words and the note.
    toStdout.erase(toStdout.begin() + 1, toStdout.begin() + 3);
    const Result s = Cwl(toStdout);
    ASSERT_EQ(s.status, 0) << s.err;
    if (SystemClock().today() != today) continue;
    EXPECT_EQ(s.out, expected);
    return;
  }
}

// The cases also pin cwl's defaults: no month options means 1 to 12, and --from alone runs through
// December, as in the case for 3 to 12. OneMonth uses the form with an equals sign, --from=4,
// where the others give the value as a separate word.
INSTANTIATE_TEST_SUITE_P(
    Choices, CwlReportTest,
    ::testing::Values(
        ReportCase{"AllYearSummary", {}, 1, 12, 'S', "", "", {}},
        ReportCase{"FirstHalfFullWithNote",
                   {},
                   1,
                   6,
                   'F',
                   "For the tax office",
                   "For the tax office",
                   {"--from", "1", "--to", "6", "--full"}},
        ReportCase{"PickedInTheirOrder",
                   {{"SA", "Salary"}, {"RE", "Rent"}},
                   3,
                   12,
                   'F',
                   "caf\x82 \x9C",
                   "café £",
                   {"--from", "3", "--full", "--categories", "SA,RE"}},
        ReportCase{"PickedTwiceCollectsOnce",
                   {{"FO", "Food"}, {"FO", "Food"}},
                   1,
                   12,
                   'F',
                   "",
                   "",
                   {"--categories", "FO,FO", "--full"}},
        ReportCase{"DecemberRunsThroughDecember", {}, 12, 12, 'S', "", "", {"--from", "12"}},
        ReportCase{"OneMonth", {}, 4, 4, 'F', "", "", {"--from=4", "--to=4", "--full"}}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(CwlTest, ReportIsAddedAfterAFilesOldContentsAsTheBuilderDoes) {
  WriteCategories(ExampleCategories());
  WriteLedger(ExampleLedger());
  // The old contents end in a line break of their own, so the expected file is those bytes
  // followed by exactly what the same report prints to standard output, with nothing put between
  // them.
  WriteText(dir / "books.txt", "old lines\r\n");
  const Result r = Cwl({"report", "--output", "books.txt"});
  ASSERT_EQ(r.status, 0) << r.err;
  const Result s = Cwl({"report"});
  EXPECT_EQ(Text("books.txt"), "old lines\r\n" + s.out);
}

// A data file can be reached by more than its plain name, so the cases go through an absolute
// path, other letter case, a symbolic link and a hard link. Each must be refused before anything
// is written, for the report and the chart alike.
TEST_F(CwlTest, ReportOutputNeverGoesIntoTheBooks) {
  WriteCategories(ExampleCategories());
  WriteLedger(ExampleLedger());
  WriteText(dir / "tempsort.$$$", "work");
  fs::create_symlink("2026CWL.DAT", dir / "link.txt");
  // A hard link is a second name for the same file. Neither its name, its folder nor the resolving
  // of symbolic links shows that it leads to PERSONAL.DAT, so a comparison of paths would miss it.
  fs::create_hard_link(dir / "PERSONAL.DAT", scratch / "settings.txt");
  ASSERT_EQ(Cwl({"list"}).status, 0);  // leaves the lock's file, as every run does
  // The names and contents are recorded after the links are made and after one ordinary run, so
  // that a later difference can come only from the refused runs.
  const std::vector<std::string> names = Names(dir.path());
  std::vector<std::string> before;
  for (const std::string& name : names) before.push_back(Text(name));
  // output is the word given to cwl, named the path its message must show, and text the reason.
  // The path comes back as it was typed: "./personal.dat" keeps its dot and its small letters.
  struct Case {
    std::string output;
    fs::path named;
    std::string_view text;
  } cases[] = {
      // Relative names from the current directory, the data directory here.
      {"2026CWL.DAT", "2026CWL.DAT", kReportIntoDataFile},
      {(dir / "2026CATS.DAT").string(), dir / "2026CATS.DAT", kReportIntoDataFile},
      {"./personal.dat", "./personal.dat", kReportIntoDataFile},
      {"link.txt", "link.txt", kReportIntoDataFile},
      {(scratch / "settings.txt").string(), scratch / "settings.txt", kReportIntoDataFile},
      {"tempsort.$$$", "tempsort.$$$", kReportIntoWorkFile},
      {".", ".", kAccessError},
  };
  // A chart is refused the same files.
  for (const std::string command : {"report", "chart"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(command + " " + c.output);
      const Result r = Cwl({command, "--output", c.output});
      EXPECT_EQ(r.status, 1);
      // The whole of standard error is compared, so a second message or the name of a work file
      // would fail the test as well.
      EXPECT_EQ(r.err,
                "cwl " + command + ": " + c.named.string() + ": " + std::string(c.text) + "\n");
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(Names(dir.path()), names);
      // Equal names are not enough, since a report added to a data file would leave the list of
      // names as it was; the contents are compared one by one too.
      for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(Text(names[i]), before[i]) << names[i];
    }
  }
}

TEST_F(CwlTest, AReportFileThatCannotBeMadeIsNamedNotItsWorkFile) {
  WriteCategories(ExampleCategories());
  WriteLedger(ExampleLedger());
  // The folder does not exist, so no file can be made in it, whatever name is tried first.
  // Comparing the full message proves that the path typed by the user is the one that is told.
  const Result r = Cwl({"report", "--output", "/no/such/dir/x.txt"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "cwl report: /no/such/dir/x.txt: Path not found\n");
}

TEST_F(CwlTest, ReportInUtf8HasLfEndsAndNoFormFeed) {
  WriteCategories(ExampleCategories());
  WriteLedger(ExampleLedger());
  session.personal.setCurrency(156);
  WritePersonalRecord(SystemFileOps(), session.personalPath(), session.personal);
  const Result r = Cwl({"report", "--from", "1", "--to", "6", "--utf8"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The example lines are written with a dollar sign and hold the form feed as a line of its own.
  // Both are adapted below: the settings carry currency 156, the pound sign, and UTF-8 output has
  // no form feed.
  std::vector<std::string> lines = ExampleReportLines(false, false, "26", SystemClock().today());
  std::string expected;
  for (const std::string& line : lines) {
    std::string l = line;
    // The search starts again from the front after each replacement. It comes to an end because
    // the text put in holds no dollar sign itself.
    for (std::size_t p; (p = l.find('$')) != std::string::npos;) l.replace(p, 1, "£");
    if (l != "\x0C") expected += l + "\n";
  }
  EXPECT_EQ(r.out, expected);
}

// ---- list ---------------------------------------------------------------------

TEST_F(CwlTest, ListPrintsEntriesInLedgerOrderFilteredByCategoryAndMonth) {
  WriteCategories(ExampleCategories());
  // Entry takes the amount in cents, so -25000 is listed as -250.00. The ledger runs from the
  // newest entry to the oldest, and list keeps that order. The byte 0x82 in the last note has to
  // be printed as é in UTF-8.
  WriteLedger({Entry("03-12-26", "FO", -25000, "groceries"), Entry("03-01-26", "SA", 100050),
               Entry("02-11-26", "FO", -1999, "caf\x82")});
  // An entry without a note ends directly after its amount, with no blanks behind it, as the
  // second line shows.
  const Result all = Cwl({"list"});
  ASSERT_EQ(all.status, 0) << all.err;
  EXPECT_EQ(all.out,
            "03-12-26  FO         -250.00  groceries\n"
            "03-01-26  SA         1000.50\n"
            "02-11-26  FO          -19.99  café\n");
  EXPECT_EQ(Cwl({"list", "--category", "FO"}).out,
            "03-12-26  FO         -250.00  groceries\n"
            "02-11-26  FO          -19.99  café\n");
  EXPECT_EQ(Cwl({"list", "--category", "FO", "--month", "2"}).out,
            "02-11-26  FO          -19.99  café\n");
  // A month without entries gives no output at all, not even a heading, so that a script can test
  // for emptiness.
  EXPECT_EQ(Cwl({"list", "--month", "7"}).out, "");
}

// The fixture writes only PERSONAL.DAT, so here both the ledger and the category file of 2026 are
// absent. list treats that as a year without entries and succeeds.
TEST_F(CwlTest, ReadingCommandsCreateNoFilesForAYearWithout) {
  const Result r = Cwl({"list"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_FALSE(fs::exists(dir / "2026CWL.DAT"));
  EXPECT_FALSE(fs::exists(dir / "2026CATS.DAT"));
}

// ---- export -------------------------------------------------------------------

std::vector<CategoryRecord> ExportCategories() {
  // The two blanks in "Car  repair" are deliberate test data: in a journal two blanks end an
  // account's name, so the export must reduce them to one there, while the CSV keeps both. The
  // last name tests letters outside ASCII.
  return {{"FO", "Food"}, {"CA", "Car  repair"}, {"SA", "Salary"}, {"GI", "Gift \x82t\x82"}};
}
std::vector<LedgerRecord> ExportLedger() {
  // Newest first, as a ledger is kept. The list has a note with a comma and quotes, an empty note,
  // an amount of one cent, and two pairs that share date and code, whose order must survive an
  // export.
  return {Entry("12-31-26", "SA", 250000, "december, \"bonus\""),
          Entry("07-04-26", "CA", -123456, "brakes"),
          Entry("07-04-26", "CA", -1, "a cent"),
          Entry("03-12-26", "FO", -25000, "groceries"),
          Entry("03-12-26", "FO", -750, ""),
          Entry("01-01-26", "GI", 5000, "from gran")};
}

TEST_F(CwlTest, ExportWritesCsvWithHeaderIsoDatesAndQuotedFields) {
  WriteCategories(ExportCategories());
  std::vector<LedgerRecord> ledger = ExportLedger();
  WriteLedger(ledger);
  // A field with a comma or a quote is put in quotes and the quotes within it are doubled, so
  // december, "bonus" becomes "december, ""bonus""". Other fields stay bare, an empty note leaves
  // nothing after the last comma, and lines end in CR LF.
  const Result r = Cwl({"export", "--format", "csv"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "date,code,category,amount,note\r\n"
            "2026-12-31,SA,Salary,2500.00,\"december, \"\"bonus\"\"\"\r\n"
            "2026-07-04,CA,Car  repair,-1234.56,brakes\r\n"
            "2026-07-04,CA,Car  repair,-0.01,a cent\r\n"
            "2026-03-12,FO,Food,-250.00,groceries\r\n"
            "2026-03-12,FO,Food,-7.50,\r\n"
            "2026-01-01,GI,Gift été,50.00,from gran\r\n");
}

TEST_F(CwlTest, ExportWritesEveryOtherEntryAndNamesEachImpossibleDate) {
  WriteCategories(ExportCategories());
  // Records 1 and 3 have dates that do not exist: April has 30 days and 2026 is not a leap year.
  // Records 2 and 4 are good and stand after a bad one each, so stopping at the first bad record
  // would be noticed.
  WriteLedger({Entry("04-31-26", "FO", -3), Entry("03-12-26", "FO", -25000),
               Entry("02-29-26", "FO", -1), Entry("02-28-26", "FO", -20000)});
  for (const char* format : {"csv", "journal"}) {
    SCOPED_TRACE(format);
    const Result r = Cwl({"export", "--format", format});
    // The status is 1 although the good entries were written, so that a script does not take an
    // incomplete export for a full one.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("2026-03-12"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("2026-02-28"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("2026-02-29"), std::string::npos) << r.out;
    // The first bad record is for 3 cents, an amount found in no other record, so its absence
    // shows that the entry was left out and not written under some other date.
    EXPECT_EQ(r.out.find("0.03"), std::string::npos) << r.out;
    // Records are counted from 1 in the order of the file, with the bad ones counted too, which is
    // why the second message says record 3.
    const std::size_t first = r.err.find("record 1: date \"04-31-26\" is not a day of 2026");
    const std::size_t third = r.err.find("record 3: date \"02-29-26\" is not a day of 2026");
    EXPECT_NE(first, std::string::npos) << r.err;
    EXPECT_NE(third, std::string::npos) << r.err;
  }
  // The file still opens for the other commands; check names both entries.
  const Result check = Cwl({"check"});
  EXPECT_NE(check.out.find("04-31-26"), std::string::npos) << check.out;
  EXPECT_NE(check.out.find("02-29-26"), std::string::npos) << check.out;
  const Result list = Cwl({"list"});
  EXPECT_EQ(list.status, 0);
  EXPECT_NE(list.out.find("02-29-26"), std::string::npos) << list.out;
}

// The balances a journal tool prints, flat: account -> the amount as shown,
// its commodity's quotes left out.
std::map<std::string, std::string> Balances(const std::string& output) {
  std::map<std::string, std::string> balances;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    // The tools align amounts to the right, so a line starts with blanks. A line "   £257.50
    // expenses:Food" gives the entry "expenses:Food" with the value "£257.50".
    const std::size_t start = line.find_first_not_of(' ');
    // Skips blank lines and the rule of dashes that a tool may print under the accounts. A
    // negative amount is not lost by this, as it has digits besides its minus sign.
    if (start == std::string::npos || line.find_first_not_of("- ") == std::string::npos) continue;
    // Amount and account are parted by at least two blanks. A single blank does not end the
    // amount, and the account's name, taken from behind the gap to the end of the line, may hold
    // single blanks as well, as in "expenses:Car repair".
    const std::size_t gap = line.find("  ", start);
    if (gap == std::string::npos) continue;
    std::string amount = line.substr(start, gap - start);
    // The tools may put quotes around a currency symbol that they could not read bare; without
    // them both tools' output can be compared with one expected text.
    std::erase(amount, '"');
    balances[line.substr(line.find_first_not_of(' ', gap))] = amount;
  }
  return balances;
}

// The journal tools that are installed, of ledger and hledger.
std::vector<std::string> JournalTools() {
  std::vector<std::string> tools;
  // The shell's command -v ends with status 0 when it finds the name. With neither tool present
  // the list stays empty, and the tests that need one skip themselves.
  for (const std::string tool : {"ledger", "hledger"})
    if (std::system(("command -v " + tool + " >/dev/null").c_str()) == 0) tools.push_back(tool);
  return tools;
}

TEST_F(CwlTest, LedgerAndHledgerBalanceTheJournalToTheProgramsTotals) {
  session.personal.setCurrency(156);  // the pound sign
  WritePersonalRecord(SystemFileOps(), session.personalPath(), session.personal);
  WriteCategories(ExportCategories());
  std::vector<LedgerRecord> ledger = ExportLedger();
  WriteLedger(ledger);
  const Result r = Cwl({"export", "--format", "journal"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The tools read the journal from a file in scratch, which keeps it out of the books' folder.
  WriteText(scratch / "books.journal", r.out);

  // The program's own totals: the sum of the ledger, and each category's,
  // as the tools show them: the currency, groups of three, two decimals.
  EXPECT_EQ(SumAmounts(SystemFileOps(), session.ledgerPath()),
            (250000 - 123457 - 25750 + 5000) * 100);
  // Each category's account has the opposite sign of its ledger entries: food spent as -257.50 is
  // £257.50 of expenses, and the salary of 2500.00 is £-2,500.00 of income. Cash has the ledger's
  // own sum, 2500.00 - 1234.57 - 257.50 + 50.00 = 1057.93, so the five accounts add up to zero.
  const std::map<std::string, std::string> expected = {{"assets:cash", "£1,057.93"},
                                                       {"expenses:Car repair", "£1,234.57"},
                                                       {"expenses:Food", "£257.50"},
                                                       {"income:Gift été", "£-50.00"},
                                                       {"income:Salary", "£-2,500.00"}};
  const std::vector<std::string> tools = JournalTools();
  // By this point the export and the program's own sum have been checked; only the comparison with
  // the tools is left out when none is installed.
  if (tools.empty())
    GTEST_SKIP() << "neither ledger nor hledger is installed (scripts/setup --test)";
  for (const std::string& tool : tools) {
    // --flat prints one full account name to a line, and --no-total drops the closing total, which
    // belongs to no account; Balances relies on that form.
    const Result b = RunProgram(
        tool, {"-f", (scratch / "books.journal").string(), "balance", "--flat", "--no-total"},
        scratch.path());
    ASSERT_EQ(b.status, 0) << tool << ": " << b.err;
    EXPECT_EQ(Balances(b.out), expected) << tool << " printed:\n" << b.out;
  }
}

// The note is the description: hledger finds the entries by it, ledger
// names them by it, and each tool prints it back so that the note comes
// back whole, even where the journal would have misread it.
TEST_F(CwlTest, TheJournalToolsFindEntriesByTheirNote) {
  WriteCategories(ExportCategories());
  // Several of these would mean something else at the start of a journal description: a star or
  // exclamation mark is an entry's state, a word in parentheses its code, a semicolon begins a
  // comment. "TESCO" in capitals shows that the search ignores case, and "rent" must not be found.
  const std::vector<std::string> notes = {"TESCO groceries", "(refund) tesco", "* tesco; milk",
                                          "  tesco",         "rent",           "! tesco | lidl"};
  std::vector<LedgerRecord> ledger;
  // The dates go down from 03-20 to 03-15 and the amounts up from 1.00 to 1.05, so the ledger is
  // newest first and each amount tells which note it belongs to.
  for (std::size_t i = 0; i < notes.size(); ++i)
    ledger.push_back(Entry("03-" + std::to_string(20 - i) + "-26", "FO",
                           -(100 + static_cast<int>(i)), notes[i]));
  WriteLedger(ledger);
  const Result r = Cwl({"export", "--format", "journal"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string file = (scratch / "books.journal").string();
  WriteText(file, r.out);
  const std::vector<std::string> tools = JournalTools();
  if (tools.empty())
    GTEST_SKIP() << "neither ledger nor hledger is installed (scripts/setup --test)";
  for (const std::string& tool : tools) {
    // The descriptions as the tool prints the journal back, oldest first.
    const Result printed = RunProgram(tool, {"-f", file, "print"}, scratch.path());
    ASSERT_EQ(printed.status, 0) << tool << ": " << printed.err;
    std::vector<std::string> back;
    std::istringstream lines(printed.out);
    // An entry's first line begins with its date, the lines of its postings with blanks. The date
    // and one blank take 11 characters, so substr(11) is the description. Inserting at the front
    // turns the tool's oldest-first order back into the order of notes.
    for (std::string line; std::getline(lines, line);)
      if (line.rfind("2026", 0) == 0)
        back.insert(back.begin(), NoteOfJournalDescription(line.substr(11)));
    EXPECT_EQ(back, notes) << tool << " printed:\n" << printed.out;

    // Found by the note, with the currency of the settings.
    const Result found =
        tool == "hledger"
            ? RunProgram(tool, {"-f", file, "register", "desc:tesco", "expenses"}, scratch.path())
            : RunProgram(tool, {"-f", file, "register", "payee", "tesco", "and", "expenses"},
                         scratch.path());
    ASSERT_EQ(found.status, 0) << tool << ": " << found.err;
    std::vector<std::string> amounts;
    std::istringstream rows(found.out);
    for (std::string row; std::getline(rows, row);) {
      EXPECT_EQ(row.find("rent"), std::string::npos) << row;
      // A row shows the entry's amount before the running total, so the first dollar sign is the
      // amount's. Five characters from there are enough for "$1.05".
      const std::size_t dollar = row.find('$');
      if (dollar != std::string::npos) amounts.push_back(row.substr(dollar, 5));
    }
    // Oldest first, so the amounts run downwards. $1.04 is absent because it is the entry "rent",
    // which the search must pass over.
    EXPECT_EQ(amounts, (std::vector<std::string>{"$1.05", "$1.03", "$1.02", "$1.01", "$1.00"}))
        << tool << " printed:\n"
        << found.out;
  }
}

// Whatever the currency character, both tools read the journal and show
// the amount in it.
TEST_F(CwlTest, EveryCurrencyCharacterIsACommodityTheToolsRead) {
  const std::vector<std::string> tools = JournalTools();
  if (tools.empty())
    GTEST_SKIP() << "neither ledger nor hledger is installed (scripts/setup --test)";
  std::string journal;
  std::map<std::string, std::string> expected;
  // Byte 0 is left out; the other 255 values a settings byte can have are all tried.
  for (int code = 1; code < 256; ++code) {
    // One category and one entry for each character, its note the character.
    const std::string name = "c" + std::to_string(code);
    const std::vector<CategoryRecord> categories = {{"FO", name}};
    const std::string note(1, static_cast<char>(code));
    // The amounts run from 1.01 to 3.55 and differ for each character, so a balance shown under
    // the wrong account cannot pass unnoticed.
    const std::vector<LedgerRecord> ledger = {Entry("03-12-26", "FO", -(100 + code), note)};
    std::vector<ExportError> error;
    // The journals are joined into one file, and each tool runs once instead of 255 times. This
    // works because each of them has a category name of its own, from c1 to c255.
    journal += EntriesJournal(categories, ledger, 2026, static_cast<std::uint8_t>(code), error);
    ASSERT_TRUE(error.empty());
    std::string symbol = JournalCommodity(static_cast<std::uint8_t>(code));
    // Balances drops the quotes from what the tools print, so they must go from the expected
    // symbol as well.
    std::erase(symbol, '"');
    // The two decimals are built digit by digit to keep a leading zero: code 7 gives 107 cents,
    // whose parts are 1, 0 and 7, so the text is the symbol followed by 1.07.
    expected["expenses:" + name] =
        symbol + std::to_string((100 + code) / 100) + "." +
        std::string(1, static_cast<char>('0' + (100 + code) % 100 / 10)) +
        std::string(1, static_cast<char>('0' + (100 + code) % 10));
  }
  const std::string file = (scratch / "all.journal").string();
  WriteText(file, journal);
  for (const std::string& tool : tools) {
    // The word expenses limits the output to the category accounts. The cash account holds all 255
    // currencies at once and is of no use for this comparison.
    const Result b = RunProgram(tool, {"-f", file, "balance", "--flat", "--no-total", "expenses"},
                                scratch.path());
    ASSERT_EQ(b.status, 0) << tool << ": " << b.err;
    const std::map<std::string, std::string> shown = Balances(b.out);
    // The sizes are compared to find accounts too many, which the loop over the expected ones
    // would not notice.
    EXPECT_EQ(shown.size(), expected.size()) << tool;
    for (const auto& [account, amount] : expected) {
      const auto it = shown.find(account);
      // A missing account is shown as "(none)", so one lost character is reported by name and the
      // loop goes on to the others.
      EXPECT_EQ(it == shown.end() ? "(none)" : it->second, amount) << tool << " " << account;
    }
  }
}

// ---- import -------------------------------------------------------------------

TEST_F(CwlTest, ExportThenImportIntoAnEmptyYearGivesTheSameLedgerBytes) {
  WriteCategories(ExportCategories());
  std::vector<LedgerRecord> ledger = ExportLedger();
  // Placed in front of the two FO entries of the same day, so three records now share date and
  // code. Their order has to be the same after the import, which a sort that does not keep equal
  // entries in order would break.
  ledger.insert(ledger.begin() + 3, Entry("03-12-26", "FO", 12345678, "equal key, first"));
  // The record counts in ten-thousandths, so this is 12345.6789. It is set directly because Entry
  // takes whole cents and could not express it.
  ledger[0].amount = 123456789;  // four decimals
  // The note holds shading characters, a comma, a semicolon and a tab byte. Import refuses a plain
  // tab, so the byte can come back only if the export writes it as another character that import
  // turns into the same byte.
  ledger[1].note = "\xB0\xB1\xB2 ,;\t tab";
  WriteLedger(ledger);
  const Result csv = Cwl({"export", "--format", "csv"});
  ASSERT_EQ(csv.status, 0) << csv.err;
  WriteText(scratch / "entries.csv", csv.out);
  const std::vector<std::uint8_t> before = FileBytes("2026CWL.DAT");

  TempDir other;
  // The second folder gets the categories but no ledger: import accepts only codes that exist, and
  // it has to make the ledger itself.
  ReplaceCategories(SystemFileOps(), other / "2026CATS.DAT", ExportCategories(), "t.$$$");
  // Started without the Cwl helper, which would add the data directory of this test's own books.
  const Result r = RunProgram(CWL_BINARY,
                              {"import", "--data-dir", other.path().string(), "--year", "2026",
                               (scratch / "entries.csv").string()},
                              scratch.path());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "7 entries added to 2026CWL.DAT\n");
  EXPECT_EQ(ReadFileBytes(SystemFileOps(), other / "2026CWL.DAT"), before);
}

TEST_F(CwlTest, ImportPutsEntriesInDateOrderInFrontOfEqualOnes) {
  WriteCategories(ExampleCategories());
  WriteLedger({Entry("05-01-26", "RE", -50000, "may"), Entry("03-12-26", "FO", -100, "old"),
               Entry("01-01-26", "SA", 100)});
  // The columns are in an unusual order, so they must be found by their header names, and the last
  // row has no line end. New entries go in front of old ones of the same date but keep their own
  // order: new 1, new 2, old.
  const Result r = Cwl({"import", "-"},
                       "note,amount,code,date\n"
                       "new 1,-2.00,FO,2026-03-12\n"
                       "june,-3.00,RE,2026-06-01\n"
                       "new 2,-4.00,FO,2026-03-12\n"
                       "feb,5.00,SA,2026-02-01");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Cwl({"list"}).out,
            "06-01-26  RE           -3.00  june\n"
            "05-01-26  RE         -500.00  may\n"
            "03-12-26  FO           -2.00  new 1\n"
            "03-12-26  FO           -4.00  new 2\n"
            "03-12-26  FO           -1.00  old\n"
            "02-01-26  SA            5.00  feb\n"
            "01-01-26  SA            1.00\n");
  // The ledger is replaced by way of a work file, which must be gone once the import has
  // succeeded.
  EXPECT_FALSE(fs::exists(dir / "tempsort.$$$"));
}

TEST_F(CwlTest, ImportTellsEveryBadRowAndWritesNothing) {
  WriteCategories(ExampleCategories());
  WriteLedger({Entry("03-12-26", "FO", -100, "old")});
  const std::vector<std::uint8_t> before = FileBytes("2026CWL.DAT");
  const std::string csv =
      "date,code,category,amount,note\r\n"
      "2026-03-01,FO,Food,-1.00,fine\r\n"
      "2025-03-01,FO,Food,-1.00,other year\r\n"
      "2026-02-30,FO,Food,-1.00,no such day\r\n"
      "03-01-26,FO,Food,-1.00,stored form\r\n"
      "2026-03-01,ZZ,,-1.00,unknown code\r\n"
      "2026-03-01,FO,Food,\"12,50\",comma\r\n"
      "2026-03-01,FO,Food,1.23456,five decimals\r\n"
      "2026-03-01,FO,Food,99999999999999999,too large\r\n"
      "2026-03-01,FO,Food,-1.00," +
      std::string(41, 'n') +
      "\r\n"
      "2026-03-01,FO,Food,-1.00\r\n"
      "2026-03-01,FO,Food,-1.00,\"multi\r\nline\r\n"
      "\r\n";
  WriteText(scratch / "bad.csv", csv);
  // A dry run must find the same faults and end with the same status; otherwise it would promise
  // an import that then fails.
  for (bool dryRun : {false, true}) {
    std::vector<std::string> args = {"import", (scratch / "bad.csv").string()};
    if (dryRun) args.insert(args.begin() + 1, "--dry-run");
    const Result r = Cwl(args);
    EXPECT_EQ(r.status, 1);
    const std::string file = (scratch / "bad.csv").string();
    for (const std::string expected : {
             ":3: date \"2025-03-01\" is not a day of 2026",
             ":4: date \"2026-02-30\" is not a day of 2026",
             ":5: date \"03-01-26\" is not a day of 2026",
             ":6: no category has the code \"ZZ\"",
             ":7: amount \"12,50\" is not a number",
             ":8: amount \"1.23456\" has more than four decimals",
             ":9: amount \"99999999999999999\" is too large",
             ":10: the note is longer than 40 characters",
             ":11: 4 fields where the header has 5",
             ":12: a quoted field is not closed",
             "10 bad rows; nothing was written",
         }) {
      std::string want = expected;
      if (want[0] == ':')
        want = file + " line " + want.substr(1, want.find(':', 1) - 1) +
               want.substr(want.find(':', 1));
      EXPECT_NE(r.err.find(want), std::string::npos) << want << "\nin:\n" << r.err;
    }
    EXPECT_EQ(r.err.find("line 2:"), std::string::npos) << r.err;
    EXPECT_EQ(FileBytes("2026CWL.DAT"), before);
  }
}

// Text that no record can hold as it is written: a character the code page
// lacks, bytes that are not UTF-8, a control character (a line break inside
// quotes would split the line of a report or a listing). Each is a bad row
// that names its line, and the ledger stays as it was.
TEST_F(CwlTest, ImportRefusesTextThatCannotBeStored) {
  WriteCategories(ExampleCategories());
  WriteLedger({Entry("03-12-26", "FO", -100, "old")});
  const std::vector<std::uint8_t> before = FileBytes("2026CWL.DAT");
  // A file that is not UTF-8 is told once, at its first bad line.
  const std::string kNotUtf8 =
      "the file is not UTF-8 (this is its first line that is not); cwl's CSV is read as UTF-8: "
      "convert it first, e.g. iconv -f windows-1252 -t utf-8";
  // Two rows need care when edited. The one with the zero byte is built with its length, 24, since
  // a plain literal would end at that byte. The one with \xFF before a 1 is split into two
  // literals, because a hex escape takes in all hex digits that follow it.
  struct Case {
    std::string row;  // line 3 of the file, after the header and a good row
    std::string reason;
  } cases[] = {
      {"2026-03-01,FO,-1.00,5 €",
       "the note has \"€\" (U+20AC), a character that code page 437 lacks"},
      {"2026-03-01,FO,-1.00,Żabka",
       "the note has \"Ż\" (U+017B), a character that code page 437 lacks"},
      {"2026-03-01,FO,-1.00,日本",
       "the note has \"日\" (U+65E5), a character that code page 437 lacks"},
      {"2026-03-01,FO,-1.00,caf\xE9", kNotUtf8},       // Latin-1
      {"2026-03-01,FO,-1.00,cut \xE2\x82", kNotUtf8},  // cut short
      {"2026-03-01,FO,-1.00,\xC0\xAF overlong", kNotUtf8},
      {"2026-03-01,FO,-1.00,\xED\xA0\x80 surrogate", kNotUtf8},
      {"2026-03-01,FO,-1.00,\"two\nlines\"", "the note has a control character (U+000A)"},
      {"2026-03-01,FO,-1.00,\"two\r\nlines\"", "the note has a control character (U+000D)"},
      {"2026-03-01,FO,-1.00,\"two\rlines\"", "the note has a control character (U+000D)"},
      {"2026-03-01,FO,-1.00,a\tb", "the note has a control character (U+0009)"},
      {std::string("2026-03-01,FO,-1.00,nul\0", 24), "the note has a control character (U+0000)"},
      {"2026-03-01,FO,-1.00,del\x7F", "the note has a control character (U+007F)"},
      {"2026-03-01,FO,-1.00,c1\xC2\x85", "the note has a control character (U+0085)"},
      {"2026-03-01,F€,-1.00,x",
       "the code has \"€\" (U+20AC), a character that code page 437 lacks"},
      {"2026-03-01,F\xFF,-1.00,x", kNotUtf8},
      {"2026-03-01,\"F\nO\",-1.00,x", "the code has a control character (U+000A)"},
      // Fields quoted in messages keep the message on one line.
      {"\"2026-03-01\r\n\",FO,-1.00,x",
       "date \"2026-03-01\\r\\n\" is not a day of 2026 written YYYY-MM-DD"},
      {"2026-03-01,FO,\"-1\n\",x", "amount \"-1\\n\" is not a number such as -12.50"},
      {"2026-03-01,\xFF\xFE,-1.00,x", kNotUtf8},
      {"2026-03-01,FO,\xFF"
       "1,x",
       kNotUtf8},
  };
  const fs::path file = scratch / "bad.csv";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    // The row under test follows a good one, so an import that stored rows as it read them would
    // change the ledger and be caught by the comparison of bytes.
    WriteText(file, "date,code,amount,note\n2026-03-02,FO,-2.00,fine\n" + c.row + "\n");
    const Result r = Cwl({"import", file.string()});
    EXPECT_EQ(r.status, 1);
    // Compared in full, so a row gives one reason and no more, even where a quoted field spreads
    // it over two lines. For the break "\r\n" the character named is U+000D, the first of the two.
    EXPECT_EQ(r.err, "cwl import: " + file.string() + " line 3: " + c.reason +
                         "\ncwl import: 1 bad row; nothing was written\n");
    EXPECT_EQ(FileBytes("2026CWL.DAT"), before);
  }
}

// A row after a quoted line break, in a file with CR line ends: its line is
// the line of the file, as an editor counts them.
TEST_F(CwlTest, ImportCountsLinesOverQuotedLineBreaksOfEveryKind) {
  WriteCategories(ExampleCategories());
  for (std::string_view end : {"\n", "\r\n", "\r"}) {
    SCOPED_TRACE(testing::PrintToString(std::string(end)));
    const std::string e(end);
    const Result r = Cwl({"import", "-"}, "date,code,amount,note" + e + "2026-03-01,FO,-1,\"a" + e +
                                              "b" + e + "c\"" + e + "2026-03-01,ZZ,-1,x" + e);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("- line 2: the note has a control character"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("- line 5: no category has the code \"ZZ\""), std::string::npos) << r.err;
  }
}

// What other programs write: a byte order mark, CR or CR LF line ends,
// header names in capitals. Each gives the ledger that the plain form gives.
TEST_F(CwlTest, ImportReadsTheFormsOtherProgramsWrite) {
  WriteCategories(ExampleCategories());
  // The smiley U+263A is the picture that code page 437 gives to byte 1, so it can be stored
  // although that byte is a control character when it is written plainly.
  const std::string rows[] = {"2026-03-01,FO,-1.50,caf\xC3\xA9 \xE2\x98\xBA",  // é, the smiley
                              "2026-02-01,SA,100,\"quoted, with comma\""};
  auto file = [&](std::string_view bom, std::string_view header, std::string_view end) {
    std::string csv = std::string(bom) + std::string(header) + std::string(end);
    for (const std::string& row : rows) csv += row + std::string(end);
    return csv;
  };
  // The plain form is imported first, and its ledger is the measure for all the others.
  ASSERT_EQ(Cwl({"import", "-"}, file("", "date,code,amount,note", "\n")).status, 0);
  const std::vector<std::uint8_t> plain = FileBytes("2026CWL.DAT");
  // Two records of 58 bytes: é and the smiley take two and three bytes in UTF-8 but one each in
  // the record.
  ASSERT_EQ(plain.size(), 2 * 58u);
  EXPECT_EQ(Cwl({"list"}).out,
            "03-01-26  FO           -1.50  caf\xC3\xA9 \xE2\x98\xBA\n"
            "02-01-26  SA          100.00  quoted, with comma\n");
  const std::string bom = "\xEF\xBB\xBF";
  struct Form {
    const char* what;
    std::string csv;
  } forms[] = {
      {"byte order mark", file(bom, "date,code,amount,note", "\n")},
      {"CR line ends", file("", "date,code,amount,note", "\r")},
      {"CR LF line ends", file("", "date,code,amount,note", "\r\n")},
      {"header in capitals", file("", "DATE,Code,AMOUNT,Note", "\n")},
      // Columns in another order, the category named too, no end on the last row.
      {"all of them", bom + "Note,AMOUNT,date,CODE,Category\r" +
                          "caf\xC3\xA9 \xE2\x98\xBA,-1.50,2026-03-01,FO,Food\r" +
                          "\"quoted, with comma\",100,2026-02-01,SA,Salary"},
  };
  for (const Form& f : forms) {
    SCOPED_TRACE(f.what);
    // Without this the entries of one form would be added to those of the form before, and neither
    // the message nor the bytes would match.
    fs::remove(dir / "2026CWL.DAT");
    const Result r = Cwl({"import", "-"}, f.csv);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "2 entries added to 2026CWL.DAT\n");
    EXPECT_EQ(FileBytes("2026CWL.DAT"), plain);
  }
}

TEST_F(CwlTest, ImportDryRunListsAndWritesNothing) {
  WriteCategories(ExampleCategories());
  // The year has no ledger yet, so the test also shows that a dry run does not create an empty
  // one.
  const Result r = Cwl({"import", "--dry-run", "-"}, "date,code,amount,note\n2026-01-02,FO,-1,x\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "1 entry would be added to 2026CWL.DAT\n"
            "  2026  01-02-26  FO           -1.00  x\n");
  EXPECT_FALSE(fs::exists(dir / "2026CWL.DAT"));
}

// ---- check --------------------------------------------------------------------

TEST_F(CwlTest, CheckOfCleanFilesSaysNothing) {
  WriteCategories(ExampleCategories());
  // Two entries of the same date and code stand next to each other, which is in order and must not
  // be told as a finding.
  WriteLedger(
      {Entry("03-12-26", "FO", -100), Entry("03-12-26", "FO", -200), Entry("01-01-26", "SA", 100)});
  const Result r = Cwl({"check"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
}

TEST_F(CwlTest, CheckTellsEachFindingWithItsRecordNumber) {
  WriteCategories({{"FO", "Food"}, {"SA", "Salary"}, {"FO", "Food again"}});
  // The order is by year, month and day, newest first, and a record is compared with the one
  // before it. Record 4 is of 2026 and follows one of 2025, so it belongs further up, although its
  // day is the earlier of the two.
  WriteLedger({Entry("03-12-26", "FO", -100), Entry("13-01-26", "FO", -100),
               Entry("01-05-25", "SA", 100), Entry("01-02-26", "XY", 1),
               Entry("02-01-26", "SA", 5)});
  { std::ofstream(dir / "2026CWL.DAT", std::ios::binary | std::ios::app) << "stray"; }
  // Replaces the settings the fixture wrote with 100 bytes, too few for a record of 640.
  WriteText(dir / "PERSONAL.DAT", std::string(100, '\0'));
  const Result r = Cwl({"check"});
  EXPECT_EQ(r.status, 1) << r.err;
  // The findings come file by file, a file's length before its records and the records in their
  // order. Five records of 58 bytes make 290, and the five stray bytes bring the length to 295.
  EXPECT_EQ(r.out,
            "2026CATS.DAT record 3: code \"FO\" is also the code of record 1\n"
            "2026CWL.DAT: length 295 bytes is not a whole number of 58-byte records (5 bytes "
            "after record 5)\n"
            "2026CWL.DAT record 2: date \"13-01-26\" is not a day of 2026\n"
            "2026CWL.DAT record 2: out of date order: it belongs before record 1 (the re-sort "
            "puts it there)\n"
            "2026CWL.DAT record 3: date \"01-05-25\" is not a day of 2026\n"
            "2026CWL.DAT record 4: no category has the code \"XY\"\n"
            "2026CWL.DAT record 4: out of date order: it belongs before record 3 (the re-sort "
            "puts it there)\n"
            "2026CWL.DAT record 5: out of date order: it belongs before record 4 (the re-sort "
            "puts it there)\n"
            "PERSONAL.DAT: length 100 bytes is not a whole number of 640-byte records\n");
}

TEST_F(CwlTest, CheckOfAMissingFileIsAFileError) {
  WriteCategories(ExampleCategories());
  const Result r = Cwl({"check"});
  // Status 2 keeps a check that could not be made apart from status 1, a check that found
  // something. list, in contrast, takes a missing ledger as an empty one.
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("2026CWL.DAT: File not found"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(dir / "2026CWL.DAT"));
}

// ---- every command --------------------------------------------------------------

TEST_F(CwlTest, EveryCommandHasHelp) {
  // The names come from cwl itself, so a command added there is tested here without a change to
  // this test.
  const std::vector<std::string_view> commands = cwl::CommandNames();
  ASSERT_FALSE(commands.empty());
  for (const std::string_view name : commands) {
    const std::string command(name);
    // Run without a data directory, as help must work before any books exist.
    const Result r = RunProgram(CWL_BINARY, {command, "--help"}, scratch.path());
    EXPECT_EQ(r.status, 0) << command;
    // rfind with position 0 looks at the very start of the text and nowhere else, so a usage line
    // after an error message would not pass.
    EXPECT_EQ(r.out.rfind("usage: cwl " + command, 0), 0u) << r.out;
    EXPECT_NE(r.out.find("--data-dir DIR"), std::string::npos) << command;
  }
  const Result top = RunProgram(CWL_BINARY, {"--help"}, scratch.path());
  EXPECT_EQ(top.status, 0);
  EXPECT_NE(top.out.find("import"), std::string::npos);
}

TEST_F(CwlTest, TheShortHelpOptionIsTheLongOne) {
  const std::string top = RunProgram(CWL_BINARY, {"--help"}, scratch.path()).out;
  const Result shortTop = RunProgram(CWL_BINARY, {"-h"}, scratch.path());
  EXPECT_EQ(shortTop.status, 0);
  EXPECT_EQ(shortTop.out, top);
  for (const std::string_view name : cwl::CommandNames()) {
    const std::string command(name);
    const std::string help = RunProgram(CWL_BINARY, {command, "--help"}, scratch.path()).out;
    const Result r = RunProgram(CWL_BINARY, {command, "-h"}, scratch.path());
    EXPECT_EQ(r.status, 0) << command << ": " << r.err;
    EXPECT_EQ(r.out, help) << command;
  }
  // After other options too; but the value of an option, or a word after
  // "--", is no option.
  EXPECT_EQ(Cwl({"list", "--month", "3", "-h"}).out.rfind("usage: cwl list", 0), 0u);
  WriteCategories(ExampleCategories());
  WriteLedger({Entry("03-12-26", "FO", -100, "old")});
  // --category takes the next word as its value whatever it looks like, so this is a search for a
  // code and not a call for help.
  const Result value = Cwl({"list", "--category", "-h"});
  EXPECT_EQ(value.status, 0) << value.err;
  EXPECT_EQ(value.out, "");  // the entries of code "-h": none
  // The status tells the two readings apart: help would end with 0 and print, while a file that
  // cannot be found gives 1 and leaves standard output empty.
  const Result ended = Cwl({"import", "--dry-run", "--", "-h"});
  EXPECT_EQ(ended.status, 1);  // the file "-h" that is not there
  EXPECT_EQ(ended.out, "");
}

TEST_F(CwlTest, BothProgramsTellTheirVersion) {
  // Each option goes straight to the program without a command or a data directory, and both
  // programs must answer in the same form: name, blank, version.
  for (const char* option : {"--version", "-V"}) {
    const Result cwl = RunProgram(CWL_BINARY, {option}, scratch.path());
    EXPECT_EQ(cwl.status, 0) << option;
    EXPECT_EQ(cwl.out, std::string("cwl ") + COINSPRING_VERSION + "\n") << option;
    const Result coinspring = RunProgram(COINSPRING_BINARY, {option}, scratch.path());
    EXPECT_EQ(coinspring.status, 0) << option;
    EXPECT_EQ(coinspring.out, std::string("coinspring ") + COINSPRING_VERSION + "\n") << option;
  }
}

// The man pages that are installed are those of the build directory, with
// the version of the build in their title line, and nothing left to fill in.
TEST_F(CwlTest, TheManPagesCarryTheVersionOfTheBuild) {
  for (const char* page : {"coinspring.1", "cwl.1"}) {
    const std::string text = ReadText(fs::path(COINSPRING_MAN_DIR) / page);
    ASSERT_FALSE(text.empty()) << page;
    // The version is looked for in the first line only, so a mention further down in the page does
    // not hide an outdated title.
    const std::string title = text.substr(0, text.find('\n'));
    EXPECT_NE(title.find(std::string("\"Coinspring ") + COINSPRING_VERSION + "\""),
              std::string::npos)
        << page << ": " << title;
    // The at sign marks a place to be filled in. The test is for the bare character, so a page may
    // not use one in its text either.
    EXPECT_EQ(text.find('@'), std::string::npos) << page;
  }
}

// Only a command tail of exactly that word prints help; any other tail is
// the editor command, and the program then wants a terminal.
TEST_F(CwlTest, CoinspringHelpOnlyAsTheWholeCommandTail) {
  for (const char* option : {"--help", "-h"}) {
    const Result help = RunProgram(COINSPRING_BINARY, {option}, scratch.path());
    EXPECT_EQ(help.status, 0) << option;
    EXPECT_EQ(help.out.rfind("usage: coinspring", 0), 0u) << help.out;
    EXPECT_NE(help.out.find("-V, --version"), std::string::npos) << help.out;
  }
  // These tails have help or version words with something beside them, or in the wrong case. All
  // must be taken as an editor command and end at the missing terminal, with nothing on standard
  // output.
  for (std::vector<std::string> tail : {std::vector<std::string>{"--help", "x"},
                                        {"vi", "--version"},
                                        {"--HELP"},
                                        {"-h", "-V"},
                                        {"vi", "-h"},
                                        {"-v"},
                                        {"-H"}}) {
    const Result r = RunProgram(COINSPRING_BINARY, tail, scratch.path());
    EXPECT_EQ(r.status, 1) << tail[0];
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("needs a terminal"), std::string::npos) << r.err;
  }
}

TEST_F(CwlTest, UsageErrorsExitWithTwoAndSayWhatIsWrong) {
  WriteCategories(ExampleCategories());
  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  // The limits are tried one step outside: month 13, and a note of 77 characters where 76 are
  // allowed. Cwl adds --year 2026 to all cases but the one that gives its own.
  const std::vector<Case> cases = {
      {{"frobnicate"}, "unknown command \"frobnicate\""},
      {{"report", "--bogus"}, "unknown option --bogus"},
      {{"report", "--from", "13"}, "--from takes a number from 1 to 12, not \"13\""},
      {{"report", "--from", "5", "--to", "4"}, "--to must not come before --from"},
      {{"report", "--categories", "FO,ZZ"}, "no category of 2026 has the code \"ZZ\""},
      {{"report", "--note", std::string(77, 'x')}, "--note is longer than 76 characters"},
      {{"report", "--utf8", "--output", "x.txt"}, "--utf8 is for standard output only"},
      {{"list", "--month"}, "--month needs a value"},
      {{"list", "--year", "abc"}, "--year takes a number from 1000 to 9999"},
      {{"list", "--full"}, "unknown option --full"},
      {{"list", "extra"}, "unexpected argument \"extra\""},
      {{"export"}, "--format csv or --format journal is needed"},
      {{"export", "--format", "xml"}, "--format is csv or journal, not \"xml\""},
      {{"import"}, "import takes one or more files"},
      {{"check", "--help=yes"}, "--help takes no value"},
  };
  for (const Case& c : cases) {
    const Result r = Cwl(c.args);
    EXPECT_EQ(r.status, 2) << c.says;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.says << "\nin:\n" << r.err;
    EXPECT_EQ(r.out, "");
  }
  // Started directly, because Cwl would add options and the command line would no longer be empty.
  const Result none = RunProgram(CWL_BINARY, {}, scratch.path());
  EXPECT_EQ(none.status, 2);
  // A wrong data directory counts as a usage error too and has the same status, 2.
  const Result noDir =
      RunProgram(CWL_BINARY, {"list", "--data-dir", (dir / "nowhere").string()}, scratch.path());
  EXPECT_EQ(noDir.status, 2);
  EXPECT_NE(noDir.err.find("no such directory"), std::string::npos) << noDir.err;
}

// The interactive program, or another cwl import, holds the lock for its
// whole run: the reading commands work all the same, import is refused,
// whatever became of the file earlier versions locked.
TEST_F(CwlTest, WhileTheFolderIsInUseReadersWorkAndImportIsRefused) {
  WriteCategories(ExampleCategories());
  WriteLedger({Entry("03-12-26", "FO", -100)});
  const std::vector<std::uint8_t> before = FileBytes("2026CWL.DAT");
  // The lock is held by the test's own process while cwl runs as another one, just as it would be
  // with the interactive program open.
  const DataDirectoryLock lock = DataDirectoryLock::Acquire(SystemFileOps(), dir.path());
  ASSERT_TRUE(lock.held());
  // The lock must hold without this file. Removing it does nothing when it is not there.
  fs::remove(dir / "CWL.LCK");
  for (std::vector<std::string> args : {std::vector<std::string>{"list"},
                                        {"report"},
                                        {"check"},
                                        {"chart"},
                                        {"export", "--format", "csv"}}) {
    const Result r = Cwl(args);
    EXPECT_EQ(r.status, 0) << args[0] << ": " << r.err;
    if (args[0] != "check") {  // check of clean files says nothing
      EXPECT_NE(r.out, "") << args[0];
    }
    EXPECT_EQ(r.err, "") << args[0];
  }
  EXPECT_EQ(Cwl({"list"}).out, "03-12-26  FO           -1.00\n");
  // The import is refused in both rounds, first with no CWL.LCK in the folder and then with one,
  // so neither its absence nor its presence may make the folder look free.
  for (bool oldLockFile : {false, true}) {
    if (oldLockFile) test::WriteBytes(dir / "CWL.LCK", {'r'});
    const Result r = Cwl({"import", "-"}, "date,code,amount,note\n2026-01-02,FO,-1,x\n");
    // Status 3 is kept for a folder in use, so that a script can tell it from a failure and try
    // again.
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.err.find("is in use by another coinspring or cwl"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
  EXPECT_EQ(FileBytes("2026CWL.DAT"), before);
}

TEST_F(CwlTest, AWritingCommandMakesNoLockFileAndLeavesAnOldOneAlone) {
  WriteCategories(ExampleCategories());
  WriteLedger({});
  const Result first = Cwl({"import", "-"}, "date,code,amount,note\n2026-01-02,FO,-1,x\n");
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_FALSE(fs::exists(dir / "CWL.LCK"));
  // One an earlier version left, even one it still holds, is just a file.
  test::WriteBytes(dir / "CWL.LCK", {'o', 'l', 'd'});
  // O_CLOEXEC keeps the descriptor out of the cwl started below. A child that inherited it would
  // share this lock instead of meeting it as another process's.
  const int oldFd = ::open((dir / "CWL.LCK").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(oldFd, 0);
  // LOCK_NB makes the call fail at once if the lock cannot be had, where a plain LOCK_EX would
  // leave the test waiting.
  ASSERT_EQ(::flock(oldFd, LOCK_EX | LOCK_NB), 0);
  const Result second = Cwl({"import", "-"}, "date,code,amount,note\n2026-01-03,FO,-2,y\n");
  ::close(oldFd);
  EXPECT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(test::ReadBytes(dir / "CWL.LCK"), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
}

TEST_F(CwlTest, AFileThatCannotBeReadIsAPlainFailure) {
  // A directory under the ledger's name exists but cannot be read as a file. Unlike permission
  // bits this also works when the tests run as root, and it must not be mistaken for a missing
  // ledger, which list accepts.
  fs::create_directory(dir / "2026CWL.DAT");
  const Result r = Cwl({"list"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("2026CWL.DAT: Path/File access error"), std::string::npos) << r.err;
}

// ---- a category change left pending ------------------------------------------

// FO "Food" becomes ZZ "Groceries": the category file is re-sorted and the
// ledger's FO entries re-coded.
const PendingCategoryChange kRename{
    .year = 2026,
    .record = 1,
    .before = {"FO", "Food"},
    .after = {"ZZ", "Groceries"},
    .categories = {{"RE", "Rent"}, {"SA", "Salary"}, {"ZZ", "Groceries"}}};

// The change touches two files, the categories and the ledger, with a note in tempcode.$$$ that
// allows an interrupted change to be completed. The tests stop it at a chosen step and then look
// at what the commands make of the folder.
class CwlPendingChangeTest : public CwlTest {
 protected:
  CwlPendingChangeTest() {
    WriteCategories({{"FO", "Food"}, {"RE", "Rent"}, {"SA", "Salary"}});
    // Two entries have the code that changes and two do not, so a listing shows both a re-coding
    // left out and one that went too far.
    WriteLedger({Entry("03-12-26", "FO", -25000, "groceries"), Entry("03-01-26", "SA", 100050),
                 Entry("02-11-26", "RE", -50000, "rent"), Entry("02-01-26", "FO", -1999, "cafe")});
  }

  // What the commands print for the books as they are now.
  std::vector<Result> Outputs() {
    // The tests use these by position: 0 is the report, 3 the journal and 4 the check.
    return {Cwl({"report", "--full"}), Cwl({"list"}), Cwl({"export", "--format", "csv"}),
            Cwl({"export", "--format", "journal"}), Cwl({"check"})};
  }

  // The store's steps of the change, run until the call `fail` names fails:
  // the note, the category file, the ledger, the note's removal.
  void StopChangeAt(const std::function<void(FaultyFileOps&)>& fail) {
    // The files are written under another name and renamed into place, so the renames count the
    // steps: the first is the note's, the second the category file's, the third the ledger's.
    // Failing number 3 leaves new categories beside the old ledger.
    FaultyFileOps faulty;
    fail(faulty);
    try {
      // The note is written before either file and removed after both, so at any stop in between
      // it is there to complete the change from.
      NotePendingChange(faulty, dir.path(), kRename);
      ApplyCategoryChange(faulty, dir.path(), kRename);
      ClearPendingChange(faulty, dir.path());
    } catch (const StoreError&) {
    }
  }
};

// Each state an interruption can leave the change in: cwl gives the books
// before the change when nothing of it is noted, else completes it and gives
// them after, never the new categories with the old entries. With a lock
// held (coinspring is open, its change interrupted), a reader completes
// nothing: the note alone, or both files written, are whole states it
// reads; the category file written and the ledger not yet is refused after
// a wait.
TEST_F(CwlPendingChangeTest, EveryCommandGivesTheBooksBeforeOrAfterNeverAMix) {
  // Taken before anything is changed, as the measure for the states in which the old books must be
  // shown.
  const std::vector<Result> old = Outputs();
  ASSERT_EQ(old[4].status, 0) << old[4].out;
  const std::vector<std::uint8_t> categories = FileBytes("2026CATS.DAT"),
                                  ledger = FileBytes("2026CWL.DAT");
  // A change carried through without a fault gives the second measure, the outputs and books after
  // it.
  NotePendingChange(SystemFileOps(), dir.path(), kRename);
  ASSERT_TRUE(CompletePendingChange(SystemFileOps(), dir.path()));
  const std::vector<Result> changed = Outputs();
  // If both measures were equal, the comparisons below could not tell a completed change from one
  // that was not made.
  ASSERT_NE(changed[0].out, old[0].out);
  EXPECT_NE(changed[3].out.find("expenses:Groceries"), std::string::npos) << changed[3].out;
  EXPECT_EQ(changed[3].out.find("code FO"), std::string::npos) << changed[3].out;
  EXPECT_EQ(changed[4].status, 0) << changed[4].out;

  // In the order in which the change goes forward. The expected result depends on this and on
  // whether the folder is in use.
  enum class Left { kNothing, kNoteOnly, kCategoriesWritten, kBothWritten, kDone };
  struct Case {
    const char* what;
    std::function<void(FaultyFileOps&)> fail;
    Left left;
  } cases[] = {
      {"the note not written", [](FaultyFileOps& f) { f.Fail(FileOp::Rename, 1, EIO); },
       Left::kNothing},
      {"the note written", [](FaultyFileOps& f) { f.Fail(FileOp::Rename, 2, EIO); },
       Left::kNoteOnly},
      {"the category file written", [](FaultyFileOps& f) { f.Fail(FileOp::Rename, 3, EIO); },
       Left::kCategoriesWritten},
      {"both written, the note still there",
       [this](FaultyFileOps& f) { f.Fail(FileOp::Unlink, 1, EIO, dir / "tempcode.$$$"); },
       Left::kBothWritten},
      {"all done", [](FaultyFileOps&) {}, Left::kDone},
  };
  for (const bool locked : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (locked ? ", the folder in use" : ""));
      // Both files go back to the old state for each case. The note needs no reset: without a lock
      // cwl removes it, and with one the following case writes it anew.
      test::WriteBytes(dir / "2026CATS.DAT", categories);
      test::WriteBytes(dir / "2026CWL.DAT", ledger);
      StopChangeAt(c.fail);
      // The note exists between the first step and the last, so the two outer states are the ones
      // without it.
      const bool noted = c.left != Left::kNothing && c.left != Left::kDone;
      ASSERT_EQ(fs::exists(dir / "tempcode.$$$"), noted);
      // Declared inside the loop, so it is let go at the end of each case. A lock kept until the
      // next one would make an unlocked case behave like a locked one.
      DataDirectoryLock lock;
      if (locked) lock = DataDirectoryLock::Acquire(SystemFileOps(), dir.path());
      ASSERT_EQ(lock.held(), locked);
      // Without a lock the first of these commands completes the change and the other four find it
      // done, so all five must agree.
      const std::vector<Result> now = Outputs();
      // The one state that no reader can show as it stands: the categories are new, the ledger is
      // old, and the lock keeps the reader from finishing the work.
      if (locked && c.left == Left::kCategoriesWritten) {
        for (const Result& r : now) {
          EXPECT_EQ(r.status, 3) << r.err;
          EXPECT_EQ(r.out, "");
          // The message begins with the command's name, which differs among the five results; what
          // follows the first colon and blank must be the same for all.
          EXPECT_EQ(r.err.substr(r.err.find(": ") + 2),
                    (dir / "tempcode.$$$").string() + ": " + std::string(kChangeInFlight) + "\n");
        }
        EXPECT_TRUE(fs::exists(dir / "tempcode.$$$"));
        continue;
      }
      // A reader that can take the lock completes whatever was noted, so only the state without a
      // note gives the old books. Under a lock it reads the files as they are, and the new books
      // appear just where both files had been written.
      const bool after =
          locked ? c.left == Left::kBothWritten || c.left == Left::kDone : c.left != Left::kNothing;
      const std::vector<Result>& expected = after ? changed : old;
      for (std::size_t i = 0; i < now.size(); ++i) {
        EXPECT_EQ(now[i].status, expected[i].status) << i << ": " << now[i].err;
        EXPECT_EQ(now[i].out, expected[i].out) << i;
        EXPECT_EQ(now[i].err, "") << i;
      }
      // Only a reader that could take the lock completes the change.
      EXPECT_EQ(fs::exists(dir / "tempcode.$$$"), locked && noted);
    }
  }
}

// Import completes the change before it checks the codes of the rows: an
// entry of the new code is taken, and lands among re-coded entries.
TEST_F(CwlPendingChangeTest, ImportCompletesTheChangeFirst) {
  // Stops at the ledger's rename: the category file already has ZZ, while the ledger still has its
  // FO entries.
  StopChangeAt([](FaultyFileOps& f) { f.Fail(FileOp::Rename, 3, EIO); });
  ASSERT_TRUE(fs::exists(dir / "tempcode.$$$"));
  const Result r = Cwl({"import", "-"}, "date,code,amount,note\n2026-03-05,ZZ,-1,new\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(fs::exists(dir / "tempcode.$$$"));
  // The entries of 03-12 and 02-01 were FO before, so seeing them under ZZ proves that the change
  // was completed, and the imported entry has its place by date between them.
  EXPECT_EQ(Cwl({"list", "--category", "ZZ"}).out,
            "03-12-26  ZZ         -250.00  groceries\n"
            "03-05-26  ZZ           -1.00  new\n"
            "02-01-26  ZZ          -19.99  cafe\n");
}

// A note in a folder that may not be written cannot be completed there:
// every command that reads the books refuses, and nothing changes.
TEST_F(CwlPendingChangeTest, AReadOnlyFolderWithANoteIsRefused) {
  StopChangeAt([](FaultyFileOps& f) { f.Fail(FileOp::Rename, 3, EIO); });
  // The files must stay readable for all, because cwl runs as another user here. The failure is to
  // come from the folder that cannot be written, not from a file that cannot be read.
  for (const auto& e : fs::directory_iterator(dir.path()))
    fs::permissions(e.path(),
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec |
                                  fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
  unprivileged = true;  // as root the bits would not hold
  // The working directory moves out of the books' folder into scratch, which is opened to all
  // users for the run without privileges.
  cwd = scratch.path();
  fs::permissions(scratch.path(), fs::perms::all);
  const std::vector<std::uint8_t> categories = FileBytes("2026CATS.DAT");
  const std::string refusal =
      (dir / "tempcode.$$$").string() + ": " + std::string(kPendingInReadOnlyFolder) + "\n";
  for (const std::vector<std::string>& args : {std::vector<std::string>{"report"},
                                               {"list"},
                                               {"chart"},
                                               {"export", "--format", "csv"},
                                               {"check"}}) {
    const Result r = Cwl(args);
    // check gives 2, its status for books it could not look at, while the other commands give 1
    // for a failure.
    EXPECT_EQ(r.status, args[0] == "check" ? 2 : 1) << args[0];
    EXPECT_EQ(r.err, "cwl " + args[0] + ": " + refusal);
    EXPECT_EQ(r.out, "");
  }
  // The folder gets its write permission back before the test ends, as files cannot be removed
  // from a folder without it except by root.
  fs::permissions(dir.path(), fs::perms::owner_all);
  EXPECT_EQ(FileBytes("2026CATS.DAT"), categories);
  EXPECT_TRUE(fs::exists(dir / "tempcode.$$$"));
}

// A note that is no note: every command says which file it is, what it is
// and what to do, and leaves it and the books alone.
TEST_F(CwlPendingChangeTest, ADamagedNoteSaysWhatToDo) {
  WriteText(dir / "tempcode.$$$", "CSCATCHG but cut short");
  const std::vector<std::uint8_t> ledger = FileBytes("2026CWL.DAT");
  const std::string says =
      (dir / "tempcode.$$$").string() + ": " + std::string(kDamagedNoteAdvice) + "\n";
  // The advice is compared with its own constant below, which would hold for any wording. This
  // line makes sure that it tells the user what moving the note away means.
  EXPECT_NE(says.find("moving the note out of the folder discards the change"), std::string::npos);
  for (const bool locked : {false, true}) {
    DataDirectoryLock lock;
    if (locked) lock = DataDirectoryLock::Acquire(SystemFileOps(), dir.path());
    for (const std::vector<std::string>& args : {std::vector<std::string>{"report"},
                                                 {"list"},
                                                 {"chart"},
                                                 {"export", "--format", "csv"},
                                                 {"check"},
                                                 {"import", "-"}}) {
      if (locked && args[0] == "import") continue;  // refused for the lock
      // The rows are given to all the commands, but only import, called with "-", reads them. They
      // are good rows, so a refusal can be due to the note alone.
      const Result r = Cwl(args, "date,code,amount,note\n2026-03-05,FO,-1,new\n");
      EXPECT_EQ(r.status, args[0] == "check" ? 2 : 1) << args[0];
      EXPECT_EQ(r.err, "cwl " + args[0] + ": " + says);
      EXPECT_EQ(r.out, "");
    }
  }
  // Neither the books nor the note may be touched, since the user is to decide what becomes of
  // them.
  EXPECT_EQ(FileBytes("2026CWL.DAT"), ledger);
  EXPECT_EQ(Text("tempcode.$$$"), "CSCATCHG but cut short");
}

// ---- readers create nothing ----------------------------------------------------

// Books whose files are links to nowhere (a synced folder not there yet):
// the reading commands take them as missing files and create nothing.
TEST_F(CwlTest, ReadersCreateNothingThroughADanglingLink) {
  // The folder the links point into exists, only the files do not. Opening a link with leave to
  // create would therefore succeed and make a file there, which is what the test has to be able to
  // notice.
  fs::create_directory(scratch / "elsewhere");
  fs::create_symlink(scratch / "elsewhere" / "2026CWL.DAT", dir / "2026CWL.DAT");
  fs::create_symlink(scratch / "elsewhere" / "2026CATS.DAT", dir / "2026CATS.DAT");
  for (const std::vector<std::string>& args : {std::vector<std::string>{"list"},
                                               {"report"},
                                               {"chart"},
                                               {"export", "--format", "csv"},
                                               {"import", "--dry-run", "-"}}) {
    // The input has a header and no rows, so the dry run has no code to look up and can succeed
    // without a category file.
    const Result r = Cwl(args, "date,code,amount,note\n");
    EXPECT_EQ(r.status, 0) << args[0] << ": " << r.err;
    EXPECT_EQ(r.err, "") << args[0];
  }
  EXPECT_EQ(Cwl({"list"}).out, "");
  const Result check = Cwl({"check"});
  EXPECT_EQ(check.status, 2);
  EXPECT_NE(check.err.find("2026CWL.DAT: File not found"), std::string::npos) << check.err;
  EXPECT_TRUE(fs::is_empty(scratch / "elsewhere"));
  // The link itself must remain too; a regular file in its place would cut the books off from the
  // folder they are meant to come from.
  EXPECT_TRUE(fs::is_symlink(dir / "2026CWL.DAT"));
}

// ---- the path rule -------------------------------------------------------------

// A relative name on the command line is the current directory's, as with
// every command-line tool, not the data directory's.
TEST_F(CwlTest, RelativeNamesAreTakenFromTheCurrentDirectory) {
  WriteCategories(ExampleCategories());
  WriteLedger({Entry("03-12-26", "FO", -100, "old")});
  // From here on the current directory and the data directory are different folders, so a relative
  // name resolved against the wrong one shows up as a file in the wrong place.
  cwd = scratch.path();
  WriteText(scratch / "rows.csv", "date,code,amount,note\n2026-03-13,FO,-2,new\n");
  const Result report = Cwl({"report", "--output", "rel.txt"});
  ASSERT_EQ(report.status, 0) << report.err;
  // The file is looked for in scratch and must hold what the same command prints, so both the
  // place and the contents are checked.
  EXPECT_EQ(ReadText(scratch / "rel.txt"), Cwl({"report"}).out);
  const Result chart = Cwl({"chart", "--format", "svg", "--output", "rel.svg"});
  ASSERT_EQ(chart.status, 0) << chart.err;
  EXPECT_NE(ReadText(scratch / "rel.svg").find("<svg"), std::string::npos);
  const Result import = Cwl({"import", "rows.csv"});
  ASSERT_EQ(import.status, 0) << import.err;
  EXPECT_EQ(import.out, "1 entry added to 2026CWL.DAT\n");
  EXPECT_FALSE(fs::exists(dir / "rel.txt"));
  EXPECT_FALSE(fs::exists(dir / "rel.svg"));
  // A failure names the file as it was typed.
  const Result missing = Cwl({"import", "nowhere.csv"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "cwl import: nowhere.csv: File not found\n");
  const Result books =
      Cwl({"report", "--output", "../" + dir.path().filename().string() + "/2026CWL.DAT"});
  // The path leads from scratch up and into the data directory, which works because both temporary
  // folders lie side by side. It must be recognized as the ledger, although it is neither absolute
  // nor a plain name.
  EXPECT_EQ(books.status, 1);
  EXPECT_NE(books.err.find(std::string(kReportIntoDataFile)), std::string::npos) << books.err;
}

}  // namespace
}  // namespace coinspring::test
