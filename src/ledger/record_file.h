// Record files on disk. Every call opens the file, does its work and closes
// it again; nothing is cached, so each call sees what the previous one wrote.
// Failures of the operating system come back as StoreError whose what() is
// the short standard failure text a message box shows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "ledger/currency.h"
#include "ledger/records.h"

namespace coinspring {

// The largest record count a file reports (record numbers are 16-bit).
inline constexpr int kMaxRecordCount = 32767;

inline constexpr std::string_view kTotalOutOfRange = "Total out of range";

class StoreError : public std::runtime_error {
 public:
  StoreError(std::filesystem::path path, const std::string& text)
      : std::runtime_error(text), path_(std::move(path)) {}
  // The file the failed operation was working on.
  const std::filesystem::path& path() const noexcept { return path_; }

 private:
  std::filesystem::path path_;
};

// The standard text of a failure `errnum` while working on `path`:
// ENOENT -> "File not found", or "Path not found" when the directory of
// `path` does not exist (ENOTDIR too); EACCES/EPERM -> "Permission denied";
// EROFS -> "Disk write-protected"; ENOSPC/EDQUOT -> "Disk full";
// EISDIR -> "Path/File access error"; anything else strerror's text.
std::string FailureText(int errnum, const std::filesystem::path& path);

// Opens or creates: a missing file is created empty, an existing one is left
// as it is.
void EnsureFile(const std::filesystem::path& file);

// Number of records: the file length divided by recordLength, rounded to the
// nearest integer, a remainder of exactly half a record rounding up. So a
// truncated last record counts when at least half of it is there. Clamped to
// kMaxRecordCount. A missing file is created empty and counts 0.
int CountRecords(const std::filesystem::path& file, std::size_t recordLength);

// The whole file. A missing file reads as empty and is not created.
std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& file);

// The reads below open-or-create like EnsureFile, so looking at a year
// without files leaves empty files behind; they never change a file's bytes.

// Record n (1-based; n < 1 throws std::invalid_argument). Bytes beyond the
// end of the file read as zero bytes, so a record past the end is the zero
// record (texts of zero bytes, amount 0).
LedgerRecord ReadLedgerRecord(const std::filesystem::path& file, int n);
CategoryRecord ReadCategoryRecord(const std::filesystem::path& file, int n);

// All records, as many as CountRecords gives (but not clamped); a trailing
// partial record that counts is completed with zero bytes.
std::vector<LedgerRecord> ReadLedger(const std::filesystem::path& file);
// Records first..last (1-based) as far as the file has them, with one read;
// nothing when first > last. The file is created empty when missing.
std::vector<LedgerRecord> ReadLedgerRange(const std::filesystem::path& file, int first, int last);
std::vector<CategoryRecord> ReadCategories(const std::filesystem::path& file);

// Overwrites record n (1-based) in place with one write followed by fsync;
// n = count + 1 appends. A missing file is created. Writing further past the
// end leaves zero records in between.
void WriteLedgerRecord(const std::filesystem::path& file, int n, const LedgerRecord& record);
void WriteCategoryRecord(const std::filesystem::path& file, int n, const CategoryRecord& record);

// The one way a data file is rewritten: `content` goes to the work file
// `workFileName` in the directory of `target` (a left-over work file of that
// name is discarded first), which takes the permission bits of an existing
// `target`, is fsynced and renamed over `target`; then the directory is
// synced. On failure the work file is removed, `target` keeps its old bytes
// and StoreError is thrown. The directory sync is best effort: once the
// rename is done the new file is in place, and a failing sync is not
// reported.
void ReplaceFileAtomically(const std::filesystem::path& target,
                           std::span<const std::uint8_t> content, std::string_view workFileName);

// Typed forms: the file becomes exactly these records, in this order.
void ReplaceLedger(const std::filesystem::path& file, std::span<const LedgerRecord> records,
                   std::string_view workFileName);
void ReplaceCategories(const std::filesystem::path& file, std::span<const CategoryRecord> records,
                       std::string_view workFileName);

// Removal of records: the records to keep are written, in their order, to the
// work file, which then takes the data file's place.
void ReplaceByWorkFile(const std::filesystem::path& dataFile, std::string_view workFileName,
                       std::span<const LedgerRecord> keep);
void ReplaceByWorkFile(const std::filesystem::path& dataFile, std::string_view workFileName,
                       std::span<const CategoryRecord> keep);

// `total` plus the amount of every record of a ledger-format file. Throws
// StoreError(kTotalOutOfRange) when the sum leaves the Currency range.
Currency SumAmounts(const std::filesystem::path& ledgerFormatFile, Currency total = 0);

// Finds the first category whose code equals `code` padded with blanks to two
// characters (exact bytes, case-sensitive) and sets `name` to its 16-byte
// name, trailing blanks included. Without a match `name` is left unchanged;
// a code longer than two characters matches nothing.
void LookUpCategoryName(const std::filesystem::path& categoryFile, std::string_view code,
                        std::string& name);

}  // namespace coinspring
