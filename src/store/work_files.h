// The report screens' work files under the scratch-file path: made through
// the store's atomic rewrite, read back by byte ranges, and deleted on every
// way out of the command that made them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <span>
#include <vector>

#include "ledger/file_ops.h"

namespace coinspring {

// Makes `file` hold exactly these bytes. A left-over file of that name is
// deleted first (a link there is removed, never followed). Throws
// StoreError: a scratch-file path that names no directory gives "Path not
// found".
void WriteWorkFile(FileOps& files, const std::filesystem::path& file,
                   std::span<const std::uint8_t> bytes);

// Deletes a work file; one that is not there is fine, and a failure is let
// go (a way out does not stop for it).
void DeleteWorkFile(FileOps& files, const std::filesystem::path& file) noexcept;

// `size` bytes of `file` from `offset`; what lies beyond its end reads as
// zero bytes. Throws StoreError (a missing file: "File not found").
std::vector<std::uint8_t> ReadFileRange(FileOps& files, const std::filesystem::path& file,
                                        std::uint64_t offset, std::size_t size);

// Deletes its files when it goes out of scope, however the scope is left.
class WorkFileGuard {
 public:
  WorkFileGuard(FileOps& files, std::initializer_list<std::filesystem::path> paths)
      : files_(files), paths_(paths) {}
  ~WorkFileGuard() {
    for (const auto& p : paths_) DeleteWorkFile(files_, p);
  }
  WorkFileGuard(const WorkFileGuard&) = delete;
  WorkFileGuard& operator=(const WorkFileGuard&) = delete;
  void add(const std::filesystem::path& path) { paths_.push_back(path); }

 private:
  FileOps& files_;
  std::vector<std::filesystem::path> paths_;
};

}  // namespace coinspring
