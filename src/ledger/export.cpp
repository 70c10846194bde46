#include "ledger/export.h"

#include <algorithm>
#include <cstdint>

#include "ledger/date_order.h"

namespace coinspring {

namespace {

bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }

int Digits(std::string_view text) {
  int n = 0;
  for (char ch : text) n = n * 10 + (ch - '0');
  return n;
}

bool AllDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), IsDigit);
}

bool ValidDay(int year, int month, int day) {
  return month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month);
}

std::string TwoDigits(int n) {
  return std::string{static_cast<char>('0' + n / 10 % 10), static_cast<char>('0' + n % 10)};
}

}  // namespace

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0)) return 29;
  return kDays[month - 1];
}

std::string PlainAmount(Currency amount) {
  const bool negative = amount < 0;
  const std::uint64_t magnitude =
      negative ? 0 - static_cast<std::uint64_t>(amount) : static_cast<std::uint64_t>(amount);
  const std::uint64_t scale = static_cast<std::uint64_t>(kCurrencyScale);
  std::string fraction = std::to_string(magnitude % scale);
  fraction.insert(0, 4 - fraction.size(), '0');
  while (fraction.size() > 2 && fraction.back() == '0') fraction.pop_back();
  return (negative ? "-" : "") + std::to_string(magnitude / scale) + "." + fraction;
}

std::optional<std::string> IsoDate(const LedgerRecord& entry, int year) {
  const std::string_view d = entry.date.view();
  if (d[2] != '-' || d[5] != '-') return std::nullopt;
  const std::string_view mm = d.substr(0, 2), dd = d.substr(3, 2), yy = d.substr(6, 2);
  if (!AllDigits(mm) || !AllDigits(dd) || !AllDigits(yy)) return std::nullopt;
  if (Digits(yy) != year % 100 || !ValidDay(year, Digits(mm), Digits(dd))) return std::nullopt;
  return std::to_string(year) + "-" + std::string(mm) + "-" + std::string(dd);
}

std::optional<std::string> LedgerDate(std::string_view iso, int year) {
  if (iso.size() != 10 || iso[4] != '-' || iso[7] != '-') return std::nullopt;
  const std::string_view yyyy = iso.substr(0, 4), mm = iso.substr(5, 2), dd = iso.substr(8, 2);
  if (!AllDigits(yyyy) || !AllDigits(mm) || !AllDigits(dd)) return std::nullopt;
  if (Digits(yyyy) != year || !ValidDay(year, Digits(mm), Digits(dd))) return std::nullopt;
  return std::string(mm) + "-" + std::string(dd) + "-" + TwoDigits(year % 100);
}

std::optional<std::string> CategoryNameOf(std::span<const CategoryRecord> categories,
                                          const FixedText<kCodeWidth>& code) {
  for (const CategoryRecord& c : categories)
    if (c.code == code) return c.name.trimmed();
  return std::nullopt;
}

std::vector<LedgerRecord> MergeInDateOrder(std::span<const LedgerRecord> ledger,
                                           std::span<const LedgerRecord> additions) {
  // Inserting the additions one by one, the last first, at the first entry
  // whose key is not greater: an addition goes in front of the entry of the
  // old ledger where InsertInOrderFile puts it, and additions meeting at one
  // place stand by key, highest first, equal ones in their order. So the
  // place in the old ledger is found once per addition, by binary search on
  // the running minimum of its keys (the first key <= k is the first place
  // where that minimum is <= k).
  const std::vector<double> keys = SortKeys(ledger);
  std::vector<double> runningMin(keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i)
    runningMin[i] = i == 0 ? keys[i] : std::min(runningMin[i - 1], keys[i]);

  struct Addition {
    double key;
    std::size_t index;
  };
  std::vector<Addition> order;
  order.reserve(additions.size());
  for (std::size_t i = 0; i < additions.size(); ++i)
    order.push_back({LedgerSortKey(additions[i]), i});
  std::stable_sort(order.begin(), order.end(),
                   [](const Addition& a, const Addition& b) { return a.key > b.key; });

  std::vector<LedgerRecord> merged;
  merged.reserve(ledger.size() + additions.size());
  std::size_t next = 0;
  for (const Addition& a : order) {
    const auto place = std::partition_point(runningMin.begin(), runningMin.end(),
                                            [&](double m) { return m > a.key; });
    const auto at = static_cast<std::size_t>(place - runningMin.begin());
    while (next < at) merged.push_back(ledger[next++]);
    merged.push_back(additions[a.index]);
  }
  while (next < ledger.size()) merged.push_back(ledger[next++]);
  return merged;
}

}  // namespace coinspring
