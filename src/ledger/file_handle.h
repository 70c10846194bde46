// The descriptor plumbing the record I/O and the durable rewrite share: a
// descriptor closed on every path, data files opened only as regular files,
// whole reads and writes at an offset. For ledger/'s own units only.
#pragma once

#include <fcntl.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "ledger/file_ops.h"
#include "ledger/store_error.h"

namespace coinspring::file_handle {

// Data files are never opened as a controlling terminal, and opening one
// that is a FIFO or a device must not wait for a partner.
constexpr int kDataOpenFlags = O_NOCTTY | O_NONBLOCK;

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

// Throws the StoreError of system failure `errnum` on `path`.
[[noreturn]] void Fail(FileOps& files, const std::filesystem::path& path, int errnum,
                       StoreFailure kind = StoreFailure::Refused);
// Throws the StoreError told by `text`.
[[noreturn]] void Fail(const std::filesystem::path& path, std::string_view text,
                       StoreFailure kind = StoreFailure::Refused);

// What fstat says of the open file, which must be a regular file (else
// kAccessError).
FileInfo InfoOf(FileOps& files, const Fd& fd, const std::filesystem::path& path);

// Opens a data file for reading; only a regular file is taken. A missing
// file (also at the end of a dangling link) is not created: it gives no
// descriptor (-1) and a size of 0, so it reads as empty.
Fd OpenForReading(FileOps& files, const std::filesystem::path& path, FileInfo& info);

// Records in a file of `length` bytes, rounded to nearest, halves up.
std::uint64_t RoundedCount(std::uint64_t length, std::size_t recordLength);

// A record length of 0 is a caller's mistake (std::invalid_argument).
void CheckRecordLength(std::size_t recordLength);

// Reads up to size bytes at offset; stops early at the end of the file. A
// file that is not there (no descriptor) has no bytes.
std::size_t ReadAt(FileOps& files, const Fd& fd, const std::filesystem::path& path,
                   std::uint8_t* out, std::size_t size, std::uint64_t offset);

// Writes all bytes at offset, going on after a short write; returns 0 or the
// errno of the failure. `written` tells how many bytes went in before it.
int WriteAt(FileOps& files, int fd, const std::uint8_t* data, std::size_t size,
            std::uint64_t offset, std::size_t* written = nullptr);

// The file refuses to be written: it has no write permission bit at all
// (which root would ignore), or the system says so. Reported for `reported`.
void CheckWritable(FileOps& files, const std::filesystem::path& file, const FileInfo& info,
                   const std::filesystem::path& reported);

}  // namespace coinspring::file_handle
