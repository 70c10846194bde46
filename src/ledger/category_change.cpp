/*
 * Packs a category change into a note, reads it back and carries it out on the year's two files.
 * CompletePendingChange runs the whole path: it reads the note, applies it, then clears it. The
 * note holds the finished category file and both codes, so applying needs no memory of the run
 * that wrote it. Each step compares before it writes, which makes a repeated completion harmless.
 */
#include "ledger/category_change.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <string>

#include "ledger/record_file.h"
#include "ledger/text.h"
#include "platform/case_fold.h"

namespace coinspring {

namespace fs = std::filesystem;

namespace {

constexpr char kNoteMagic[] = "CSCATCHG";
// The 1 taken off is the string's closing zero byte, which the note does not hold. With 18-byte
// category records the offsets come to 8 for the year, 10 for the record number, 12 and 30 for the
// two records, and 48 for the header's end.
constexpr std::size_t kMagicLength = sizeof kNoteMagic - 1;
constexpr std::size_t kYearOffset = kMagicLength;
constexpr std::size_t kRecordOffset = kYearOffset + 2;
constexpr std::size_t kBeforeOffset = kRecordOffset + 2;
constexpr std::size_t kAfterOffset = kBeforeOffset + kCategoryRecordLength;
constexpr std::size_t kHeaderLength = kAfterOffset + kCategoryRecordLength;

// The text of the failure box for a note that is no note.
constexpr std::string_view kDamagedNote = "Damaged note of a category change";

// The upper-cased code of a category, as the order compares it.
std::array<std::uint8_t, kCodeWidth> SortKey(const CategoryRecord& r) {
  std::array<std::uint8_t, kCodeWidth> key{};
  for (std::size_t i = 0; i < kCodeWidth; ++i) {
    // Unsigned bytes put codes with characters above 0x7F after the letters; compared as signed
    // chars they could come before them.
    key[i] = static_cast<std::uint8_t>(AsciiUpper(r.code[i]));
  }
  return key;
}

void AppendCategory(std::vector<std::uint8_t>& out, const CategoryRecord& r) {
  const CategoryBytes bytes = PackCategory(r);
  out.insert(out.end(), bytes.begin(), bytes.end());
}

void FailWith(FileOps& files, const fs::path& path, int errnum) {
  throw SystemFailure(files, path, errnum);
}

}  // namespace

void SortByCode(std::vector<CategoryRecord>& categories) {
  std::stable_sort(
      categories.begin(), categories.end(),
      [](const CategoryRecord& a, const CategoryRecord& b) { return SortKey(a) < SortKey(b); });
}

int ReplaceCode(std::vector<LedgerRecord>& entries, const FixedText<kCodeWidth>& oldCode,
                const FixedText<kCodeWidth>& newCode) {
  int found = 0;
  for (LedgerRecord& e : entries) {
    if (e.code != oldCode) continue;
    e.code = newCode;
    ++found;
  }
  return found;
}

std::vector<std::uint8_t> PackPendingChange(const PendingCategoryChange& change) {
  std::vector<std::uint8_t> out(kHeaderLength);
  std::memcpy(out.data(), kNoteMagic, kMagicLength);
  PutLE16(out.data() + kYearOffset, static_cast<std::int16_t>(change.year));
  PutLE16(out.data() + kRecordOffset, static_cast<std::int16_t>(change.record));
  // Cuts the buffer back to the 12 bytes filled so far, because AppendCategory adds at the end;
  // without this the records would land behind the header's zero bytes.
  out.resize(kBeforeOffset);
  AppendCategory(out, change.before);
  AppendCategory(out, change.after);
  for (const CategoryRecord& r : change.categories) AppendCategory(out, r);
  return out;
}

std::optional<PendingCategoryChange> UnpackPendingChange(std::span<const std::uint8_t> bytes) {
  // The length test must come first, since the comparison and the fixed offsets below read inside
  // the header without checking. A note of 48 bytes passes with no categories and one of 66 with a
  // single category, but 50 bytes is refused.
  if (bytes.size() < kHeaderLength || (bytes.size() - kHeaderLength) % kCategoryRecordLength != 0 ||
      std::memcmp(bytes.data(), kNoteMagic, kMagicLength) != 0)
    return std::nullopt;
  PendingCategoryChange change;
  change.year = GetLE16(bytes.data() + kYearOffset);
  change.record = GetLE16(bytes.data() + kRecordOffset);
  if (change.year < kFirstYear || change.year > kLastYear || change.record < 1) return std::nullopt;
  change.before = UnpackCategory(bytes.data() + kBeforeOffset);
  change.after = UnpackCategory(bytes.data() + kAfterOffset);
  for (std::size_t at = kHeaderLength; at < bytes.size(); at += kCategoryRecordLength)
    change.categories.push_back(UnpackCategory(bytes.data() + at));
  return change;
}

void NotePendingChange(FileOps& files, const fs::path& dataDir,
                       const PendingCategoryChange& change) {
  ReplaceFileAtomically(files, dataDir / kPendingCategoryChangeFile, PackPendingChange(change),
                        kPendingCategoryChangeWorkFile);
}

std::optional<PendingCategoryChange> ReadPendingChange(FileOps& files, const fs::path& dataDir) {
  const fs::path note = dataDir / kPendingCategoryChangeFile;
  FileInfo info;
  // LStat looks at a link itself, so a dangling link under the note's name is not taken for the
  // absence of a note. Only ENOENT means that nothing is pending; other errors stop the caller.
  if (const int err = files.LStat(note, info); err == -ENOENT)
    return std::nullopt;
  else if (err < 0)
    FailWith(files, note, -err);
  std::optional<PendingCategoryChange> change = UnpackPendingChange(ReadFileBytes(files, note));
  if (!change) throw StoreError(note, std::string(kDamagedNote), StoreFailure::Damaged);
  return change;
}

void ClearPendingChange(FileOps& files, const fs::path& dataDir) {
  RemoveNoteDurably(files, dataDir, kPendingCategoryChangeFile);
}

bool ApplyCategoryChange(FileOps& files, const fs::path& dataDir,
                         const PendingCategoryChange& change) {
  const fs::path categoryFile = dataDir / CategoryFileName(change.year);
  const fs::path ledgerFile = dataDir / LedgerFileName(change.year);
  bool wrote = false;
  // The category file has to go first: a reader without the lock takes an old category file under
  // a note to mean that nothing has been written yet.
  if (ReadCategories(files, categoryFile) != change.categories) {
    ReplaceCategories(files, categoryFile, change.categories, kCategoryRemovalWorkFile);
    wrote = true;
  }
  std::vector<LedgerRecord> entries = ReadLedger(files, ledgerFile);
  // With equal codes, as when only the name changes, ReplaceCode would still count the matching
  // entries, and the ledger would be rewritten and reported as changed on each completion.
  if (change.before.code != change.after.code &&
      ReplaceCode(entries, change.before.code, change.after.code) > 0) {
    ReplaceLedger(files, ledgerFile, entries, kCategoryEntriesWorkFile);
    wrote = true;
  }
  return wrote;
}

// "AB Food -> CD Groceries"
std::string ChangeText(const PendingCategoryChange& change) {
  return change.before.code.str() + " " + change.before.name.trimmed() + " -> " +
         change.after.code.str() + " " + change.after.name.trimmed();
}

std::optional<PendingCategoryChange> CompletePendingChange(FileOps& files,
                                                           const fs::path& dataDir) {
  std::optional<PendingCategoryChange> change = ReadPendingChange(files, dataDir);
  if (!change) return std::nullopt;
  const bool wrote = ApplyCategoryChange(files, dataDir, *change);
  // Reached only when both files show the change, because a failure above throws past it. The note
  // goes even if nothing had to be written, as after an interruption between the ledger's rewrite
  // and this removal.
  ClearPendingChange(files, dataDir);
  if (!wrote) return std::nullopt;
  return change;
}

}  // namespace coinspring
