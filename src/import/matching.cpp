#include "import/matching.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>

#include "ledger/date_order.h"
#include "ledger/record_file.h"
#include "platform/text_basics.h"

namespace coinspring {

namespace {

// The records already there by their stored bytes (equal records are
// equal bytes), each distinct one with how many times it is held. A
// statement takes from what is held without using it up for the next
// statement: each counts with its own multiplicity.
class HeldRecords {
 public:
  explicit HeldRecords(std::span<const LedgerRecord> ledger) {
    counts_.reserve(ledger.size());
    for (const LedgerRecord& r : ledger) Add(r);
  }

  // One more record held equal to `r`.
  void Add(const LedgerRecord& r) { ++counts_[KeyOf(r)].held; }

  // Takes one held record equal to `r` for the statement being read; false
  // when it has taken all there are.
  bool Take(const LedgerRecord& r) {
    const auto found = counts_.find(KeyOf(r));
    if (found == counts_.end() || found->second.taken == found->second.held) return false;
    if (found->second.taken++ == 0) touched_.push_back(&found->second);
    return true;
  }

  // The next statement takes from all that is held again.
  void NextStatement() {
    for (Count* count : touched_) count->taken = 0;
    touched_.clear();
  }

 private:
  struct Count {
    int held = 0;
    int taken = 0;  // by the statement being read
  };

  static std::string KeyOf(const LedgerRecord& r) {
    const LedgerBytes bytes = PackLedger(r);
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }

  std::unordered_map<std::string, Count> counts_;
  std::vector<Count*> touched_;  // the counts it has taken from
};

// The day number of a record's date in `year`, or nothing for a date that
// is no day.
std::optional<int> DayOf(const LedgerRecord& r, int year) {
  const std::string_view d = r.date.view();
  auto two = [&](std::size_t at) {
    return d.size() >= at + 2 && AllDigits(d.substr(at, 2)) ? DigitsValue(d.substr(at, 2)) : -1;
  };
  const int month = two(0), day = two(3);
  if (month < 1 || day < 1) return std::nullopt;
  const std::chrono::year_month_day ymd{std::chrono::year(year),
                                        std::chrono::month(static_cast<unsigned>(month)),
                                        std::chrono::day(static_cast<unsigned>(day))};
  if (!ymd.ok()) return std::nullopt;
  return static_cast<int>(std::chrono::sys_days(ymd).time_since_epoch().count());
}

// The ledger's entries by code, amount and day, each taken at most once by
// a row of the call: the candidates a row may be typed as.
class TypedEntries {
 public:
  TypedEntries(std::span<const LedgerRecord> ledger, int year) : ledger_(ledger), year_(year) {
    taken_.assign(ledger.size(), 0);
    for (std::size_t i = 0; i < ledger.size(); ++i)
      if (const std::optional<int> day = DayOf(ledger[i], year))
        byKey_[Key(ledger[i], *day)].push_back(static_cast<std::uint32_t>(i));
  }

  // An untaken entry equal to `r` is taken by it.
  void TakeEqual(const LedgerRecord& r) {
    if (const std::optional<int> day = DayOf(r, year_))
      Take(r, *day, [&](const LedgerRecord& e) { return e == r; });
  }

  // The untaken entry of r's code and amount dated `offset` days from it,
  // taken; nothing when there is none.
  std::optional<LedgerRecord> TakeNear(const LedgerRecord& r, int offset) {
    const std::optional<int> day = DayOf(r, year_);
    if (!day) return std::nullopt;
    return Take(r, *day + offset, [](const LedgerRecord&) { return true; });
  }

 private:
  static std::string Key(const LedgerRecord& r, int day) {
    std::string key(r.code.view());
    key.append(reinterpret_cast<const char*>(&r.amount), sizeof r.amount);
    key.append(reinterpret_cast<const char*>(&day), sizeof day);
    return key;
  }

  template <typename Fits>
  std::optional<LedgerRecord> Take(const LedgerRecord& r, int day, Fits fits) {
    const auto found = byKey_.find(Key(r, day));
    if (found == byKey_.end()) return std::nullopt;
    for (const std::uint32_t i : found->second)
      if (!taken_[i] && fits(ledger_[i])) {
        taken_[i] = 1;
        return ledger_[i];
      }
    return std::nullopt;
  }

