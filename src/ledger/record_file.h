// Record files on disk. Every call opens the file, does its work and closes
// it again; nothing is cached, so each call sees what the previous one wrote.
// Every call reaches the system through `files` (SystemFileOps() in the
// program). Failures come back as StoreError: its errnum() and kind() say
// what failed and what it left behind, its what() is the short standard
// failure text a message box shows.
//
// Data files are opened without blocking and only regular files are taken:
// a directory, FIFO, device or socket of a data file's name is a StoreError
// with kAccessError naming that file. A data file that is a symbolic link
// (also a chain of links) is read and rewritten through the link: a rewrite
// replaces the file the link points to and the link stays.
//
// Readers never create a file: a missing file, and a dangling link, read as
// empty and leave nothing behind. A write (and EnsureFile, for a screen that
// wants the file to be there) creates a missing file, at the end of a
// dangling link too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "ledger/currency.h"
#include "ledger/file_ops.h"
#include "ledger/records.h"

namespace coinspring {

// The most records a file can hold (record numbers are 16-bit). Readers use
// only records 1 .. kMaxRecordCount of a longer file.
inline constexpr int kMaxRecordCount = 32767;

// The permission bits a file the program creates is opened with (a data
// file, a work file, a copy): a ledger is private, and the umask can only
// narrow this. A rewrite keeps the bits of the file it replaces.
inline constexpr mode_t kNewFileMode = 0600;

inline constexpr std::string_view kTotalOutOfRange = "Total out of range";
// A data file that is not a regular file (directory, FIFO, device, socket).
inline constexpr std::string_view kAccessError = "Path/File access error";
// A rewrite of a file longer than kMaxRecordCount records is refused, so
// that the records beyond (which no reader sees) are not lost.
inline constexpr std::string_view kTooManyRecords = "File has more than 32767 records";
// A write that would make a file longer than kMaxRecordCount records.
inline constexpr std::string_view kFileFull = "File is full (32767 records)";
// A data file whose length is not a whole number of records is kept under
// its name plus this before its first rewrite ("2026CWL.DAT.damaged", then
// "2026CWL.DAT.damaged.2", ... so that no kept copy is overwritten).
inline constexpr std::string_view kDamagedCopySuffix = ".damaged";

// What a failed store operation left behind, for a caller that must know
// more than the text.
enum class StoreFailure {
  Refused,     // nothing was changed
  NotDurable,  // changed, but not confirmed durable (a sync after the change failed)
  Damaged,     // a file whose bytes make no sense (too many records, a sum out of range, ...)
};

// The standard text of a failure `errnum`: ENOENT -> "File not found", or
// "Path not found" when `folderMissing` (the directory of the file did not
// exist); ENOTDIR -> "Path not found"; EACCES/EPERM -> "Permission denied";
// EROFS -> "Disk write-protected"; ENOSPC/EDQUOT -> "Disk full"; EIO ->
// "Device I/O error"; EMFILE/ENFILE -> "Too many files"; EISDIR, ENXIO,
// ENODEV, ELOOP -> "Path/File access error"; anything else strerror's text.
std::string FailureText(int errnum, bool folderMissing = false);

class StoreError : public std::runtime_error {
 public:
  // A system call failed with `errnum` while working on `path`; what() is
  // FailureText(errnum, folderMissing).
  StoreError(std::filesystem::path path, int errnum, StoreFailure kind = StoreFailure::Refused,
             bool folderMissing = false);
  // A failure that is no system call's (errnum() 0), told by `text`.
  StoreError(std::filesystem::path path, const std::string& text,
             StoreFailure kind = StoreFailure::Refused);
  // The failure `cause` (text, errnum, kind), reported for `path`.
  StoreError(std::filesystem::path path, const StoreError& cause);

  // The file the failed operation was working on.
  const std::filesystem::path& path() const noexcept { return path_; }
  // The system's errno; 0 when the failure is not a system call's.
  int errnum() const noexcept { return errnum_; }
  StoreFailure kind() const noexcept { return kind_; }
  // For ENOENT: the directory of the file did not exist either.
  bool folderMissing() const noexcept { return folderMissing_; }

