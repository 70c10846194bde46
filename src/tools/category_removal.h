// Removing a category and, behind two questions, the year's entries of its
// code. Each file is rewritten whole through the store's atomic rewrite; one
// that cannot be written is told in the failure box and stays as it was.
#pragma once

#include <string>

#include "session.h"

namespace coinspring {

// Lets the user point at a category and removes it from the category file at
// once; then offers to remove its entries ("records? (y/N)", then "ARE YOU
// SURE? (y/N)"; only y or Y goes on).
void RemoveCategory(Session& s);

// Removes the year's entries whose code is exactly `code` (case and blanks
// count) in one rewrite of the ledger, with the messages at column 62 from
// row 18: the count, "entries found", "Please wait...", "Done!"; or code,
// name and "not found..." when no entry has the code. A failure is told in
// the failure box and the ledger stays as it was.
void RemoveCategoryEntries(Session& s, const std::string& name, const std::string& code);

}  // namespace coinspring
