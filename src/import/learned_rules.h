// Rules learned from the user's choices, written into an hledger rules file.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "ledger/file_ops.h"

namespace coinspring {

// Adds to the rules file (made when missing) an if block that places rows whose description
// holds `payee` in account `account` (e.g. "expenses:Groceries"), in hledger's syntax, so the
// next statement of that bank places the row itself and hledger reads the same file.
// Durable (the rewrite of src/ledger through FileOps); throws StoreError.
void AppendLearnedRule(FileOps& files, const std::filesystem::path& rulesFile,
                       std::string_view payee, std::string_view account);

// `text` as a regular expression that matches it literally: every character
// with a meaning in an extended regular expression escaped.
std::string LiteralPattern(std::string_view text);

}  // namespace coinspring
