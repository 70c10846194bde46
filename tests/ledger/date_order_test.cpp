#include "ledger/date_order.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>

#include "ledger/record_file.h"
#include "ledger/text.h"
#include "ledger_generator.h"
#include "support/date_order_oracle.h"
#include "support/temp_dir.h"

namespace coinspring {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

LedgerRecord Rec(std::string date, std::string code, std::string note = "") {
  return {std::move(date), std::move(code), 0, std::move(note)};
}

std::vector<std::string> Notes(const std::vector<LedgerRecord>& records) {
  std::vector<std::string> notes;
  for (const LedgerRecord& r : records) notes.push_back(r.note.trimmed());
  return notes;
}

TEST(LedgerSortKey, YearMonthDayThenCharacterCodes) {
  struct Case {
    std::string date, code;
    double expected;
  } const cases[] = {
      {"03-07-97", "FO", 9703077079.0},
      {"12-31-99", "ZZ", 9912319090.0},
      {"01-02-97", "A ", 9701026532.0},
      {"01-02-97", "", 9701023232.0},     // missing code characters count as blanks
      {"01-02-97", "Ad", 97010265100.0},  // a code of 100 or more gives three digits
      {"01-02-97", "\x80\xff", 970102128255.0},
      {"01-02-00", "FO", 1027079.0},      // year 00: leading zeros vanish
      {"12-31-26", "\0\t"s, 26123109.0},  // codes below 10 give one digit
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.date + "/" + c.code);
    EXPECT_DOUBLE_EQ(LedgerSortKey(Rec(c.date, c.code)), c.expected);
  }
}

TEST(LedgerSortKey, DamagedDateIsReadAsFarAsItFormsANumber) {
  struct Case {
    std::string date, code;
    double expected;
  } const cases[] = {
      {"0X-07-97", "FO", 970.0},                          // "970X..." stops at X
      {"03-07-9X", "FO", 9.0},                            // "9X..."
      {"03-07-  ", "FO", 3077079.0},                      // leading blanks are skipped
      {"03-07-ab", "FO", 0.0},                            // no digits at all
      {"03-.7-97", "FO", 9703.77079},                     // a point reads as a decimal point
      {"03-07--9", "FO", -903077079.0},                   // a leading minus is a sign
      {"3-7-97", "FO", 3.0},                              // short date: "  3-..." stops at "-"
      {std::string(8, '\0'), std::string(2, '\0'), 0.0},  // the zero record
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.date);
    EXPECT_DOUBLE_EQ(LedgerSortKey(Rec(c.date, c.code)), c.expected);
  }
}

TEST(InsertRecord, FindsThePlaceInDescendingOrder) {
  std::vector<LedgerRecord> records;
  EXPECT_EQ(InsertRecord(records, Rec("03-07-97", "FO", "first")), 0u);

  // Later than all goes first, earlier than all goes last.
  EXPECT_EQ(InsertRecord(records, Rec("04-01-97", "FO", "later")), 0u);
  EXPECT_EQ(InsertRecord(records, Rec("01-01-97", "FO", "earlier")), 2u);
  EXPECT_EQ(InsertRecord(records, Rec("03-08-97", "AA", "between")), 1u);
  EXPECT_EQ(Notes(records), (std::vector<std::string>{"later", "between", "first", "earlier"}));
}

TEST(InsertRecord, EqualKeyLandsInFrontOfTheEqualEntries) {
  std::vector<LedgerRecord> records{Rec("03-07-97", "FO", "old one"),
                                    Rec("03-07-97", "FO", "old two"),
                                    Rec("03-06-97", "FO", "older")};
  EXPECT_EQ(InsertPosition(records, Rec("03-07-97", "FO")), 0u);
  InsertRecord(records, Rec("03-07-97", "FO", "new"));
  EXPECT_EQ(Notes(records), (std::vector<std::string>{"new", "old one", "old two", "older"}));
}

TEST(InsertRecord, OnOneDateTheGreaterCodeComesFirst) {
  for (const bool abFirst : {true, false}) {
    std::vector<LedgerRecord> records;
    InsertRecord(records, Rec("03-07-97", abFirst ? "AB" : "BA", abFirst ? "AB" : "BA"));
    InsertRecord(records, Rec("03-07-97", abFirst ? "BA" : "AB", abFirst ? "BA" : "AB"));
    EXPECT_EQ(Notes(records), (std::vector<std::string>{"BA", "AB"}));
  }
}

