// The way back from the last change of the books: one level of undo and
// redo, kept in a file of its own.
//
// The file "COINSPRING.UND" in the data directory holds what the last change
// of the books did and to which files (a year's ledger and category file,
// or several years' for an import): for each file the one stretch of whole
// records where the versions before and after the change differ (an edit:
// the record and its position; a delete or an add: one record; a re-sort,
// an import or a category removal: the stretch that moved), and a
// fingerprint (length and a 64-bit hash) of the whole file before and after
// the change. It is written, through the durable rewrite, at the end of
// every change (replacing the one before), and is removed by nothing but
// the next change. A report never goes into it, the backup copies it, and
// start-up's cleaning of work files leaves it, since it is one of the books'
// files (ledger/books_files.h) and no work file.
//
// Whether the last change may be undone or redone is read from the files
// themselves: when every file is as the change left it, it can be undone;
// when every file is as it was before the change, it can be made again
// (redo). So the note itself is never rewritten by an undo, and an undo is
// one write of the files it names: all of them or none, through the
// roll-forward commit of an import (import/import_commit.h), whose note a
// start completes after a kill. A file in neither state was changed by
// another program (or by hand) since, and the undo refuses rather than put
// back a state over something it did not make.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "ledger/books_files.h"  // kUndoFileName
#include "ledger/file_ops.h"
#include "ledger/record_file.h"

namespace coinspring {

// The work file the note is rewritten through.
inline constexpr std::string_view kUndoWorkFile = "tempundo.$$$";

// A whole file's length and a 64-bit FNV-1a hash of its bytes (a missing
// file is an empty one).
struct Fingerprint {
  std::uint64_t length = 0;
  std::uint64_t hash = 0;
  friend bool operator==(const Fingerprint&, const Fingerprint&) = default;
};
Fingerprint FingerprintOf(std::span<const std::uint8_t> bytes);

// What one change did to one file.
struct UndoFileChange {
  std::string name;                  // in the data directory ("2026CWL.DAT")
  std::uint32_t recordLength = 0;    // 58 or 18
  std::uint64_t at = 0;              // byte offset of the stretch that differs
  std::vector<std::uint8_t> before;  // the stretch before the change
  std::vector<std::uint8_t> after;   // the stretch after it
  Fingerprint beforePrint, afterPrint;
  friend bool operator==(const UndoFileChange&, const UndoFileChange&) = default;
};

struct UndoRecord {
  std::string what;  // "delete of 03-02-27 FO 12.50 lunch"
  std::vector<UndoFileChange> files;
  friend bool operator==(const UndoRecord&, const UndoRecord&) = default;
};

// The change of one file from `before` to `after`, trimmed to the stretch
// of whole records between their common beginning and common end.
UndoFileChange DiffFile(std::string name, std::uint32_t recordLength,
                        std::span<const std::uint8_t> before, std::span<const std::uint8_t> after);

// The note's bytes: "CSUNDO01", the text, the number of files, each file,
// then a hash of everything before it. nullopt for bytes of another form.
std::vector<std::uint8_t> PackUndoRecord(const UndoRecord& record);
std::optional<UndoRecord> UnpackUndoRecord(std::span<const std::uint8_t> bytes);

// Keeps the files a change is about to touch as they are, then records the
// change once it is made. The caller holds the books' lock for both.
class UndoableChange {
 public:
  struct File {
    std::string name;
    std::uint32_t recordLength = 0;
  };
  // Reads the files now (a missing file as empty).
  UndoableChange(FileOps& files, std::filesystem::path dataDir, std::vector<File> names);
  // The year's ledger and category file.
  static UndoableChange OfYear(FileOps& files, const std::filesystem::path& dataDir, int year);

  // Reads the files again and, when any of them changed, writes the note of
  // this change, named `what`, over the last one; returns whether it did.
  // When the note cannot be written the change stands without a way back:
  // the old note is removed if it can be (so that it offers no wrong way
  // back) and StoreError tells it ("Disk full; done, but it cannot be
  // undone", StoreFailure::NotDurable).
  bool Record(std::string_view what);

 private:
  FileOps& files_;
  std::filesystem::path dataDir_;
  std::vector<File> names_;
  std::vector<std::vector<std::uint8_t>> before_;
};

// What an undo would do now.
struct UndoOffer {
  enum class Kind {
    kNothing,  // no note: no change was made since the folder has one
    kUndo,     // every file is as the change left it
    kRedo,     // every file is as it was before the change
    kChanged,  // a file is in neither state: changed outside the program
  };
  Kind kind = Kind::kNothing;
  std::string what;     // the change's text
  std::string changed;  // for kChanged: the first file in neither state
};

// The state of the note of `dataDir`. A note that does not read is a
// StoreError naming it (kind Damaged).
UndoOffer LookAtUndo(FileOps& files, const std::filesystem::path& dataDir);

// The message of an offer that cannot be taken: "Nothing to undo", or
// "2026CWL.DAT was changed since the delete of ...: not undone".
std::string RefusalText(const UndoOffer& offer);

// A refused undo (nothing to undo, or a file changed outside); nothing was
// written.
class UndoRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Undoes (or redoes) the last change: each file the note names gets the
// content of the other state, all at once. Returns the offer it took
// (kUndo or kRedo). Throws UndoRefused when the offer is no undo or redo,
// and StoreError when a write fails. Its what() says whether the undo was
// made: "Disk full; nothing was undone"; or, once the commit's note was
// written, the commit is completed at once ("...; the undo was completed all
// the same") or, should that fail too, "...; the undo is completed at the
// next start". The caller holds the books' lock.
UndoOffer UndoLastChange(FileOps& files, const std::filesystem::path& dataDir);

}  // namespace coinspring
