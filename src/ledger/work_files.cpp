/*
 * Creates, fills and deletes the screens' work files and reads byte ranges back. WorkFilePath
 * settles the name, and whether that name lies in the data directory then steers WorkFile: there
 * the name is fixed and a left-over is cleared, elsewhere a taken name is swapped for a new one.
 * FileOps calls report failure as a negative errno, which is turned into a StoreError here.
 */
#include "ledger/work_files.h"

#include <fcntl.h>

#include <cerrno>

#include "ledger/durable_rewrite.h"
#include "ledger/record_file.h"

namespace coinspring {

std::vector<std::uint8_t> ReadFileRange(FileOps& files, const std::filesystem::path& file,
                                        std::uint64_t offset, std::size_t size) {
  // O_NONBLOCK keeps the open from waiting for a writer if the name is a FIFO, and O_NOCTTY keeps
  // a terminal from becoming the controlling one.
  const int fd = files.Open(file, O_RDONLY | O_NOCTTY | O_NONBLOCK, 0);
  if (fd < 0) throw SystemFailure(files, file, -fd);
  // The zero fill is what a read past the end returns: 58 bytes from offset 80 of a 100-byte file
  // give 20 real bytes and 38 zeros.
  std::vector<std::uint8_t> bytes(size, 0);
  std::size_t done = 0;
  int failure = 0;
  while (done < size) {
    const long got = files.PRead(fd, bytes.data() + done, size - done, offset + done);
    if (got < 0) failure = static_cast<int>(-got);
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  // The descriptor is closed before the throw, so a failed read does not leak it.
  files.Close(fd);
  if (failure != 0) throw SystemFailure(files, file, failure);
  return bytes;
}

namespace {

// Names tried before a folder whose every name seems taken is given up.
constexpr int kNameAttempts = 16;

}  // namespace

std::string ShownName(const std::filesystem::path& dataDir, const std::filesystem::path& file) {
  const std::filesystem::path relative = file.lexically_relative(dataDir);
  // A leading ".." means the file lies outside the data directory, and an empty result means no
  // relative path could be formed.
  if (!relative.empty() && *relative.begin() != "..") return relative.string();
  return file.string();
}

bool IsDataDirectory(FileOps& files, const std::filesystem::path& dataDir,
                     const std::filesystem::path& folder) {
  const std::filesystem::path absolute = folder.is_absolute() ? folder : dataDir / folder;
  return SameDirectory(files, dataDir, absolute);
}

std::filesystem::path WorkFilePath(FileOps& files, const std::filesystem::path& dataDir,
                                   const std::filesystem::path& spelled, std::string_view unique) {
  const std::filesystem::path file = spelled.is_absolute() ? spelled : dataDir / spelled;
  if (IsDataDirectory(files, dataDir, file.parent_path())) return file;
  return file.parent_path() / UniqueWorkFileName(file.filename().string(), unique);
}

WorkFile::WorkFile(FileOps& files, std::filesystem::path dataDir, std::filesystem::path spelled)
    : files_(files), dataDir_(std::move(dataDir)), spelled_(std::move(spelled)) {
  path_ = WorkFilePath(files_, dataDir_, spelled_, NewUniquePart());
  const std::filesystem::path file = spelled_.is_absolute() ? spelled_ : dataDir_ / spelled_;
  // WorkFilePath returns the spelled path unchanged for the data directory, so this comparison
  // spares a second directory lookup.
  inDataDir_ = path_ == file;
}

void WorkFile::Write(std::span<const std::uint8_t> bytes) {
  Remove();
  if (inDataDir_) {
    // Remove swallows its errors, so the unlink is repeated to report a left-over that cannot be
    // deleted; ENOENT is the normal answer here.
    if (const int err = files_.Unlink(path_); err < 0 && err != -ENOENT)
      throw StoreError(spelled_, -err, StoreFailure::Refused, FolderMissing(files_, -err, path_));
  }
  int fd = -1;
  for (int attempt = 1;; ++attempt) {
    {
      // Interrupts wait until the new file is registered for cleanup; one arriving between the two
      // steps could otherwise leave the file behind.
      const InterruptsHeldBack held;
      fd = files_.Open(path_, O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY, 0600);
      if (fd >= 0) onInterrupt_.WorkFile(path_);
    }
    // In the data directory another try would meet the same name, so only other folders retry, and
    // the sixteenth EEXIST is reported.
    if (fd != -EEXIST || inDataDir_ || attempt == kNameAttempts) break;
    // Someone else's file (or link) holds this name: leave it, take another.
    path_ = WorkFilePath(files_, dataDir_, spelled_, NewUniquePart());
  }
  if (fd < 0)
    throw StoreError(spelled_, -fd, StoreFailure::Refused, FolderMissing(files_, -fd, path_));
  // Set only after the exclusive create succeeded, so Remove outside the data directory cannot
  // delete a file this object did not make.
  made_ = true;
  int failure = 0;
  for (std::size_t done = 0; done < bytes.size();) {
    const long put = files_.PWrite(fd, bytes.data() + done, bytes.size() - done, done);
    if (put <= 0) {
      // A write that takes no bytes is treated as an I/O error, since repeating it might never
      // end.
      failure = put < 0 ? static_cast<int>(-put) : EIO;
      break;
    }
    done += static_cast<std::size_t>(put);
  }
  // A failed close counts as a failed write, but an earlier error is the one reported.
  if (const int err = files_.Close(fd); err < 0 && failure == 0) failure = -err;
  if (failure != 0) {
    Remove();
    throw StoreError(spelled_, failure, StoreFailure::Refused,
                     FolderMissing(files_, failure, path_));
  }
}

void WorkFile::Remove() noexcept {
  // In the data directory the name is this run's alone: a left-over goes too.
  if (!made_ && !inDataDir_) return;
  files_.Unlink(path_);
  // The interrupt entry is dropped only after the unlink, so the file stays covered until then.
  onInterrupt_.Clear();
  made_ = false;
}

}  // namespace coinspring
