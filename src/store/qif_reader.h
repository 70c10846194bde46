// QIF statements (!Type:Bank, !Type:Cash, !Type:CCard): each record (D, T or
// U, P, M, L, ending with ^) becomes a StatementRow. The date's form
// (M/D/Y, M/D'YY, D/M/Y) comes from the rules' date-format, else from the
// file when its dates leave no doubt; L names the category, and a transfer
// ("[Account]") has none unless a rule gives one.
#pragma once

#include <string>
#include <string_view>

#include "store/csv_rules.h"
#include "store/statement_csv.h"

namespace coinspring {

bool LooksLikeQif(std::string_view text);

// With `rules`, their if blocks see %description, %payee, %memo and
// %category.
StatementRead ReadStatementQif(std::string_view text, const std::string& name,
                               const CsvRules* rules);

}  // namespace coinspring
