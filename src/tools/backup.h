// F7: a copy of every data file (".dat") and macro file (".mcr") of the data
// directory on a drive that the user names with one key. There is no
// restore: the copies are ordinary files.
#pragma once

#include <filesystem>

#include "ledger/file_ops.h"
#include "platform/drives.h"
#include "session.h"

namespace coinspring {

// Asks for the drive letter (Esc or any key that is no letter leaves with
// nothing copied), then copies the ".dat" files and then the ".mcr" files
// (either case of the extension) to the drive's folder, and then
// COINSPRING.INI when the data directory has one, printing what a copy
// command prints: each file's name, a failure's standard text, the number of
// files copied. Each file is written whole to a new work file of its own on
// the target before it takes the name of the copy there, so whatever stood
// under that name (an older copy, a link planted in a shared folder) is
// replaced and never written through. A copy is private to the user (0600,
// or the source's bits where those are stricter). While the copies go in,
// the drive's folder is locked as a data directory is (unless this run holds
// it already: the data directory or a folder its files link into); a folder
// that another coinspring or cwl holds is a "Sharing violation", and nothing
// goes into it. The last line is "Done!" with the number of copies and the
// folder they went to only when every file found was copied; else "Not
// done!" with what was; the caller repaints.
void BackupToFloppy(Session& s);

// The same with the drive letters looked up in `env`.
void BackupToFloppy(Session& s, const Environment& env);

// One backup copy: the source's bytes go to a new work file beside the
// target, which is fsynced and then renamed over the target's name, and the
// folder is synced. Whatever stood under that name (an older copy, a link,
// a link to nowhere) is replaced by the copy; nothing is written through it.
// On a failure before the rename the work file is removed and the older
// copy stays as it was. The copy is private to the user: 0600, or the
// source's bits where those are stricter. Throws StoreError with the
// system's errno (StoreFailure::NotDurable when only the folder's sync
// after the rename failed).
void WriteBackupCopy(FileOps& files, const std::filesystem::path& source,
                     const std::filesystem::path& target);

}  // namespace coinspring
