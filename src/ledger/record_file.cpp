#include "ledger/record_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <random>

#include "ledger/text.h"
#include "platform/interrupt_cleanup.h"

namespace coinspring {

namespace fs = std::filesystem;

namespace {

// Data files are never opened as a controlling terminal, and opening one
// that is a FIFO or a device must not wait for a partner.
constexpr int kDataOpenFlags = O_NOCTTY | O_NONBLOCK;

// More links in a row than this are taken as a loop.
constexpr int kMaxLinkHops = 40;

// Closes the descriptor when it goes out of scope (on the error paths).
class Fd {
 public:
  Fd(FileOps& files, int fd) : files_(files), fd_(fd) {}
  Fd(Fd&& other) noexcept : files_(other.files_), fd_(other.fd_) { other.fd_ = -1; }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) files_.Close(fd_);
  }
  int get() const { return fd_; }
  // Closes now and returns 0 or the errno, so a failing close can be noticed.
  int Close() {
    const int result = files_.Close(fd_);
    fd_ = -1;
    return -result;
  }

 private:
  FileOps& files_;
  int fd_;
};

[[noreturn]] void Fail(FileOps& files, const fs::path& path, int errnum,
                       StoreFailure kind = StoreFailure::Refused) {
  throw SystemFailure(files, path, errnum, kind);
}

[[noreturn]] void Fail(const fs::path& path, std::string_view text,
                       StoreFailure kind = StoreFailure::Refused) {
  throw StoreError(path, std::string(text), kind);
}

constexpr std::string_view kWorkEnding = ".$$$";
// Unique names tried before a folder whose every name seems taken is given up.
constexpr int kUniqueNameAttempts = 16;

FileInfo InfoOf(FileOps& files, const Fd& fd, const fs::path& path) {
  FileInfo info;
  if (const int err = files.FStat(fd.get(), info); err < 0) Fail(files, path, -err);
  if (!info.regular()) Fail(path, kAccessError);
  return info;
}

// Opens a data file for reading; only a regular file is taken. A missing
// file (also at the end of a dangling link) is not created: it gives no
// descriptor (-1) and a size of 0, so it reads as empty.
Fd OpenForReading(FileOps& files, const fs::path& path, FileInfo& info) {
  const int fd = files.Open(path, O_RDONLY | kDataOpenFlags, 0);
  if (fd == -ENOENT) {
    info = FileInfo{};
    return Fd(files, -1);
  }
  if (fd < 0) Fail(files, path, -fd);
  Fd handle(files, fd);
  info = InfoOf(files, handle, path);
  return handle;
}

// Records in a file of `length` bytes, rounded to nearest, halves up.
std::uint64_t RoundedCount(std::uint64_t length, std::size_t recordLength) {
  const std::uint64_t whole = length / recordLength;
  const std::uint64_t rest = length % recordLength;
  return whole + (2 * rest >= recordLength ? 1 : 0);
}

void CheckRecordLength(std::size_t recordLength) {
  if (recordLength == 0) throw std::invalid_argument("record length 0");
}