TEST(InsertRecord, BrokenOrderStillStopsAtTheFirstKeyNotGreater) {
  // The middle entry was edited to an early date and stands out of order.
  std::vector<LedgerRecord> records{Rec("05-01-97", "FO", "may"), Rec("01-01-97", "FO", "jan"),
                                    Rec("04-01-97", "FO", "apr")};
  InsertRecord(records, Rec("03-01-97", "FO", "mar"));
  EXPECT_EQ(Notes(records), (std::vector<std::string>{"may", "mar", "jan", "apr"}));
}

// Records whose keys are the given numbers (as days of January 1997); the
// note tells the records apart.
std::vector<LedgerRecord> WithKeys(const std::vector<int>& days) {
  std::vector<LedgerRecord> records;
  for (std::size_t i = 0; i < days.size(); ++i) {
    const int d = days[i];
    records.push_back(Rec("01-"s + char('0' + d / 10) + char('0' + d % 10) + "-97", "FO",
                          std::to_string(d) + "#" + std::to_string(i)));
  }
  return records;
}

TEST(BubblePass, OnePassMovesTheSmallestKeyToTheEnd) {
  std::vector<LedgerRecord> records = WithKeys({1, 2, 3});
  std::vector<double> keys = SortKeys(records);
  EXPECT_TRUE(BubblePass(records, keys));
  EXPECT_EQ(Notes(records), (std::vector<std::string>{"2#1", "3#2", "1#0"}));
  EXPECT_EQ(keys, SortKeys(records));  // keys travel with their records
  EXPECT_TRUE(BubblePass(records, keys));
  EXPECT_EQ(Notes(records), (std::vector<std::string>{"3#2", "2#1", "1#0"}));
  EXPECT_FALSE(BubblePass(records, keys));
}

TEST(BubblePass, EqualKeysAreNeverExchanged) {
  std::vector<LedgerRecord> records = WithKeys({5, 5, 7, 5, 7});
  std::vector<double> keys = SortKeys(records);
  for (int p = 0; p < 5; ++p) BubblePass(records, keys);
  EXPECT_EQ(Notes(records), (std::vector<std::string>{"7#2", "7#4", "5#0", "5#1", "5#3"}));

  std::vector<LedgerRecord> same = WithKeys({4, 4, 4});
  std::vector<double> sameKeys = SortKeys(same);
  EXPECT_FALSE(BubblePass(same, sameKeys));
  EXPECT_EQ(Notes(same), (std::vector<std::string>{"4#0", "4#1", "4#2"}));
}

TEST(BubblePass, EmptyAndSingleRecordExchangeNothing) {
  std::vector<LedgerRecord> none;
  std::vector<double> noKeys;
  EXPECT_FALSE(BubblePass(none, noKeys));
  std::vector<LedgerRecord> one = WithKeys({3});
  std::vector<double> oneKey = SortKeys(one);
  EXPECT_FALSE(BubblePass(one, oneKey));
}

// The fast run must give, after every pass, exactly the order of the same
// number of plain passes, including the relative order of equal keys.
TEST(ResortRun, EveryPassMatchesThePlainBubblePass) {
  std::mt19937 random(12345);
  for (const int size : {0, 1, 2, 3, 10, 57, 200}) {
    for (int round = 0; round < 4; ++round) {
      std::uniform_int_distribution<int> day(1, round == 0 ? 3 : 28);  // many ties in round 0
      std::vector<int> days(static_cast<std::size_t>(size));
      for (int& d : days) d = day(random);
      if (round == 3) std::sort(days.begin(), days.end());  // reversed: worst case

      std::vector<LedgerRecord> plain = WithKeys(days);
      std::vector<double> keys = SortKeys(plain);
      ResortRun run(plain);
      EXPECT_EQ(run.RecordCount(), size);
      bool settledSeen = false;
      for (int p = 1; p <= size; ++p) {
        SCOPED_TRACE(::testing::Message()
                     << "size " << size << " round " << round << " pass " << p);
        const bool plainExchanged = BubblePass(plain, keys);
        const bool wasSettled = run.Settled();
        const bool runExchanged = run.Pass();
        ASSERT_EQ(runExchanged, plainExchanged);
        ASSERT_EQ(Notes(run.Records()), Notes(plain));
        if (wasSettled) {
          EXPECT_FALSE(plainExchanged);
        }
        settledSeen = settledSeen || run.Settled();
      }
      EXPECT_EQ(run.PassesDone(), size);
      if (size > 0) {
        EXPECT_TRUE(settledSeen);
      }
    }
  }
}

