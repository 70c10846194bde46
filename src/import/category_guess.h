// A category guessed for a statement's row from the notes of the entries the
// user has placed before: a naive Bayes over the words of the notes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ledger/fixed_text.h"
#include "ledger/records.h"
#include "platform/cp437.h"

namespace coinspring {

// Guesses a category for a statement's note from the notes of the user's entries.
class CategoryGuesser {
 public:
  // `history`: entries of the year in use and the year before (code page bytes).
  CategoryGuesser(std::span<const LedgerRecord> history, CodePage page);
  // The code guessed for `note` (UTF-8 as the statement has it), with nothing
  // when there is no evidence; `score` (optional) gets a confidence in [0,1].
  std::optional<FixedText<kCodeWidth>> Guess(std::string_view note, double* score = nullptr) const;

 private:
  struct Category {
    FixedText<kCodeWidth> code;
    int entries = 0;  // of the history
  };
  // The words of a note in code page bytes, folded to capitals, each once,
  // with the weight it carries.
  std::vector<std::pair<std::string, double>> Words(std::string_view codePageNote) const;

  CodePage page_;
  std::array<std::uint8_t, 256> fold_{};  // a word's byte in capitals; 0: no word's byte
  std::vector<Category> categories_;      // ascending code order
  // Per word, the number of entries of each category whose note holds it
  // (by the category's place), for the categories that have it.
  std::unordered_map<std::string, std::vector<std::pair<std::size_t, int>>> wordEntries_;
  int entries_ = 0;  // of the history, with words
};

}  // namespace coinspring
