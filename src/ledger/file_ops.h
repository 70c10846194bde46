// The one way the store reaches the operating system. Every store routine
// that touches the disk takes a FileOps& as its first parameter: the program
// passes SystemFileOps(), tests pass a double that can fail any single call.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <filesystem>

namespace coinspring {

// What the store needs to know of a file.
struct FileInfo {
  mode_t mode = 0;  // type and permission bits, as st_mode
  std::uint64_t size = 0;
  uid_t owner = 0;
  gid_t group = 0;
  // Device and inode: two names with both equal are the same file.
  dev_t dev = 0;
  ino_t ino = 0;
  std::time_t modified = 0;  // last modification, as st_mtime

  bool regular() const;
  bool directory() const;
  bool symlink() const;
  bool sameFile(const FileInfo& other) const { return dev == other.dev && ino == other.ino; }
};

// Every call returns a negative errno on failure (-ENOENT, -EIO, ...) and
// never -EINTR (interrupted calls are retried). Descriptors are the system's.
class FileOps {
 public:
  virtual ~FileOps() = default;

  // open(2); O_CLOEXEC is always added. Returns the descriptor.
  virtual int Open(const std::filesystem::path& file, int flags, mode_t mode) = 0;
  virtual int Close(int fd) = 0;
  // One pread(2)/pwrite(2): returns the number of bytes moved, which may be
  // fewer than asked (0 at the end of the file for a read).
  virtual long PRead(int fd, void* buffer, std::size_t size, std::uint64_t offset) = 0;
  virtual long PWrite(int fd, const void* data, std::size_t size, std::uint64_t offset) = 0;
  virtual int FSync(int fd) = 0;
  // ftruncate(2): cuts the file back (or extends it with zeros) to `length`.
  // Descriptors are the system's, so every FileOps may pass the call on.
  virtual int FTruncate(int fd, std::uint64_t length);
  virtual int FStat(int fd, FileInfo& info) = 0;
  // stat(2), following symbolic links.
  virtual int Stat(const std::filesystem::path& file, FileInfo& info) = 0;
  // lstat(2): a symbolic link is described itself, not followed.
  virtual int LStat(const std::filesystem::path& file, FileInfo& info) = 0;
  // The text of a symbolic link.
  virtual int ReadLink(const std::filesystem::path& link, std::filesystem::path& target) = 0;
  // access(2) with the effective user and group (faccessat AT_EACCESS).
  virtual int Access(const std::filesystem::path& file, int mode) = 0;
  virtual int FChmod(int fd, mode_t mode) = 0;
  virtual int FChown(int fd, uid_t owner, gid_t group) = 0;
  virtual int Flock(int fd, int operation) = 0;
  virtual int Rename(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
  virtual int Unlink(const std::filesystem::path& file) = 0;
  // Makes the directory's entries durable (open, fsync, close of the
  // directory itself). An empty path is the current directory.
  virtual int SyncDirectory(const std::filesystem::path& directory) = 0;
};

// Whether the path names anything (a file, a folder, even a dangling link):
// whether lstat succeeds.
bool Exists(FileOps& files, const std::filesystem::path& file);

// The real operating system. Stateless; the same object for the whole run.
FileOps& SystemFileOps();

}  // namespace coinspring