// Reads up to size bytes at offset; stops early at the end of the file. A
// file that is not there (no descriptor) has no bytes.
std::size_t ReadAt(FileOps& files, const Fd& fd, const fs::path& path, std::uint8_t* out,
                   std::size_t size, std::uint64_t offset) {
  std::size_t done = 0;
  if (fd.get() < 0) return done;
  while (done < size) {
    const long got = files.PRead(fd.get(), out + done, size - done, offset + done);
    if (got < 0) Fail(files, path, static_cast<int>(-got));
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

// Writes all bytes at offset, going on after a short write; returns 0 or the
// errno of the failure. `written` tells how many bytes went in before it.
int WriteAt(FileOps& files, int fd, const std::uint8_t* data, std::size_t size,
            std::uint64_t offset, std::size_t* written = nullptr) {
  std::size_t done = 0;
  const auto result = [&](int errnum) {
    if (written != nullptr) *written = done;
    return errnum;
  };
  while (done < size) {
    const long put = files.PWrite(fd, data + done, size - done, offset + done);
    if (put < 0) return result(static_cast<int>(-put));
    if (put == 0) return result(ENOSPC);
    done += static_cast<std::size_t>(put);
  }
  return result(0);
}

// The readable records of the file as bytes, a counted partial record
// completed with zero bytes.
std::vector<std::uint8_t> ReadRecordBytes(FileOps& files, const fs::path& path,
                                          std::size_t recordLength) {
  CheckRecordLength(recordLength);
  FileInfo info;
  Fd fd = OpenForReading(files, path, info);
  std::vector<std::uint8_t> bytes(ReadableRecordCount(info.size, recordLength) * recordLength, 0);
  ReadAt(files, fd, path, bytes.data(), bytes.size(), 0);
  return bytes;
}

// The readable records of the file handed to `each` a part at a time, as
// ReadRecordBytes gives them (a counted partial record, or a file that
// ended early, completed with zero bytes), without all of them in memory.
template <typename Each>
void ForEachRecordPart(FileOps& files, const fs::path& path, std::size_t recordLength, Each each) {
  CheckRecordLength(recordLength);
  FileInfo info;
  Fd fd = OpenForReading(files, path, info);
  const std::uint64_t count = ReadableRecordCount(info.size, recordLength);
  const std::size_t partRecords = std::max<std::size_t>(1, (std::size_t{1} << 17) / recordLength);
  const auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(partRecords * recordLength);
  for (std::uint64_t done = 0; done < count;) {
    const auto records =
        static_cast<std::size_t>(std::min<std::uint64_t>(partRecords, count - done));
    const std::size_t size = records * recordLength;
    const std::size_t got = ReadAt(files, fd, path, buffer.get(), size, done * recordLength);
    std::fill(buffer.get() + got, buffer.get() + size, std::uint8_t{0});
    each(buffer.get(), records);
    done += records;
  }
}

void ReadRecord(FileOps& files, const fs::path& path, int n, std::uint8_t* out,
                std::size_t recordLength) {
  if (n < 1) throw std::invalid_argument("record number below 1");
  FileInfo info;
  Fd fd = OpenForReading(files, path, info);
  std::memset(out, 0, recordLength);
  if (n > kMaxRecordCount) return;
  ReadAt(files, fd, path, out, recordLength, static_cast<std::uint64_t>(n - 1) * recordLength);
}

// The file refuses to be written: it has no write permission bit at all
// (which root would ignore), or the system says so.
void CheckWritable(FileOps& files, const fs::path& file, const FileInfo& info,
                   const fs::path& reported) {
  if ((info.mode & 0222) == 0) Fail(files, reported, EACCES);
  if (const int err = files.Access(file, W_OK); err < 0) Fail(files, reported, -err);
}

// The name of the next damaged copy of `file`: ".damaged", ".damaged.2", ...
fs::path DamagedCopyName(const fs::path& file, int number) {
  std::string name = file.filename().string() + std::string(kDamagedCopySuffix);
  if (number > 1) name += "." + std::to_string(number);
  return file.parent_path() / name;
}

// Copies `file` byte for byte to a new damaged copy beside it, durably
// (file and directory synced), before the file is changed. An earlier copy
// is never overwritten. On failure nothing of the copy stays.
void KeepDamagedCopy(FileOps& files, const fs::path& file) {
  const int sourceFd = files.Open(file, O_RDONLY | kDataOpenFlags, 0);
  if (sourceFd < 0) Fail(files, file, -sourceFd);
  Fd source(files, sourceFd);
  const FileInfo info = InfoOf(files, source, file);

  fs::path copy;
  int copyFd = -EEXIST;
  for (int number = 1; copyFd == -EEXIST && number <= 1000; ++number) {
    copy = DamagedCopyName(file, number);
    copyFd = files.Open(copy, O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY, kNewFileMode);
  }
  if (copyFd < 0) Fail(files, copy, -copyFd);
  Fd target(files, copyFd);
  // Half a copy is no copy: an interrupt before it is whole deletes it.
  InterruptCleanupEntry unfinished;
  unfinished.WorkFile(copy);
  const auto failAndRemove = [&](int errnum) {
    target.Close();
    files.Unlink(copy);
    Fail(files, copy, errnum);
  };
  // The copy is as private as the file: made readable only by us, then given
  // the file's owner, group and permission bits.
  files.FChown(target.get(), info.owner, info.group);
  if (const int err = files.FChmod(target.get(), info.mode & 0777); err < 0) failAndRemove(-err);

  std::array<std::uint8_t, 64 * 1024> buffer;
  for (std::uint64_t at = 0;;) {
    const long got = files.PRead(source.get(), buffer.data(), buffer.size(), at);
    if (got < 0) failAndRemove(static_cast<int>(-got));
    if (got == 0) break;
    const auto size = static_cast<std::size_t>(got);
    if (const int err = WriteAt(files, target.get(), buffer.data(), size, at); err != 0)
      failAndRemove(err);
    at += size;
  }
  if (const int err = files.FSync(target.get()); err < 0) failAndRemove(-err);
  if (const int err = target.Close(); err != 0) {
    files.Unlink(copy);
    Fail(files, copy, err);
  }
  if (const int err = files.SyncDirectory(file.parent_path()); err < 0) {
    files.Unlink(copy);
    Fail(files, copy, -err);
  }
}

// Whether two directories are one, by device and inode (an empty path is
// the current directory).
bool SameDirectory(FileOps& files, const fs::path& a, const fs::path& b) {
  const auto orHere = [](const fs::path& p) { return p.empty() ? fs::path(".") : p; };
  if (orHere(a).lexically_normal() == orHere(b).lexically_normal()) return true;
  FileInfo x;
  FileInfo y;
  return files.Stat(orHere(a), x) == 0 && files.Stat(orHere(b), y) == 0 && x.sameFile(y);
}

// The atomic rewrite. With a recordLength (not 0) the guards of a record
// file apply too.
void Rewrite(FileOps& files, const fs::path& target, std::span<const std::uint8_t> content,
             std::string_view workFileName, std::size_t recordLength, WorkFileNaming naming) {
  const fs::path file = ResolveLinks(files, target);
  FileInfo old;
  const int statResult = files.LStat(file, old);
  if (statResult < 0 && statResult != -ENOENT) Fail(files, target, -statResult);
  const bool exists = statResult == 0;
  bool damaged = false;
  if (exists) {
    if (!old.regular()) Fail(target, kAccessError);
    CheckWritable(files, file, old, target);
    if (recordLength != 0) {
      if (RoundedCount(old.size, recordLength) > kMaxRecordCount)
        Fail(target, kTooManyRecords, StoreFailure::Damaged);
      damaged = old.size % recordLength != 0;
    }
  }
  if (recordLength != 0 && content.size() / recordLength > std::size_t{kMaxRecordCount})
    Fail(target, kFileFull);

  const fs::path directory = file.parent_path();
  // The folder that names the file is the data directory, whose names the
  // lock keeps to this run. Any other folder (where a link points) other
  // books may share: there the work file gets a name of its own.
  const bool fixedName = naming == WorkFileNaming::kFixedInDataDirectory &&
                         (file == target || SameDirectory(files, directory, target.parent_path()));
  fs::path work = directory / fs::path(workFileName);
  // While the work file is there, an interrupt deletes it.
  InterruptCleanupEntry unfinished;
  int fd = -1;
  if (fixedName) {
    // Discard a left-over work file, whatever it was.
    if (const int err = files.Unlink(work); err < 0 && err != -ENOENT) Fail(files, work, -err);
    const InterruptsHeldBack held;
    fd = files.Open(work, O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY, kNewFileMode);
    if (fd >= 0) unfinished.WorkFile(work);
  } else {
    // Never a file of another's: a name that is taken is passed over.
    for (int attempt = 1; attempt <= kUniqueNameAttempts; ++attempt) {
      work = directory / UniqueWorkFileName(workFileName, NewUniquePart());
      const InterruptsHeldBack held;
      fd = files.Open(work, O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY, kNewFileMode);
      if (fd >= 0) unfinished.WorkFile(work);
      if (fd != -EEXIST) break;
    }
  }
  if (fd < 0) Fail(files, work, -fd);
  Fd handle(files, fd);
  const auto failAndRemove = [&](const fs::path& path, int errnum) {
    if (handle.get() >= 0) handle.Close();
    files.Unlink(work);
    unfinished.Clear();
    Fail(files, path, errnum);
  };

  if (exists) {
    // The new file keeps the owner and group where the system allows it
    // (only root may give a file away), then the permission bits, which a
    // change of owner may have cleared in part.
    files.FChown(fd, old.owner, old.group);
    if (const int err = files.FChmod(fd, old.mode & 07777); err < 0) failAndRemove(work, -err);
  }
  if (const int err = WriteAt(files, fd, content.data(), content.size(), 0); err != 0)
    failAndRemove(work, err);
  if (const int err = files.FSync(fd); err < 0) failAndRemove(work, -err);
  if (const int err = handle.Close(); err != 0) failAndRemove(work, err);

  if (damaged) {
    try {
      KeepDamagedCopy(files, file);
    } catch (const StoreError&) {
      files.Unlink(work);
      throw;
    }
  }

  // rename replaces the data file atomically, so a crash leaves either the
  // old or the new file, never neither. Once it is done the work file's
  // name is free again: the entry goes with the rename.
  {
    const InterruptsHeldBack held;
    const int err = files.Rename(work, file);
    if (err == 0) unfinished.Clear();
    if (err < 0) failAndRemove(target, -err);
  }
  // Only the synced directory makes the rename survive a crash: the file
  // holds the new content now, but that is not known to be durable.
  if (const int err = files.SyncDirectory(directory); err < 0)
    Fail(files, target, -err, StoreFailure::NotDurable);
}

// Writes one record at offset through `file`, fsyncs and closes it. Once
// bytes went in, a failure is NotDurable: the file has changed.
void WriteInPlace(FileOps& files, Fd& file, const fs::path& path, const std::uint8_t* data,
                  std::size_t recordLength, std::uint64_t offset) {
  std::size_t written = 0;
  if (const int err = WriteAt(files, file.get(), data, recordLength, offset, &written); err != 0)
    Fail(files, path, err, written == 0 ? StoreFailure::Refused : StoreFailure::NotDurable);
  if (const int err = files.FSync(file.get()); err < 0 && err != -EINVAL)
    Fail(files, path, -err, StoreFailure::NotDurable);
  if (const int err = file.Close(); err != 0) Fail(files, path, err, StoreFailure::NotDurable);
}

void WriteRecord(FileOps& files, const fs::path& path, int n, const std::uint8_t* data,
                 std::size_t recordLength) {
  if (n < 1) throw std::invalid_argument("record number below 1");
  if (n > kMaxRecordCount) Fail(path, kFileFull);
  const int fd = files.Open(path, O_WRONLY | O_CREAT | kDataOpenFlags, kNewFileMode);
  if (fd < 0) Fail(files, path, -fd);
  Fd file(files, fd);
  const FileInfo info = InfoOf(files, file, path);
  if ((info.mode & 0222) == 0) Fail(files, path, EACCES);

  // A write that reaches the stray bytes after the last whole record would
  // make them part of a record: keep the file as it was first.
  const std::uint64_t whole = info.size / recordLength;
  if (info.size % recordLength != 0 && static_cast<std::uint64_t>(n) > whole)
    KeepDamagedCopy(files, ResolveLinks(files, path));

  const std::uint64_t offset = static_cast<std::uint64_t>(n - 1) * recordLength;
  WriteInPlace(files, file, path, data, recordLength, offset);
}

// The in-place write of a record that must still hold `expected`: read,
// compare and write through one descriptor.
bool WriteRecordIfUnchanged(FileOps& files, const fs::path& path, int n,
                            std::span<const std::uint8_t> expected, const std::uint8_t* data) {
  const std::size_t recordLength = expected.size();
  if (n < 1) throw std::invalid_argument("record number below 1");
  if (n > kMaxRecordCount) return false;
  const int fd = files.Open(path, O_RDWR | kDataOpenFlags, 0);
  if (fd == -ENOENT) return false;
  if (fd < 0) Fail(files, path, -fd);
  Fd file(files, fd);
  const FileInfo info = InfoOf(files, file, path);
  if ((info.mode & 0222) == 0) Fail(files, path, EACCES);
  if (static_cast<std::uint64_t>(n) > ReadableRecordCount(info.size, recordLength)) return false;

  const std::uint64_t offset = static_cast<std::uint64_t>(n - 1) * recordLength;
  std::vector<std::uint8_t> current(recordLength, 0);
  ReadAt(files, file, path, current.data(), recordLength, offset);
  if (!std::equal(current.begin(), current.end(), expected.begin())) return false;

  // A counted partial record at the end: its stray bytes become a whole
  // record, so the damaged file is kept first.
  if (info.size % recordLength != 0 && static_cast<std::uint64_t>(n) > info.size / recordLength)
    KeepDamagedCopy(files, ResolveLinks(files, path));
  WriteInPlace(files, file, path, data, recordLength, offset);
  return true;
}

template <typename Record, typename Unpack>
std::vector<Record> UnpackAll(std::span<const std::uint8_t> bytes, std::size_t recordLength,
                              Unpack unpack) {
  std::vector<Record> records;
  records.reserve(bytes.size() / recordLength);
  for (std::size_t at = 0; at + recordLength <= bytes.size(); at += recordLength)
    records.push_back(unpack(bytes.data() + at));
  return records;
}

}  // namespace

std::string UniqueWorkFileName(std::string_view name, std::string_view unique) {
  if (name.ends_with(kWorkEnding)) name.remove_suffix(kWorkEnding.size());
  return std::string(name) + "." + std::string(unique) + std::string(kWorkEnding);
}

std::string NewUniquePart() {
  std::random_device random;
  const unsigned value = std::uniform_int_distribution<unsigned>(0, 0xFFFFFF)(random);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string part(6, '0');
  for (int i = 5, v = static_cast<int>(value); i >= 0; --i, v >>= 4)
    part[static_cast<std::size_t>(i)] = kHex[v & 0xF];
  return part;
}

fs::path ResolveLinks(FileOps& files, const fs::path& path) {
  fs::path current = path;
  for (int hops = 0;; ++hops) {
    FileInfo info;
    if (files.LStat(current, info) < 0 || !info.symlink()) return current;
    if (hops == kMaxLinkHops) Fail(files, path, ELOOP);
    fs::path text;
    if (const int err = files.ReadLink(current, text); err < 0) Fail(files, path, -err);
    // A relative link is taken from the directory the link stands in.
    current = text.is_absolute() ? text : current.parent_path() / text;
  }
}

std::string FailureText(int errnum, bool folderMissing) {
  switch (errnum) {
    case ENOENT:
      return folderMissing ? "Path not found" : "File not found";
    case ENOTDIR:
      return "Path not found";
    case EACCES:
    case EPERM:
      return "Permission denied";
    case EROFS:
      return "Disk write-protected";
    case ENOSPC:
    case EDQUOT:
      return "Disk full";
    case EIO:
      return "Device I/O error";
    case EMFILE:
    case ENFILE:
      return "Too many files";
    case EISDIR:
    case ENXIO:
    case ENODEV:
    case ELOOP:
      return std::string(kAccessError);
    default:
      return std::strerror(errnum);
  }
}

StoreError::StoreError(fs::path path, int errnum, StoreFailure kind, bool folderMissing)
    : std::runtime_error(FailureText(errnum, folderMissing)),
      path_(std::move(path)),
      errnum_(errnum),
      kind_(kind),
      folderMissing_(errnum == ENOENT && folderMissing) {}

StoreError::StoreError(fs::path path, const std::string& text, StoreFailure kind)
    : std::runtime_error(text), path_(std::move(path)), kind_(kind) {}

StoreError::StoreError(fs::path path, const StoreError& cause)
    : std::runtime_error(cause),
      path_(std::move(path)),
      errnum_(cause.errnum_),
      kind_(cause.kind_),
      folderMissing_(cause.folderMissing_) {}

bool FolderMissing(FileOps& files, int errnum, const fs::path& path) {
  if (errnum != ENOENT) return false;
  const fs::path directory = path.parent_path();
  FileInfo info;
  return !directory.empty() && (files.Stat(directory, info) < 0 || !info.directory());
}

StoreError SystemFailure(FileOps& files, const fs::path& path, int errnum, StoreFailure kind) {
  return StoreError(path, errnum, kind, FolderMissing(files, errnum, path));
}

std::string FailureText(FileOps& files, int errnum, const fs::path& path) {
  return FailureText(errnum, FolderMissing(files, errnum, path));
}

void EnsureFile(FileOps& files, const fs::path& file) {
  const int fd = files.Open(file, O_RDONLY | O_CREAT | kDataOpenFlags, kNewFileMode);
  if (fd < 0) Fail(files, file, -fd);
  Fd handle(files, fd);
  InfoOf(files, handle, file);
}

int CountRecords(FileOps& files, const fs::path& file, std::size_t recordLength) {
  return InspectRecordFile(files, file, recordLength).count;
}

RecordFileShape InspectRecordFile(FileOps& files, const fs::path& file, std::size_t recordLength) {
  CheckRecordLength(recordLength);
  FileInfo info;
  OpenForReading(files, file, info);
  RecordFileShape shape;
  shape.length = info.size;
  shape.wholeRecords = info.size / recordLength;
  shape.strayBytes = static_cast<std::size_t>(info.size % recordLength);
  shape.count = static_cast<int>(ReadableRecordCount(info.size, recordLength));
  shape.tooManyRecords = RoundedCount(info.size, recordLength) > kMaxRecordCount;
  return shape;
}

std::uint64_t ReadableRecordCount(std::uint64_t length, std::size_t recordLength) {
  return std::min<std::uint64_t>(RoundedCount(length, recordLength), kMaxRecordCount);
}

std::vector<std::uint8_t> ReadExistingFileBytes(FileOps& files, const fs::path& file) {
  FileInfo info;
  if (const int rc = files.Stat(file, info); rc < 0) throw SystemFailure(files, file, -rc);
  if (!info.regular()) throw StoreError(file, std::string(kAccessError));
  return ReadFileBytes(files, file);
}

std::vector<std::uint8_t> ReadFileBytes(FileOps& files, const fs::path& file) {
  const int fd = files.Open(file, O_RDONLY | kDataOpenFlags, 0);
  if (fd == -ENOENT) return {};
  if (fd < 0) Fail(files, file, -fd);
  Fd handle(files, fd);
  std::vector<std::uint8_t> bytes(InfoOf(files, handle, file).size);
  bytes.resize(ReadAt(files, handle, file, bytes.data(), bytes.size(), 0));
  return bytes;
}

LedgerRecord ReadLedgerRecord(FileOps& files, const fs::path& file, int n) {
  LedgerBytes bytes;
  ReadRecord(files, file, n, bytes.data(), bytes.size());
  return UnpackLedger(bytes.data());
}

CategoryRecord ReadCategoryRecord(FileOps& files, const fs::path& file, int n) {
  CategoryBytes bytes;
  ReadRecord(files, file, n, bytes.data(), bytes.size());
  return UnpackCategory(bytes.data());
}

std::vector<LedgerRecord> ReadLedger(FileOps& files, const fs::path& file) {
  return UnpackAll<LedgerRecord>(ReadRecordBytes(files, file, kLedgerRecordLength),
                                 kLedgerRecordLength, UnpackLedger);
}

std::vector<LedgerRecord> ReadLedgerRange(FileOps& files, const fs::path& file, int first,
                                          int last) {
  std::vector<std::uint8_t> bytes;
  ReadRecordFilePart(files, file, kLedgerRecordLength,
                     static_cast<std::uint64_t>(std::max(first, 0)),
                     last < first ? 0 : static_cast<std::size_t>(last - first) + 1, bytes);
  return UnpackAll<LedgerRecord>(bytes, kLedgerRecordLength, UnpackLedger);
}

void ForEachLedgerPart(FileOps& files, const fs::path& file,
                       const std::function<void(std::span<const LedgerRecord>, int)>& each) {
  std::vector<LedgerRecord> part;
  int first = 1;
  ForEachRecordPart(files, file, kLedgerRecordLength,
                    [&](const std::uint8_t* bytes, std::size_t records) {
                      part.clear();
                      for (std::size_t i = 0; i < records; ++i)
                        part.push_back(UnpackLedger(bytes + i * kLedgerRecordLength));
                      each(part, first);
                      first += static_cast<int>(records);
                    });
}

std::vector<std::uint8_t> ReadRecordFileBytes(FileOps& files, const fs::path& file,
                                              std::size_t recordLength) {
  return ReadRecordBytes(files, file, recordLength);
}

std::uint64_t ReadRecordFilePart(FileOps& files, const fs::path& file, std::size_t recordLength,
                                 std::uint64_t first, std::size_t most,
                                 std::vector<std::uint8_t>& bytes) {
  if (first < 1) throw std::invalid_argument("record number below 1");
  CheckRecordLength(recordLength);
  FileInfo info;
  Fd fd = OpenForReading(files, file, info);
  const std::uint64_t count = ReadableRecordCount(info.size, recordLength);
  const std::uint64_t records =
      first > count ? 0 : std::min<std::uint64_t>(most, count - first + 1);
  bytes.resize(static_cast<std::size_t>(records) * recordLength);
  if (bytes.empty()) return count;
  // A counted partial record at the end is completed with zero bytes.
  const std::size_t got =
      ReadAt(files, fd, file, bytes.data(), bytes.size(), (first - 1) * recordLength);
  std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(got), bytes.end(), std::uint8_t{0});
  return count;
}