// Keys of many kinds: few distinct values (long runs of ties), many, sorted
// either way, and one out-of-place record in an ordered file.
std::vector<double> KeysOfKind(std::mt19937& random, int kind, int size) {
  std::vector<double> keys(static_cast<std::size_t>(size));
  std::uniform_int_distribution<int> few(1, 3), many(1, 1000);
  for (double& k : keys) k = kind == 0 ? few(random) : many(random);
  if (kind == 2) std::sort(keys.begin(), keys.end());                    // ascending: worst case
  if (kind == 3) std::sort(keys.begin(), keys.end(), std::greater<>());  // already in order
  if (kind == 4 && size > 1) {
    std::sort(keys.begin(), keys.end(), std::greater<>());
    keys.back() = 2000;  // an entry edited to the latest date, left at the end
  }
  return keys;
}

// OrderAfterPasses against the plain passes, for every number of passes
// (and more than there are records): the same place for every record, equal
// keys included, and ExchangingPasses counts exactly the passes that moved
// something.
TEST(OrderAfterPasses, EqualsThatManyPlainPasses) {
  std::mt19937 random(2024);
  for (const int size : {0, 1, 2, 3, 5, 16, 101, 300}) {
    for (int kind = 0; kind < 5; ++kind) {
      SCOPED_TRACE(::testing::Message() << "size " << size << " kind " << kind);
      const std::vector<double> keys = KeysOfKind(random, kind, size);
      // The plain passes move indices along with their keys.
      std::vector<LedgerRecord> plain(keys.size());
      for (std::size_t i = 0; i < plain.size(); ++i) plain[i].note = std::to_string(i);
      std::vector<double> plainKeys = keys;
      int exchanging = 0;
      for (int p = 0; p <= size + 1; ++p) {
        std::vector<std::int32_t> expected;
        for (const LedgerRecord& r : plain) expected.push_back(std::stoi(r.note.trimmed()));
        ASSERT_EQ(OrderAfterPasses(keys, p), expected) << "after " << p << " passes";
        if (BubblePass(plain, plainKeys)) {
          EXPECT_EQ(exchanging, p) << "a pass exchanged after one that did not";
          exchanging = p + 1;
        }
      }
      EXPECT_EQ(ExchangingPasses(keys), exchanging);
      EXPECT_TRUE(std::is_sorted(plainKeys.begin(), plainKeys.end(), std::greater<>()));
    }
  }
}

// The finished order is a stable sort by descending key for keys of every
// form a date can give: negative ones, fractions, zero of either sign (equal
// keys), keys far apart and keys a unit apart in the last digit of a large
// number.
TEST(FinalOrder, IsTheStableDescendingSortForEveryKind) {
  std::mt19937 random(77);
  const std::vector<double> pool = {0.0,          -0.0,         1.0,          -1.0,
                                    9703.77079,   9703.77078,   -903077079.0, 970102128255.0,
                                    970102128254, 2612316566.0, 2612316565.0, 1e-3,
                                    -1e-3,        3077079.0,    0.5,          -0.5};
  for (const int size : {0, 1, 2, 17, 1000}) {
    for (int kind = 0; kind < 3; ++kind) {
      SCOPED_TRACE(::testing::Message() << "size " << size << " kind " << kind);
      std::vector<double> keys(static_cast<std::size_t>(size));
      std::uniform_int_distribution<std::size_t> pick(0, pool.size() - 1);
      std::uniform_int_distribution<int> day(0, 366 * 3);
      for (double& k : keys)
        k = kind == 0 ? pool[pick(random)] : kind == 1 ? 2600000000.0 + day(random) * 10000 : 0.0;
      std::vector<std::int32_t> expected(keys.size());
      for (std::size_t i = 0; i < expected.size(); ++i) expected[i] = static_cast<std::int32_t>(i);
      std::stable_sort(expected.begin(), expected.end(), [&](std::int32_t a, std::int32_t b) {
        return keys[static_cast<std::size_t>(a)] > keys[static_cast<std::size_t>(b)];
      });
      EXPECT_EQ(FinalOrder(keys), expected);
    }
  }
}

