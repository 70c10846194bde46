#include "ledger/data_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "ledger/record_file.h"

namespace coinspring {

namespace fs = std::filesystem;

DataDirectoryLock DataDirectoryLock::Acquire(FileOps& files, const fs::path& dataDir) {
  const auto fail = [&](int errnum) { throw SystemFailure(files, dataDir, errnum); };

  // O_CLOEXEC (which Open always adds) keeps the lock from passing to the
  // editor and the other commands the program starts.
  const int fd = files.Open(dataDir, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd == -EACCES || fd == -EPERM || fd == -EROFS) {
    // A folder that may be written but not opened would let a second run
    // in unlocked to overwrite this one's changes: that is a failure.
    if (files.Access(dataDir, W_OK | X_OK) == 0) fail(-fd);
    return DataDirectoryLock(files, -1, LockState::kReadOnly);
  }
  if (fd < 0) fail(-fd);
  DataDirectoryLock lock(files, fd, LockState::kHeld);
  if (const int err = files.Flock(fd, LOCK_EX | LOCK_NB); err < 0) {
    lock.Release();
    if (err != -EWOULDBLOCK) fail(-err);
    lock.state_ = LockState::kBusy;
  }
  return lock;
}

DataDirectoryLock::DataDirectoryLock(DataDirectoryLock&& other) noexcept
    : files_(other.files_), fd_(std::exchange(other.fd_, -1)), state_(other.state_) {}

DataDirectoryLock& DataDirectoryLock::operator=(DataDirectoryLock&& other) noexcept {
  if (this != &other) {
    Release();
    files_ = other.files_;
    fd_ = std::exchange(other.fd_, -1);
    state_ = other.state_;
  }
  return *this;
}

void DataDirectoryLock::Release() {
  if (fd_ < 0) return;
  files_->Close(fd_);
  fd_ = -1;
}

}  // namespace coinspring
