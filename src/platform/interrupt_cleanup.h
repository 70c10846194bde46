// What a run puts in order when SIGINT, SIGTERM or SIGHUP ends it: the work
// files it made and has not yet renamed or removed are deleted, and a file
// it is adding to is cut back to its old length and synced, so that an
// interrupted command leaves the files as they were before it.
//
// The store enters each such file in a fixed table while the file is in
// the making (InterruptCleanupEntry) and takes it out again when it is
// done. The handler reads only that table and calls only unlink,
// ftruncate, fsync, sigaction and raise (and open, getdents64, unlinkat,
// close and rmdir for a work directory), all async-signal-safe; then it
// hands the signal on to what was installed before (in the end the default
// action), so the exit status still tells how the process ended.
#pragma once

#include <signal.h>

#include <cstdint>
#include <filesystem>

namespace coinspring {

// Installs the handler for SIGINT, SIGTERM and SIGHUP; a signal that is
// ignored when this is called (SIGHUP under nohup) stays ignored. Once per
// process; later calls do nothing. Without it the table is kept all the
// same, and nothing acts on it.
void InstallInterruptCleanup();

// Does what the handler does, now: deletes every work file of the table and
// cuts back every file being added to. Async-signal-safe, so that another
// module's handler may call it too.
void CleanUpInterruptedWork() noexcept;

// One entry of the table, held while its file is in the making. A full
// table (more files at once than it has room for) or a path too long for
// it leaves the entry out; the file is then left as before this module.
class InterruptCleanupEntry {
 public:
  InterruptCleanupEntry() = default;
  ~InterruptCleanupEntry() { Clear(); }
  InterruptCleanupEntry(const InterruptCleanupEntry&) = delete;
  InterruptCleanupEntry& operator=(const InterruptCleanupEntry&) = delete;

  // A work file this process made: deleted on an interrupt.
  void WorkFile(const std::filesystem::path& file) noexcept;
  // A work directory this process made, whose files are its own or those
  // of a library it hands it to (their names unknown here): on an
  // interrupt every file in it is deleted, then the directory.
  void WorkDirectory(const std::filesystem::path& directory) noexcept;
  // A file open on `fd` that this process adds to after its first
  // `oldLength` bytes: cut back to them on an interrupt.
  void Append(int fd, std::uint64_t oldLength) noexcept;
  // Nothing to do any more (the work file was renamed or removed, the
  // addition is done or cut back already).
  void Clear() noexcept;

 private:
  int slot_ = -1;
};

// Holds SIGINT, SIGTERM and SIGHUP back on this thread while it lives, so
// that a step and the entry that records it happen as one: a work file made
// and entered, renamed and taken out. A signal that comes meanwhile is
// delivered at the end.
class InterruptsHeldBack {
 public:
  InterruptsHeldBack() noexcept;
  ~InterruptsHeldBack();
  InterruptsHeldBack(const InterruptsHeldBack&) = delete;
  InterruptsHeldBack& operator=(const InterruptsHeldBack&) = delete;

 private:
  sigset_t previous_;
};

}  // namespace coinspring
