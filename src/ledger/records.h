// The two record formats of the data files, packed and unpacked byte by byte,
// the names of a year's data files and the names of the work files.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ledger/books_files.h"
#include "ledger/currency.h"
#include "ledger/fixed_text.h"
#include "ledger/little_endian.h"

namespace coinspring {

inline constexpr std::size_t kLedgerRecordLength = 58;
inline constexpr std::size_t kCategoryRecordLength = 18;

// Field widths and offsets of a ledger record.
inline constexpr std::size_t kDateWidth = 8, kCodeWidth = 2, kNoteWidth = 40;
inline constexpr std::size_t kDateOffset = 0, kCodeOffset = 8, kAmountOffset = 10, kNoteOffset = 18;
// Field widths and offsets of a category record.
inline constexpr std::size_t kCategoryNameWidth = 16;
inline constexpr std::size_t kCategoryCodeOffset = 0, kCategoryNameOffset = 2;

// One entry of the ledger; its texts exactly as stored (trailing blanks and
// zero bytes included).
struct LedgerRecord {
  FixedText<kDateWidth> date;  // MM-DD-YY
  FixedText<kCodeWidth> code;
  Currency amount = 0;  // expense negative, income positive
  FixedText<kNoteWidth> note;

  friend bool operator==(const LedgerRecord&, const LedgerRecord&) = default;
};

// One category: code 2 bytes, name 16 bytes as stored.
struct CategoryRecord {
  FixedText<kCodeWidth> code;
  FixedText<kCategoryNameWidth> name;

  friend bool operator==(const CategoryRecord&, const CategoryRecord&) = default;
};

using LedgerBytes = std::array<std::uint8_t, kLedgerRecordLength>;
using CategoryBytes = std::array<std::uint8_t, kCategoryRecordLength>;

LedgerBytes PackLedger(const LedgerRecord& record);
// Reads kLedgerRecordLength bytes at `bytes`. (Inline: every read of a
// ledger unpacks each record.)
inline LedgerRecord UnpackLedger(const std::uint8_t* bytes) {
  LedgerRecord record;
  record.date = decltype(record.date)::FromBytes(bytes + kDateOffset);
  record.code = decltype(record.code)::FromBytes(bytes + kCodeOffset);
  record.amount = GetLE64(bytes + kAmountOffset);
  record.note = decltype(record.note)::FromBytes(bytes + kNoteOffset);
  return record;
}
CategoryBytes PackCategory(const CategoryRecord& record);
// Reads kCategoryRecordLength bytes at `bytes`.
CategoryRecord UnpackCategory(const std::uint8_t* bytes);

// The records one after the other, as a data file or work file holds them.
std::vector<std::uint8_t> PackLedgerRecords(std::span<const LedgerRecord> records);
std::vector<std::uint8_t> PackCategoryRecords(std::span<const CategoryRecord> records);
// The whole records in `bytes`, in order; bytes after the last whole record
// are left out.
std::vector<LedgerRecord> UnpackLedgerRecords(std::span<const std::uint8_t> bytes);
std::vector<CategoryRecord> UnpackCategoryRecords(std::span<const std::uint8_t> bytes);

// The years a data file name can hold: four digits.
inline constexpr int kFirstYear = 1000, kLastYear = 9999;

// Work files. Those that replace a data file live in the data directory.
inline constexpr std::string_view kEntryDeletionWorkFile = "temp.$$$";         // ledger records
inline constexpr std::string_view kCategoryEntriesWorkFile = "tempfile.$$$";   // ledger records
inline constexpr std::string_view kCategoryRemovalWorkFile = "tempkeys.$$$";   // category records
inline constexpr std::string_view kMacroWorkFile = "tempmac.$$$";              // 80-byte text
inline constexpr std::string_view kCategoryViewWorkFile = "tempcont.$$$";      // ledger records
inline constexpr std::string_view kReportScreenWorkFile = "temp.$$$";          // report text
inline constexpr std::string_view kIncomeWorkFile = "ic_file.$$$";             // ledger records
inline constexpr std::string_view kExpenseWorkFile = "ex_file.$$$";            // ledger records
inline constexpr std::string_view kReportCategoriesWorkFile = "tempcats.$$$";  // category records
inline constexpr std::string_view kBrowserWorkFile = "temptext.$$$";
// Insertion in date order and the re-sort rewrite the ledger through this one.
inline constexpr std::string_view kSortWorkFile = "tempsort.$$$";

// Whether a file name is a work file's (ends in "$$$").
bool IsWorkFileName(std::string_view name);

// The name of the first category with the entry's code (trailing blanks
// cut), or nothing.
std::optional<std::string> CategoryNameOf(std::span<const CategoryRecord> categories,
                                          const FixedText<kCodeWidth>& code);

}  // namespace coinspring
