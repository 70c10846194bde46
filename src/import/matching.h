// Matching a statement's entries against a year's ledger: each entry once
// (what the ledger or an earlier statement of the call holds is not added
// again), and a row taken for the entry typed by hand that it is.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "ledger/records.h"

namespace coinspring {

// A statement's row taken for an entry of the ledger typed by hand: the
// entry stays as it is, the row is not added.
struct TypedMatch {
  LedgerRecord entry;  // the ledger's
  LedgerRecord row;    // the statement's, as it would have gone in
};

// The ledger with `incoming` added where it holds no equal entry (same date,
// code, amount and note, counted with multiplicity): those go in at their
// places in date order, equal keys in their order. `statementOf` gives the
// statement of each incoming entry (its place among the files of the call;
// empty: all of one): a statement's entry is there already when the ledger
// or an earlier statement of the call holds it, so a statement named twice,
// or two that overlap, add each entry once, while equal entries of one
// statement all go in. `skipped` counts the others; `fresh`, when given,
// gets the entries added, statement by statement in their order, and
// `freshRows`, when given, the place in `incoming` of each.
//
// With `typed`, a row of a statement that no equal entry takes is an entry
// of the ledger typed by hand when that entry has its code and amount, is
// dated at most `typed->days` days from it and is taken by no other row of
// the call (neither equal nor so matched): it is not added, and the pair
// goes to `typed->matches`. The nearest date wins (the earlier of two at
// one distance, the earlier row of two); the rows of each statement equal
// to entries are taken first. A matched row counts for the later
// statements as if added, so a statement named twice matches once.
struct TypedMatching {
  int year = 0;                            // of the ledger: the dates' year
  int days = 0;                            // the window; 0: no matching
  std::span<const std::uint8_t> mayMatch;  // per incoming entry (empty: all may)
  std::vector<TypedMatch>* matches = nullptr;
};
std::vector<LedgerRecord> AddOnce(std::span<const LedgerRecord> ledger,
                                  std::span<const LedgerRecord> incoming,
                                  std::span<const int> statementOf, int& added, int& skipped,
                                  std::vector<LedgerRecord>* fresh = nullptr,
                                  const TypedMatching* typed = nullptr,
                                  std::vector<std::size_t>* freshRows = nullptr);

}  // namespace coinspring
