/*
 * Tests the ledger generator by its results: full-year ledgers are checked entry by entry against
 * their own category list, and ledgers made from varied options are compared with one another. A
 * category's position in that list ties the checks together, since it decides income or expense
 * and names the featured category. The last test writes a ledger into a temporary folder and reads
 * it back through the record file functions. Each test generates its own ledgers, so no state
 * passes between them.
 */
#include "ledger_generator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>

#include "ledger/date_order.h"
#include "ledger/record_file.h"
#include "support/temp_dir.h"

namespace coinspring::bench {
namespace {

// The month must be 1 to 12, as it indexes the table unchecked. February 2028 gives 28 + 1 = 29,
// since 2028 divides by 4 and not by 100; February 2026 gives 28.
int DaysIn(int month, int year) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

// Equal neighbouring keys pass, because is_sorted only rejects a key greater than the one before
// it.
bool Descending(const std::vector<LedgerRecord>& entries) {
  const std::vector<double> keys = SortKeys(entries);
  return std::is_sorted(keys.begin(), keys.end(), std::greater<>());
}

TEST(GenerateLedger, AYearOfEntriesOverEveryMonthAndCategory) {
  // A common year and a leap year, so that the day check meets both lengths of February.
  for (const int year : {2026, 2028}) {
    SCOPED_TRACE(year);
    const GeneratedLedger ledger = GenerateLedger({.records = 10000, .year = year});
    ASSERT_EQ(ledger.entries.size(), 10000u);
    ASSERT_EQ(ledger.categories.size(), 100u);

    // Codes: two capital letters, ascending and distinct, as the category
    // file keeps them; names distinct.
    std::set<std::string> names;
    for (std::size_t i = 0; i < ledger.categories.size(); ++i) {
      const std::string code = ledger.categories[i].code.str();
      EXPECT_TRUE(std::isupper(static_cast<unsigned char>(code[0])) &&
                  std::isupper(static_cast<unsigned char>(code[1])))
          << code;
      if (i > 0) {
        // Strictly less proves order and distinctness at once; the names follow no order, so a set
        // counts them instead.
        EXPECT_LT(ledger.categories[i - 1].code.str(), code);
      }
      names.insert(ledger.categories[i].name.trimmed());
    }
    EXPECT_EQ(names.size(), 100u);

    std::set<int> months, codesUsed, noteLengths;
    bool income = false, expense = false, refund = false;
    // Gives two digits only when the year ends in 10 or more: 2026 gives "26", but 2005 would give
    // "5" and never match the date's "05".
    const std::string yy = std::to_string(year % 100);
    for (const LedgerRecord& e : ledger.entries) {
      const std::string date = e.date.str();
      ASSERT_EQ(date.substr(2, 1) + date.substr(5, 1), "--") << date;
      const int month = std::stoi(date.substr(0, 2)), day = std::stoi(date.substr(3, 2));
      // The month's range is tested first, so that && stops before DaysIn could read outside its
      // table.
      ASSERT_TRUE(month >= 1 && month <= 12 && day >= 1 && day <= DaysIn(month, year)) << date;
      EXPECT_EQ(date.substr(6, 2), yy);
      months.insert(month);
      const auto category = std::find_if(ledger.categories.begin(), ledger.categories.end(),
                                         [&](const CategoryRecord& c) { return c.code == e.code; });
      ASSERT_NE(category, ledger.categories.end()) << e.code.str();
      const int index = static_cast<int>(category - ledger.categories.begin());
      codesUsed.insert(index);
      // A positive amount outside the income categories counts as a refund. Zero fails in either
      // kind of category.
      if (IsIncomeCategory(index)) {
        EXPECT_GT(e.amount, 0);
        income = true;
      } else if (e.amount > 0) {
        refund = true;
      } else {
        EXPECT_LT(e.amount, 0);
        expense = true;
      }
      // Whole cents, within the amount mask.
      EXPECT_EQ(e.amount % 100, 0);
      EXPECT_LT(e.amount < 0 ? -e.amount : e.amount, 100'000'000LL * kCurrencyScale);
      noteLengths.insert(static_cast<int>(e.note.trimmed().size()));
    }
    EXPECT_EQ(months.size(), 12u);
    EXPECT_EQ(codesUsed.size(), 100u);
    EXPECT_TRUE(income && expense && refund);
    // Empty, short, long and full notes.
    EXPECT_TRUE(noteLengths.count(0) && noteLengths.count(40));
    EXPECT_GT(noteLengths.size(), 30u);
    EXPECT_TRUE(Descending(ledger.entries));
  }
}

TEST(GenerateLedger, OrdersAreTheSameEntriesSortedReversedOrShuffled) {
  const GeneratedLedger sorted = GenerateLedger({.records = 2000});
  const GeneratedLedger reversed =
      GenerateLedger({.records = 2000, .order = LedgerOrder::Reversed});
  const GeneratedLedger shuffled =
      GenerateLedger({.records = 2000, .order = LedgerOrder::Shuffled});
  // Reading one ledger backwards must match exactly, so entries of equal date swap places too.
  EXPECT_TRUE(std::equal(sorted.entries.begin(), sorted.entries.end(), reversed.entries.rbegin(),
                         reversed.entries.rend()));
  EXPECT_FALSE(Descending(shuffled.entries));
  // Counts duplicates as well, so no entry may be lost or doubled by the shuffle.
  EXPECT_TRUE(std::is_permutation(shuffled.entries.begin(), shuffled.entries.end(),
                                  sorted.entries.begin(), sorted.entries.end()));
  EXPECT_TRUE(sorted.categories == shuffled.categories);
  // The same options give the same ledger; another seed another one.
  EXPECT_TRUE(GenerateLedger({.records = 2000}).entries == sorted.entries);
  EXPECT_FALSE(GenerateLedger({.records = 2000, .seed = 2}).entries == sorted.entries);
}

TEST(GenerateLedger, AFeaturedCategoryGetsExactlyItsEntries) {
  const GeneratedLedger ledger =
      GenerateLedger({.records = 32767, .featuredEntries = 1000, .featuredCategory = 37});
  const auto& code = ledger.categories[37].code;
  // Exactly 1000 also means that none of the other 31767 entries may carry the featured code.
  EXPECT_EQ(std::count_if(ledger.entries.begin(), ledger.entries.end(),
                          [&](const LedgerRecord& e) { return e.code == code; }),
            1000);
  // One more than the 32767 records accepted above.
  EXPECT_THROW(GenerateLedger({.records = 32768}), std::invalid_argument);
  EXPECT_THROW(GenerateLedger({.records = 10, .featuredEntries = 11}), std::invalid_argument);
}

TEST(GenerateLedger, NoNoteHoldsTheAbsentWord) {
  std::string word(kAbsentWord);
  for (char& ch : word) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  // The loop's reference to the member keeps the whole temporary ledger alive until the loop ends.
  for (const LedgerRecord& e : GenerateLedger({.records = 32767}).entries) {
    std::string note = e.note.str();
    for (char& ch : note) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    ASSERT_EQ(note.find(word), std::string::npos) << note;
  }
}

TEST(WriteGeneratedLedger, WritesTheYearsTwoFiles) {
  test::TempDir dir;
  const GeneratedLedger ledger = GenerateLedger({.records = 500, .year = 1997});
  WriteGeneratedLedger(SystemFileOps(), dir.path(), ledger);
  EXPECT_TRUE(ReadLedger(SystemFileOps(), dir / "1997CWL.DAT") == ledger.entries);
  EXPECT_TRUE(ReadCategories(SystemFileOps(), dir / "1997CATS.DAT") == ledger.categories);
  // The exact size leaves no room for a header or trailer around the 500 records.
  EXPECT_EQ(std::filesystem::file_size(dir / "1997CWL.DAT"), 500 * kLedgerRecordLength);
}

}  // namespace
}  // namespace coinspring::bench
