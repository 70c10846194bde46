// COINSPRING.INI, the conventions of the books in their data directory: plain
// text, one "key = value" a line, "#" starting a comment (a line of its own
// or the end of a key's line), blank lines skipped, a line end of LF or
// CR LF. The keys, in any case, are codepage (437 or 858), dates (MDY or DMY)
// and decimal-mark (. or ,). A missing file, or a key it does not hold,
// leaves the default; an unknown key, a value that names nothing, a key set
// twice or a line that is no "key = value" is an error naming the file and
// the line, never passed over.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "ledger/books_files.h"
#include "ledger/conventions.h"
#include "ledger/file_ops.h"

namespace coinspring {

// The work file its rewrite goes through, beside it.
inline constexpr std::string_view kConventionsWorkFile = "tempini.$$$";

// What the text of a conventions file sets. `name` is the file's name for
// the messages: ConventionsError "COINSPRING.INI line 3: unknown key
// "date" (the keys are codepage, dates and decimal-mark)".
ConventionsSettings ParseConventionsText(std::string_view text, std::string_view name);

// The text `current` (a file's, or empty for a new one) holding the
// conventions `c`: each key's line has its value rewritten in place (its
// spacing, comment and line end kept), every other line is kept as it is,
// and the keys it lacks are added at its end. A new file starts with a
// comment that says what the keys mean. Throws ConventionsError when
// `current` does not read (ParseConventionsText), so that nothing of a
// file the user is editing is lost.
std::string ConventionsFileText(std::string_view current, const Conventions& c,
                                std::string_view name);

// The settings of the file `file` (kConventionsFileName in the data
// directory); a missing file sets nothing. Errors name the file by its
// file name. A file that cannot be read throws StoreError.
ConventionsSettings ReadConventionsFile(FileOps& files, const std::filesystem::path& file);

// Writes `c` to the file `file` as ConventionsFileText does, through the
// durable rewrite of every data file (kConventionsWorkFile, fsync, rename,
// fsync of the folder). Throws ConventionsError (the file as it stands does
// not read; nothing written) or StoreError.
void WriteConventionsFile(FileOps& files, const std::filesystem::path& file, const Conventions& c);

}  // namespace coinspring
