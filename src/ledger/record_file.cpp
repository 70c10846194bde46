/*
 * Turns record numbers into byte offsets and file lengths into record counts, and reads or changes
 * record files on that basis. Readers open the file, take its length, let ReadableRecordCount
 * decide how many records there are and fill what the file lacks with zero bytes. One record is
 * overwritten in place after a comparison on the same descriptor, while removals and whole-file
 * changes build all the bytes in memory first and hand them to ReplaceRecordFile.
 */
#include "ledger/record_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "ledger/file_handle.h"

namespace coinspring {

namespace fs = std::filesystem;
using namespace file_handle;

namespace {

// Reads record n by its offset alone, without asking ReadableRecordCount. With 10-byte records and
// a 23-byte file, record 3 comes back as the 3 stray bytes and 7 zeros, although only 2 records
// are counted.
void ReadRecord(FileOps& files, const fs::path& path, int n, std::uint8_t* out,
                std::size_t recordLength) {
  if (n < 1) throw std::invalid_argument("record number below 1");
  FileInfo info;
  Fd fd = OpenForReading(files, path, info);
  // Cleared before the early return and the read, so whatever the file does not supply stays zero.
  std::memset(out, 0, recordLength);
  if (n > kMaxRecordCount) return;
  ReadAt(files, fd, path, out, recordLength, static_cast<std::uint64_t>(n - 1) * recordLength);
}

// Writes one record at offset through `file`, fsyncs and closes it. Once
// bytes went in, a failure is NotDurable: the file has changed.
void WriteInPlace(FileOps& files, Fd& file, const fs::path& path, const std::uint8_t* data,
                  std::size_t recordLength, std::uint64_t offset) {
  // Tells a write that failed before any byte went in, which left the file as it was, from one
  // that stopped partway.
  std::size_t written = 0;
  if (const int err = WriteAt(files, file.get(), data, recordLength, offset, &written); err != 0)
    Fail(files, path, err, written == 0 ? StoreFailure::Refused : StoreFailure::NotDurable);
  // EINVAL is let through: fsync gives it for a file that does not support synchronising, which is
  // no sign of lost data.
  if (const int err = files.FSync(file.get()); err < 0 && err != -EINVAL)
    Fail(files, path, -err, StoreFailure::NotDurable);
  // Closed explicitly so that an error reported only at close still reaches the caller.
  if (const int err = file.Close(); err != 0) Fail(files, path, err, StoreFailure::NotDurable);
}

// The in-place write of a record that must still hold `expected`: read,
// compare and write through one descriptor.
bool WriteRecordIfUnchanged(FileOps& files, const fs::path& path, int n,
                            std::span<const std::uint8_t> expected, const std::uint8_t* data) {
  // The length of `expected` sets the record length, so `data` must point to at least as many
  // bytes.
  const std::size_t recordLength = expected.size();
  if (n < 1) throw std::invalid_argument("record number below 1");
  if (n > kMaxRecordCount) return false;
  const int fd = files.Open(path, O_RDWR | kDataOpenFlags, 0);
  if (fd == -ENOENT) return false;
  if (fd < 0) Fail(files, path, -fd);
  Fd file(files, fd);
  const FileInfo info = InfoOf(files, file, path);
  // A privileged user can open a file for writing without any write bit, so the mode is checked as
  // well as the result of Open.
  if ((info.mode & 0222) == 0) Fail(files, path, EACCES);
  if (static_cast<std::uint64_t>(n) > ReadableRecordCount(info.size, recordLength)) return false;

  const std::uint64_t offset = static_cast<std::uint64_t>(n - 1) * recordLength;
  // Zero-filled so that a partial last record compares equal to the completed form the readers
  // handed out.
  std::vector<std::uint8_t> current(recordLength, 0);
  ReadAt(files, file, path, current.data(), recordLength, offset);
  if (!std::equal(current.begin(), current.end(), expected.begin())) return false;

  // A counted partial record at the end: its stray bytes become a whole
  // record, so the damaged file is kept first.
  if (info.size % recordLength != 0 && static_cast<std::uint64_t>(n) > info.size / recordLength)
    KeepDamagedCopy(files, ResolveLinks(files, path));
  // With 10-byte records and a 27-byte file, 3 records count: writing record 3 keeps the copy
  // first and extends the file to 30 bytes, while writing record 2 makes no copy.
  WriteInPlace(files, file, path, data, recordLength, offset);
  return true;
}

}  // namespace

void EnsureFile(FileOps& files, const fs::path& file) {
  const int fd = files.Open(file, O_RDONLY | O_CREAT | kDataOpenFlags, kNewFileMode);
  if (fd < 0) Fail(files, file, -fd);
  Fd handle(files, fd);
  // The result is dropped; the call matters only for the failure it can raise.
  InfoOf(files, handle, file);
}

int CountRecords(FileOps& files, const fs::path& file, std::size_t recordLength) {
  CheckRecordLength(recordLength);
  FileInfo info;
  // Only the length is wanted, so the returned descriptor is dropped at once.
  OpenForReading(files, file, info);
  return static_cast<int>(ReadableRecordCount(info.size, recordLength));
}

RecordFileShape InspectRecordFile(FileOps& files, const fs::path& file, std::size_t recordLength) {
  CheckRecordLength(recordLength);
  FileInfo info;
  OpenForReading(files, file, info);
  RecordFileShape shape;
  shape.length = info.size;
  shape.wholeRecords = info.size / recordLength;
  shape.strayBytes = static_cast<std::size_t>(info.size % recordLength);
  // Uses the unclamped count, since ReadableRecordCount could never exceed the limit.
  shape.tooManyRecords = RoundedCount(info.size, recordLength) > kMaxRecordCount;
  return shape;
}

std::uint64_t ReadableRecordCount(std::uint64_t length, std::size_t recordLength) {
  // With 10-byte records, 24 bytes give 2 records and 25 give 3. The clamp also lets CountRecords
  // narrow the result to int.
  return std::min<std::uint64_t>(RoundedCount(length, recordLength), kMaxRecordCount);
}

std::vector<std::uint8_t> ReadExistingFileBytes(FileOps& files, const fs::path& file) {
  FileInfo info;
  // Checked first because ReadFileBytes would turn a missing file into an empty result.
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
  // Cut to the bytes actually read, in case the file shrank after its size was taken. Unlike the
  // record readers, this adds no zero bytes and drops no stray ones.
  bytes.resize(ReadAt(files, handle, file, bytes.data(), bytes.size(), 0));
  return bytes;
}

std::vector<std::uint8_t> ReadRecordBytes(FileOps& files, const fs::path& file,
                                          std::size_t recordLength) {
  CheckRecordLength(recordLength);
  FileInfo info;
  Fd fd = OpenForReading(files, file, info);
  // Sized by the counted records, not by the file: with 10-byte records, 27 bytes give a buffer of
  // 30 whose last 3 stay zero, and 24 bytes give 20, leaving the stray 4 unread.
  std::vector<std::uint8_t> bytes(ReadableRecordCount(info.size, recordLength) * recordLength, 0);
  ReadAt(files, fd, file, bytes.data(), bytes.size(), 0);
  return bytes;
}

void ForEachRecordBytesPart(FileOps& files, const fs::path& file, std::size_t recordLength,
                            const std::function<void(std::span<const std::uint8_t>)>& each) {
  CheckRecordLength(recordLength);
  FileInfo info;
  Fd fd = OpenForReading(files, file, info);
  const std::uint64_t count = ReadableRecordCount(info.size, recordLength);
  // As many whole records as fit in 131072 bytes, for example 204 of 640 bytes. The minimum of 1
  // keeps the loop moving when a single record is longer than that.
  const std::size_t partRecords = std::max<std::size_t>(1, (std::size_t{1} << 17) / recordLength);
  const auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(partRecords * recordLength);
  for (std::uint64_t done = 0; done < count;) {
    const auto records =
        static_cast<std::size_t>(std::min<std::uint64_t>(partRecords, count - done));
    const std::size_t size = records * recordLength;
    // A counted partial record, or a file that ended early, is completed
    // with zero bytes.
    const std::size_t got = ReadAt(files, fd, file, buffer.get(), size, done * recordLength);
    // The buffer starts uninitialised and is reused, so without this fill a short read would
    // expose leftovers of the previous part.
    std::fill(buffer.get() + got, buffer.get() + size, std::uint8_t{0});
    // The span is valid only during the call, as the next part overwrites the buffer.
    each(std::span<const std::uint8_t>(buffer.get(), size));
    done += records;
  }
}

LedgerRecord ReadLedgerRecord(FileOps& files, const fs::path& file, int n) {
  // Needs no initial value, since ReadRecord clears it before reading or throws.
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
  return UnpackLedgerRecords(ReadRecordBytes(files, file, kLedgerRecordLength));
}

std::vector<LedgerRecord> ReadLedgerRange(FileOps& files, const fs::path& file, int first,
                                          int last) {
  if (first < 1) throw std::invalid_argument("record number below 1");
  std::vector<std::uint8_t> bytes;
  // Turns an inclusive range into a count: 5..7 asks for 3 records. A reversed range asks for 0,
  // which avoids casting a negative difference to an unsigned size.
  ReadRecordFilePart(files, file, kLedgerRecordLength, static_cast<std::uint64_t>(first),
                     last < first ? 0 : static_cast<std::size_t>(last - first) + 1, bytes);
  return UnpackLedgerRecords(bytes);
}

void ForEachLedgerPart(FileOps& files, const fs::path& file,
                       const std::function<void(std::span<const LedgerRecord>, int)>& each) {
  int first = 1;
  ForEachRecordBytesPart(files, file, kLedgerRecordLength,
                         [&](std::span<const std::uint8_t> bytes) {
                           const std::vector<LedgerRecord> part = UnpackLedgerRecords(bytes);
                           each(part, first);
                           // Advanced after the call, so `each` gets the number of the first
                           // record in its own part. The unpacked part is gone once the callback
                           // returns.
                           first += static_cast<int>(part.size());
                         });
}

std::uint64_t ReadRecordFilePart(FileOps& files, const fs::path& file, std::size_t recordLength,
                                 std::uint64_t first, std::size_t most,
                                 std::vector<std::uint8_t>& bytes) {
  if (first < 1) throw std::invalid_argument("record number below 1");
  CheckRecordLength(recordLength);
  FileInfo info;
  Fd fd = OpenForReading(files, file, info);
  const std::uint64_t count = ReadableRecordCount(info.size, recordLength);
  // With 10 records, first = 8 and most = 5 give 3. The test for first > count comes first because
  // the unsigned subtraction would wrap.
  const std::uint64_t records =
      first > count ? 0 : std::min<std::uint64_t>(most, count - first + 1);
  bytes.resize(static_cast<std::size_t>(records) * recordLength);
  // Nothing to read, but the caller still learns the total count.
  if (bytes.empty()) return count;
  // A counted partial record at the end is completed with zero bytes.
  const std::size_t got =
      ReadAt(files, fd, file, bytes.data(), bytes.size(), (first - 1) * recordLength);
  // Needed because the reused vector may still hold bytes of an earlier call.
  std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(got), bytes.end(), std::uint8_t{0});
  return count;
}

