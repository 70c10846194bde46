// Adding a category, changing one's name and code (with the year's entries
// moving to the new code), and the code order of the category file. Every
// change rewrites a file whole through the store's atomic rewrite; a file
// that cannot be written is told in the failure box and stays as it was.
#pragma once

#include <string>

#include "session.h"

namespace coinspring {

// Asks for a name and a two-letter code and adds the category in code order.
// The dialog cannot be abandoned: whatever ends a field, its text is taken.
// False when a failure box was shown instead (nothing was added).
bool AddCategory(Session& s);

// Lets the user point at a category, edit its name and code, and moves the
// year's entries from the old code to the new one. Both files change, or
// (after a failure) neither; an interruption is completed at the next start.
void EditCategory(Session& s);

// Gives the year's entries of oldCode (exact bytes) the code newCode in one
// rewrite of the ledger, with the messages in the panel at column 62:
// "not found..." with oldCode and oldName when no entry has it, otherwise
// the count, "entries found...", "Please wait..." and "Done!". newName is
// not used. Throws StoreError when the ledger cannot be read or written.
void RecodeEntries(Session& s, const std::string& oldName, const std::string& oldCode,
                   const std::string& newName, const std::string& newCode);

// Puts the category file into code order with one rewrite (none when it is
// in order already). Throws StoreError.
void SortCategories(Session& s);

}  // namespace coinspring