std::vector<CategoryRecord> ReadCategories(FileOps& files, const fs::path& file) {
  return UnpackAll<CategoryRecord>(ReadRecordBytes(files, file, kCategoryRecordLength),
                                   kCategoryRecordLength, UnpackCategory);
}

void WriteLedgerRecord(FileOps& files, const fs::path& file, int n, const LedgerRecord& record) {
  const LedgerBytes bytes = PackLedger(record);
  WriteRecord(files, file, n, bytes.data(), bytes.size());
}

void WriteCategoryRecord(FileOps& files, const fs::path& file, int n,
                         const CategoryRecord& record) {
  const CategoryBytes bytes = PackCategory(record);
  WriteRecord(files, file, n, bytes.data(), bytes.size());
}

LedgerBytes ReadLedgerRecordBytes(FileOps& files, const fs::path& file, int n) {
  LedgerBytes bytes;
  ReadRecord(files, file, n, bytes.data(), bytes.size());
  return bytes;
}

bool WriteLedgerRecordIfUnchanged(FileOps& files, const fs::path& file, int n,
                                  const LedgerBytes& expected, const LedgerRecord& record) {
  const LedgerBytes bytes = PackLedger(record);
  return WriteRecordIfUnchanged(files, file, n, expected, bytes.data());
}

