#include "platform/interrupt_cleanup.h"

#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace coinspring {
namespace {

// Process-wide by nature: a signal handler can reach nothing else.

constexpr int kInterruptSignals[] = {SIGINT, SIGTERM, SIGHUP};

// What a slot holds. A slot is taken by moving it from kFree to kFilling;
// its fields are written, then its kind is published with a release store,
// which the handler reads with an acquire load before it looks at them.
enum Kind : int { kFree = 0, kFilling = 1, kWorkFile = 2, kAppend = 3, kWorkDirectory = 4 };

struct Slot {
  std::atomic<int> kind{kFree};
  char path[PATH_MAX];
  int fd = -1;
  off_t length = 0;
};
static_assert(std::atomic<int>::is_always_lock_free);

// A rewrite has one work file at a time (and a damaged file's copy beside
// it); the screens' work files under the scratch path a few more.
constexpr int kSlots = 16;
Slot g_slots[kSlots];

struct sigaction g_previous[3];
std::atomic<bool> g_installed{false};

int TakeSlot() {
  for (int i = 0; i < kSlots; ++i) {
    int expected = kFree;
    if (g_slots[i].kind.compare_exchange_strong(expected, kFilling, std::memory_order_acquire))
      return i;
  }
  return -1;
}

// Deletes the files of `path` and then the directory, with raw system calls
// only (readdir may allocate).
void RemoveWorkDirectory(const char* path) noexcept {
  const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    alignas(8) char buffer[4096];
    for (;;) {
      const long n = ::syscall(SYS_getdents64, fd, buffer, sizeof buffer);
      if (n <= 0) break;
      bool removed = false;
      for (long at = 0; at < n;) {
        // struct linux_dirent64: inode (8), offset (8), length (2), type (1), name.
        unsigned short length = 0;
        std::memcpy(&length, buffer + at + 16, sizeof length);
        const char* name = buffer + at + 19;
        if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0)
          removed = ::unlinkat(fd, name, 0) == 0 || removed;
        at += length;
      }
      // Entries removed while reading may shift the rest: read again from
      // the start until a pass removes nothing.
      if (removed) ::lseek(fd, 0, SEEK_SET);
    }
    ::close(fd);
  }
  ::rmdir(path);
}

void OnInterrupt(int sig) {
  const int savedErrno = errno;
  CleanUpInterruptedWork();
  for (int i = 0; i < 3; ++i)
    if (kInterruptSignals[i] == sig) sigaction(sig, &g_previous[i], nullptr);
  // Blocked while this handler runs, the signal is delivered again when it
  // returns, now to what was there before.
  raise(sig);
  errno = savedErrno;
}

// Takes a slot for `path` to be removed as `kind`; -1 when there is no free
// slot or the path does not fit.
int HoldPath(const std::filesystem::path& path, Kind kind) noexcept {
  const std::string& text = path.native();
  if (text.size() >= PATH_MAX) return -1;
  const int taken = TakeSlot();
  if (taken < 0) return -1;
  Slot& slot = g_slots[taken];
  std::memcpy(slot.path, text.c_str(), text.size() + 1);
  slot.kind.store(kind, std::memory_order_release);
  return taken;
}

}  // namespace

void InstallInterruptCleanup() {
  if (g_installed.exchange(true)) return;
  for (int i = 0; i < 3; ++i) {
    const int sig = kInterruptSignals[i];
    if (sigaction(sig, nullptr, &g_previous[i]) != 0) continue;
    if (g_previous[i].sa_handler == SIG_IGN) continue;
    // What the handler hands the signal on to is in place before it can run.
    std::atomic_signal_fence(std::memory_order_release);
    struct sigaction mine {};
    mine.sa_handler = OnInterrupt;
    sigemptyset(&mine.sa_mask);
    // One clean-up at a time: the other two wait until it has ended.
    for (const int other : kInterruptSignals) sigaddset(&mine.sa_mask, other);
    sigaction(sig, &mine, nullptr);
  }
}

void CleanUpInterruptedWork() noexcept {
  for (Slot& slot : g_slots) {
    const int kind = slot.kind.load(std::memory_order_acquire);
    if (kind == kWorkFile) {
      ::unlink(slot.path);
    } else if (kind == kWorkDirectory) {
      RemoveWorkDirectory(slot.path);
    } else if (kind == kAppend) {
      if (::ftruncate(slot.fd, slot.length) == 0) ::fsync(slot.fd);
    }
  }
}

void InterruptCleanupEntry::WorkFile(const std::filesystem::path& file) noexcept {
  Clear();
  slot_ = HoldPath(file, kWorkFile);
}

void InterruptCleanupEntry::WorkDirectory(const std::filesystem::path& directory) noexcept {
  Clear();
  slot_ = HoldPath(directory, kWorkDirectory);
}

void InterruptCleanupEntry::Append(int fd, std::uint64_t oldLength) noexcept {
  Clear();
  slot_ = TakeSlot();
  if (slot_ < 0) return;
  Slot& slot = g_slots[slot_];
  slot.fd = fd;
  slot.length = static_cast<off_t>(oldLength);
  slot.kind.store(kAppend, std::memory_order_release);
}

void InterruptCleanupEntry::Clear() noexcept {
  if (slot_ < 0) return;
  g_slots[slot_].kind.store(kFree, std::memory_order_release);
  slot_ = -1;
}

InterruptsHeldBack::InterruptsHeldBack() noexcept {
  sigset_t held;
  sigemptyset(&held);
  for (const int sig : kInterruptSignals) sigaddset(&held, sig);
  pthread_sigmask(SIG_BLOCK, &held, &previous_);
}

InterruptsHeldBack::~InterruptsHeldBack() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

}  // namespace coinspring
