/*
 * Sums a ledger into per-month and per-category figures in one pass, then derives the rest from
 * those sums. Each entry is matched to a category and a month and added to its month, the range
 * totals and, for an expense, its category. Only after that pass are nets, running balance,
 * largest month and shares worked out, since a share needs the final total. The file-reading
 * variant loads the ledger first and hands it to the same computation.
 */
#include "texts/month_figures.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <limits>
#include <stdexcept>
#include <string>

#include "ledger/record_file.h"
#include "texts/report_rules.h"

namespace coinspring {

namespace {

constexpr std::array<std::string_view, 12> kMonthNames = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};

// On overflow it throws before assigning, so `sum` keeps its last valid value.
void Add(Currency& sum, Currency amount) {
  const std::optional<Currency> s = AddCurrency(sum, amount);
  if (!s) throw TotalOutOfRange();
  sum = *s;
}

}  // namespace

std::string_view MonthName(int month) {
  if (month < 1 || month > 12) return {};
  return kMonthNames[static_cast<std::size_t>(month - 1)];
}

YearFigures ComputeYearFigures(std::span<const CategoryRecord> categories,
                               std::span<const LedgerRecord> ledger, int year, int firstMonth,
                               int lastMonth) {
  YearFigures f;
  f.year = year;
  f.firstMonth = std::clamp(firstMonth, 1, 12);
  // The lower bound is the clamped first month, so a reversed range shrinks to one month: 9 to 3
  // becomes 9 to 9.
  f.lastMonth = std::clamp(lastMonth, f.firstMonth, 12);

  // Each code goes to the first category that has it.
  const CategoryOfCode categoryOf = FirstCategoryOfCode(categories);

  // Slot 0 stays unused, so a month number is its own index.
  std::array<MonthFigures, 13> byMonth{};
  std::vector<Currency> outOf(categories.size(), 0);
  for (const LedgerRecord& entry : ledger) {
    const int category = categoryOf[CodeIndex(entry.code)];
    if (category < 0) continue;
    const int month = EntryMonth(entry);
    if (month < f.firstMonth || month > f.lastMonth) continue;
    MonthFigures& m = byMonth[static_cast<std::size_t>(month)];
    ++f.entries;
    if (entry.amount >= 0) {
      Add(m.in, entry.amount);
      Add(f.totalIn, entry.amount);
      continue;
    }
    // The lowest value has no positive counterpart, so it must be caught before the negations
    // below.
    if (entry.amount == std::numeric_limits<Currency>::min()) throw TotalOutOfRange();
    Add(m.out, -entry.amount);
    Add(f.totalOut, -entry.amount);
    Add(outOf[static_cast<std::size_t>(category)], -entry.amount);
  }

  // Both totals are at least zero, so their difference fits.
  f.net = f.totalIn - f.totalOut;
  Currency balance = 0;
  for (int month = f.firstMonth; month <= f.lastMonth; ++month) {
    MonthFigures m = byMonth[static_cast<std::size_t>(month)];
    m.month = month;
    m.net = m.in - m.out;
    // In 100 then -250 gives balances 100 and -150.
    Add(balance, m.net);
    m.balance = balance;
    f.largestMonth = std::max({f.largestMonth, m.in, m.out});
    f.months.push_back(m);
  }

  // A positive sum here also means `totalOut` is above zero when the share is taken.
  for (std::size_t i = 0; i < categories.size(); ++i)
    if (outOf[i] > 0)
      f.outByCategory.push_back({categories[i], outOf[i], ShareOf(outOf[i], f.totalOut)});
  std::stable_sort(f.outByCategory.begin(), f.outByCategory.end(),
                   [](const CategoryOut& a, const CategoryOut& b) { return a.out > b.out; });
  return f;
}

YearFigures ReadYearFigures(FileOps& files, const std::filesystem::path& ledgerFile,
                            std::span<const CategoryRecord> categories, int year, int firstMonth,
                            int lastMonth) {
  // A missing ledger reads as empty and is not created.
  const std::vector<LedgerRecord> ledger = ReadLedger(files, ledgerFile);
  return SummingFile(ledgerFile, [&] {
    return ComputeYearFigures(categories, ledger, year, firstMonth, lastMonth);
  });
}

}  // namespace coinspring
