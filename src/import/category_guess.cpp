#include "import/category_guess.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/case_fold.h"
#include "platform/transliteration.h"

namespace coinspring {

namespace {

// Laplace's smoothing of the share of a category's entries that hold a word:
// a word a category never had keeps a small chance there.
constexpr double kSmoothing = 0.5;
// Two categories whose chances differ by less than this are a tie: the notes
// do not tell them apart.
constexpr double kTie = 1e-9;

}  // namespace

CategoryGuesser::CategoryGuesser(std::span<const LedgerRecord> history, CodePage page)
    : page_(page) {
  const CaseTables& cases = CaseTablesOf(page);
  for (std::size_t b = 0; b < 256; ++b)
    if (IsLetterOrDigit(page, static_cast<std::uint8_t>(b)))
      fold_[b] = cases.upper[b] != 0 ? cases.upper[b] : static_cast<std::uint8_t>(b);

  std::map<std::string, std::size_t> places;  // code -> its place, in code order
  for (const LedgerRecord& entry : history) places.emplace(entry.code.str(), 0);
  std::size_t place = 0;
  for (auto& [code, at] : places) {
    at = place++;
    categories_.push_back({FixedText<kCodeWidth>(code), 0});
  }
  for (const LedgerRecord& entry : history) {
    const auto words = Words(entry.note.view());
    if (words.empty()) continue;
    const std::size_t at = places.at(entry.code.str());
    ++categories_[at].entries;
    ++entries_;
    for (const auto& [word, weight] : words) {
      auto& counts = wordEntries_[word];
      if (!counts.empty() && counts.back().first == at)
        ++counts.back().second;
      else if (auto it = std::find_if(counts.begin(), counts.end(),
                                      [&](const auto& c) { return c.first == at; });
               it != counts.end())
        ++it->second;
      else
        counts.emplace_back(at, 1);
    }
  }
}

std::vector<std::pair<std::string, double>> CategoryGuesser::Words(
    std::string_view codePageNote) const {
  std::vector<std::pair<std::string, double>> words;
  std::string word;
  bool digit = false;
  auto take = [&] {
    // A word with a digit is a reference, a date or a card's number, which
    // no two payments share; a single letter says nothing; two letters (a
    // country, "GMBH"'s "CO") say little.
    if (!digit && word.size() >= 2 &&
        std::none_of(words.begin(), words.end(), [&](const auto& w) { return w.first == word; }))
      words.emplace_back(word, word.size() == 2 ? 0.5 : 1.0);
    word.clear();
    digit = false;
  };
  for (char c : codePageNote) {
    const std::uint8_t folded = fold_[static_cast<std::uint8_t>(c)];
    if (folded == 0) {
      take();
      continue;
    }
    if (folded >= '0' && folded <= '9') digit = true;
    word += static_cast<char>(folded);
  }
  take();
  return words;
}

std::optional<FixedText<kCodeWidth>> CategoryGuesser::Guess(std::string_view note,
                                                            double* score) const {
  if (score) *score = 0;
  // The statement's note as the entries hold theirs: in the code page, a
  // control character a blank.
  std::string plain(note);
  for (char& c : plain)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
  bool spelt = false;
  const StrictCp437 text = FromUtf8Nearest(page_, plain, spelt);
  if (text.fault != TextFault::None || entries_ == 0) return std::nullopt;

  // The log of each category's chance: its share of the entries, times, for
  // each known word of the note, the share of its entries that hold it.
  const std::size_t n = categories_.size();
  std::vector<double> chance(n);
  std::vector<std::uint8_t> seen(n, 0);  // holds a word of the note
  for (std::size_t i = 0; i < n; ++i)
    chance[i] = categories_[i].entries == 0
                    ? -INFINITY
                    : std::log(static_cast<double>(categories_[i].entries) / entries_);
  bool known = false;
  std::vector<int> counts(n);
  for (const auto& [word, weight] : Words(text.text)) {
    const auto it = wordEntries_.find(word);
    if (it == wordEntries_.end()) continue;
    known = true;
    std::fill(counts.begin(), counts.end(), 0);
    for (const auto& [at, count] : it->second) {
      counts[at] = count;
      seen[at] = 1;
    }
    for (std::size_t i = 0; i < n; ++i) {
      if (categories_[i].entries == 0) continue;
      chance[i] +=
          weight * std::log((counts[i] + kSmoothing) / (categories_[i].entries + 2 * kSmoothing));
    }
  }
  if (!known) return std::nullopt;

  std::size_t best = n, second = n;
  for (std::size_t i = 0; i < n; ++i) {
    if (!std::isfinite(chance[i])) continue;
    if (best == n || chance[i] > chance[best]) {
      second = best;
      best = i;
    } else if (second == n || chance[i] > chance[second]) {
      second = i;
    }
  }
  double total = 0;
  for (std::size_t i = 0; i < n; ++i)
    if (std::isfinite(chance[i])) total += std::exp(chance[i] - chance[best]);
  if (score) *score = 1.0 / total;
  // Evidence is a word the category's own notes hold; a tie is none.
  if (!seen[best]) return std::nullopt;
  if (second != n && chance[best] - chance[second] < kTie) return std::nullopt;
  return categories_[best].code;
}

}  // namespace coinspring