TEST(OrderAfterPasses, ReversedOrderMovesEachRecordOnePlacePerPass) {
  // Keys 1..5 ascending: after p passes the p smallest stand at the end,
  // smallest last, and the rest keep their order in front.
  const std::vector<double> keys = {1, 2, 3, 4, 5};
  EXPECT_EQ(OrderAfterPasses(keys, 0), (std::vector<std::int32_t>{0, 1, 2, 3, 4}));
  EXPECT_EQ(OrderAfterPasses(keys, 1), (std::vector<std::int32_t>{1, 2, 3, 4, 0}));
  EXPECT_EQ(OrderAfterPasses(keys, 2), (std::vector<std::int32_t>{2, 3, 4, 1, 0}));
  EXPECT_EQ(OrderAfterPasses(keys, 4), (std::vector<std::int32_t>{4, 3, 2, 1, 0}));
  EXPECT_EQ(OrderAfterPasses(keys, 5), (std::vector<std::int32_t>{4, 3, 2, 1, 0}));
  EXPECT_EQ(ExchangingPasses(keys), 4);
  // One late entry at the end of an ordered file climbs one place a pass.
  const std::vector<double> late = {5, 4, 3, 9};
  EXPECT_EQ(OrderAfterPasses(late, 1), (std::vector<std::int32_t>{0, 1, 3, 2}));
  EXPECT_EQ(ExchangingPasses(late), 3);
}

TEST(ResortRun, SortedInputIsSettledAfterOnePassWithoutChange) {
  ResortRun run(WithKeys({9, 8, 8, 2}));
  EXPECT_FALSE(run.Settled());
  EXPECT_FALSE(run.Pass());
  EXPECT_TRUE(run.Settled());
  EXPECT_FALSE(run.Changed());
  EXPECT_EQ(Notes(run.Records()), (std::vector<std::string>{"9#0", "8#1", "8#2", "2#3"}));
}

class LedgerFileOrderTest : public ::testing::Test {
 protected:
  FileOps& files = SystemFileOps();
  test::TempDir dir;
  fs::path ledger = dir / "1997CWL.DAT";

  std::vector<std::string> FileNotes() { return Notes(ReadLedger(files, ledger)); }
  ino_t Inode() {
    struct stat info {};
    ::stat(ledger.c_str(), &info);
    return info.st_ino;
  }
};

TEST_F(LedgerFileOrderTest, InsertInOrderRewritesTheFileOnce) {
  EXPECT_EQ(InsertInOrderFile(files, ledger, Rec("03-07-97", "FO", "first")), 1);
  EXPECT_EQ(InsertInOrderFile(files, ledger, Rec("01-07-97", "FO", "earliest")), 2);
  EXPECT_EQ(InsertInOrderFile(files, ledger, Rec("05-07-97", "FO", "latest")), 1);
  EXPECT_EQ(InsertInOrderFile(files, ledger, Rec("03-07-97", "FO", "same key")), 2);
  EXPECT_EQ(FileNotes(), (std::vector<std::string>{"latest", "same key", "first", "earliest"}));
  EXPECT_EQ(fs::file_size(ledger), 4 * kLedgerRecordLength);
  EXPECT_FALSE(fs::exists(dir / "tempsort.$$$"));
}