  std::span<const LedgerRecord> ledger_;
  int year_;
  std::vector<std::uint8_t> taken_;
  std::unordered_map<std::string, std::vector<std::uint32_t>> byKey_;
};

}  // namespace

std::vector<LedgerRecord> AddOnce(std::span<const LedgerRecord> ledger,
                                  std::span<const LedgerRecord> incoming,
                                  std::span<const int> statementOf, int& added, int& skipped,
                                  std::vector<LedgerRecord>* fresh, const TypedMatching* typed,
                                  std::vector<std::size_t>* freshRows) {
  if (!statementOf.empty() && statementOf.size() != incoming.size())
    throw std::logic_error("AddOnce needs the statement of every incoming entry");
  const bool matching = typed != nullptr && typed->days > 0;
  if (matching && !typed->mayMatch.empty() && typed->mayMatch.size() != incoming.size())
    throw std::logic_error("AddOnce needs whether every incoming entry may match");
  // Statement by statement in the order given, each row in its statement's
  // order; what one statement adds is there for the next.
  std::vector<std::size_t> order(incoming.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  if (!statementOf.empty())
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return statementOf[a] < statementOf[b]; });
  HeldRecords held(ledger);
  std::optional<TypedEntries> typedEntries;
  if (matching) typedEntries.emplace(ledger, typed->year);
  std::vector<LedgerRecord> kept;
  std::vector<LedgerRecord>& adding = fresh != nullptr ? *fresh : kept;
  adding.clear();
  adding.reserve(incoming.size());
  if (freshRows != nullptr) freshRows->clear();
  added = skipped = 0;
  std::vector<std::size_t> open;         // rows of the statement no equal entry took
  std::vector<std::uint8_t> matched;     // of each open row
  std::vector<LedgerRecord> typedFound;  // the entry of each matched open row
  for (std::size_t begin = 0; begin < order.size();) {
    std::size_t end = begin + 1;
    while (end < order.size() && !statementOf.empty() &&
           statementOf[order[end]] == statementOf[order[begin]])
      ++end;
    if (statementOf.empty()) end = order.size();
    open.clear();
    for (std::size_t k = begin; k < end; ++k) {
      const LedgerRecord& row = incoming[order[k]];
      if (held.Take(row)) {
        ++skipped;
        if (matching) typedEntries->TakeEqual(row);
      } else {
        open.push_back(order[k]);
      }
    }
    matched.assign(open.size(), 0);
    typedFound.assign(open.size(), LedgerRecord{});
    // The nearest first: every row at distance 0, then 1 (earlier date
    // before later), and so on.
    for (int distance = 0; matching && distance <= typed->days; ++distance)
      for (std::size_t j = 0; j < open.size(); ++j) {
        if (matched[j] || (!typed->mayMatch.empty() && !typed->mayMatch[open[j]])) continue;
        for (const int offset : {-distance, distance}) {
          if (std::optional<LedgerRecord> entry =
                  typedEntries->TakeNear(incoming[open[j]], offset)) {
            matched[j] = 1;
            typedFound[j] = *entry;
            break;
          }
          if (distance == 0) break;
        }
      }
    const std::size_t statementStart = adding.size();
    for (std::size_t j = 0; j < open.size(); ++j) {
      if (matched[j]) {
        if (typed->matches != nullptr)
          typed->matches->push_back({typedFound[j], incoming[open[j]]});
      } else {
        adding.push_back(incoming[open[j]]);
        if (freshRows != nullptr) freshRows->push_back(open[j]);
        ++added;
      }
    }
    // What this statement brought is held for the next: the rows added and
    // the rows matched, each once.
    if (end < order.size()) {
      for (std::size_t j = statementStart; j < adding.size(); ++j) held.Add(adding[j]);
      for (std::size_t j = 0; j < open.size(); ++j)
        if (matched[j]) held.Add(incoming[open[j]]);
      held.NextStatement();
    }
    begin = end;
  }
  return MergeInDateOrder(ledger, adding);
}

}  // namespace coinspring
