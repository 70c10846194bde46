// The screens' work files: under the scratch-file path or in the data
// directory (WorkFile), read back by byte ranges (ReadFileRange), and
// deleted on every way out of the command that made them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ledger/file_ops.h"
#include "ledger/record_file.h"  // UniqueWorkFileName, NewUniquePart
#include "platform/interrupt_cleanup.h"

namespace coinspring {

// `size` bytes of `file` from `offset`; what lies beyond its end reads as
// zero bytes. Throws StoreError (a missing file: "File not found").
std::vector<std::uint8_t> ReadFileRange(FileOps& files, const std::filesystem::path& file,
                                        std::uint64_t offset, std::size_t size);

// A file's name for a message: relative to the data directory when inside
// it (so a typed relative name shows as typed), else the whole path.
std::string ShownName(const std::filesystem::path& dataDir, const std::filesystem::path& file);

// Whether `folder` (relative ones from `dataDir`) is the data directory
// itself, by device and inode (so also through another spelling or a link).
bool IsDataDirectory(FileOps& files, const std::filesystem::path& dataDir,
                     const std::filesystem::path& folder);

// The one naming rule of work files that do not replace a data file.
// `spelled` is the work file as the settings spell it: the scratch-file
// path followed directly by the name ("/dev/shm/temptext.$$$"), relative
// ones taken from `dataDir`. In the data directory, which the lock keeps to
// one run, that is its name; anywhere else another book may use the same
// folder, so the name gets `unique` before its ending.
std::filesystem::path WorkFilePath(FileOps& files, const std::filesystem::path& dataDir,
                                   const std::filesystem::path& spelled, std::string_view unique);

// A work file under the scratch-file path, named by WorkFilePath and
// removed when it goes out of scope, however the scope is left.
//
// Write makes the file anew each time, created exclusively (O_EXCL, mode
// 0600), so nothing planted at its name is followed or written into. In the
// data directory a left-over file of its name is discarded first. Elsewhere
// only what this object made itself is ever removed: a name that is taken
// is passed over for a new unique one.
class WorkFile {
 public:
  WorkFile(FileOps& files, std::filesystem::path dataDir, std::filesystem::path spelled);
  ~WorkFile() { Remove(); }
  WorkFile(const WorkFile&) = delete;
  WorkFile& operator=(const WorkFile&) = delete;

  // Where the file is (or will be made by the next Write).
  const std::filesystem::path& path() const { return path_; }
  // The name as the settings spell it, for messages.
  const std::filesystem::path& spelled() const { return spelled_; }

  // Makes the file hold exactly these bytes. Throws StoreError naming
  // spelled() (a scratch-file path that names no directory: "Path not
  // found"); the file is then gone.
  void Write(std::span<const std::uint8_t> bytes);
  // Deletes the file: in the data directory whatever holds its name, else
  // only a file this object made. A failure is let go.
  void Remove() noexcept;

 private:
  FileOps& files_;
  std::filesystem::path dataDir_;
  std::filesystem::path spelled_;
  std::filesystem::path path_;
  bool inDataDir_ = false;
  bool made_ = false;
  // An interrupt deletes the file while it is there.
  InterruptCleanupEntry onInterrupt_;
};

}  // namespace coinspring
