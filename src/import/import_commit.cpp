#include "import/import_commit.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <system_error>

#include "ledger/durable_rewrite.h"
#include "ledger/records.h"
#include "ledger/text.h"
#include "platform/interrupt_cleanup.h"

namespace coinspring {

namespace fs = std::filesystem;

namespace {

constexpr char kNoteMagic[] = "CSIMPORT";
constexpr std::size_t kMagicLength = sizeof kNoteMagic - 1;
constexpr std::string_view kDamagedNote = "Damaged note of an import";
// Names tried before a folder whose every name seems taken is given up.
constexpr int kNameAttempts = 16;

std::uint64_t RecordsIn(std::uint64_t length, std::size_t recordLength) {
  return length / recordLength + (2 * (length % recordLength) >= recordLength ? 1 : 0);
}

// A new version being made: removed again unless the import gets as far as
// its note.
struct NewVersion {
  fs::path target;  // the user's file, for messages
  fs::path file;    // that file with links followed
  fs::path work;
  bool made = false;
  std::unique_ptr<InterruptCleanupEntry> onInterrupt = std::make_unique<InterruptCleanupEntry>();
};

void Throw(FileOps& files, const fs::path& path, int errnum) {
  throw SystemFailure(files, path, errnum);
}

// Writes the new version of one file beside it and syncs it; the checks
// are those of the rewrite of a record file.
void Prepare(FileOps& files, const ImportFileVersion& version, NewVersion& made) {
  FileInfo old;
  const int statResult = files.LStat(made.file, old);
  if (statResult < 0 && statResult != -ENOENT) Throw(files, made.target, -statResult);
  const bool exists = statResult == 0;
  if (exists) {
    if (!old.regular()) throw StoreError(made.target, std::string(kAccessError));
    if ((old.mode & 0222) == 0) Throw(files, made.target, EACCES);
    if (const int err = files.Access(made.file, W_OK); err < 0) Throw(files, made.target, -err);
    if (RecordsIn(old.size, version.recordLength) > kMaxRecordCount)
      throw StoreError(made.target, std::string(kTooManyRecords), StoreFailure::Damaged);
  }
  if (version.content.size() / version.recordLength > std::size_t{kMaxRecordCount})
    throw StoreError(made.target, std::string(kFileFull));

  int fd = -EEXIST;
  for (int attempt = 1; fd == -EEXIST && attempt <= kNameAttempts; ++attempt) {
    made.work =
        made.file.parent_path() / UniqueWorkFileName(kImportNewVersionFile, NewUniquePart());
    const InterruptsHeldBack held;
    fd = files.Open(made.work, O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY, kNewFileMode);
    if (fd >= 0) {
      made.made = true;
      made.onInterrupt->WorkFile(made.work);
    }
  }
  if (fd < 0) Throw(files, made.target, -fd);
  int failure = 0;
  if (exists) {
    // The new version keeps the owner and group where the system allows it,
    // then the permission bits.
    files.FChown(fd, old.owner, old.group);
    if (const int err = files.FChmod(fd, old.mode & 07777); err < 0) failure = -err;
  }
  for (std::size_t done = 0; failure == 0 && done < version.content.size();) {
    const long put =
        files.PWrite(fd, version.content.data() + done, version.content.size() - done, done);
    if (put <= 0) failure = put < 0 ? static_cast<int>(-put) : EIO;
    if (put > 0) done += static_cast<std::size_t>(put);
  }
  if (failure == 0)
    if (const int err = files.FSync(fd); err < 0) failure = -err;
  if (const int err = files.Close(fd); err < 0 && failure == 0) failure = -err;
  if (failure != 0) Throw(files, made.target, failure);
  // A damaged file is kept as it was before it is replaced.
  if (exists && old.size % version.recordLength != 0) KeepDamagedCopy(files, made.file);
}

void SyncDirectories(FileOps& files, const std::vector<fs::path>& directories,
                     const std::vector<fs::path>& reported, StoreFailure kind) {
  for (std::size_t i = 0; i < directories.size(); ++i)
    if (const int err = files.SyncDirectory(directories[i]); err < 0)
      throw SystemFailure(files, reported[i], -err, kind);
}

void PutText(std::vector<std::uint8_t>& out, std::string_view text) {
  const std::size_t at = out.size();
  out.resize(at + 2 + text.size());
  PutLE16(out.data() + at, static_cast<std::int16_t>(text.size()));
  std::memcpy(out.data() + at + 2, text.data(), text.size());
}

std::optional<std::string> GetText(std::span<const std::uint8_t> bytes, std::size_t& at) {
  if (bytes.size() - at < 2) return std::nullopt;
  const auto length = static_cast<std::uint16_t>(GetLE16(bytes.data() + at));
  at += 2;
  if (bytes.size() - at < length) return std::nullopt;
  std::string text(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                   bytes.begin() + static_cast<std::ptrdiff_t>(at + length));
  at += length;
  return text;
}

// New versions that an import interrupted before its note left in the data
// directory: no note names them, so they are nobody's.
void RemoveStrayNewVersions(FileOps& files, const fs::path& dataDir) {
  const std::string_view ending = ".$$$";
  const std::string_view start = kImportNewVersionFile.substr(0, kImportNewVersionFile.find('.'));
  std::error_code ec;
  for (fs::directory_iterator it(dataDir.empty() ? fs::path(".") : dataDir, ec), end;
       !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() > start.size() + 1 && name.starts_with(start) && name[start.size()] == '.' &&
        name.ends_with(ending))
      files.Unlink(dataDir / name);
  }
}

}  // namespace

