#include "ledger/books_reader.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <thread>

#include "ledger/books_lock.h"
#include "ledger/data_lock.h"
#include "ledger/file_handle.h"

namespace coinspring {

namespace fs = std::filesystem;

namespace {

// The unpacking as function objects, so that the collector inlines them.
constexpr auto kUnpackCategory = [](const std::uint8_t* bytes) { return UnpackCategory(bytes); };

// Turns records of `length` bytes into Records as the bytes come, as many
// as ReadableRecordCount gives for all the bytes, kept for Finish.
template <typename Record, typename Unpack>
class RecordCollector {
 public:
  RecordCollector(std::size_t length, Unpack unpack, std::uint64_t expected)
      : length_(length), unpack_(unpack), partial_(length, 0) {
    records_.reserve(std::min<std::uint64_t>(expected / length + 1, kMaxRecordCount));
  }
  void Add(std::span<const std::uint8_t> bytes) {
    added_ += bytes.size();
    while (!bytes.empty() && !full()) {
      if (have_ == 0 && bytes.size() >= length_) {
        Put(unpack_(bytes.data()));
        bytes = bytes.subspan(length_);
        continue;
      }
      const std::size_t take = std::min(length_ - have_, bytes.size());
      std::copy_n(bytes.begin(), take, partial_.begin() + static_cast<std::ptrdiff_t>(have_));
      have_ += take;
      bytes = bytes.subspan(take);
      if (have_ == length_) {
        Put(unpack_(partial_.data()));
        have_ = 0;
      }
    }
  }
  // The records, a counted partial last one completed with zero bytes.
  std::vector<Record> Finish() && {
    if (made_ < ReadableRecordCount(added_, length_)) {
      std::fill(partial_.begin() + static_cast<std::ptrdiff_t>(have_), partial_.end(),
                std::uint8_t{0});
      Put(unpack_(partial_.data()));
    }
    return std::move(records_);
  }

 private:
  bool full() const { return made_ >= static_cast<std::uint64_t>(kMaxRecordCount); }
  void Put(const Record& record) {
    records_.push_back(record);
    ++made_;
  }
  std::size_t length_;
  Unpack unpack_;
  std::vector<Record> records_;
  std::vector<std::uint8_t> partial_;
  std::size_t have_ = 0;     // bytes of the record in partial_
  std::uint64_t added_ = 0;  // bytes given to Add
  std::uint64_t made_ = 0;   // records made
};

// A data file held open for a read. What the descriptor reads stays the
// version the name held when it was opened: every rewrite of a whole file
// renames a new file over the name. A missing file (also at the end of a
// dangling link) gives no descriptor and reads as empty.
class HeldFile {
 public:
  HeldFile(FileOps& files, fs::path path)
      : files_(files),
        path_(std::move(path)),
        fd_(file_handle::OpenForReading(files, path_, info_)) {}

  // Whether the name still gives the file opened (or still none). A file
  // renamed over the name is another inode, and the one held open cannot be
  // reused for a new file while it is open.
  bool StillNamed() const {
    FileInfo now;
    const int err = files_.Stat(path_, now);
    if (err == -ENOENT) return fd_.get() < 0;
    if (err < 0) throw SystemFailure(files_, path_, -err);
    return fd_.get() >= 0 && now.sameFile(info_);
  }

  // The records, read from the descriptor a part at a time, so that the
  // file's bytes are never all in memory beside its records.
  template <typename Record, typename Unpack>
  std::vector<Record> Records(std::size_t length, Unpack unpack) const {
    RecordCollector<Record, Unpack> collect(length, unpack, info_.size);
    ReadInto(collect);
    return std::move(collect).Finish();
  }

  // The records as bytes, handed to `each` in parts of at most
  // `partRecords` whole records, in file order: the records Records would
  // unpack, a counted partial one (or the rest of a file that ended early)
  // completed with zero bytes.
  void RecordBytesInParts(std::size_t length, std::size_t partRecords,
                          const std::function<void(std::span<const std::uint8_t>)>& each) const {
    if (fd_.get() < 0) return;
    const std::uint64_t count = std::min<std::uint64_t>(
        ReadableRecordCount(info_.size, length), static_cast<std::uint64_t>(kMaxRecordCount));
    const auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(
        static_cast<std::size_t>(std::min<std::uint64_t>(partRecords, count)) * length);
    bool ended = false;
    for (std::uint64_t done = 0; done < count && !ended;) {
      const auto records =
          static_cast<std::size_t>(std::min<std::uint64_t>(partRecords, count - done));
      const std::size_t want = records * length;
      const std::size_t got =
          file_handle::ReadAt(files_, fd_, path_, buffer.get(), want, done * length);
      // A file that ended early gives the records its bytes make.
      std::size_t made = records;
      if (got < want) {
        ended = true;
        made = static_cast<std::size_t>(ReadableRecordCount(got, length));
        std::fill(buffer.get() + got, buffer.get() + made * length, std::uint8_t{0});
      }
      if (made > 0) each({buffer.get(), made * length});
      done += records;
    }
  }

  // How many bytes the file held when it was opened.
  std::uint64_t size() const { return fd_.get() < 0 ? 0 : info_.size; }

