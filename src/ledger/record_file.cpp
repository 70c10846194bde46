#include "ledger/record_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "ledger/text.h"

namespace coinspring {

namespace fs = std::filesystem;

namespace {

// Closes the descriptor when it goes out of scope (on the error paths).
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Closes now and reports the result, so a failing close can be noticed.
  int Close() {
    const int result = ::close(fd_);
    fd_ = -1;
    return result;
  }

 private:
  int fd_;
};

[[noreturn]] void Fail(const fs::path& path, int errnum) {
  throw StoreError(path, FailureText(errnum, path));
}

int OpenRetrying(const fs::path& path, int flags, mode_t mode = 0666) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Opens an existing file for reading, or creates it empty.
Fd OpenOrCreateForReading(const fs::path& path) {
  int fd = OpenRetrying(path, O_RDONLY);
  if (fd < 0 && errno == ENOENT) fd = OpenRetrying(path, O_RDONLY | O_CREAT);
  if (fd < 0) Fail(path, errno);
  return Fd(fd);
}

std::uint64_t FileLength(const Fd& fd, const fs::path& path) {
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) Fail(path, errno);
  if (S_ISDIR(info.st_mode)) Fail(path, EISDIR);
  return info.st_size > 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
}

// Records in a file of `length` bytes, rounded to nearest, halves up.
std::uint64_t RoundedCount(std::uint64_t length, std::size_t recordLength) {
  const std::uint64_t whole = length / recordLength;
  const std::uint64_t rest = length % recordLength;
  return whole + (2 * rest >= recordLength ? 1 : 0);
}

// Reads up to size bytes at offset; stops early at the end of the file.
std::size_t ReadAt(const Fd& fd, const fs::path& path, std::uint8_t* out, std::size_t size,
                   off_t offset) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t got =
        ::pread(fd.get(), out + done, size - done, offset + static_cast<off_t>(done));
    if (got < 0) {
      if (errno == EINTR) continue;
      Fail(path, errno);
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

// Writes all bytes at offset; returns 0 or the errno of the failure.
int WriteAt(int fd, const std::uint8_t* data, std::size_t size, off_t offset) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t put = ::pwrite(fd, data + done, size - done, offset + static_cast<off_t>(done));
    if (put < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (put == 0) return ENOSPC;
    done += static_cast<std::size_t>(put);
  }
  return 0;
}

// All records of the file as bytes: the rounded count of records, a counted
// partial record completed with zero bytes.
std::vector<std::uint8_t> ReadRecordBytes(const fs::path& path, std::size_t recordLength) {
  if (recordLength == 0) throw std::invalid_argument("record length 0");
  Fd fd = OpenOrCreateForReading(path);
  const std::uint64_t count = RoundedCount(FileLength(fd, path), recordLength);
  std::vector<std::uint8_t> bytes(count * recordLength, 0);
  ReadAt(fd, path, bytes.data(), bytes.size(), 0);
  return bytes;
}

void ReadRecord(const fs::path& path, int n, std::uint8_t* out, std::size_t recordLength) {
  if (n < 1) throw std::invalid_argument("record number below 1");
  Fd fd = OpenOrCreateForReading(path);
  std::memset(out, 0, recordLength);
  ReadAt(fd, path, out, recordLength, static_cast<off_t>(n - 1) * static_cast<off_t>(recordLength));
}

void WriteRecord(const fs::path& path, int n, const std::uint8_t* data, std::size_t recordLength) {
  if (n < 1) throw std::invalid_argument("record number below 1");
  const int fd = OpenRetrying(path, O_WRONLY | O_CREAT);
  if (fd < 0) Fail(path, errno);
  Fd file(fd);
  const off_t offset = static_cast<off_t>(n - 1) * static_cast<off_t>(recordLength);
  if (const int err = WriteAt(fd, data, recordLength, offset); err != 0) Fail(path, err);
  if (::fsync(fd) != 0 && errno != EINVAL) Fail(path, errno);
  if (file.Close() != 0) Fail(path, errno);
}

