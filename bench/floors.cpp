// The floors the terminal benchmark (pty_bench) compares the program with:
// the least work a program must do for what the user waits for, written
// plainly. Each mode is one run of the program:
//
//   coinspring_floor sort LEDGER      stable sort by date and code, durable rewrite
//   coinspring_floor scan LEDGER WORD read the file, look at every note
//   coinspring_floor rewrite LEDGER   one durable rewrite of the same bytes
//   coinspring_floor maxrss KBFILE OUT COMMAND...
//                                     runs COMMAND (standard output to OUT) and
//                                     writes its peak resident memory in KiB to
//                                     KBFILE (the benchmark's own memory would
//                                     count in that of a child it forked itself)
//
// A durable rewrite: a work file written and synced, renamed over the file,
// the directory synced.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kRecord = 58;  // date 8, code 2, amount 8, note 40
constexpr std::size_t kNote = 18;

std::vector<unsigned char> ReadAll(const char* file) {
  std::vector<unsigned char> bytes;
  const int fd = ::open(file, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return bytes;
  const off_t size = ::lseek(fd, 0, SEEK_END);
  bytes.resize(static_cast<std::size_t>(size > 0 ? size : 0));
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n =
        ::pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  bytes.resize(done);
  return bytes;
}

bool WriteDurably(const char* file, const unsigned char* data, std::size_t size) {
  const std::filesystem::path target = file;
  const std::filesystem::path work = target.parent_path() / "floor.$$$";
  const int fd = ::open(work.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  const bool ok = done == size && ::fsync(fd) == 0;
  ::close(fd);
  if (!ok || ::rename(work.c_str(), target.c_str()) != 0) return false;
  const std::string dir = target.parent_path().empty() ? "." : target.parent_path().string();
  const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return false;
  const bool synced = ::fsync(dfd) == 0;
  ::close(dfd);
  return synced;
}

// YYMMDD x 10,000 + first code x 100 + second code.
std::uint64_t Key(const unsigned char* r) {
  const auto two = [r](int at) { return (r[at] - '0') * 10u + (r[at + 1] - '0'); };
  return ((two(6) * 100u + two(0)) * 100u + two(3)) * 10000ull + r[8] * 100u + r[9];
}

int Sort(const char* file) {
  std::vector<unsigned char> bytes = ReadAll(file);
  const std::size_t n = bytes.size() / kRecord;
  std::vector<std::pair<std::uint64_t, std::uint32_t>> keyed(n);
  for (std::size_t i = 0; i < n; ++i)
    keyed[i] = {Key(bytes.data() + i * kRecord), static_cast<std::uint32_t>(i)};
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<unsigned char> sorted(n * kRecord);
  for (std::size_t i = 0; i < n; ++i)
    std::memcpy(sorted.data() + i * kRecord, bytes.data() + keyed[i].second * kRecord, kRecord);
  return WriteDurably(file, sorted.data(), sorted.size()) ? 0 : 1;
}

int Scan(const char* file, std::string word) {
  const std::vector<unsigned char> bytes = ReadAll(file);
  for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::size_t hits = 0;
  for (std::size_t at = 0; at + kRecord <= bytes.size(); at += kRecord) {
    char note[40];
    for (std::size_t i = 0; i < 40; ++i) {
      const unsigned char c = bytes[at + kNote + i];
      note[i] = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    }
    for (std::size_t i = 0; i + word.size() <= 40; ++i)
      if ((i == 0 || note[i - 1] == ' ') && std::memcmp(note + i, word.data(), word.size()) == 0) {
        ++hits;
        break;
      }
  }
  return hits == 0 ? 0 : 1;
}

int Rewrite(const char* file) {
  const std::vector<unsigned char> bytes = ReadAll(file);
  return WriteDurably(file, bytes.data(), bytes.size()) ? 0 : 1;
}

int MaxRss(char** argv) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int fd = ::open(argv[1], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::dup2(fd, 1) < 0) ::_exit(126);
    ::execvp(argv[2], argv + 2);
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid) return 1;
  if (std::FILE* out = std::fopen(argv[0], "w")) {
    std::fprintf(out, "%ld\n", usage.ru_maxrss);
    std::fclose(out);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 2 ? argv[1] : "";
  if (mode == "sort") return Sort(argv[2]);
  if (mode == "scan" && argc > 3) return Scan(argv[2], argv[3]);
  if (mode == "rewrite") return Rewrite(argv[2]);
  if (mode == "maxrss" && argc > 4) return MaxRss(argv + 2);
  std::fprintf(stderr, "usage: coinspring_floor sort|rewrite LEDGER | scan LEDGER WORD\n");
  return 2;
}