std::vector<std::uint8_t> PackPendingImport(const PendingImport& import) {
  std::vector<std::uint8_t> out(kMagicLength + 2);
  std::memcpy(out.data(), kNoteMagic, kMagicLength);
  PutLE16(out.data() + kMagicLength, static_cast<std::int16_t>(import.files.size()));
  for (const PendingImport::File& f : import.files) {
    PutText(out, f.name);
    PutText(out, f.newVersion);
  }
  return out;
}

std::optional<PendingImport> UnpackPendingImport(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kMagicLength + 2 || std::memcmp(bytes.data(), kNoteMagic, kMagicLength) != 0)
    return std::nullopt;
  const int count = GetLE16(bytes.data() + kMagicLength);
  if (count < 0) return std::nullopt;
  PendingImport import;
  std::size_t at = kMagicLength + 2;
  for (int i = 0; i < count; ++i) {
    std::optional<std::string> name = GetText(bytes, at);
    if (!name || !IsPlainFileName(*name)) return std::nullopt;
    std::optional<std::string> newVersion = GetText(bytes, at);
    if (!newVersion || !IsPlainFileName(*newVersion) || !IsWorkFileName(*newVersion))
      return std::nullopt;
    import.files.push_back({std::move(*name), std::move(*newVersion)});
  }
  if (at != bytes.size()) return std::nullopt;
  return import;
}

ImportWriteError::ImportWriteError(fs::path file, const StoreError& cause, bool completesLater)
    : StoreError(std::move(file), cause),
      message_(std::string(cause.what()) + (completesLater
                                                ? "; the import is completed at the next start"
                                                : "; nothing was imported")),
      completesLater_(completesLater) {}