// The file after an insertion holds exactly what inserting into the records
// read from it gives, also in a file whose order is broken (a shuffled one)
// and for keys equal to some of its entries.
TEST_F(LedgerFileOrderTest, InsertInOrderFileEqualsInsertRecordOnTheRecordsRead) {
  const bench::GeneratedLedger generated =
      bench::GenerateLedger({.records = 400, .year = 1997, .order = bench::LedgerOrder::Shuffled});
  const std::vector<LedgerRecord> probes = {Rec("12-31-97", "ZZ", "latest"),
                                            Rec("01-01-97", "  ", "earliest"),
                                            generated.entries[0],
                                            generated.entries[199],
                                            generated.entries[399],
                                            Rec("07-01-97", "MM", "middle")};
  for (const LedgerRecord& probe : probes) {
    SCOPED_TRACE(probe.note.trimmed());
    ReplaceLedger(files, ledger, generated.entries, kSortWorkFile);
    std::vector<LedgerRecord> expected = generated.entries;
    const std::size_t at = InsertRecord(expected, probe);
    EXPECT_EQ(InsertInOrderFile(files, ledger, probe), static_cast<int>(at) + 1);
    EXPECT_TRUE(ReadLedger(files, ledger) == expected);
  }
}

TEST_F(LedgerFileOrderTest, ResortStopsWhereTheCallerSaysAndWritesThePartialOrder) {
  ReplaceLedger(files, ledger, WithKeys({1, 2, 3, 4}), kSortWorkFile);
  std::vector<int> seen;
  const int passes = ResortLedgerFile(files, ledger, [&](int p, int n) {
    seen.push_back(p);
    EXPECT_EQ(n, 4);
    return p < 2;  // Esc before the second pass
  });
  EXPECT_EQ(passes, 1);
  EXPECT_EQ(seen, (std::vector<int>{1, 2}));
  EXPECT_EQ(FileNotes(), (std::vector<std::string>{"2#1", "3#2", "4#3", "1#0"}));
  EXPECT_FALSE(fs::exists(dir / "tempsort.$$$"));
}

TEST_F(LedgerFileOrderTest, ResortSeesEveryPassAndSortsCompletely) {
  ReplaceLedger(files, ledger, WithKeys({3, 9, 1, 9, 4}), kSortWorkFile);
  std::vector<int> seen;
  EXPECT_EQ(ResortLedgerFile(files, ledger,
                             [&](int p, int) {
                               seen.push_back(p);
                               return true;
                             }),
            5);
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(FileNotes(), (std::vector<std::string>{"9#1", "9#3", "4#4", "3#0", "1#2"}));
}

// The rewritten file holds exactly the bytes the records of ResortRun give,
// for a complete re-sort and for one stopped after a few passes.
TEST_F(LedgerFileOrderTest, ResortWritesTheOrderOfThePassesRun) {
  const bench::GeneratedLedger generated =
      bench::GenerateLedger({.records = 500, .year = 1997, .order = bench::LedgerOrder::Shuffled});
  for (const int stopAt : {1, 2, 7, 120, 501}) {
    SCOPED_TRACE(stopAt);
    ReplaceLedger(files, ledger, generated.entries, kSortWorkFile);
    const std::vector<LedgerRecord> read = ReadLedger(files, ledger);
    ResortRun run(read);
    const int done = ResortLedgerFile(files, ledger, [&](int pass, int) { return pass < stopAt; });
    ASSERT_EQ(done, std::min(stopAt - 1, 500));
    for (int p = 0; p < done; ++p) run.Pass();
    EXPECT_EQ(ReadFileBytes(files, ledger), PackLedgerRecords(run.Records()));
  }
}

TEST_F(LedgerFileOrderTest, ResortOfAnOrderedFileLeavesItAlone) {
  ReplaceLedger(files, ledger, WithKeys({9, 5, 5, 1}), kSortWorkFile);
  const auto bytes = ReadFileBytes(files, ledger);
  const ino_t before = Inode();
  EXPECT_EQ(ResortLedgerFile(files, ledger, [](int, int) { return true; }), 4);
  EXPECT_EQ(ReadFileBytes(files, ledger), bytes);
  EXPECT_EQ(Inode(), before);  // not rewritten
}

TEST_F(LedgerFileOrderTest, ResortOfOneRecordRunsOnePass) {
  ReplaceLedger(files, ledger, WithKeys({7}), kSortWorkFile);
  int calls = 0;
  EXPECT_EQ(ResortLedgerFile(files, ledger,
                             [&](int, int n) {
                               EXPECT_EQ(n, 1);
                               ++calls;
                               return true;
                             }),
            1);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(ResortLedgerFile(files, dir / "1996CWL.DAT", [](int, int) { return true; }), 0);
}

}  // namespace
}  // namespace coinspring
