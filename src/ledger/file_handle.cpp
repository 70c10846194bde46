/*
 * Turns the negative errno results of FileOps into StoreErrors and short transfers into whole
 * ones. OpenForReading hands out an Fd together with the FileInfo that InfoOf checked, and ReadAt
 * then works on that Fd, missing file included. Reading throws on failure, while WriteAt returns a
 * positive errno, so its caller can still clean up before it reports.
 */
#include "ledger/file_handle.h"

#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <string>

namespace coinspring::file_handle {

namespace fs = std::filesystem;

void Fail(FileOps& files, const fs::path& path, int errnum, StoreFailure kind) {
  throw SystemFailure(files, path, errnum, kind);
}

void Fail(const fs::path& path, std::string_view text, StoreFailure kind) {
  throw StoreError(path, std::string(text), kind);
}

FileInfo InfoOf(FileOps& files, const Fd& fd, const fs::path& path) {
  FileInfo info;
  if (const int err = files.FStat(fd.get(), info); err < 0) Fail(files, path, -err);
  if (!info.regular()) Fail(path, kAccessError);
  return info;
}

Fd OpenForReading(FileOps& files, const fs::path& path, FileInfo& info) {
  const int fd = files.Open(path, O_RDONLY | kDataOpenFlags, 0);
  // The -1 is carried on as a valid state: the Fd destructor skips it and ReadAt answers 0 bytes
  // for it.
  if (fd == -ENOENT) {
    info = FileInfo{};
    return Fd(files, -1);
  }
  if (fd < 0) Fail(files, path, -fd);
  // The descriptor gets its owner before InfoOf runs, since InfoOf throws for a FIFO or a
  // directory and the descriptor would otherwise stay open.
  Fd handle(files, fd);
  info = InfoOf(files, handle, path);
  return handle;
}

// With 100-byte records, 149 bytes give 1 and 150 give 2, because 2 * 50 reaches 100. A length of
// 0 would divide by zero, which CheckRecordLength rules out beforehand.
std::uint64_t RoundedCount(std::uint64_t length, std::size_t recordLength) {
  const std::uint64_t whole = length / recordLength;
  const std::uint64_t rest = length % recordLength;
  return whole + (2 * rest >= recordLength ? 1 : 0);
}

void CheckRecordLength(std::size_t recordLength) {
  if (recordLength == 0) throw std::invalid_argument("record length 0");
}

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

int WriteAt(FileOps& files, int fd, const std::uint8_t* data, std::size_t size,
            std::uint64_t offset, std::size_t* written) {
  std::size_t done = 0;
  // Each way out passes through here, so `written` is set on success as well as on failure.
  const auto result = [&](int errnum) {
    if (written != nullptr) *written = done;
    return errnum;
  };
  while (done < size) {
    const long put = files.PWrite(fd, data + done, size - done, offset + done);
    if (put < 0) return result(static_cast<int>(-put));
    // A write that moves nothing without an error would repeat forever, so it ends the loop as a
    // full disk.
    if (put == 0) return result(ENOSPC);
    done += static_cast<std::size_t>(put);
  }
  return result(0);
}

void CheckWritable(FileOps& files, const fs::path& file, const FileInfo& info,
                   const fs::path& reported) {
  // The mode is tested first because access checks let root write to a file of mode 0444.
  if ((info.mode & 0222) == 0) Fail(files, reported, EACCES);
  if (const int err = files.Access(file, W_OK); err < 0) Fail(files, reported, -err);
}

}  // namespace coinspring::file_handle
