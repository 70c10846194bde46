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
// empty and leave nothing behind. A rewrite (and EnsureFile, for a screen
// that wants the file to be there) creates a missing file, at the end of a
// dangling link too; the in-place write of one record never does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ledger/durable_rewrite.h"
#include "ledger/file_ops.h"
#include "ledger/records.h"
#include "ledger/store_error.h"

namespace coinspring {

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
// are made from (for work on whole records without unpacking them): a
// counted partial record is completed with zero bytes.
std::vector<std::uint8_t> ReadRecordBytes(FileOps& files, const std::filesystem::path& file,
                                          std::size_t recordLength);
// Those bytes handed to `each` a part of whole records at a time, at most
// 128 KiB, in file order; the file is opened once and its bytes are never
// all in memory.
void ForEachRecordBytesPart(FileOps& files, const std::filesystem::path& file,
                            std::size_t recordLength,
                            const std::function<void(std::span<const std::uint8_t>)>& each);
// Up to `most` of those records from record `first` (1-based) on, into
// `bytes` (whose memory is reused from one call to the next); returns how
// many records the file has in all.
std::uint64_t ReadRecordFilePart(FileOps& files, const std::filesystem::path& file,
                                 std::size_t recordLength, std::uint64_t first, std::size_t most,
                                 std::vector<std::uint8_t>& bytes);

// Record n (1-based) as the bytes ReadLedgerRecord unpacks: zero bytes past
// the end of the file (or of a missing one), like the other reads.
LedgerBytes ReadLedgerRecordBytes(FileOps& files, const std::filesystem::path& file, int n);

// The in-place write of an entry, for a screen that read record n earlier:
// record n is read, compared with `expected` (the bytes the screen read)
// and overwritten with `record` under one open descriptor, then fsynced.
// When record n is not among the file's records any more (n beyond the
// count or kMaxRecordCount, or the file gone) or holds other bytes, nothing
// is written and the result is false; a missing file is not created. A file
// without any write permission bit is refused ("Permission denied"). A
// write into a counted partial record at the end (stray bytes after the
// last whole record) first keeps the damaged file (kDamagedCopySuffix). A
// failure once bytes went in (the fsync too) is StoreFailure::NotDurable.
bool WriteLedgerRecordIfUnchanged(FileOps& files, const std::filesystem::path& file, int n,
                                  const LedgerBytes& expected, const LedgerRecord& record);

// Removes record n through the work file `workFileName` (ReplaceRecordFile)
// only while record n still holds `expected`; false, with nothing changed,
// when it does not.
bool RemoveLedgerRecordIfUnchanged(FileOps& files, const std::filesystem::path& file, int n,
                                   const LedgerBytes& expected, std::string_view workFileName);

// Typed forms: the file becomes exactly these records, in this order.
void ReplaceLedger(FileOps& files, const std::filesystem::path& file,
                   std::span<const LedgerRecord> records, std::string_view workFileName);
void ReplaceCategories(FileOps& files, const std::filesystem::path& file,
                       std::span<const CategoryRecord> records, std::string_view workFileName);

}  // namespace coinspring
