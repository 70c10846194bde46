// What the fuzz targets share: a check that stops the run with a message (a
// broken property is a finding just like a crash), the input as text, and a
// scratch data directory made once per process.
#pragma once

#include <stdlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

#include "ledger/file_ops.h"

namespace coinspring::fuzz {

inline void Require(bool holds, const char* what, std::string_view detail = {}) {
  if (holds) return;
  std::fprintf(stderr, "fuzz: property broken: %s\n", what);
  if (!detail.empty())
    std::fprintf(stderr, "fuzz: %.*s\n", static_cast<int>(detail.size()), detail.data());
  std::abort();
}

inline bool IsAscii(std::string_view line) {
  return std::all_of(line.begin(), line.end(),
                     [](char ch) { return static_cast<unsigned char>(ch) < 0x80; });
}

inline std::string_view AsText(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// A directory under $TMPDIR (or /tmp) for this process's files, removed
// when the process ends normally. libFuzzer ends a run with exit(), so the
// static's destructor runs.
class ScratchDir {
 public:
  ScratchDir() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/coinspring-fuzz-XXXXXX";
    Require(mkdtemp(pattern.data()) != nullptr, "the scratch directory can be made", pattern);
    path_ = pattern;
  }
  ~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Writes a scratch file whole (plain stdio: the file is the test's input,
// not the program's work).
inline void WriteFile(const std::filesystem::path& file, std::span<const std::uint8_t> bytes) {
  std::FILE* out = std::fopen(file.c_str(), "wb");
  Require(out != nullptr, "a scratch file can be written", file.string());
  Require(bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size(),
          "a scratch file takes its bytes", file.string());
  std::fclose(out);
}

inline const std::filesystem::path& Scratch() {
  static ScratchDir dir;
  return dir.path();
}

// The system's file operations without the waits for the disk: fsync and
// the directory sync do nothing, since a fuzz run's files need not survive
// a power cut and the syncs would cost most of its time.
class UnsyncedFileOps : public FileOps {
 public:
  int Open(const std::filesystem::path& f, int flags, mode_t mode) override {
    return os().Open(f, flags, mode);
  }
  int Close(int fd) override { return os().Close(fd); }
  long PRead(int fd, void* b, std::size_t n, std::uint64_t at) override {
    return os().PRead(fd, b, n, at);
  }
  long PWrite(int fd, const void* b, std::size_t n, std::uint64_t at) override {
    return os().PWrite(fd, b, n, at);
  }
  int FSync(int) override { return 0; }
  int FStat(int fd, FileInfo& info) override { return os().FStat(fd, info); }
  int Stat(const std::filesystem::path& f, FileInfo& info) override { return os().Stat(f, info); }
  int LStat(const std::filesystem::path& f, FileInfo& info) override { return os().LStat(f, info); }
  int ReadLink(const std::filesystem::path& l, std::filesystem::path& t) override {
    return os().ReadLink(l, t);
  }
  int Access(const std::filesystem::path& f, int mode) override { return os().Access(f, mode); }
  int FChmod(int fd, mode_t mode) override { return os().FChmod(fd, mode); }
  int FChown(int fd, uid_t owner, gid_t group) override { return os().FChown(fd, owner, group); }
  int Flock(int fd, int operation) override { return os().Flock(fd, operation); }
  int Rename(const std::filesystem::path& from, const std::filesystem::path& to) override {
    return os().Rename(from, to);
  }
  int Unlink(const std::filesystem::path& f) override { return os().Unlink(f); }
  int SyncDirectory(const std::filesystem::path&) override { return 0; }

 private:
  static FileOps& os() { return SystemFileOps(); }
};

}  // namespace coinspring::fuzz
