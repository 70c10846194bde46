// The durable rewrite: the one way a file of the books (or a report) is
// replaced, through a work file renamed over it and synced, so that a crash
// leaves the old bytes or the new ones, never neither. Failures are
// StoreErrors (ledger/store_error.h).
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "ledger/file_ops.h"
#include "ledger/store_error.h"

namespace coinspring {

// The most records a file can hold (record numbers are 16-bit). Readers use
// only records 1 .. kMaxRecordCount of a longer file.
inline constexpr int kMaxRecordCount = 32767;

// The permission bits a file the program creates is opened with (a data
// file, a work file, a copy): a ledger is private, and the umask can only
// narrow this. A rewrite keeps the bits of the file it replaces.
inline constexpr mode_t kNewFileMode = 0600;

// A rewrite of a file longer than kMaxRecordCount records is refused, so
// that the records beyond (which no reader sees) are not lost.
inline constexpr std::string_view kTooManyRecords = "File has more than 32767 records";
// A write that would make a file longer than kMaxRecordCount records.
inline constexpr std::string_view kFileFull = "File is full (32767 records)";
// A data file whose length is not a whole number of records is kept under
// its name plus this before its first rewrite ("2026CWL.DAT.damaged", then
// "2026CWL.DAT.damaged.2", ... so that no kept copy is overwritten).
inline constexpr std::string_view kDamagedCopySuffix = ".damaged";

// A work file's name with `unique` before its ".$$$" ending:
// ("temptext.$$$", "4f2a9c") -> "temptext.4f2a9c.$$$". A name without that
// ending gets ".<unique>.$$$" added, so the result is always a work file's.
std::string UniqueWorkFileName(std::string_view name, std::string_view unique);

// Six lower-case hex digits, fresh from the system's random source.
std::string NewUniquePart();

// Removes `name` (a note of a change) from the data directory durably: the
// directory is synced after. No such file is no failure. Throws StoreError
// naming the note.
void RemoveNoteDurably(FileOps& files, const std::filesystem::path& dataDir, std::string_view name);

// Whether a name a note gives is a plain file name: nothing of it climbs
// out of its folder.
bool IsPlainFileName(std::string_view name);

// How a rewrite names its work file.
enum class WorkFileNaming {
  // `workFileName` itself where the file lies in the folder that names it
  // (the data directory, which the lock keeps to one run: a left-over of
  // that name is this program's and is discarded first). Beside the target
  // of a link into another folder, which other books may share, the name
  // gets a unique part (UniqueWorkFileName), as with kUnique.
  kFixedInDataDirectory,
  // Always `workFileName` with a unique part, created exclusively; a name
  // that is taken is passed over for another, and no file but the one this
  // call made is ever removed. For files outside the books (a report).
  kUnique,
};

// An empty path is the current directory; the path to give a system call.
std::filesystem::path OrHere(const std::filesystem::path& path);

// Whether two directories are one: the same path once normal, or the same
// device and inode (an empty path is the current directory).
bool SameDirectory(FileOps& files, const std::filesystem::path& a, const std::filesystem::path& b);

// The file a path names once symbolic links (a chain too) are followed; a
// missing file at the end of a dangling link is returned as it is, since a
// rewrite creates it there. A loop of links is a StoreError (ELOOP).
std::filesystem::path ResolveLinks(FileOps& files, const std::filesystem::path& path);

// The one way a data file is rewritten. `target` is resolved through
// symbolic links to the file itself. When that exists it must be a regular
// file (else kAccessError) that may be written: one without any write
// permission bit is read-only even to root ("Permission denied"). Then
// `content` goes to a work file in the directory of that file, named as
// `naming` says, which takes the owner and group (best effort) and the
// permission bits of the old file, is written, fsynced, closed and renamed
// over the file; then the directory is synced. On a failure up to the
// rename, the work file is removed, the file keeps its old bytes and
// StoreError (StoreFailure::Refused) is thrown. A failing directory sync
// after the rename is reported too, as StoreFailure::NotDurable with its
// errno: the file then holds the new content but it may not survive a
// crash. While the work file is there, an interrupt (platform/
// interrupt_cleanup.h) deletes it.
void ReplaceFileAtomically(FileOps& files, const std::filesystem::path& target,
                           std::span<const std::uint8_t> content, std::string_view workFileName,
                           WorkFileNaming naming = WorkFileNaming::kFixedInDataDirectory);

// ReplaceFileAtomically for a file of records of `recordLength` bytes, with
// two more guards: an existing file longer than kMaxRecordCount records is
// not rewritten (kTooManyRecords, StoreFailure::Damaged), nor is content of
// more records (kFileFull); an existing file whose length is not a whole number of
// records is first copied, durably, to its name plus kDamagedCopySuffix.
void ReplaceRecordFile(FileOps& files, const std::filesystem::path& target,
                       std::span<const std::uint8_t> content, std::size_t recordLength,
                       std::string_view workFileName);

// Copies `file` byte for byte to a new damaged copy beside it (its name plus
// kDamagedCopySuffix, then ".2", ... : an earlier copy is never
// overwritten), durably: file and directory synced, before the file is
// changed. On failure nothing of the copy stays.
void KeepDamagedCopy(FileOps& files, const std::filesystem::path& file);

}  // namespace coinspring
