// F7: a copy of every data file (".dat") and macro file (".mcr") of the data
// directory on a drive that the user names with one key. There is no
// restore: the copies are ordinary files.
#pragma once

#include "platform/drives.h"
#include "session.h"

namespace coinspring {

// Asks for the drive letter (Esc or any key that is no letter leaves with
// nothing copied), then copies the ".dat" files and then the ".mcr" files
// (either case of the extension) to the drive's folder, printing what a copy
// command prints: each file's name, a failure's standard text, the number of
// files copied. Each file is written whole to a new work file of its own on
// the target before it takes the name of the copy there, so whatever stood
// under that name (an older copy, a link planted in a shared folder) is
// replaced and never written through. A copy is private to the user (0600,
// or the source's bits where those are stricter). "Done!" follows in every
// case; the caller repaints.
void BackupToFloppy(Session& s);

// The same with the drive letters looked up in `env`.
void BackupToFloppy(Session& s, const Environment& env);

}  // namespace coinspring