void CommitImport(FileOps& files, const fs::path& dataDir,
                  std::span<const ImportFileVersion> versions) {
  if (versions.empty()) return;
  std::vector<NewVersion> made(versions.size());
  const auto removeAll = [&] {
    for (NewVersion& v : made) {
      if (!v.made) continue;
      files.Unlink(v.work);
      v.onInterrupt->Clear();
      v.made = false;
    }
  };
  std::vector<fs::path> directories, reported;
  PendingImport note;
  fs::path at = dataDir / versions.front().name;
  // From the note on, signals wait until the import is done: no interrupt
  // removes a new version the note names, and none leaves the import half
  // renamed (only a kill or a crash does, for the next start to complete).
  std::optional<InterruptsHeldBack> held;
  try {
    for (std::size_t i = 0; i < versions.size(); ++i) {
      NewVersion& v = made[i];
      v.target = at = dataDir / versions[i].name;
      v.file = ResolveLinks(files, v.target);
      Prepare(files, versions[i], v);
      note.files.push_back({versions[i].name, v.work.filename().string()});
      const fs::path directory = v.file.parent_path();
      if (std::find(directories.begin(), directories.end(), directory) == directories.end()) {
        directories.push_back(directory);
        reported.push_back(v.target);
      }
    }
    // The new versions' names must last before the note names them.
    SyncDirectories(files, directories, reported, StoreFailure::Refused);
    at = dataDir / versions.front().name;
    held.emplace();
    ReplaceFileAtomically(files, dataDir / kPendingImportFile, PackPendingImport(note),
                          kPendingImportWorkFile);
    // From here the new versions are the import's: an interrupt leaves them
    // to the next start, which completes the import.
    for (NewVersion& v : made) v.onInterrupt->Clear();
  } catch (const StoreError& e) {
    // The note's own write fails before its rename, or after it only in the
    // directory sync: then it is there and the import goes on at the next
    // start.
    const bool noted =
        e.kind() == StoreFailure::NotDurable && e.path() == dataDir / kPendingImportFile;
    if (!noted) {
      removeAll();
      held.reset();
      throw ImportWriteError(IsWorkFileName(e.path().filename().string()) ? at : e.path(), e,
                             false);
    }
    for (NewVersion& v : made) v.onInterrupt->Clear();
    held.reset();
    throw ImportWriteError(at, e, true);
  }
  try {
    for (NewVersion& v : made) {
      at = v.target;
      if (const int err = files.Rename(v.work, v.file); err < 0) Throw(files, v.target, -err);
    }
    SyncDirectories(files, directories, reported, StoreFailure::NotDurable);
    at = dataDir / versions.front().name;
    RemoveNoteDurably(files, dataDir, kPendingImportFile);
  } catch (const StoreError& e) {
    held.reset();
    throw ImportWriteError(at, e, true);
  }
}

std::vector<std::string> CompletePendingImport(FileOps& files, const fs::path& dataDir) {
  const fs::path notePath = dataDir / kPendingImportFile;
  FileInfo info;
  if (const int err = files.LStat(notePath, info); err == -ENOENT) {
    RemoveStrayNewVersions(files, dataDir);
    return {};
  } else if (err < 0) {
    Throw(files, notePath, -err);
  }
  const std::optional<PendingImport> note = UnpackPendingImport(ReadFileBytes(files, notePath));
  if (!note) throw StoreError(notePath, std::string(kDamagedNote), StoreFailure::Damaged);
  std::vector<std::string> renamed;
  std::vector<fs::path> directories, reported;
  for (const PendingImport::File& f : note->files) {
    const fs::path target = dataDir / f.name;
    const fs::path file = ResolveLinks(files, target);
    const fs::path work = file.parent_path() / f.newVersion;
    if (std::find(directories.begin(), directories.end(), file.parent_path()) ==
        directories.end()) {
      directories.push_back(file.parent_path());
      reported.push_back(target);
    }
    // A new version that is gone was renamed over its file already.
    if (const int err = files.LStat(work, info); err == -ENOENT)
      continue;
    else if (err < 0)
      Throw(files, target, -err);
    if (const int err = files.Rename(work, file); err < 0) Throw(files, target, -err);
    renamed.push_back(f.name);
  }
  SyncDirectories(files, directories, reported, StoreFailure::NotDurable);
  RemoveNoteDurably(files, dataDir, kPendingImportFile);
  RemoveStrayNewVersions(files, dataDir);
  return renamed;
}

}  // namespace coinspring
