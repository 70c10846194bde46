#include "store/books_reader.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

#include "ledger/data_lock.h"

namespace coinspring {

namespace fs = std::filesystem;

namespace {

template <typename Record, typename Unpack>
std::vector<Record> RecordsFromBytes(std::span<const std::uint8_t> bytes, std::size_t length,
                                     Unpack unpack) {
  const std::size_t rounded = bytes.size() / length + (2 * (bytes.size() % length) >= length);
  const std::size_t count = std::min<std::size_t>(rounded, kMaxRecordCount);
  std::vector<Record> records;
  records.reserve(count);
  std::vector<std::uint8_t> record(length);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = i * length;
    const std::size_t have = std::min(length, bytes.size() - at);
    std::fill(std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), have, record.begin()),
              record.end(), std::uint8_t{0});
    records.push_back(unpack(record.data()));
  }
  return records;
}

// The note as it is on disk: none, its bytes, and the change they hold
// (nullopt for bytes that are no note).
struct NoteOnDisk {
  bool present = false;
  std::vector<std::uint8_t> bytes;
  std::optional<PendingCategoryChange> change;

  bool damaged() const { return present && !change; }
};

NoteOnDisk ReadNote(FileOps& files, const fs::path& dataDir) {
  const fs::path note = dataDir / kPendingCategoryChangeFile;
  NoteOnDisk found;
  FileInfo info;
  if (const int err = files.LStat(note, info); err == -ENOENT)
    return found;
  else if (err < 0)
    throw StoreError(note, FailureText(files, -err, note));
  found.bytes = ReadFileBytes(files, note);
  // Empty bytes are a note removed since the look, or an empty file.
  if (found.bytes.empty() && files.LStat(note, info) == -ENOENT) return found;
  found.present = true;
  found.change = UnpackPendingChange(found.bytes);
  return found;
}

[[noreturn]] void Refuse(const fs::path& dataDir, PendingChangeProblem problem) {
  const fs::path note = dataDir / kPendingCategoryChangeFile;
  switch (problem) {
    case PendingChangeProblem::kReadOnlyFolder:
      throw PendingChangeError(note, problem, std::string(kPendingInReadOnlyFolder));
    case PendingChangeProblem::kDamagedNote:
      throw PendingChangeError(note, problem, std::string(kDamagedNoteAdvice));
    case PendingChangeProblem::kInFlight:
      break;
  }
  throw PendingChangeError(note, problem, std::string(kChangeInFlight));
}

bool FolderWritable(FileOps& files, const fs::path& dataDir) {
  return files.Access(dataDir, W_OK | X_OK) == 0;
}

// Whether the pair read while `change` was noted is a whole state: nothing
// of it written yet (the category file comes first), or all of it.
bool WholeState(const BooksView& view, const PendingCategoryChange& change) {
  if (view.categories != change.categories) return true;
  if (change.before.code == change.after.code) return true;
  return std::none_of(view.ledger.begin(), view.ledger.end(),
                      [&](const LedgerRecord& e) { return e.code == change.before.code; });
}

}  // namespace

std::vector<LedgerRecord> LedgerFromBytes(std::span<const std::uint8_t> bytes) {
  return RecordsFromBytes<LedgerRecord>(bytes, kLedgerRecordLength, UnpackLedger);
}

std::vector<CategoryRecord> CategoriesFromBytes(std::span<const std::uint8_t> bytes) {
  return RecordsFromBytes<CategoryRecord>(bytes, kCategoryRecordLength, UnpackCategory);
}

BooksView ReadBooksOnce(FileOps& files, const Books& books) {
  // The ledger first: a change writes the category file first.
  BooksView view;
  view.ledger = LedgerFromBytes(ReadFileBytes(files, books.ledgerPath()));
  view.categories = CategoriesFromBytes(ReadFileBytes(files, books.categoryPath()));
  return view;
}

std::optional<PendingCategoryChange> SettlePendingChange(FileOps& files, const fs::path& dataDir) {
  const NoteOnDisk note = ReadNote(files, dataDir);
  if (!note.present) return std::nullopt;
  if (note.damaged()) Refuse(dataDir, PendingChangeProblem::kDamagedNote);
  if (!FolderWritable(files, dataDir)) Refuse(dataDir, PendingChangeProblem::kReadOnlyFolder);
  return CompletePendingChange(files, dataDir);
}

BooksView ReadBooksUnlocked(FileOps& files, const Books& books,
                            const std::function<void()>& alongside, ReaderPatience patience) {
  const auto deadline = std::chrono::steady_clock::now() + patience.limit;
  for (;;) {
    const NoteOnDisk before = ReadNote(files, books.dataDir);
    if (before.damaged()) Refuse(books.dataDir, PendingChangeProblem::kDamagedNote);
    if (before.present) {
      // Nobody holding the lock means nobody is making the change: it was
      // interrupted, and the first to come completes it. Another run that
      // holds the lock may be making it right now, and is left to it.
      const DataDirectoryLock lock = DataDirectoryLock::Acquire(files, books.dataDir);
      if (lock.state() == LockState::kReadOnly || !FolderWritable(files, books.dataDir))
        Refuse(books.dataDir, PendingChangeProblem::kReadOnlyFolder);
      if (lock.held()) {
        SettlePendingChange(files, books.dataDir);
        continue;
      }
    }
    const BooksView first = ReadBooksOnce(files, books);
    if (alongside) alongside();
    const NoteOnDisk after = ReadNote(files, books.dataDir);
    const BooksView second = ReadBooksOnce(files, books);
    if (after.damaged()) Refuse(books.dataDir, PendingChangeProblem::kDamagedNote);
    const bool steady = first == second && before.bytes == after.bytes;
    if (steady &&
        (!after.present || after.change->year != books.year || WholeState(second, *after.change)))
      return second;
    if (std::chrono::steady_clock::now() >= deadline)
      Refuse(books.dataDir, PendingChangeProblem::kInFlight);
    std::this_thread::sleep_for(patience.step);
  }
}

}  // namespace coinspring
