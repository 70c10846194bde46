// A library loaded into the real program with LD_PRELOAD for the crash
// tests. It counts the calls that change files (write and pwrite to regular
// files, fsync, fdatasync, rename, unlink, remove) in a counter file that the
// test reads while the program runs, and at the k-th one either ends the
// process with SIGKILL before the call happens, or makes the k-th write or
// rename fail with a given errno.
//
//   COINSPRING_CRASH_COUNTER  a file of at least 16 bytes: two 64-bit
//                             counters, every counted call and the writes
//                             and renames among them
//   COINSPRING_CRASH_AT       k, the call to act on (0 or unset: none)
//   COINSPRING_CRASH_FAULT    unset: SIGKILL at the k-th counted call;
//                             ENOSPC, EIO or EACCES: that failure at the
//                             k-th write or rename
//   COINSPRING_CRASH_SIGNAL   with no fault: this signal (a number) in place
//                             of SIGKILL, sent to the process itself, so
//                             that its handlers run there
//   COINSPRING_CRASH_SLOW_SYNC  microseconds every fsync and fdatasync waits
//                             before it syncs: a slow or busy disk
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct State {
  bool ready = false;
  std::uint64_t* counters = nullptr;  // [0] every call, [1] writes and renames
  std::uint64_t at = 0;
  int fault = 0;  // 0: kill
  int signal = SIGKILL;
  useconds_t slowSync = 0;
};

State& Get() {
  static State state;
  if (state.ready) return state;
  state.ready = true;
  if (const char* at = std::getenv("COINSPRING_CRASH_AT"))
    state.at = std::strtoull(at, nullptr, 10);
  if (const char* f = std::getenv("COINSPRING_CRASH_FAULT")) {
    if (std::strcmp(f, "ENOSPC") == 0) state.fault = ENOSPC;
    if (std::strcmp(f, "EIO") == 0) state.fault = EIO;
    if (std::strcmp(f, "EACCES") == 0) state.fault = EACCES;
  }
  if (const char* sig = std::getenv("COINSPRING_CRASH_SIGNAL"))
    state.signal = static_cast<int>(std::strtol(sig, nullptr, 10));
  if (const char* slow = std::getenv("COINSPRING_CRASH_SLOW_SYNC"))
    state.slowSync = static_cast<useconds_t>(std::strtoul(slow, nullptr, 10));
  if (const char* path = std::getenv("COINSPRING_CRASH_COUNTER")) {
    const int fd = ::open(path, O_RDWR | O_CLOEXEC);
    if (fd >= 0) {
      void* map = ::mmap(nullptr, 16, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
      ::close(fd);
      if (map != MAP_FAILED) state.counters = static_cast<std::uint64_t*>(map);
    }
  }
  return state;
}

// Counts one call; returns the errno it is to fail with, or 0 to go on.
int Count(bool writeOrRename) {
  State& s = Get();
  if (s.counters == nullptr) return 0;
  // Atomic: the test reads the counters while the program runs.
  const std::uint64_t all = __atomic_add_fetch(&s.counters[0], 1, __ATOMIC_SEQ_CST);
  const std::uint64_t writes = writeOrRename
                                   ? __atomic_add_fetch(&s.counters[1], 1, __ATOMIC_SEQ_CST)
                                   : __atomic_load_n(&s.counters[1], __ATOMIC_SEQ_CST);
  if (s.at == 0) return 0;
  if (s.fault == 0 && all == s.at) ::kill(::getpid(), s.signal);
  if (s.fault != 0 && writeOrRename && writes == s.at) return s.fault;
  return 0;
}

// A sync, counted, then slowed as asked.
void CountSync() {
  Count(false);
  if (const useconds_t slow = Get().slowSync) ::usleep(slow);
}

bool RegularFile(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

template <typename F>
F Next(const char* name) {
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

ssize_t write(int fd, const void* data, size_t size) {
  static auto next = Next<ssize_t (*)(int, const void*, size_t)>("write");
  if (RegularFile(fd)) {
    if (const int err = Count(true)) {
      errno = err;
      return -1;
    }
  }
  return next(fd, data, size);
}

ssize_t pwrite(int fd, const void* data, size_t size, off_t offset) {
  static auto next = Next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
  if (const int err = Count(true)) {
    errno = err;
    return -1;
  }
  return next(fd, data, size, offset);
}

ssize_t pwrite64(int fd, const void* data, size_t size, off64_t offset) {
  static auto next = Next<ssize_t (*)(int, const void*, size_t, off64_t)>("pwrite64");
  if (const int err = Count(true)) {
    errno = err;
    return -1;
  }
  return next(fd, data, size, offset);
}

int fsync(int fd) {
  static auto next = Next<int (*)(int)>("fsync");
  CountSync();
  return next(fd);
}

int fdatasync(int fd) {
  static auto next = Next<int (*)(int)>("fdatasync");
  CountSync();
  return next(fd);
}

int rename(const char* from, const char* to) {
  static auto next = Next<int (*)(const char*, const char*)>("rename");
  if (const int err = Count(true)) {
    errno = err;
    return -1;
  }
  return next(from, to);
}

int renameat(int fromDir, const char* from, int toDir, const char* to) {
  static auto next = Next<int (*)(int, const char*, int, const char*)>("renameat");
  if (const int err = Count(true)) {
    errno = err;
    return -1;
  }
  return next(fromDir, from, toDir, to);
}

int unlink(const char* file) {
  static auto next = Next<int (*)(const char*)>("unlink");
  Count(false);
  return next(file);
}

int unlinkat(int dir, const char* file, int flags) {
  static auto next = Next<int (*)(int, const char*, int)>("unlinkat");
  Count(false);
  return next(dir, file, flags);
}

int remove(const char* file) {
  static auto next = Next<int (*)(const char*)>("remove");
  Count(false);
  return next(file);
}

}  // extern "C"