 private:
  std::filesystem::path path_;
  int errnum_ = 0;
  StoreFailure kind_ = StoreFailure::Refused;
  bool folderMissing_ = false;
};

// Whether `errnum` is ENOENT while the directory of `path` does not exist
// (or is no directory). Looked up when the failure happens, so that its text
// can be made later without the disk.
bool FolderMissing(FileOps& files, int errnum, const std::filesystem::path& path);

// The StoreError of failure `errnum` while working on `path`.
StoreError SystemFailure(FileOps& files, const std::filesystem::path& path, int errnum,
                         StoreFailure kind = StoreFailure::Refused);

// FailureText of `errnum` on `path`, the directory looked up now.
std::string FailureText(FileOps& files, int errnum, const std::filesystem::path& path);

// Opens or creates: a missing file (or the file a dangling link points to)
// is created empty, an existing one is left as it is. The one reader-side
// way to make a file; throws StoreError as a write does.
void EnsureFile(FileOps& files, const std::filesystem::path& file);

// Number of records: the file length divided by recordLength, rounded to the
// nearest integer, a remainder of exactly half a record rounding up. So a
// truncated last record counts when at least half of it is there. Clamped to
// kMaxRecordCount. A missing file counts 0.
int CountRecords(FileOps& files, const std::filesystem::path& file, std::size_t recordLength);

// How a record file's length divides into records, for telling the user
// about a damaged file. A missing file is of length 0.
struct RecordFileShape {
  std::uint64_t length = 0;        // bytes
  std::uint64_t wholeRecords = 0;  // length / recordLength
  std::size_t strayBytes = 0;      // length % recordLength: bytes after the last whole record
  int count = 0;                   // CountRecords: what every reader uses
  bool tooManyRecords = false;     // the rounded count exceeds kMaxRecordCount

