// The file side of the category commands: the code order of the category
// file, re-coding of entries, and the note that lets a change of a category
// finish after an interruption.
//
// A change of a category's code touches two files, the category file and the
// ledger, and no single rename replaces both. So the change rolls forward:
// before either file is written, the note "tempcode.$$$" in the data
// directory says what the change is (durably, through the atomic rewrite);
// then both files are rewritten, each atomically; then the note is removed. A
// note found later (at start-up, or by a category command) is completed
// before anything else, so after any interruption the two files show either
// the state before the change or the state after it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ledger/file_ops.h"
#include "ledger/records.h"

namespace coinspring {

// The note of a pending change, and the work file it is written through.
inline constexpr std::string_view kPendingCategoryChangeFile = "tempcode.$$$";
inline constexpr std::string_view kPendingCategoryChangeWorkFile = "tempcodw.$$$";

// Puts categories into ascending order of their codes compared after a-z
// are folded to upper case, byte by byte (a blank sorts before letters);
// categories with equal codes keep their relative order.
void SortByCode(std::vector<CategoryRecord>& categories);

// Gives every entry whose code is exactly oldCode (case and blanks count)
// the code newCode; nothing else changes and no entry moves. Returns the
// number of entries that carried oldCode.
int ReplaceCode(std::vector<LedgerRecord>& entries, const FixedText<kCodeWidth>& oldCode,
                const FixedText<kCodeWidth>& newCode);

// What a change of one category does to the files of a year.
struct PendingCategoryChange {
  int year = 0;
  int record = 0;         // the changed record's number before the change (1-based)
  CategoryRecord before;  // that record before the change
  CategoryRecord after;   // and after it
  // The whole category file after the change, in code order. The category
  // file is simply made this; the ledger is re-coded from before.code to
  // after.code, which does nothing a second time. So completing twice, or
  // again after an interruption, gives the same files.
  std::vector<CategoryRecord> categories;

  friend bool operator==(const PendingCategoryChange&, const PendingCategoryChange&) = default;
};

// The note's bytes: "CSCATCHG", the year and the record number (16-bit
// little-endian), the record before and after (18 bytes each), then the
// category records after the change.
std::vector<std::uint8_t> PackPendingChange(const PendingCategoryChange& change);
// nullopt when the bytes are not a note of this form.
std::optional<PendingCategoryChange> UnpackPendingChange(std::span<const std::uint8_t> bytes);

// Writes the note durably (file and directory synced). Throws StoreError.
void NotePendingChange(FileOps& files, const std::filesystem::path& dataDir,
                       const PendingCategoryChange& change);
// The note, nullopt when there is none. A note that cannot be read, or whose
// bytes are no note, is a StoreError naming it.
std::optional<PendingCategoryChange> ReadPendingChange(FileOps& files,
                                                       const std::filesystem::path& dataDir);
// Removes the note durably; no note is no failure. Throws StoreError.
void ClearPendingChange(FileOps& files, const std::filesystem::path& dataDir);

// Makes the files of the change's year show the change: the category file
// and then the ledger, each rewritten atomically and only when it differs.
// Returns whether anything had to be written. Throws StoreError; the note is
// not touched.
bool ApplyCategoryChange(FileOps& files, const std::filesystem::path& dataDir,
                         const PendingCategoryChange& change);

// Completes a change that an interruption left pending: makes both files
// show it and removes the note. Every entry point that reads or writes the
// books calls it first. Returns the change when a file had to be written
// (so that the user can be told), nullopt when none was pending or both
// files already showed it. Throws StoreError; the note then stays for the
// next try.
std::optional<PendingCategoryChange> CompletePendingChange(FileOps& files,
                                                           const std::filesystem::path& dataDir);

// What the change does, in words: "AA Food -> ZZ Food".
std::string ChangeText(const PendingCategoryChange& change);

}  // namespace coinspring
