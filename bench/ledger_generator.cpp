/*
 * Builds a made-up year of household entries from a seed and writes it as the two data files of
 * that year. GenerateLedger passes one random generator through every helper in a fixed sequence:
 * categories, their weights, the entries one by one, then the shuffle if asked for. An added,
 * dropped or moved draw therefore changes everything generated after it. The order of the entries
 * is settled last, so the same seed and options give the same records in all three orders.
 */
#include "ledger_generator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <stdexcept>
#include <string>

#include "ledger/date_order.h"
#include "ledger/record_file.h"

namespace coinspring::bench {

namespace {

// Every tenth name, from Salary on, is a kind of income, to agree with IsIncomeCategory. The
// length is a multiple of ten, so this still holds when the names are used again for index 50 and
// up.
constexpr std::array<std::string_view, 50> kNames = {
    "Salary",     "Groceries", "Rent",        "Electricity", "Water",     "Gas",     "Phone",
    "Internet",   "Car fuel",  "Car repairs", "Bonus",       "Insurance", "Doctor",  "Pharmacy",
    "Dentist",    "Clothing",  "Shoes",       "Restaurants", "Coffee",    "Books",   "Interest",
    "Music",      "Movies",    "Gifts",       "Charity",     "Haircut",   "Garden",  "Hardware",
    "Furniture",  "Kitchen",   "Dividends",   "Pets",        "Vet",       "School",  "Tuition",
    "Childcare",  "Toys",      "Sports",      "Gym",         "Travel",    "Refunds", "Hotels",
    "Flights",    "Taxis",     "Bus pass",    "Parking",     "Bank fees", "Taxes",   "Postage",
    "Stationery",
};

// No word here may contain kAbsentWord, or searches meant to find nothing would get a hit.
constexpr std::array<std::string_view, 40> kWords = {
    "weekly", "shop",   "at",      "the",    "corner", "market", "paid",     "cash",
    "card",   "for",    "March",   "bill",   "online", "order",  "refund",   "new",
    "tyres",  "lunch",  "with",    "Anna",   "and",    "Tom",    "birthday", "present",
    "repair", "of",     "roof",    "annual", "fee",    "school", "trip",     "deposit",
    "ticket", "return", "monthly", "plan",   "extra",  "parts",  "visit",    "#1042",
};

constexpr std::array<int, 12> kMonthDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// A number from lo to hi, both included (the small bias of the modulo does
// not matter here; the result is the same on every platform).
int Uniform(std::mt19937& random, int lo, int hi) {
  // Each call takes exactly one draw. hi must not be below lo: with hi = lo - 1 the modulo would
  // be by zero.
  return lo + static_cast<int>(random() % static_cast<std::uint32_t>(hi - lo + 1));
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

std::string TwoDigits(int n) {
  return std::string{static_cast<char>('0' + n / 10 % 10), static_cast<char>('0' + n % 10)};
}

// A date of the year, every day equally likely.
std::string RandomDate(std::mt19937& random, int year) {
  const bool leap = IsLeapYear(year);
  // A day of the year counted from 0, so day 59 becomes 03-01 in a common year (59 - 31 - 28 = 0)
  // and 02-29 in a leap year (28 is below 29).
  int day = Uniform(random, 0, leap ? 365 : 364);
  int month = 0;
  for (;; ++month) {
    const int days = kMonthDays[static_cast<std::size_t>(month)] + (month == 1 && leap ? 1 : 0);
    if (day < days) break;
    day -= days;
  }
  return TwoDigits(month + 1) + "-" + TwoDigits(day + 1) + "-" + TwoDigits(year % 100);
}

// A note of a random length: empty now and then, often short, sometimes
// full (cut at 40 characters by the field).
std::string RandomNote(std::mt19937& random) {
  const int roll = Uniform(random, 0, 99);
  if (roll < 5) return {};
  // The target is a least length, as whole words are added until it is reached. One note in ten
  // aims past the field's width, so that the cut leaves it full.
  const std::size_t target = roll < 60   ? static_cast<std::size_t>(Uniform(random, 3, 20))
                             : roll < 90 ? static_cast<std::size_t>(Uniform(random, 20, 40))
                                         : kNoteWidth + 8;
  std::string note;
  while (note.size() < target) {
    if (!note.empty()) note += ' ';
    note +=
        kWords[static_cast<std::size_t>(Uniform(random, 0, static_cast<int>(kWords.size()) - 1))];
  }
  return note;
}

// An amount in units of 1/10,000: cents spread evenly on a log scale
// between lo and hi cents.
Currency RandomAmount(std::mt19937& random, double loCents, double hiCents) {
  // The logarithm needs loCents above zero. Halfway, at t = 0.5, the range 5,000 to 500,000 gives
  // 50,000 cents, not the 252,500 of an even spread.
  const double t = Uniform(random, 0, 1'000'000) / 1e6;
  const double cents = std::exp(std::log(loCents) + t * (std::log(hiCents) - std::log(loCents)));
  // Rounding comes before scaling, so that every amount is a whole number of cents.
  return static_cast<Currency>(std::llround(cents)) * (kCurrencyScale / 100);
}

std::vector<CategoryRecord> MakeCategories(std::mt19937& random, int count) {
  if (count < 1 || count > 26 * 26) throw std::invalid_argument("1 to 676 categories");
  // Each number from 0 to 675 is one two-letter code. Shuffling them all and keeping the first
  // ones gives codes without duplicates.
  std::vector<int> pairs(26 * 26);
  for (std::size_t i = 0; i < pairs.size(); ++i) pairs[i] = static_cast<int>(i);
  for (std::size_t i = pairs.size() - 1; i > 0; --i)
    std::swap(pairs[i], pairs[static_cast<std::size_t>(Uniform(random, 0, static_cast<int>(i)))]);
  pairs.resize(static_cast<std::size_t>(count));
  // Ascending numbers are ascending codes, as the first letter is the number divided by 26.
  std::sort(pairs.begin(), pairs.end());
  std::vector<CategoryRecord> categories;
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    const int pair = pairs[i];
    std::string name(kNames[i % kNames.size()]);
    // Index 50 becomes "Salary 2", which keeps the names distinct.
    if (i >= kNames.size()) name += " " + std::to_string(i / kNames.size() + 1);
    // For example 37 is 1 x 26 + 11, which gives "BL".
    const std::string code{static_cast<char>('A' + pair / 26), static_cast<char>('A' + pair % 26)};
    categories.push_back({code, name});
  }
  return categories;
}

}  // namespace

bool IsIncomeCategory(int i) { return i % 10 == 0; }

GeneratedLedger GenerateLedger(const LedgerOptions& options) {
  if (options.records < 0 || options.records > kMaxRecordCount)
    throw std::invalid_argument("0 to 32767 records");
  if (options.featuredEntries > options.records) throw std::invalid_argument("featured > records");
  std::mt19937 random(options.seed);
  GeneratedLedger ledger;
  ledger.year = options.year;
  ledger.categories = MakeCategories(random, options.categories);
  const int count = options.categories;
  const bool featured = options.featuredEntries > 0;
  if (featured && (options.featuredCategory < 0 || options.featuredCategory >= count))
    throw std::invalid_argument("no such featured category");
  // The only category would have weight zero, leaving a sum of 0 and nothing to draw from for the
  // other entries.
  if (featured && count == 1 && options.featuredEntries < options.records)
    throw std::invalid_argument("no category left for the other entries");

  // Some categories are used far more than others (groceries against the
  // dentist); the weights do not follow code order.
  std::vector<int> weights(static_cast<std::size_t>(count));
  for (int& w : weights)
    w = Uniform(random, 0, 2) == 0 ? Uniform(random, 20, 60) : Uniform(random, 1, 12);
  // Weight zero keeps the random choice away from this category, so its count stays exact.
  if (featured) weights[static_cast<std::size_t>(options.featuredCategory)] = 0;
  std::vector<int> cumulative(weights.size());
  int sum = 0;
  for (std::size_t i = 0; i < weights.size(); ++i) cumulative[i] = sum += weights[i];

  ledger.entries.reserve(static_cast<std::size_t>(options.records));
  for (int n = 0; n < options.records; ++n) {
    int category = options.featuredCategory;
    if (n >= options.featuredEntries) {
      // Weights 3, 0, 5 add up to 3, 3, 8: a draw of 2 picks index 0, a draw of 3 picks index 2,
      // and index 1 is never picked.
      const int at = Uniform(random, 0, sum - 1);
      category = static_cast<int>(std::upper_bound(cumulative.begin(), cumulative.end(), at) -
                                  cumulative.begin());
    }
    LedgerRecord entry;
    entry.date = RandomDate(random, options.year);
    entry.code = ledger.categories[static_cast<std::size_t>(category)].code;
    // The ranges are in cents: income from 50.00 to 5,000.00, refunds from 1.00 to 200.00,
    // spending from 0.50 to 2,000.00.
    if (IsIncomeCategory(category))
      entry.amount = RandomAmount(random, 5'000, 500'000);
    else if (Uniform(random, 0, 49) == 0)
      entry.amount = RandomAmount(random, 100, 20'000);  // a refund
    else
      entry.amount = -RandomAmount(random, 50, 200'000);
    entry.note = RandomNote(random);
    ledger.entries.push_back(entry);
  }

  std::vector<LedgerRecord>& e = ledger.entries;
  switch (options.order) {
    case LedgerOrder::Sorted:
    case LedgerOrder::Reversed: {
      // Descending keys, equal keys in the order they were made.
      const std::vector<double> keys = SortKeys(e);
      // Positions are sorted instead of records, because keys[i] belongs to the record at i before
      // any move.
      std::vector<std::size_t> order(e.size());
      for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
      std::stable_sort(order.begin(), order.end(),
                       [&](std::size_t a, std::size_t b) { return keys[a] > keys[b]; });
      std::vector<LedgerRecord> sorted;
      sorted.reserve(e.size());
      for (const std::size_t i : order) sorted.push_back(e[i]);
      // Reversing after the sort also turns round entries with equal keys, which a sort by
      // ascending key would not do.
      if (options.order == LedgerOrder::Reversed) std::reverse(sorted.begin(), sorted.end());
      e = std::move(sorted);
      break;
    }
    case LedgerOrder::Shuffled:
      for (std::size_t i = e.size(); i > 1; --i)
        std::swap(e[i - 1],
                  e[static_cast<std::size_t>(Uniform(random, 0, static_cast<int>(i) - 1))]);
      break;
  }
  return ledger;
}

void WriteGeneratedLedger(FileOps& files, const std::filesystem::path& dataDir,
                          const GeneratedLedger& ledger) {
  const std::string year = std::to_string(ledger.year);
  ReplaceLedger(files, dataDir / (year + "CWL.DAT"), ledger.entries, kSortWorkFile);
  ReplaceCategories(files, dataDir / (year + "CATS.DAT"), ledger.categories,
                    kCategoryRemovalWorkFile);
}

}  // namespace coinspring::bench