  bool whole() const { return strayBytes == 0; }
};
RecordFileShape InspectRecordFile(FileOps& files, const std::filesystem::path& file,
                                  std::size_t recordLength);

// The records that readers take from `length` bytes of records of
// `recordLength`: the count rounded to nearest (halves up, the last record
// completed with zero bytes), at most kMaxRecordCount.
std::uint64_t ReadableRecordCount(std::uint64_t length, std::size_t recordLength);

// The whole file. A missing file reads as empty and is not created.
std::vector<std::uint8_t> ReadFileBytes(FileOps& files, const std::filesystem::path& file);

// The whole file, which must be there and be a regular file (else a
// StoreError: the system's reason, or kAccessError).
std::vector<std::uint8_t> ReadExistingFileBytes(FileOps& files, const std::filesystem::path& file);

// The reads below take a missing file as empty and create nothing; they never
// change a file's bytes. They read no record beyond kMaxRecordCount.

// Record n (1-based; n < 1 throws std::invalid_argument). Bytes beyond the
// end of the file read as zero bytes, so a record past the end (or past
// kMaxRecordCount) is the zero record (texts of zero bytes, amount 0).
LedgerRecord ReadLedgerRecord(FileOps& files, const std::filesystem::path& file, int n);
CategoryRecord ReadCategoryRecord(FileOps& files, const std::filesystem::path& file, int n);

// All records, as many as CountRecords gives; a trailing partial record that
// counts is completed with zero bytes.
std::vector<LedgerRecord> ReadLedger(FileOps& files, const std::filesystem::path& file);
// Records first..last (1-based) as far as the file has them, with one read;
// nothing when first > last (or the file is missing).
std::vector<LedgerRecord> ReadLedgerRange(FileOps& files, const std::filesystem::path& file,
                                          int first, int last);
// The records ReadLedger gives, handed to `each` in file order a part of a
// few thousand at a time, with the record number of the part's first; the
// file is opened once, and neither its bytes nor its records are all in
// memory.
void ForEachLedgerPart(FileOps& files, const std::filesystem::path& file,
                       const std::function<void(std::span<const LedgerRecord>, int first)>& each);
std::vector<CategoryRecord> ReadCategories(FileOps& files, const std::filesystem::path& file);
// The records ReadLedger or ReadCategories would give, as the bytes they
// are made from (for work on whole records without unpacking them).
std::vector<std::uint8_t> ReadRecordFileBytes(FileOps& files, const std::filesystem::path& file,
                                              std::size_t recordLength);
// Up to `most` of those records from record `first` (1-based) on, into
// `bytes` (whose memory is reused from one call to the next); returns how
// many records the file has in all.
std::uint64_t ReadRecordFilePart(FileOps& files, const std::filesystem::path& file,
                                 std::size_t recordLength, std::uint64_t first, std::size_t most,
                                 std::vector<std::uint8_t>& bytes);

// Overwrites record n (1-based) in place with one write followed by fsync;
// n = count + 1 appends. A missing file is created. Writing further past the
// end leaves zero records in between. A file without any write permission
// bit is refused ("Permission denied"), as is n > kMaxRecordCount
// (kFileFull). A write that would take up stray bytes after the last whole
// record first keeps the damaged file (kDamagedCopySuffix). A failure once
// bytes went in (the fsync too) is StoreFailure::NotDurable.
void WriteLedgerRecord(FileOps& files, const std::filesystem::path& file, int n,
                       const LedgerRecord& record);
void WriteCategoryRecord(FileOps& files, const std::filesystem::path& file, int n,
                         const CategoryRecord& record);

// Record n (1-based) as the bytes ReadLedgerRecord unpacks: zero bytes past
// the end of the file (or of a missing one), like the other reads.
LedgerBytes ReadLedgerRecordBytes(FileOps& files, const std::filesystem::path& file, int n);

// WriteLedgerRecord for a screen that read record n earlier: record n is
// read, compared with `expected` (the bytes the screen read) and overwritten
// with `record` under one open descriptor, then fsynced. When record n is
// not among the file's records any more (n beyond the count, or the file
// gone) or holds other bytes, nothing is written and the result is false.
// Refusals of the file itself are StoreErrors as with WriteLedgerRecord.
bool WriteLedgerRecordIfUnchanged(FileOps& files, const std::filesystem::path& file, int n,
                                  const LedgerBytes& expected, const LedgerRecord& record);

// Removes record n through the work file `workFileName` (ReplaceRecordFile)
// only while record n still holds `expected`; false, with nothing changed,
// when it does not.
bool RemoveLedgerRecordIfUnchanged(FileOps& files, const std::filesystem::path& file, int n,
                                   const LedgerBytes& expected, std::string_view workFileName);

// A work file's name with `unique` before its ".$$$" ending:
// ("temptext.$$$", "4f2a9c") -> "temptext.4f2a9c.$$$". A name without that
// ending gets ".<unique>.$$$" added, so the result is always a work file's.
std::string UniqueWorkFileName(std::string_view name, std::string_view unique);

// Six lower-case hex digits, fresh from the system's random source.
std::string NewUniquePart();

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

// Copies `file` (links followed already) durably to its next free name
// with kDamagedCopySuffix, as a rewrite of a damaged record file does first.
void KeepDamagedFileCopy(FileOps& files, const std::filesystem::path& file);

// Typed forms: the file becomes exactly these records, in this order.
void ReplaceLedger(FileOps& files, const std::filesystem::path& file,
                   std::span<const LedgerRecord> records, std::string_view workFileName);
void ReplaceCategories(FileOps& files, const std::filesystem::path& file,
                       std::span<const CategoryRecord> records, std::string_view workFileName);

// Removal of records: the records to keep are written, in their order, to the
// work file, which then takes the data file's place.
void ReplaceByWorkFile(FileOps& files, const std::filesystem::path& dataFile,
                       std::string_view workFileName, std::span<const LedgerRecord> keep);
void ReplaceByWorkFile(FileOps& files, const std::filesystem::path& dataFile,
                       std::string_view workFileName, std::span<const CategoryRecord> keep);

// Where record n (1-based) of the ledger bytes `before` stands in `after`,
// once a command rewrote the ledger: `at` is its position there, 0 when it is
// gone; `next` is where what followed it stands (`at` itself when it is
// there). Two rewrites are recognised: re-coding (the same number of
// records, each unchanged or changed in its code only; every record keeps
// its position) and removal (`after` holds records of `before` in their
// order; records that are alike take the places of their twins, which
// changes no byte). Any other change finds the record by its bytes, at the
// nearest position to n.
struct FollowedRecord {
  int at = 0;
  int next = 0;
};
FollowedRecord FollowLedgerRecord(std::span<const std::uint8_t> before,
                                  std::span<const std::uint8_t> after, int n);

// `total` plus the amount of every record of a ledger-format file (the
// records CountRecords counts); a missing file adds nothing. Throws
// StoreError(kTotalOutOfRange, StoreFailure::Damaged) when the sum leaves the
// Currency range.
Currency SumAmounts(FileOps& files, const std::filesystem::path& ledgerFormatFile,
                    Currency total = 0);

// Finds the first category whose code equals `code` padded with blanks to two
// characters (exact bytes, case-sensitive) and sets `name` to its 16-byte
// name, trailing blanks included. Without a match `name` is left unchanged;
// a code longer than two characters matches nothing.
void LookUpCategoryName(FileOps& files, const std::filesystem::path& categoryFile,
                        std::string_view code, std::string& name);

}  // namespace coinspring