std::vector<CategoryRecord> ReadCategories(FileOps& files, const fs::path& file) {
  return UnpackCategoryRecords(ReadRecordBytes(files, file, kCategoryRecordLength));
}

LedgerBytes ReadLedgerRecordBytes(FileOps& files, const fs::path& file, int n) {
  LedgerBytes bytes;
  ReadRecord(files, file, n, bytes.data(), bytes.size());
  return bytes;
}

bool WriteLedgerRecordIfUnchanged(FileOps& files, const fs::path& file, int n,
                                  const LedgerBytes& expected, const LedgerRecord& record) {
  const LedgerBytes bytes = PackLedger(record);
  // The comparison uses raw bytes, so `expected` should come from ReadLedgerRecordBytes rather
  // than from a record packed again.
  return WriteRecordIfUnchanged(files, file, n, expected, bytes.data());
}

bool RemoveLedgerRecordIfUnchanged(FileOps& files, const fs::path& file, int n,
                                   const LedgerBytes& expected, std::string_view workFileName) {
  if (n < 1) throw std::invalid_argument("record number below 1");
  std::vector<std::uint8_t> keep = ReadRecordBytes(files, file, kLedgerRecordLength);
  const std::size_t at = static_cast<std::size_t>(n - 1) * kLedgerRecordLength;
  // The bounds test must come before the comparison, which would otherwise read past the vector.
  // It also covers a missing file, where `keep` is empty.
  if (at + kLedgerRecordLength > keep.size() ||
      !std::equal(expected.begin(), expected.end(), keep.begin() + static_cast<std::ptrdiff_t>(at)))
    return false;
  keep.erase(keep.begin() + static_cast<std::ptrdiff_t>(at),
             keep.begin() + static_cast<std::ptrdiff_t>(at + kLedgerRecordLength));
  // Later records move down by one number. A counted partial last record is passed on completed
  // with zeros, and uncounted stray bytes are not passed on.
  ReplaceRecordFile(files, file, keep, kLedgerRecordLength, workFileName);
  return true;
}

void ReplaceLedger(FileOps& files, const fs::path& file, std::span<const LedgerRecord> records,
                   std::string_view workFileName) {
  // Packing finishes before ReplaceRecordFile is entered, so a failure while packing leaves the
  // file untouched.
  ReplaceRecordFile(files, file, PackLedgerRecords(records), kLedgerRecordLength, workFileName);
}

void ReplaceCategories(FileOps& files, const fs::path& file,
                       std::span<const CategoryRecord> records, std::string_view workFileName) {
  ReplaceRecordFile(files, file, PackCategoryRecords(records), kCategoryRecordLength, workFileName);
}

}  // namespace coinspring