template <typename Record, typename Pack>
std::vector<std::uint8_t> PackAll(std::span<const Record> records, std::size_t recordLength,
                                  Pack pack) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(records.size() * recordLength);
  for (const Record& record : records) {
    const auto packed = pack(record);
    bytes.insert(bytes.end(), packed.begin(), packed.end());
  }
  return bytes;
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

void SyncDirectory(const fs::path& directory) {
  const int fd =
      OpenRetrying(directory.empty() ? fs::path(".") : directory, O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

std::string FailureText(int errnum, const fs::path& path) {
  switch (errnum) {
    case ENOENT: {
      const fs::path directory = path.parent_path();
      std::error_code ec;
      if (!directory.empty() && !fs::is_directory(directory, ec)) return "Path not found";
      return "File not found";
    }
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
    case EISDIR:
      return "Path/File access error";
    default:
      return std::strerror(errnum);
  }
}

void EnsureFile(const fs::path& file) { OpenOrCreateForReading(file); }

int CountRecords(const fs::path& file, std::size_t recordLength) {
  if (recordLength == 0) throw std::invalid_argument("record length 0");
  Fd fd = OpenOrCreateForReading(file);
  const std::uint64_t count = RoundedCount(FileLength(fd, file), recordLength);
  return count > static_cast<std::uint64_t>(kMaxRecordCount) ? kMaxRecordCount
                                                             : static_cast<int>(count);
}

std::vector<std::uint8_t> ReadFileBytes(const fs::path& file) {
  const int fd = OpenRetrying(file, O_RDONLY);
  if (fd < 0) {
    if (errno == ENOENT) return {};
    Fail(file, errno);
  }
  Fd handle(fd);
  std::vector<std::uint8_t> bytes(FileLength(handle, file));
  bytes.resize(ReadAt(handle, file, bytes.data(), bytes.size(), 0));
  return bytes;
}

LedgerRecord ReadLedgerRecord(const fs::path& file, int n) {
  LedgerBytes bytes;
  ReadRecord(file, n, bytes.data(), bytes.size());
  return UnpackLedger(bytes.data());
}

CategoryRecord ReadCategoryRecord(const fs::path& file, int n) {
  CategoryBytes bytes;
  ReadRecord(file, n, bytes.data(), bytes.size());
  return UnpackCategory(bytes.data());
}

std::vector<LedgerRecord> ReadLedger(const fs::path& file) {
  return UnpackAll<LedgerRecord>(ReadRecordBytes(file, kLedgerRecordLength), kLedgerRecordLength,
                                 UnpackLedger);
}

std::vector<LedgerRecord> ReadLedgerRange(const fs::path& file, int first, int last) {
  if (first < 1) throw std::invalid_argument("record number below 1");
  Fd fd = OpenOrCreateForReading(file);
  const std::uint64_t count = RoundedCount(FileLength(fd, file), kLedgerRecordLength);
  const std::uint64_t end = std::min<std::uint64_t>(count, last < 0 ? 0 : last);
  if (static_cast<std::uint64_t>(first) > end) return {};
  // A counted partial record at the end is completed with zero bytes.
  std::vector<std::uint8_t> bytes((end - first + 1) * kLedgerRecordLength, 0);
  ReadAt(fd, file, bytes.data(), bytes.size(),
         static_cast<off_t>(first - 1) * static_cast<off_t>(kLedgerRecordLength));
  return UnpackAll<LedgerRecord>(bytes, kLedgerRecordLength, UnpackLedger);
}

std::vector<CategoryRecord> ReadCategories(const fs::path& file) {
  return UnpackAll<CategoryRecord>(ReadRecordBytes(file, kCategoryRecordLength),
                                   kCategoryRecordLength, UnpackCategory);
}

void WriteLedgerRecord(const fs::path& file, int n, const LedgerRecord& record) {
  const LedgerBytes bytes = PackLedger(record);
  WriteRecord(file, n, bytes.data(), bytes.size());
}

void WriteCategoryRecord(const fs::path& file, int n, const CategoryRecord& record) {
  const CategoryBytes bytes = PackCategory(record);
  WriteRecord(file, n, bytes.data(), bytes.size());
}

void ReplaceFileAtomically(const fs::path& target, std::span<const std::uint8_t> content,
                           std::string_view workFileName) {
  const fs::path directory = target.parent_path();
  const fs::path work = directory / fs::path(workFileName);

  // Discard a left-over work file, whatever it was.
  if (::unlink(work.c_str()) != 0 && errno != ENOENT) Fail(work, errno);

  const int fd = OpenRetrying(work, O_WRONLY | O_CREAT | O_TRUNC | O_EXCL);
  if (fd < 0) Fail(work, errno);
  Fd file(fd);

  const auto failAndRemove = [&work](const fs::path& path, int errnum) {
    ::unlink(work.c_str());
    Fail(path, errnum);
  };
  // The new file keeps the permission bits of the one it replaces.
  if (struct stat old{}; ::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
    if (::fchmod(fd, old.st_mode & 07777) != 0) failAndRemove(work, errno);
  }
  if (const int err = WriteAt(fd, content.data(), content.size(), 0); err != 0) {
    failAndRemove(work, err);
  }
  if (::fsync(fd) != 0) failAndRemove(work, errno);
  if (file.Close() != 0) failAndRemove(work, errno);

  // rename replaces the data file atomically, so a crash leaves either the
  // old or the new file, never neither.
  if (::rename(work.c_str(), target.c_str()) != 0) failAndRemove(target, errno);
  SyncDirectory(directory);
}

void ReplaceLedger(const fs::path& file, std::span<const LedgerRecord> records,
                   std::string_view workFileName) {
  ReplaceFileAtomically(file, PackAll(records, kLedgerRecordLength, PackLedger), workFileName);
}

void ReplaceCategories(const fs::path& file, std::span<const CategoryRecord> records,
                       std::string_view workFileName) {
  ReplaceFileAtomically(file, PackAll(records, kCategoryRecordLength, PackCategory), workFileName);
}

void ReplaceByWorkFile(const fs::path& dataFile, std::string_view workFileName,
                       std::span<const LedgerRecord> keep) {
  ReplaceLedger(dataFile, keep, workFileName);
}

void ReplaceByWorkFile(const fs::path& dataFile, std::string_view workFileName,
                       std::span<const CategoryRecord> keep) {
  ReplaceCategories(dataFile, keep, workFileName);
}

Currency SumAmounts(const fs::path& ledgerFormatFile, Currency total) {
  const std::vector<std::uint8_t> bytes = ReadRecordBytes(ledgerFormatFile, kLedgerRecordLength);
  for (std::size_t at = 0; at < bytes.size(); at += kLedgerRecordLength) {
    const auto sum = AddCurrency(total, GetLE64(bytes.data() + at + kAmountOffset));
    if (!sum) throw StoreError(ledgerFormatFile, std::string(kTotalOutOfRange));
    total = *sum;
  }
  return total;
}

void LookUpCategoryName(const fs::path& categoryFile, std::string_view code, std::string& name) {
  if (code.size() > kCodeWidth) return;
  const FixedText<kCodeWidth> wanted(code);
  const std::vector<std::uint8_t> bytes = ReadRecordBytes(categoryFile, kCategoryRecordLength);
  for (std::size_t at = 0; at < bytes.size(); at += kCategoryRecordLength) {
    const CategoryRecord record = UnpackCategory(bytes.data() + at);
    if (record.code == wanted) {
      name = record.name.str();
      return;
    }
  }
}

}  // namespace coinspring
