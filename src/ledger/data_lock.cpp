/*
 * Takes an exclusive flock on a file in the data directory and ties it to an object's lifetime.
 * Acquire opens the file, hands the descriptor to the object, then checks and locks it. A negative
 * fd_ marks an object that owns nothing, which makes Release repeatable and moved-from objects
 * harmless to destroy.
 */
#include "ledger/data_lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <string>
#include <utility>

#include "ledger/record_file.h"

namespace coinspring {

namespace fs = std::filesystem;

DataDirectoryLock DataDirectoryLock::Acquire(FileOps& files, const fs::path& dataDir) {
  const fs::path file = dataDir / std::string(kLockFileName);
  const auto fail = [&](int errnum) { throw StoreError(file, FailureText(files, errnum, file)); };

  // O_NONBLOCK keeps the read-only open from waiting on a FIFO of that name.
  constexpr int kFlags = O_NOCTTY | O_NONBLOCK;
  int fd = files.Open(file, O_RDWR | O_CREAT | kFlags, 0666);
  if (fd == -EACCES || fd == -EPERM || fd == -EROFS) {
    // flock needs no write access: an existing lock file that is read-only
    // (or on a read-only directory) still serves.
    const int readOnly = files.Open(file, O_RDONLY | kFlags, 0);
    // If this open fails too, the first error is the one reported.
    if (readOnly >= 0) fd = readOnly;
  }
  if (fd < 0) fail(-fd);
  // From here the object owns fd, so a throw below closes it.
  DataDirectoryLock lock(files, fd);

  FileInfo info;
  if (const int err = files.FStat(fd, info); err < 0) fail(-err);
  if (!info.regular()) throw StoreError(file, std::string(kAccessError));
  if (const int err = files.Flock(fd, LOCK_EX | LOCK_NB); err < 0) {
    if (err == -EWOULDBLOCK) {
      lock.Release();
      return lock;
    }
    fail(-err);
  }
  return lock;
}

DataDirectoryLock::DataDirectoryLock(DataDirectoryLock&& other) noexcept
    : files_(other.files_), fd_(std::exchange(other.fd_, -1)) {}

DataDirectoryLock& DataDirectoryLock::operator=(DataDirectoryLock&& other) noexcept {
  if (this != &other) {
    Release();
    files_ = other.files_;
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

void DataDirectoryLock::Release() {
  if (fd_ < 0) return;
  files_->Close(fd_);
  fd_ = -1;
}

}  // namespace coinspring
