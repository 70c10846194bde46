// What the fuzz targets share: a check that stops the run with a message (a
// broken property is a finding just like a crash), the input as text, and a
// scratch data directory made once per process.
#pragma once

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace coinspring::fuzz {

inline void Require(bool holds, const char* what, std::string_view detail = {}) {
  if (holds) return;
  std::fprintf(stderr, "fuzz: property broken: %s\n", what);
  if (!detail.empty())
    std::fprintf(stderr, "fuzz: %.*s\n", static_cast<int>(detail.size()), detail.data());
  std::abort();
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

inline const std::filesystem::path& Scratch() {
  static ScratchDir dir;
  return dir.path();
}

}  // namespace coinspring::fuzz
