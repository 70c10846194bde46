// Reading a year's books for a command that takes no lock (cwl's report,
// list, export, check and chart run while coinspring has the folder open),
// and the completion of a pending category change by whoever comes first.
//
// Every data file is replaced atomically, so one read of a file gives a whole
// version of it. A category change rewrites two files, the category file and
// then the ledger, while its note "tempcode.$$$" is there (see
// category_change.h), so a reader must not take the category file of one
// state and the ledger of another. ReadBooksUnlocked reads both files, looks
// at the note, and reads both again: when the two reads agree, the files held
// exactly that pair at the moment the note was looked at. Without a note the
// pair is a whole state. With one, the pair is still whole when the category
// file is not yet the note's (nothing of the change is written yet) or when
// the ledger carries no entry of the old code any more (both are written);
// only the category file rewritten and the ledger not yet is a mix, and then
// the reader waits a moment and reads again.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "ledger/books.h"
#include "ledger/category_change.h"
#include "ledger/file_ops.h"
#include "ledger/record_file.h"
#include "ledger/records.h"

namespace coinspring {

// Why the books are not read while a category change is pending.
enum class PendingChangeProblem {
  kReadOnlyFolder,  // a note in a folder that may not be written: it cannot be completed here
  kDamagedNote,     // the note cannot be read as a note
  kInFlight,        // another run holds the folder and the files stayed half changed
};

// A refusal for a pending change; its path is the note.
class PendingChangeError : public StoreError {
 public:
  PendingChangeError(std::filesystem::path note, PendingChangeProblem problem,
                     const std::string& text)
      : StoreError(std::move(note), text), problem_(problem) {}
  PendingChangeProblem problem() const noexcept { return problem_; }

 private:
  PendingChangeProblem problem_;
};

// The words of the refusals (what() of PendingChangeError).
inline constexpr std::string_view kPendingInReadOnlyFolder =
    "an interrupted category change is pending; start coinspring in this folder to complete it";
// A note that cannot be read: what it is and what to do about it.
inline constexpr std::string_view kDamagedNoteAdvice =
    "this note of an interrupted category change cannot be read. coinspring shows \"Damaged "
    "note of a category change\" when it starts in this folder and refuses its category "
    "commands while the note is there; moving the note out of the folder discards the "
    "change, which may be half done (look over the year's categories and entries "
    "afterwards)";
inline constexpr std::string_view kChangeInFlight =
    "a category change is under way and another coinspring or cwl has the folder open; try "
    "again once it has finished";

// The year's ledger and category file, as read without creating either (a
// missing file, also one at the end of a dangling link, reads as empty).
struct BooksView {
  std::vector<LedgerRecord> ledger;
  std::vector<CategoryRecord> categories;

  friend bool operator==(const BooksView&, const BooksView&) = default;
};

// Completes a pending category change for a command that holds the
// directory's lock and is about to read or write the books. A note that is
// no note is a PendingChangeError (kDamagedNote); a folder that may not be
// written, with a note in it, one of kReadOnlyFolder. Returns the change when
// a file had to be written. Throws StoreError.
std::optional<PendingCategoryChange> SettlePendingChange(FileOps& files,
                                                         const std::filesystem::path& dataDir);

// How long a reader waits for a half-done change that another run is making.
struct ReaderPatience {
  std::chrono::milliseconds step{50};
  std::chrono::milliseconds limit{2000};
};

// The books of `books` as one whole state, for a command that holds no lock.
// A note with nobody holding the lock is an interrupted change: it is
// completed first, under the lock taken for that alone. A note while another
// run holds the lock is that run's change in progress: the reader never
// completes it, and takes the files when they show a whole state (see
// above), else waits `patience.step` and reads again, up to
// `patience.limit` (then kInFlight). `alongside` runs between the two reads
// of each try, for a command that reads the same files its own way (cwl
// check): what it read is a whole state when this returns. Throws
// PendingChangeError and StoreError.
BooksView ReadBooksUnlocked(FileOps& files, const Books& books,
                            const std::function<void()>& alongside = {},
                            ReaderPatience patience = {});

// Takes a ledger's records a part at a time, for a command that needs one
// pass over them and not all of them at once.
class LedgerSink {
 public:
  virtual ~LedgerSink() = default;
  // A read starts: the category file and the number of records that will
  // come. Whatever an earlier try gave is to be forgotten.
  virtual void Start(std::span<const CategoryRecord> categories, std::size_t records) = 0;
  // The next records of the ledger, in file order.
  virtual void Add(std::span<const LedgerRecord> records) = 0;
  // The same records as the file holds them, kLedgerRecordLength bytes each
  // (a counted partial last record completed with zero bytes), for a sink
  // that looks at them in place rather than unpacking each one. By default
  // they are unpacked and given to Add.
  virtual void AddBytes(std::span<const std::uint8_t> records);
};

// ReadBooksUnlocked with the ledger handed to `sink` in parts of about
// 60 KiB rather than kept: the whole state is the last try's Start and the
// parts after it.
void ReadBooksUnlocked(FileOps& files, const Books& books, LedgerSink& sink,
                       const std::function<void()>& alongside = {}, ReaderPatience patience = {});

}  // namespace coinspring
