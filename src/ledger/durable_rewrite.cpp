#include "ledger/durable_rewrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <random>

#include "ledger/file_handle.h"
#include "platform/interrupt_cleanup.h"

namespace coinspring {

namespace fs = std::filesystem;
using namespace file_handle;

namespace {

// More links in a row than this are taken as a loop.
constexpr int kMaxLinkHops = 40;

constexpr std::string_view kWorkEnding = ".$$$";
// Unique names tried before a folder whose every name seems taken is given up.
constexpr int kUniqueNameAttempts = 16;

// The name of the next damaged copy of `file`: ".damaged", ".damaged.2", ...
fs::path DamagedCopyName(const fs::path& file, int number) {
  std::string name = file.filename().string() + std::string(kDamagedCopySuffix);
  if (number > 1) name += "." + std::to_string(number);
  return file.parent_path() / name;
}

// The atomic rewrite. With a recordLength (not 0) the guards of a record
// file apply too.
void Rewrite(FileOps& files, const fs::path& target, std::span<const std::uint8_t> content,
             std::string_view workFileName, std::size_t recordLength, WorkFileNaming naming) {
  const fs::path file = ResolveLinks(files, target);
  FileInfo old;
  const int statResult = files.LStat(file, old);
  if (statResult < 0 && statResult != -ENOENT) Fail(files, target, -statResult);
  const bool exists = statResult == 0;
  bool damaged = false;
  if (exists) {
    if (!old.regular()) Fail(target, kAccessError);
    CheckWritable(files, file, old, target);
    if (recordLength != 0) {
      if (RoundedCount(old.size, recordLength) > kMaxRecordCount)
        Fail(target, kTooManyRecords, StoreFailure::Damaged);
      damaged = old.size % recordLength != 0;
    }
  }
  if (recordLength != 0 && content.size() / recordLength > std::size_t{kMaxRecordCount})
    Fail(target, kFileFull);

  const fs::path directory = file.parent_path();
  // The folder that names the file is the data directory, whose names the
  // lock keeps to this run. Any other folder (where a link points) other
  // books may share: there the work file gets a name of its own.
  const bool fixedName = naming == WorkFileNaming::kFixedInDataDirectory &&
                         (file == target || SameDirectory(files, directory, target.parent_path()));
  fs::path work = directory / fs::path(workFileName);
  // While the work file is there, an interrupt deletes it.
  InterruptCleanupEntry unfinished;
  int fd = -1;
  if (fixedName) {
    // Discard a left-over work file, whatever it was.
    if (const int err = files.Unlink(work); err < 0 && err != -ENOENT) Fail(files, work, -err);
    const InterruptsHeldBack held;
    fd = files.Open(work, O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY, kNewFileMode);
    if (fd >= 0) unfinished.WorkFile(work);
  } else {
    // Never a file of another's: a name that is taken is passed over.
    for (int attempt = 1; attempt <= kUniqueNameAttempts; ++attempt) {
      work = directory / UniqueWorkFileName(workFileName, NewUniquePart());
      const InterruptsHeldBack held;
      fd = files.Open(work, O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY, kNewFileMode);
      if (fd >= 0) unfinished.WorkFile(work);
      if (fd != -EEXIST) break;
    }
  }
  if (fd < 0) Fail(files, work, -fd);
  Fd handle(files, fd);
  const auto failAndRemove = [&](const fs::path& path, int errnum) {
    if (handle.get() >= 0) handle.Close();
    files.Unlink(work);
    unfinished.Clear();
    Fail(files, path, errnum);
  };

  if (exists) {
    // The new file keeps the owner and group where the system allows it
    // (only root may give a file away), then the permission bits, which a
    // change of owner may have cleared in part.
    files.FChown(fd, old.owner, old.group);
    if (const int err = files.FChmod(fd, old.mode & 07777); err < 0) failAndRemove(work, -err);
  }
  if (const int err = WriteAt(files, fd, content.data(), content.size(), 0); err != 0)
    failAndRemove(work, err);
  if (const int err = files.FSync(fd); err < 0) failAndRemove(work, -err);
  if (const int err = handle.Close(); err != 0) failAndRemove(work, err);

  if (damaged) {
    try {
      KeepDamagedCopy(files, file);
    } catch (const StoreError&) {
      files.Unlink(work);
      throw;
    }
  }

  // rename replaces the data file atomically, so a crash leaves either the
  // old or the new file, never neither. Once it is done the work file's
  // name is free again: the entry goes with the rename.
  {
    const InterruptsHeldBack held;
    const int err = files.Rename(work, file);
    if (err == 0) unfinished.Clear();
    if (err < 0) failAndRemove(target, -err);
  }
  // Only the synced directory makes the rename survive a crash: the file
  // holds the new content now, but that is not known to be durable.
  if (const int err = files.SyncDirectory(directory); err < 0)
    Fail(files, target, -err, StoreFailure::NotDurable);
}

}  // namespace

void KeepDamagedCopy(FileOps& files, const fs::path& file) {
  const int sourceFd = files.Open(file, O_RDONLY | kDataOpenFlags, 0);
  if (sourceFd < 0) Fail(files, file, -sourceFd);
  Fd source(files, sourceFd);
  const FileInfo info = InfoOf(files, source, file);

  fs::path copy;
  int copyFd = -EEXIST;
  for (int number = 1; copyFd == -EEXIST && number <= 1000; ++number) {
    copy = DamagedCopyName(file, number);
    copyFd = files.Open(copy, O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY, kNewFileMode);
  }
  if (copyFd < 0) Fail(files, copy, -copyFd);
  Fd target(files, copyFd);
  // Half a copy is no copy: an interrupt before it is whole deletes it.
  InterruptCleanupEntry unfinished;
  unfinished.WorkFile(copy);
  const auto failAndRemove = [&](int errnum) {
    target.Close();
    files.Unlink(copy);
    Fail(files, copy, errnum);
  };
  // The copy is as private as the file: made readable only by us, then given
  // the file's owner, group and permission bits.
  files.FChown(target.get(), info.owner, info.group);
  if (const int err = files.FChmod(target.get(), info.mode & 0777); err < 0) failAndRemove(-err);

  std::array<std::uint8_t, 64 * 1024> buffer;
  for (std::uint64_t at = 0;;) {
    const long got = files.PRead(source.get(), buffer.data(), buffer.size(), at);
    if (got < 0) failAndRemove(static_cast<int>(-got));
    if (got == 0) break;
    const auto size = static_cast<std::size_t>(got);
    if (const int err = WriteAt(files, target.get(), buffer.data(), size, at); err != 0)
      failAndRemove(err);
    at += size;
  }
  if (const int err = files.FSync(target.get()); err < 0) failAndRemove(-err);
  if (const int err = target.Close(); err != 0) {
    files.Unlink(copy);
    Fail(files, copy, err);
  }
  if (const int err = files.SyncDirectory(file.parent_path()); err < 0) {
    files.Unlink(copy);
    Fail(files, copy, -err);
  }
}

std::string UniqueWorkFileName(std::string_view name, std::string_view unique) {
  if (name.ends_with(kWorkEnding)) name.remove_suffix(kWorkEnding.size());
  return std::string(name) + "." + std::string(unique) + std::string(kWorkEnding);
}

std::string NewUniquePart() {
  std::random_device random;
  const unsigned value = std::uniform_int_distribution<unsigned>(0, 0xFFFFFF)(random);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string part(6, '0');
  for (int i = 5, v = static_cast<int>(value); i >= 0; --i, v >>= 4)
    part[static_cast<std::size_t>(i)] = kHex[v & 0xF];
  return part;
}

fs::path ResolveLinks(FileOps& files, const fs::path& path) {
  fs::path current = path;
  for (int hops = 0;; ++hops) {
    FileInfo info;
    if (files.LStat(current, info) < 0 || !info.symlink()) return current;
    if (hops == kMaxLinkHops) Fail(files, path, ELOOP);
    fs::path text;
    if (const int err = files.ReadLink(current, text); err < 0) Fail(files, path, -err);
    // A relative link is taken from the directory the link stands in.
    current = text.is_absolute() ? text : current.parent_path() / text;
  }
}

void ReplaceFileAtomically(FileOps& files, const fs::path& target,
                           std::span<const std::uint8_t> content, std::string_view workFileName,
                           WorkFileNaming naming) {
  Rewrite(files, target, content, workFileName, 0, naming);
}

void ReplaceRecordFile(FileOps& files, const fs::path& target,
                       std::span<const std::uint8_t> content, std::size_t recordLength,
                       std::string_view workFileName) {
  CheckRecordLength(recordLength);
  Rewrite(files, target, content, workFileName, recordLength,
          WorkFileNaming::kFixedInDataDirectory);
}

void RemoveNoteDurably(FileOps& files, const fs::path& dataDir, std::string_view name) {
  const fs::path note = dataDir / name;
  if (const int err = files.Unlink(note); err == -ENOENT)
    return;
  else if (err < 0)
    throw SystemFailure(files, note, -err);
  if (const int err = files.SyncDirectory(dataDir); err < 0) throw SystemFailure(files, note, -err);
}

bool IsPlainFileName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

fs::path OrHere(const fs::path& path) { return path.empty() ? fs::path(".") : path; }

bool SameDirectory(FileOps& files, const fs::path& a, const fs::path& b) {
  if (OrHere(a).lexically_normal() == OrHere(b).lexically_normal()) return true;
  FileInfo x;
  FileInfo y;
  return files.Stat(OrHere(a), x) == 0 && files.Stat(OrHere(b), y) == 0 && x.sameFile(y);
}

}  // namespace coinspring
