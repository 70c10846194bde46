/*
 * Wraps a real FileOps so that a test can plan failures and read back what was called. Each
 * operation finds the path it concerns, asks Fire whether a planned rule is due, then either
 * returns the planned error or goes on to the real system, and logs the outcome through Record.
 * Open and Close keep the map from descriptor to path, which lets rules and the log name files
 * even for calls that only carry a descriptor. Count, Trace and BytesRead are computed from the
 * log.
 */
#include "support/faulty_file_ops.h"

#include <algorithm>

namespace coinspring::test {

namespace fs = std::filesystem;

std::string_view NameOf(FileOp op) {
  switch (op) {
    case FileOp::Open:
      return "Open";
    case FileOp::Close:
      return "Close";
    case FileOp::PRead:
      return "PRead";
    case FileOp::PWrite:
      return "PWrite";
    case FileOp::FSync:
      return "FSync";
    case FileOp::FTruncate:
      return "FTruncate";
    case FileOp::FStat:
      return "FStat";
    case FileOp::Stat:
      return "Stat";
    case FileOp::LStat:
      return "LStat";
    case FileOp::ReadLink:
      return "ReadLink";
    case FileOp::Access:
      return "Access";
    case FileOp::FChmod:
      return "FChmod";
    case FileOp::FChown:
      return "FChown";
    case FileOp::Flock:
      return "Flock";
    case FileOp::Rename:
      return "Rename";
    case FileOp::Unlink:
      return "Unlink";
    case FileOp::SyncDirectory:
      return "SyncDirectory";
  }
  return "?";
}

std::ostream& operator<<(std::ostream& out, FileOp op) { return out << NameOf(op); }

// Rules add up, and each has its own countdown. A k of 1 hits the next matching call.
void FaultyFileOps::Fail(FileOp op, int k, int errnum, const fs::path& file) {
  rules_.push_back({op, k, errnum, 0, file});
}

// An errnum of 0 is what marks the rule as a short write for PWrite to tell apart.
void FaultyFileOps::ShortWrite(int k, std::size_t bytes, const fs::path& file) {
  rules_.push_back({FileOp::PWrite, k, 0, bytes, file});
}

// The result points at fired_, so it holds only until another rule fires; callers use it within
// the same operation. With two PWrite rules of k 1 and 2, the first call fires one and lowers the
// other to 1, and the second call fires that one.
const FaultyFileOps::Rule* FaultyFileOps::Fire(FileOp op, const fs::path& file) {
  // Every matching rule counts the call; the first one due fires.
  bool fired = false;
  for (auto it = rules_.begin(); it != rules_.end();) {
    // The countdown must stay last in this condition, so that it drops only for calls of the right
    // kind and file. A k of 2 goes to 1 and stays, then to 0 and falls through to fire. Paths are
    // compared as written, so a rule must spell the file as the caller does.
    if (it->op != op || (!it->file.empty() && it->file != file) || --it->remaining > 0) {
      ++it;
      continue;
    }
    // Copied before the erase, which destroys the rule. Further rules due on the same call are
    // used up without effect.
    if (!fired) fired_ = *it;
    fired = true;
    it = rules_.erase(it);
  }
  return fired ? &fired_ : nullptr;
}

fs::path FaultyFileOps::PathOf(int fd) const {
  const auto it = open_.find(fd);
  return it == open_.end() ? fs::path("fd " + std::to_string(fd)) : it->second;
}

// Hands the result back so that an operation can log and return in one expression. It is long for
// the byte counts of PRead and PWrite; the others narrow it to int.
long FaultyFileOps::Record(FileOp op, const fs::path& file, long result, std::size_t size,
                           const fs::path& to) {
  calls_.push_back({op, file, to, size, result});
  return result;
}

// Calls that failed count too, planned or real.
int FaultyFileOps::Count(FileOp op) const {
  return static_cast<int>(
      std::count_if(calls_.begin(), calls_.end(), [op](const FileCall& c) { return c.op == op; }));
}

std::vector<std::string> FaultyFileOps::Trace(const fs::path& base,
                                              std::initializer_list<FileOp> ops) const {
  const auto name = [&base](const fs::path& p) {
    // Works on the path text alone, so files already renamed or removed can still be named. With
    // base /t/a, /t/a/x becomes "x", while /t/b would become "../b" and is therefore shown in
    // full.
    const fs::path relative = p.lexically_relative(base);
    return relative.empty() || relative.native().starts_with("..") ? p.string() : relative.string();
  };
  std::vector<std::string> trace;
  for (const FileCall& call : calls_) {
    if (std::find(ops.begin(), ops.end(), call.op) == ops.end()) continue;
    std::string line = std::string(NameOf(call.op)) + " " + name(call.path);
    if (call.op == FileOp::Rename) line += " -> " + name(call.to);
    trace.push_back(line);
  }
  return trace;
}

// Failed reads and reads cut short by the end of the file count with their full requested size.
std::size_t FaultyFileOps::BytesRead() const {
  std::size_t total = 0;
  for (const FileCall& call : calls_)
    if (call.op == FileOp::PRead) total += call.size;
  return total;
}

int FaultyFileOps::Open(const fs::path& file, int flags, mode_t mode) {
  if (const Rule* rule = Fire(FileOp::Open, file))
    return static_cast<int>(Record(FileOp::Open, file, -rule->errnum));
  const int fd = real_.Open(file, flags, mode);
  // Only a successful open is entered; a number the system hands out again takes the new path.
  if (fd >= 0) open_[fd] = file;
  return static_cast<int>(Record(FileOp::Open, file, fd));
}

int FaultyFileOps::Close(int fd) {
  // Looked up before the erase below, which forgets the name.
  const fs::path file = PathOf(fd);
  const Rule* rule = Fire(FileOp::Close, file);
  int result = real_.Close(fd);
  open_.erase(fd);
  // The descriptor is really closed by now, so a planned failure leaks nothing; it only replaces
  // the result.
  if (rule) result = -rule->errnum;
  return static_cast<int>(Record(FileOp::Close, file, result));
}

// A planned failure leaves the buffer untouched.
long FaultyFileOps::PRead(int fd, void* buffer, std::size_t size, std::uint64_t offset) {
  const fs::path file = PathOf(fd);
  if (const Rule* rule = Fire(FileOp::PRead, file))
    return Record(FileOp::PRead, file, -rule->errnum, size);
  return Record(FileOp::PRead, file, real_.PRead(fd, buffer, size, offset), size);
}

long FaultyFileOps::PWrite(int fd, const void* data, std::size_t size, std::uint64_t offset) {
  const fs::path file = PathOf(fd);
  if (const Rule* rule = Fire(FileOp::PWrite, file)) {
    if (rule->errnum != 0) return Record(FileOp::PWrite, file, -rule->errnum, size);
    // Asked for 100 bytes with a rule of 10, the system gets 10 and its own result is returned,
    // while the log keeps 100 as the size.
    return Record(FileOp::PWrite, file, real_.PWrite(fd, data, std::min(size, rule->bytes), offset),
                  size);
  }
  return Record(FileOp::PWrite, file, real_.PWrite(fd, data, size, offset), size);
}

int FaultyFileOps::FSync(int fd) {
  const fs::path file = PathOf(fd);
  if (const Rule* rule = Fire(FileOp::FSync, file))
    return static_cast<int>(Record(FileOp::FSync, file, -rule->errnum));
  return static_cast<int>(Record(FileOp::FSync, file, real_.FSync(fd)));
}

int FaultyFileOps::FTruncate(int fd, std::uint64_t length) {
  const fs::path file = PathOf(fd);
  if (const Rule* rule = Fire(FileOp::FTruncate, file))
    return static_cast<int>(Record(FileOp::FTruncate, file, -rule->errnum));
  return static_cast<int>(Record(FileOp::FTruncate, file, real_.FTruncate(fd, length)));
}

// On a planned failure info keeps whatever the caller had in it.
int FaultyFileOps::FStat(int fd, FileInfo& info) {
  const fs::path file = PathOf(fd);
  if (const Rule* rule = Fire(FileOp::FStat, file))
    return static_cast<int>(Record(FileOp::FStat, file, -rule->errnum));
  return static_cast<int>(Record(FileOp::FStat, file, real_.FStat(fd, info)));
}

int FaultyFileOps::Stat(const fs::path& file, FileInfo& info) {
  if (const Rule* rule = Fire(FileOp::Stat, file))
    return static_cast<int>(Record(FileOp::Stat, file, -rule->errnum));
  return static_cast<int>(Record(FileOp::Stat, file, real_.Stat(file, info)));
}

int FaultyFileOps::LStat(const fs::path& file, FileInfo& info) {
  if (const Rule* rule = Fire(FileOp::LStat, file))
    return static_cast<int>(Record(FileOp::LStat, file, -rule->errnum));
  return static_cast<int>(Record(FileOp::LStat, file, real_.LStat(file, info)));
}

// Rules and the log go by the link itself, not by its target.
int FaultyFileOps::ReadLink(const fs::path& link, fs::path& target) {
  if (const Rule* rule = Fire(FileOp::ReadLink, link))
    return static_cast<int>(Record(FileOp::ReadLink, link, -rule->errnum));
  return static_cast<int>(Record(FileOp::ReadLink, link, real_.ReadLink(link, target)));
}

int FaultyFileOps::Access(const fs::path& file, int mode) {
  if (const Rule* rule = Fire(FileOp::Access, file))
    return static_cast<int>(Record(FileOp::Access, file, -rule->errnum));
  return static_cast<int>(Record(FileOp::Access, file, real_.Access(file, mode)));
}

int FaultyFileOps::FChmod(int fd, mode_t mode) {
  const fs::path file = PathOf(fd);
  if (const Rule* rule = Fire(FileOp::FChmod, file))
    return static_cast<int>(Record(FileOp::FChmod, file, -rule->errnum));
  return static_cast<int>(Record(FileOp::FChmod, file, real_.FChmod(fd, mode)));
}

int FaultyFileOps::FChown(int fd, uid_t owner, gid_t group) {
  const fs::path file = PathOf(fd);
  if (const Rule* rule = Fire(FileOp::FChown, file))
    return static_cast<int>(Record(FileOp::FChown, file, -rule->errnum));
  return static_cast<int>(Record(FileOp::FChown, file, real_.FChown(fd, owner, group)));
}

// A planned failure takes no lock, so a test can act out a lock held elsewhere without a second
// process.
int FaultyFileOps::Flock(int fd, int operation) {
  const fs::path file = PathOf(fd);
  if (const Rule* rule = Fire(FileOp::Flock, file))
    return static_cast<int>(Record(FileOp::Flock, file, -rule->errnum));
  return static_cast<int>(Record(FileOp::Flock, file, real_.Flock(fd, operation)));
}

// A rule's file is compared with the old name only; the new name just goes into the log.
int FaultyFileOps::Rename(const fs::path& from, const fs::path& to) {
  if (const Rule* rule = Fire(FileOp::Rename, from))
    return static_cast<int>(Record(FileOp::Rename, from, -rule->errnum, 0, to));
  return static_cast<int>(Record(FileOp::Rename, from, real_.Rename(from, to), 0, to));
}

int FaultyFileOps::Unlink(const fs::path& file) {
  if (const Rule* rule = Fire(FileOp::Unlink, file))
    return static_cast<int>(Record(FileOp::Unlink, file, -rule->errnum));
  return static_cast<int>(Record(FileOp::Unlink, file, real_.Unlink(file)));
}

int FaultyFileOps::SyncDirectory(const fs::path& directory) {
  if (const Rule* rule = Fire(FileOp::SyncDirectory, directory))
    return static_cast<int>(Record(FileOp::SyncDirectory, directory, -rule->errnum));
  return static_cast<int>(Record(FileOp::SyncDirectory, directory, real_.SyncDirectory(directory)));
}

}  // namespace coinspring::test
