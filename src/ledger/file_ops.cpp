/*
 * Carries each FileOps call to its POSIX counterpart and turns the -1 with errno of the system
 * into a negative errno result. Calls that a signal may interrupt go through Retrying, while Close
 * must run only once per descriptor. The stat calls share one conversion into FileInfo, and
 * SyncDirectory is built from Open, FSync and Close of the same object. No state is kept between
 * calls.
 */
#include "ledger/file_ops.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace coinspring {

namespace fs = std::filesystem;

bool FileInfo::regular() const { return S_ISREG(mode); }
bool FileInfo::directory() const { return S_ISDIR(mode); }
bool FileInfo::symlink() const { return S_ISLNK(mode); }

// Any lstat failure counts as absent, so a path behind a folder that may not be searched gives
// false just like ENOENT.
bool Exists(FileOps& files, const std::filesystem::path& file) {
  FileInfo info;
  return files.LStat(file, info) == 0;
}

// A FileOps that does not override this still truncates the real descriptor. The loop repeats the
// call after EINTR, as Retrying does for SystemOps.
int FileOps::FTruncate(int fd, std::uint64_t length) {
  for (;;) {
    if (::ftruncate(fd, static_cast<off_t>(length)) == 0) return 0;
    if (errno != EINTR) return -errno;
  }
}

namespace {

// Runs a system call until it is not interrupted; -errno on failure.
template <typename Call>
long Retrying(Call call) {
  // The call must report failure as a negative value with errno set, and errno is read at once,
  // before anything else can change it. Results of 0 and above, such as byte counts and
  // descriptors, pass through unchanged.
  for (;;) {
    const long result = call();
    if (result >= 0) return result;
    if (errno != EINTR) return -errno;
  }
}

FileInfo InfoOf(const struct stat& st) {
  FileInfo info;
  info.mode = st.st_mode;
  // The size field is unsigned, so a negative st_size would turn into a huge length; it becomes 0
  // instead.
  info.size = st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
  info.owner = st.st_uid;
  info.group = st.st_gid;
  info.dev = st.st_dev;
  info.ino = st.st_ino;
  info.modified = st.st_mtime;
  return info;
}

class SystemOps final : public FileOps {
 public:
  int Open(const fs::path& file, int flags, mode_t mode) override {
    return static_cast<int>(
        Retrying([&] { return ::open(file.c_str(), flags | O_CLOEXEC, mode); }));
  }

  int Close(int fd) override {
    // The descriptor is gone after close even when it reports EINTR, so it
    // is never retried.
    return ::close(fd) == 0 ? 0 : (errno == EINTR ? 0 : -errno);
  }

  // A short count is handed on as it is; going on from there is left to loops such as
  // file_handle::ReadAt.
  long PRead(int fd, void* buffer, std::size_t size, std::uint64_t offset) override {
    return Retrying([&] { return ::pread(fd, buffer, size, static_cast<off_t>(offset)); });
  }

  long PWrite(int fd, const void* data, std::size_t size, std::uint64_t offset) override {
    return Retrying([&] { return ::pwrite(fd, data, size, static_cast<off_t>(offset)); });
  }

  int FSync(int fd) override {
    return static_cast<int>(Retrying([&] { return ::fsync(fd); }));
  }

  int FTruncate(int fd, std::uint64_t length) override {
    return static_cast<int>(Retrying([&] { return ::ftruncate(fd, static_cast<off_t>(length)); }));
  }

  int FStat(int fd, FileInfo& info) override {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return -errno;
    info = InfoOf(st);
    return 0;
  }

  int Stat(const fs::path& file, FileInfo& info) override {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return -errno;
    info = InfoOf(st);
    return 0;
  }

  int LStat(const fs::path& file, FileInfo& info) override {
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0) return -errno;
    info = InfoOf(st);
    return 0;
  }

  int ReadLink(const fs::path& link, fs::path& target) override {
    std::string text(256, '\0');
    for (;;) {
      const ssize_t got = ::readlink(link.c_str(), text.data(), text.size());
      if (got < 0) return -errno;
      // readlink adds no terminator and cuts a long text silently, so only a count below the
      // buffer size proves the text whole. A target of exactly 256 bytes fills the first buffer,
      // is read again into 512 and is then accepted.
      if (static_cast<std::size_t>(got) < text.size()) {
        text.resize(static_cast<std::size_t>(got));
        target = text;
        return 0;
      }
      text.resize(text.size() * 2);  // possibly cut off: try a larger buffer
    }
  }

  int Access(const fs::path& file, int mode) override {
    return ::faccessat(AT_FDCWD, file.c_str(), mode, AT_EACCESS) == 0 ? 0 : -errno;
  }

  int FChmod(int fd, mode_t mode) override { return ::fchmod(fd, mode) == 0 ? 0 : -errno; }

  int FChown(int fd, uid_t owner, gid_t group) override {
    return ::fchown(fd, owner, group) == 0 ? 0 : -errno;
  }

  // A signal during a blocking wait only starts the wait again. With LOCK_NB, a lock held
  // elsewhere comes back at once as -EWOULDBLOCK, which is not retried.
  int Flock(int fd, int operation) override {
    return static_cast<int>(Retrying([&] { return ::flock(fd, operation); }));
  }

  // An existing `to` is replaced in one step, but only within one file system: across two, the
  // result is -EXDEV and nothing is copied.
  int Rename(const fs::path& from, const fs::path& to) override {
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : -errno;
  }

  int Unlink(const fs::path& file) override { return ::unlink(file.c_str()) == 0 ? 0 : -errno; }

  int SyncDirectory(const fs::path& directory) override {
    const fs::path dir = directory.empty() ? fs::path(".") : directory;
    // O_DIRECTORY makes a path that is not a directory fail with -ENOTDIR instead of syncing some
    // other file.
    const int fd = Open(dir, O_RDONLY | O_DIRECTORY, 0);
    if (fd < 0) return fd;
    int result = FSync(fd);
    // A file system that cannot sync a directory has nothing to make durable.
    if (result == -EINVAL) result = 0;
    // The descriptor is closed even after a failed sync, and the sync error wins over a close
    // error because it is the one that tells of lost durability.
    const int closed = Close(fd);
    return result != 0 ? result : closed;
  }
};

}  // namespace

FileOps& SystemFileOps() {
  // Built on the first call, so it is ready even when another static initializer asks for it.
  static SystemOps ops;
  return ops;
}

}  // namespace coinspring