bool RemoveLedgerRecordIfUnchanged(FileOps& files, const fs::path& file, int n,
                                   const LedgerBytes& expected, std::string_view workFileName) {
  if (n < 1) throw std::invalid_argument("record number below 1");
  std::vector<std::uint8_t> keep = ReadRecordBytes(files, file, kLedgerRecordLength);
  const std::size_t at = static_cast<std::size_t>(n - 1) * kLedgerRecordLength;
  if (at + kLedgerRecordLength > keep.size() ||
      !std::equal(expected.begin(), expected.end(), keep.begin() + static_cast<std::ptrdiff_t>(at)))
    return false;
  keep.erase(keep.begin() + static_cast<std::ptrdiff_t>(at),
             keep.begin() + static_cast<std::ptrdiff_t>(at + kLedgerRecordLength));
  ReplaceRecordFile(files, file, keep, kLedgerRecordLength, workFileName);
  return true;
}

void ReplaceFileAtomically(FileOps& files, const fs::path& target,
                           std::span<const std::uint8_t> content, std::string_view workFileName,
                           WorkFileNaming naming) {
  Rewrite(files, target, content, workFileName, 0, naming);
}

void ReplaceRecordFile(FileOps& files, const fs::path& target,
                       std::span<const std::uint8_t> content, std::size_t recordLength,
                       std::string_view workFileName) {
  CheckRecordLength(recordLength);
  Rewrite(files, target, content, workFileName, recordLength,
          WorkFileNaming::kFixedInDataDirectory);
}

