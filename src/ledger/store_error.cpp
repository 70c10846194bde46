/*
 * Turns errno values into the short texts a user sees and builds the StoreError that carries them.
 * ENOENT alone is ambiguous, so FolderMissing looks at the disk to tell a missing file from a
 * missing directory. SystemFailure and the FailureText overload taking FileOps make that lookup
 * first and pass the answer on.
 */
#include "ledger/store_error.h"

#include <cerrno>
#include <cstring>

namespace coinspring {

namespace fs = std::filesystem;

std::string FailureText(int errnum, bool folderMissing) {
  switch (errnum) {
    case ENOENT:
      return folderMissing ? "Path not found" : "File not found";
    case ENOTDIR:
      return "Path not found";
    case EACCES:
    case EPERM:
      return "Permission denied";
    case EROFS:
      return "Disk write-protected";
    case ENOSPC:
    case EDQUOT:
      return "Disk full";
    case EIO:
      return "Device I/O error";
    case EMFILE:
    case ENFILE:
      return "Too many files";
    case EISDIR:
    case ENXIO:
    case ENODEV:
    case ELOOP:
      return std::string(kAccessError);
    default:
      return std::strerror(errnum);
  }
}

// The flag is kept only for ENOENT, whatever the caller passes, so it cannot contradict errnum().
StoreError::StoreError(fs::path path, int errnum, StoreFailure kind, bool folderMissing)
    : std::runtime_error(FailureText(errnum, folderMissing)),
      path_(std::move(path)),
      errnum_(errnum),
      kind_(kind),
      folderMissing_(errnum == ENOENT && folderMissing) {}

StoreError::StoreError(fs::path path, const std::string& text, StoreFailure kind)
    : std::runtime_error(text), path_(std::move(path)), kind_(kind) {}

// Copying the base keeps the cause's text as it is; rebuilding it from errnum would lose the text
// of failures whose errnum is 0.
StoreError::StoreError(fs::path path, const StoreError& cause)
    : std::runtime_error(cause),
      path_(std::move(path)),
      errnum_(cause.errnum_),
      kind_(cause.kind_),
      folderMissing_(cause.folderMissing_) {}

std::string FailureLine(const StoreError& error) {
  std::string line = error.what();
  if (error.kind() == StoreFailure::NotDurable)
    line += " (the change was made, but the disk did not confirm it)";
  return line;
}

bool FolderMissing(FileOps& files, int errnum, const fs::path& path) {
  // Any other errno returns before the disk is touched.
  if (errnum != ENOENT) return false;
  const fs::path directory = path.parent_path();
  FileInfo info;
  // A bare file name has an empty parent and counts as not missing, while a parent that exists but
  // is no directory counts as missing.
  return !directory.empty() && (files.Stat(directory, info) < 0 || !info.directory());
}

StoreError SystemFailure(FileOps& files, const fs::path& path, int errnum, StoreFailure kind) {
  return StoreError(path, errnum, kind, FolderMissing(files, errnum, path));
}

std::string FailureText(FileOps& files, int errnum, const fs::path& path) {
  return FailureText(errnum, FolderMissing(files, errnum, path));
}

}  // namespace coinspring