 private:
  template <typename Collector>
  void ReadInto(Collector& collect) const {
    if (fd_.get() < 0) return;
    // No larger than the file (a category file is a few KiB).
    const auto kPart = static_cast<std::size_t>(
        std::min<std::uint64_t>(std::uint64_t{1} << 17, std::max<std::uint64_t>(info_.size, 1)));
    const auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(kPart);
    for (std::uint64_t at = 0; at < info_.size;) {
      const std::size_t want =
          static_cast<std::size_t>(std::min<std::uint64_t>(kPart, info_.size - at));
      const std::size_t got = file_handle::ReadAt(files_, fd_, path_, buffer.get(), want, at);
      if (got == 0) break;
      collect.Add({buffer.get(), got});
      at += got;
    }
  }

  FileOps& files_;
  fs::path path_;
  FileInfo info_;
  file_handle::Fd fd_;
};

// The year's two files held open, the ledger first (a change writes the
// category file first).
struct HeldBooks {
  HeldBooks(FileOps& files, const Books& books)
      : ledger(files, books.ledgerPath()), categories(files, books.categoryPath()) {}
  bool StillNamed() const { return ledger.StillNamed() && categories.StillNamed(); }
  // The categories, and the ledger given to `sink` in parts. Tells whether
  // the pair is a whole state of `change` (when one is noted for this
  // year): nothing of it written yet (the category file comes first) or all
  // of it (no entry of the old code is left).
  bool ReadInto(LedgerSink& sink, const PendingCategoryChange* change) const {
    const std::vector<CategoryRecord> read =
        categories.Records<CategoryRecord>(kCategoryRecordLength, kUnpackCategory);
    const bool mayBeMixed = change != nullptr && read == change->categories &&
                            change->before.code != change->after.code;
    sink.Start(read,
               static_cast<std::size_t>(std::min<std::uint64_t>(
                   ReadableRecordCount(ledger.size(), kLedgerRecordLength), kMaxRecordCount)));
    bool oldCodeSeen = false;
    ledger.RecordBytesInParts(
        kLedgerRecordLength, kLedgerPartRecords, [&](std::span<const std::uint8_t> part) {
          for (std::size_t at = 0; mayBeMixed && !oldCodeSeen && at < part.size();
               at += kLedgerRecordLength)
            oldCodeSeen =
                change->before.code.view() ==
                std::string_view(reinterpret_cast<const char*>(part.data() + at + kCodeOffset),
                                 kCodeWidth);
          sink.AddBytes(part);
        });
    return !oldCodeSeen;
  }
  // About 60 KiB of records at a time: a buffer that fits the processor's
  // cache, and fewer fresh pages for a short command's run to fault in.
  static constexpr std::size_t kLedgerPartRecords = 1024;
  HeldFile ledger, categories;
};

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

// Keeps every record, for the whole BooksView.
class KeepAll : public LedgerSink {
 public:
  void Start(std::span<const CategoryRecord> categories, std::size_t records) override {
    view.categories.assign(categories.begin(), categories.end());
    view.ledger.clear();
    view.ledger.reserve(records);
  }
  void Add(std::span<const LedgerRecord> records) override {
    view.ledger.insert(view.ledger.end(), records.begin(), records.end());
  }
  BooksView view;
};

}  // namespace

void LedgerSink::AddBytes(std::span<const std::uint8_t> records) {
  Add(UnpackLedgerRecords(records));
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
  KeepAll all;
  ReadBooksUnlocked(files, books, all, alongside, patience);
  return std::move(all.view);
}

void ReadBooksUnlocked(FileOps& files, const Books& books, LedgerSink& sink,
                       const std::function<void()>& alongside, ReaderPatience patience) {
  const auto deadline = std::chrono::steady_clock::now() + patience.limit;
  for (;;) {
    const NoteOnDisk before = ReadNote(files, books.dataDir);
    if (before.damaged()) Refuse(books.dataDir, PendingChangeProblem::kDamagedNote);
    if (before.present) {
      // Nobody holding the lock means nobody is making the change: it was
      // interrupted, and the first to come completes it. Another run that
      // holds the lock may be making it right now, and is left to it.
      const BooksLock lock = BooksLock::Acquire(files, books.dataDir);
      if (lock.state() == LockState::kReadOnly || !FolderWritable(files, books.dataDir))
        Refuse(books.dataDir, PendingChangeProblem::kReadOnlyFolder);
      if (lock.held()) {
        SettlePendingChange(files, books.dataDir);
        continue;
      }
    }
    // Both files opened, the note looked at, then both names checked: when
    // each still names the file opened, the two held exactly these files at
    // the moment of the look, and the descriptors read them whatever is
    // renamed over the names afterwards.
    {
      const HeldBooks held(files, books);
      if (alongside) alongside();
      const NoteOnDisk after = ReadNote(files, books.dataDir);
      if (after.damaged()) Refuse(books.dataDir, PendingChangeProblem::kDamagedNote);
      if (held.StillNamed() && before.bytes == after.bytes) {
        const PendingCategoryChange* change =
            after.present && after.change->year == books.year ? &*after.change : nullptr;
        if (held.ReadInto(sink, change)) return;
      }
    }
    if (std::chrono::steady_clock::now() >= deadline)
      Refuse(books.dataDir, PendingChangeProblem::kInFlight);
    std::this_thread::sleep_for(patience.step);
  }
}

}  // namespace coinspring