void KeepDamagedFileCopy(FileOps& files, const fs::path& file) { KeepDamagedCopy(files, file); }

void ReplaceLedger(FileOps& files, const fs::path& file, std::span<const LedgerRecord> records,
                   std::string_view workFileName) {
  ReplaceRecordFile(files, file, PackLedgerRecords(records), kLedgerRecordLength, workFileName);
}

void ReplaceCategories(FileOps& files, const fs::path& file,
                       std::span<const CategoryRecord> records, std::string_view workFileName) {
  ReplaceRecordFile(files, file, PackCategoryRecords(records), kCategoryRecordLength, workFileName);
}

void ReplaceByWorkFile(FileOps& files, const fs::path& dataFile, std::string_view workFileName,
                       std::span<const LedgerRecord> keep) {
  ReplaceLedger(files, dataFile, keep, workFileName);
}

void ReplaceByWorkFile(FileOps& files, const fs::path& dataFile, std::string_view workFileName,
                       std::span<const CategoryRecord> keep) {
  ReplaceCategories(files, dataFile, keep, workFileName);
}

FollowedRecord FollowLedgerRecord(std::span<const std::uint8_t> before,
                                  std::span<const std::uint8_t> after, int n) {
  constexpr std::size_t L = kLedgerRecordLength;
  const std::size_t oldCount = before.size() / L, newCount = after.size() / L;
  if (n < 1 || static_cast<std::size_t>(n) > oldCount) return {};
  const auto oldRecord = [&](std::size_t i) { return before.subspan(i * L, L); };
  const auto newRecord = [&](std::size_t j) { return after.subspan(j * L, L); };
  const auto same = [](std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  };
  const auto sameButCode = [&](std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
    return same(a.first(kCodeOffset), b.first(kCodeOffset)) &&
           same(a.subspan(kCodeOffset + kCodeWidth), b.subspan(kCodeOffset + kCodeWidth));
  };
  const auto index = static_cast<std::size_t>(n - 1);

  // Re-coding: every record where it was.
  if (oldCount == newCount) {
    bool recoded = true;
    for (std::size_t i = 0; i < oldCount && recoded; ++i)
      recoded = sameButCode(oldRecord(i), newRecord(i));
    if (recoded) return {n, n};
  }

  // Removal: each record of `after` matched with the first record of
  // `before` from where the last match left off.
  if (newCount < oldCount) {
    std::size_t j = 0;
    FollowedRecord found;
    for (std::size_t i = 0; i < oldCount; ++i) {
      const bool kept = j < newCount && same(oldRecord(i), newRecord(j));
      if (i == index) {
        found.next = static_cast<int>(j) + 1;
        found.at = kept ? found.next : 0;
      }
      if (kept) ++j;
    }
    if (j == newCount) return found;
  }

  // Anything else: the same bytes nearest to n.
  const std::span<const std::uint8_t> wanted = oldRecord(index);
  for (std::size_t d = 0; d < std::max(oldCount, newCount); ++d) {
    for (const std::size_t j : {index - d, index + d}) {  // index - d wraps when d > index
      if (j < newCount && same(newRecord(j), wanted)) {
        const int at = static_cast<int>(j) + 1;
        return {at, at};
      }
    }
  }
  return {0, static_cast<int>(std::min(index, newCount)) + 1};
}

