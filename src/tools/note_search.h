// F6: the notes of the year's entries searched for a word or the beginning
// of one. Each entry found is shown on a card: Enter goes on to the next,
// F3 edits it, Esc ends the search.
#pragma once

#include <string_view>

#include "platform/case_fold.h"
#include "platform/cp437.h"
#include "session.h"

namespace coinspring {

// Whether the search text begins a blank-separated word of the note, from
// the word's first or its second character, letters compared without regard
// to case in the code page of `fold` (Ä and ä alike, as A and a). The note
// is scanned on its own: its first word starts at its first character. An
// empty text matches a note that holds a blank; a text with a blank inside
// matches nothing.
bool NoteMatches(std::string_view note, std::string_view searchText, const CaseTables& fold);
inline bool NoteMatches(std::string_view note, std::string_view searchText, CodePage page) {
  return NoteMatches(note, searchText, CaseTablesOf(page));
}

// Asks for the search text (the last one, upper case, offered again; kept in
// s.searchText without the blanks around it) and scans the ledger in use
// from its first entry. Esc pressed during the scan ends it before the next
// entry. Returns when the last entry was looked at; the caller repaints.
void FindInNotes(Session& s);

}  // namespace coinspring
