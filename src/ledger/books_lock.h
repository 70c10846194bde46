// The lock of one data directory's books: that of the data directory and
// of every folder that a link among its files points into. A rewrite of a
// file behind a link is made in the folder of the link's target (its work
// file, its rename, a damaged file's copy), so two books whose files link
// into one folder write there both; with that folder's lock in both sets,
// they exclude each other exactly as two windows on one folder do.
#pragma once

#include <filesystem>
#include <vector>

#include "ledger/data_lock.h"
#include "ledger/file_ops.h"

namespace coinspring {

// The folders besides `dataDir` that a change of its books may write in:
// for every symbolic link in `dataDir` named as one of the books' files (a
// year's ledger or category file, PERSONAL.DAT, a macro "*.mcr"), the
// folder of the file at its end (a chain of links followed), when that is
// a file or not there yet (a write creates it) and the folder is there and
// is not `dataDir` itself. A link to a directory or a device, or a loop,
// is passed over: no write goes through it.
// Each folder once, by device and inode, in the order BooksLock takes them.
std::vector<std::filesystem::path> LinkedFolders(FileOps& files,
                                                 const std::filesystem::path& dataDir);

class BooksLock {
 public:
  // Takes, without waiting, the lock of `dataDir` (DataDirectoryLock) and
  // of each of its LinkedFolders, in the order of their device and inode
  // numbers: the same order in every run, so that of two runs that want
  // the same folders neither holds one the other needs while it is turned
  // away from another. When one is held by another run, every lock taken is
  // given back: kBusy, and busyFolder() names that folder.
  //
  // The data directory is kReadOnly as DataDirectoryLock says (used
  // unlocked, and then no other folder is taken). A linked folder that may
  // be neither opened nor written is passed over: nothing can be written
  // there. Any other failure throws StoreError naming the folder.
  static BooksLock Acquire(FileOps& files, const std::filesystem::path& dataDir);

  BooksLock() = default;

  LockState state() const { return state_; }
  // Whether the data directory's lock (and with it every other) is held.
  bool held() const { return dataDirectory().held(); }
  // The data directory's lock (an empty one unless held).
  const DataDirectoryLock& dataDirectory() const;
  // For kBusy: the folder another run holds (the data directory or one of
  // its linked folders).
  const std::filesystem::path& busyFolder() const { return busyFolder_; }
  // The folders whose locks are held, in the order they were taken.
  const std::vector<std::filesystem::path>& folders() const { return folders_; }
  // Gives every lock up now.
  void Release();

 private:
  std::vector<DataDirectoryLock> locks_;
  std::vector<std::filesystem::path> folders_;
  std::size_t dataDirectoryAt_ = 0;  // index of the data directory in locks_
  LockState state_ = LockState::kBusy;
  std::filesystem::path busyFolder_;
};

}  // namespace coinspring
