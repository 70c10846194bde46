// QIF statements (!Type:Bank, !Type:Cash, !Type:CCard): each record (D, T or
// U, P, M, L, ending with ^) becomes a StatementRow. The date's form
// (M/D/Y, M/D'YY, D/M/Y) comes from the rules' date-format, else from the
// file when its dates leave no doubt; L names the category, and a transfer
// ("[Account]") has none unless a rule gives one. A split transaction (S
// category, E memo, $ amount per split) becomes one row per split, its memo
// after the payee in the note; splits that do not add up to T are a bad row.
#pragma once

#include <string>
#include <string_view>

#include "import/csv_rules.h"
#include "import/statement_csv.h"

namespace coinspring {

bool LooksLikeQif(std::string_view text);

// With `rules`, their if blocks see %description, %payee, %memo and
// %category.
StatementRead ReadStatementQif(std::string_view text, const std::string& name,
                               const CsvRules* rules);

}  // namespace coinspring
