// A FileOps for tests: passes every call on to the real system, records it,
// and fails the calls a test names (the k-th call of a kind, optionally on
// one file, with a given errno) or makes a write short.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "ledger/file_ops.h"

namespace coinspring::test {

enum class FileOp {
  Open,
  Close,
  PRead,
  PWrite,
  FSync,
  FTruncate,
  FStat,
  Stat,
  LStat,
  ReadLink,
  Access,
  FChmod,
  FChown,
  Flock,
  Rename,
  Unlink,
  SyncDirectory,
};

std::string_view NameOf(FileOp op);
std::ostream& operator<<(std::ostream& out, FileOp op);

struct FileCall {
  FileOp op;
  std::filesystem::path path;  // descriptor calls: the file the descriptor was opened on
  std::filesystem::path to;    // Rename: the new name
  std::size_t size = 0;        // PRead, PWrite: the bytes asked for
  long result = 0;             // what the call returned: negative errno on failure
};

class FaultyFileOps : public FileOps {
 public:
  explicit FaultyFileOps(FileOps& real = SystemFileOps()) : real_(real) {}

  // The k-th call (1-based, counted from now) of `op` fails with `errnum`
  // without reaching the system; a failing Close still closes. With `file`,
  // only calls on that file count.
  void Fail(FileOp op, int k, int errnum, const std::filesystem::path& file = {});
  // The k-th PWrite from now writes at most `bytes` bytes and reports that.
  void ShortWrite(int k, std::size_t bytes, const std::filesystem::path& file = {});

  const std::vector<FileCall>& calls() const { return calls_; }
  void ClearCalls() { calls_.clear(); }
  int Count(FileOp op) const;
  // The calls of the given kinds, in order, as "Op file" ("Rename a -> b"),
  // the paths relative to `base` ("." for base itself). For order checks.
  std::vector<std::string> Trace(const std::filesystem::path& base,
                                 std::initializer_list<FileOp> ops) const;
  // The bytes asked for by all PRead calls so far.
  std::size_t BytesRead() const;

  int Open(const std::filesystem::path& file, int flags, mode_t mode) override;
  int Close(int fd) override;
  long PRead(int fd, void* buffer, std::size_t size, std::uint64_t offset) override;
  long PWrite(int fd, const void* data, std::size_t size, std::uint64_t offset) override;
  int FSync(int fd) override;
  int FTruncate(int fd, std::uint64_t length) override;
  int FStat(int fd, FileInfo& info) override;
  int Stat(const std::filesystem::path& file, FileInfo& info) override;
  int LStat(const std::filesystem::path& file, FileInfo& info) override;
  int ReadLink(const std::filesystem::path& link, std::filesystem::path& target) override;
  int Access(const std::filesystem::path& file, int mode) override;
  int FChmod(int fd, mode_t mode) override;
  int FChown(int fd, uid_t owner, gid_t group) override;
  int Flock(int fd, int operation) override;
  int Rename(const std::filesystem::path& from, const std::filesystem::path& to) override;
  int Unlink(const std::filesystem::path& file) override;
  int SyncDirectory(const std::filesystem::path& directory) override;

 private:
  struct Rule {
    FileOp op;
    int remaining;  // matching calls until it fires
    int errnum;     // 0 for a short write
    std::size_t bytes;
    std::filesystem::path file;
  };
  // The rule that fires on this call, if any (consumed).
  const Rule* Fire(FileOp op, const std::filesystem::path& file);
  std::filesystem::path PathOf(int fd) const;
  long Record(FileOp op, const std::filesystem::path& file, long result, std::size_t size = 0,
              const std::filesystem::path& to = {});

  FileOps& real_;
  std::vector<Rule> rules_;
  Rule fired_{};
  std::map<int, std::filesystem::path> open_;
  std::vector<FileCall> calls_;
};

}  // namespace coinspring::test
