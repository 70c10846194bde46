// The advisory lock that keeps a second run of the program, or of cwl, out of
// a data directory in use: both would use the same work file names, and one
// would delete the other's live work file as a left-over, or write its
// changes over the other's.
#pragma once

#include <filesystem>

#include "ledger/file_ops.h"

namespace coinspring {

// What Acquire found.
enum class LockState {
  kHeld,      // this object holds the lock
  kBusy,      // another run holds it
  kReadOnly,  // the directory may not be opened, and may not be written either:
              // nothing can be changed there, so it is used unlocked
};

// Holds flock(LOCK_EX) on a descriptor of the data directory itself for as
// long as the object lives (the program holds it for the whole run). The lock
// is on the directory, not on a file in it, so no file operation in the
// directory (deleting, replacing or renaming over any name) drops it, and no
// lock file is made. flock locks belong to an open file description: a second
// Acquire, also in the same process, does not get it, and other descriptors
// of the directory (opened to sync it) neither take nor release it.
class DataDirectoryLock {
 public:
  // Opens dataDir (O_RDONLY | O_DIRECTORY) and takes the lock without
  // waiting. A directory that may not be opened (EACCES, EPERM, EROFS) is
  // kReadOnly when it may not be written either; every other failure
  // (a writable directory that may not be read, a missing directory, an
  // flock error, ...) throws StoreError with the standard failure text and
  // dataDir as its path.
  static DataDirectoryLock Acquire(FileOps& files, const std::filesystem::path& dataDir);

  DataDirectoryLock() = default;
  DataDirectoryLock(DataDirectoryLock&& other) noexcept;
  DataDirectoryLock& operator=(DataDirectoryLock&& other) noexcept;
  DataDirectoryLock(const DataDirectoryLock&) = delete;
  DataDirectoryLock& operator=(const DataDirectoryLock&) = delete;
  ~DataDirectoryLock() { Release(); }

  // What Acquire found (kBusy for a default-constructed object, which holds
  // nothing). It stays after Release or a move; held() tells whether the
  // lock is held now.
  LockState state() const { return state_; }
  bool held() const { return fd_ >= 0; }
  // Gives the lock up now (closing the descriptor releases it).
  void Release();

 private:
  DataDirectoryLock(FileOps& files, int fd, LockState state)
      : files_(&files), fd_(fd), state_(state) {}

  FileOps* files_ = nullptr;
  int fd_ = -1;
  LockState state_ = LockState::kBusy;
};

}  // namespace coinspring
