// The store's failure: StoreError, what a failed store operation on a file
// throws. Its errnum() and kind() say what failed and what it left behind,
// its what() is the short standard failure text a message box shows.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "ledger/file_ops.h"

namespace coinspring {

inline constexpr std::string_view kTotalOutOfRange = "Total out of range";
// A data file that is not a regular file (directory, FIFO, device, socket).
inline constexpr std::string_view kAccessError = "Path/File access error";

// What a failed store operation left behind, for a caller that must know
// more than the text.
enum class StoreFailure {
  Refused,     // nothing was changed
  NotDurable,  // changed, but not confirmed durable (a sync after the change failed)
  Damaged,     // a file whose bytes make no sense (too many records, a sum out of range, ...)
};

// The standard text of a failure `errnum`: ENOENT -> "File not found", or
// "Path not found" when `folderMissing` (the directory of the file did not
// exist); ENOTDIR -> "Path not found"; EACCES/EPERM -> "Permission denied";
// EROFS -> "Disk write-protected"; ENOSPC/EDQUOT -> "Disk full"; EIO ->
// "Device I/O error"; EMFILE/ENFILE -> "Too many files"; EISDIR, ENXIO,
// ENODEV, ELOOP -> "Path/File access error"; anything else strerror's text.
std::string FailureText(int errnum, bool folderMissing = false);

class StoreError : public std::runtime_error {
 public:
  // A system call failed with `errnum` while working on `path`; what() is
  // FailureText(errnum, folderMissing).
  StoreError(std::filesystem::path path, int errnum, StoreFailure kind = StoreFailure::Refused,
             bool folderMissing = false);
  // A failure that is no system call's (errnum() 0), told by `text`.
  StoreError(std::filesystem::path path, const std::string& text,
             StoreFailure kind = StoreFailure::Refused);
  // The failure `cause` (text, errnum, kind), reported for `path`.
  StoreError(std::filesystem::path path, const StoreError& cause);

  // The file the failed operation was working on.
  const std::filesystem::path& path() const noexcept { return path_; }
  // The system's errno; 0 when the failure is not a system call's.
  int errnum() const noexcept { return errnum_; }
  StoreFailure kind() const noexcept { return kind_; }
  // For ENOENT: the directory of the file did not exist either.
  bool folderMissing() const noexcept { return folderMissing_; }

 private:
  std::filesystem::path path_;
  int errnum_ = 0;
  StoreFailure kind_ = StoreFailure::Refused;
  bool folderMissing_ = false;
};

// The failure as a line of text tells it: what(), and for
// StoreFailure::NotDurable that the change was made all the same, since the
// bytes may already be on the disk: "Device I/O error (the change was
// made, but the disk did not confirm it)".
std::string FailureLine(const StoreError& error);

// Whether `errnum` is ENOENT while the directory of `path` does not exist
// (or is no directory). Looked up when the failure happens, so that its text
// can be made later without the disk.
bool FolderMissing(FileOps& files, int errnum, const std::filesystem::path& path);

// The StoreError of failure `errnum` while working on `path`.
StoreError SystemFailure(FileOps& files, const std::filesystem::path& path, int errnum,
                         StoreFailure kind = StoreFailure::Refused);

// FailureText of `errnum` on `path`, the directory looked up now.
std::string FailureText(FileOps& files, int errnum, const std::filesystem::path& path);

// A sum of the books' amounts that leaves the Currency range, thrown by the
// code that sums records and knows no file (what() is kTotalOutOfRange).
class TotalOutOfRange : public std::overflow_error {
 public:
  TotalOutOfRange() : std::overflow_error(std::string(kTotalOutOfRange)) {}
};

// `compute()`, which sums the records of `file`: a TotalOutOfRange in it
// comes out as the StoreError (StoreFailure::Damaged) of that file.
template <typename Compute>
decltype(auto) SummingFile(const std::filesystem::path& file, Compute&& compute) {
  try {
    return compute();
  } catch (const TotalOutOfRange& e) {
    throw StoreError(file, e.what(), StoreFailure::Damaged);
  }
}

}  // namespace coinspring