Currency SumAmounts(FileOps& files, const fs::path& ledgerFormatFile, Currency total) {
  ForEachRecordPart(files, ledgerFormatFile, kLedgerRecordLength,
                    [&](const std::uint8_t* bytes, std::size_t records) {
                      for (std::size_t i = 0; i < records; ++i) {
                        const auto sum = AddCurrency(
                            total, GetLE64(bytes + i * kLedgerRecordLength + kAmountOffset));
                        if (!sum)
                          throw StoreError(ledgerFormatFile, std::string(kTotalOutOfRange),
                                           StoreFailure::Damaged);
                        total = *sum;
                      }
                    });
  return total;
}

void LookUpCategoryName(FileOps& files, const fs::path& categoryFile, std::string_view code,
                        std::string& name) {
  if (code.size() > kCodeWidth) return;
  const FixedText<kCodeWidth> wanted(code);
  const std::vector<std::uint8_t> bytes =
      ReadRecordBytes(files, categoryFile, kCategoryRecordLength);
  for (std::size_t at = 0; at < bytes.size(); at += kCategoryRecordLength) {
    const CategoryRecord record = UnpackCategory(bytes.data() + at);
    if (record.code == wanted) {
      name = record.name.str();
      return;
    }
  }
}

}  // namespace coinspring
