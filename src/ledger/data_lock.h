// The advisory lock that keeps a second run of the program out of a data
// directory in use: both would use the same work file names, and one would
// delete the other's live work file as a left-over.
#pragma once

#include <filesystem>
#include <string_view>

#include "ledger/file_ops.h"

namespace coinspring {

// The lock file in the data directory. Its name ends in neither .DAT nor
// .MCR, so the floppy backup leaves it alone. It is never deleted (deleting
// a lock file races with a run that is just opening it).
inline constexpr std::string_view kLockFileName = "CWL.LCK";

// Holds flock(LOCK_EX) on the lock file for as long as the object lives (the
// program holds it for the whole run). flock locks belong to an open file
// description: a second Acquire, also in the same process, does not get it.
class DataDirectoryLock {
 public:
  // Opens (creating when missing) the lock file of dataDir and takes the
  // lock without waiting. When another run holds it, the result is not
  // held(). Any other failure (a read-only directory without a lock file,
  // a directory of that name, ...) throws StoreError with the standard
  // failure text and the lock file's path. An existing lock file that may
  // not be written is locked through a read-only descriptor.
  static DataDirectoryLock Acquire(FileOps& files, const std::filesystem::path& dataDir);

  DataDirectoryLock() = default;
  DataDirectoryLock(DataDirectoryLock&& other) noexcept;
  DataDirectoryLock& operator=(DataDirectoryLock&& other) noexcept;
  DataDirectoryLock(const DataDirectoryLock&) = delete;
  DataDirectoryLock& operator=(const DataDirectoryLock&) = delete;
  ~DataDirectoryLock() { Release(); }

  bool held() const { return fd_ >= 0; }
  // Gives the lock up now (closing the descriptor releases it).
  void Release();

 private:
  DataDirectoryLock(FileOps& files, int fd) : files_(&files), fd_(fd) {}

  FileOps* files_ = nullptr;
  int fd_ = -1;
};

}  // namespace coinspring
