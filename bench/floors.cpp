// The floors the terminal benchmark (pty_bench) compares the program with:
// for each step the user waits for, the least work a program must do to
// give the same result, written plainly. Each mode is one run of the
// program:
//
//   coinspring_floor sort LEDGER      the records in date order (newest first,
//                                     stable), as a durable rewrite
//   coinspring_floor scan LEDGER WORD every note searched for WORD as the note
//                                     search does; exit status 1 on a hit
//   coinspring_floor edit LEDGER      record 1 written again in place, synced
//   coinspring_floor totals LEDGER    the amounts totalled per category code,
//                                     one line a code on standard output
//   coinspring_floor maxrss KBFILE OUT COMMAND...
//                                     runs COMMAND (standard output to OUT) and
//                                     writes its peak resident memory in KiB to
//                                     KBFILE (the benchmark's own memory would
//                                     count in that of a child it forked itself)
//
// Files are read a part at a time through one buffer where the step needs
// no more than one record at a time, and in one read where it needs them
// all.
// Plain C calls only: no more runtime is set up than the programs carry.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr long kRecord = 58;  // date 8, code 2, amount 8, note 40
constexpr long kNote = 18, kNoteWidth = 40, kAmount = 10;
constexpr long kPartRecords = 1130;  // about 64 KiB
unsigned char g_part[kPartRecords * kRecord];

// Reads into `buffer` until it is full or the file ends; the bytes read.
long ReadPart(int fd, unsigned char* buffer, long size) {
  long done = 0;
  while (done < size) {
    const ssize_t n = ::read(fd, buffer + done, static_cast<std::size_t>(size - done));
    if (n <= 0) break;
    done += n;
  }
  return done;
}

// Calls each(records, count) for the file's whole records, a part at a time.
template <typename Each>
bool ForEachPart(const char* file, Each each) {
  const int fd = ::open(file, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  for (;;) {
    const long records = ReadPart(fd, g_part, sizeof g_part) / kRecord;
    each(g_part, records);
    if (records < kPartRecords) break;
  }
  ::close(fd);
  return true;
}

bool SyncDirectoryOf(const char* file) {
  char dir[PATH_MAX];
  std::snprintf(dir, sizeof dir, "%s", file);
  char* slash = std::strrchr(dir, '/');
  if (slash == nullptr)
    std::strcpy(dir, ".");
  else
    slash[slash == dir ? 1 : 0] = '\0';
  const int fd = ::open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = ::fsync(fd) == 0;
  ::close(fd);
  return synced;
}

// YYMMDD x 10,000 + first code x 100 + second code, the date order's key.
std::uint64_t Key(const unsigned char* r) {
  const auto two = [r](int at) { return (r[at] - '0') * 10u + (r[at + 1] - '0'); };
  return ((two(6) * 100u + two(0)) * 100u + two(3)) * 10000ull + r[8] * 100u + r[9];
}

// Newest first and stable: the ledger read in one read, a radix sort of
// the record numbers on the key turned around (twelve bits a pass; keys fit
// in 36 bits), the records copied in that order and written in one write
// to a work file, which is synced and renamed over the ledger, the folder
// synced.
int Sort(const char* file) {
  const int fd = ::open(file, O_RDONLY | O_CLOEXEC);
  struct stat info {};
  if (fd < 0 || ::fstat(fd, &info) != 0) return 1;
  const auto size = static_cast<std::size_t>(info.st_size);
  auto* bytes = static_cast<unsigned char*>(std::malloc(size + 1));
  const bool read = bytes != nullptr && ReadPart(fd, bytes, info.st_size) == info.st_size;
  ::close(fd);
  if (!read) return 1;
  const long n = info.st_size / kRecord;
  const auto slots = static_cast<std::size_t>(n + 1);
  auto* keys = static_cast<std::uint64_t*>(std::malloc(sizeof(std::uint64_t) * slots));
  auto* order = static_cast<std::uint32_t*>(std::malloc(sizeof(std::uint32_t) * slots));
  auto* other = static_cast<std::uint32_t*>(std::malloc(sizeof(std::uint32_t) * slots));
  constexpr std::uint64_t kTop = (1ull << 36) - 1;
  for (long i = 0; i < n; ++i) {
    keys[i] = kTop - Key(bytes + i * kRecord);
    order[i] = static_cast<std::uint32_t>(i);
  }
  for (int shift = 0; shift < 36; shift += 12) {
    static long counts[4097];
    std::memset(counts, 0, sizeof counts);
    for (long i = 0; i < n; ++i) ++counts[((keys[order[i]] >> shift) & 4095) + 1];
    for (int d = 0; d < 4096; ++d) counts[d + 1] += counts[d];
    for (long i = 0; i < n; ++i) other[counts[(keys[order[i]] >> shift) & 4095]++] = order[i];
    std::uint32_t* swap = order;
    order = other;
    other = swap;
  }
  auto* sorted = static_cast<unsigned char*>(std::malloc(size + 1));
  if (sorted == nullptr) return 1;
  for (long i = 0; i < n; ++i)
    std::memcpy(sorted + i * kRecord, bytes + order[i] * kRecord, kRecord);

  char work[PATH_MAX];
  std::snprintf(work, sizeof work, "%s.floor.$$$", file);
  const int out = ::open(work, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (out < 0) return 1;
  const auto length = static_cast<std::size_t>(n * kRecord);
  bool ok = ::write(out, sorted, length) == static_cast<ssize_t>(length) && ::fsync(out) == 0;
  ::close(out);
  return ok && ::rename(work, file) == 0 && SyncDirectoryOf(file) ? 0 : 1;
}

// The note search's rule: the word at the start of a blank-separated word
// of the note, or one character into it, letters in either case.
bool NoteHolds(const unsigned char* note, const unsigned char* word, long size) {
  const auto upper = [](unsigned char c) {
    return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 'a' + 'A') : c;
  };
  const unsigned char first = word[0], other = first >= 'A' && first <= 'Z' ? first + 32 : first;
  for (long at = 0; at + size <= kNoteWidth; ++at) {
    if (note[at] != first && note[at] != other) continue;
    if (!(at == 0 || note[at - 1] == ' ' || at == 1 || note[at - 2] == ' ')) continue;
    long i = 1;
    while (i < size && upper(note[at + i]) == word[i]) ++i;
    if (i == size) return true;
  }
  return false;
}

int Scan(const char* file, const char* text) {
  unsigned char word[64];
  const long size = static_cast<long>(std::strlen(text));
  if (size == 0 || size > 40) return 2;
  for (long i = 0; i < size; ++i)
    word[i] = static_cast<unsigned char>(text[i] >= 'a' && text[i] <= 'z' ? text[i] - 32 : text[i]);
  long hits = 0;
  if (!ForEachPart(file, [&](const unsigned char* records, long count) {
        for (long r = 0; r < count; ++r)
          hits += NoteHolds(records + r * kRecord + kNote, word, size);
      }))
    return 2;
  return hits == 0 ? 0 : 1;
}

// Record 1 read and written back in place, then synced: what saving an
// entry without a change of date writes.
int Edit(const char* file) {
  const int fd = ::open(file, O_RDWR | O_CLOEXEC);
  if (fd < 0) return 1;
  unsigned char record[kRecord];
  const bool ok = ::pread(fd, record, kRecord, 0) == kRecord &&
                  ::pwrite(fd, record, kRecord, 0) == kRecord && ::fsync(fd) == 0;
  ::close(fd);
  return ok ? 0 : 1;
}

// The amounts per code, then "XX -1234.56" a line for each code in use,
// in code order, in one write.
int Totals(const char* file) {
  static std::int64_t sums[65536];
  static bool used[65536];
  static unsigned codes[65536];  // those in use, as first seen
  long codeCount = 0;
  if (!ForEachPart(file, [&codeCount](const unsigned char* records, long count) {
        for (long r = 0; r < count; ++r) {
          const unsigned char* record = records + r * kRecord;
          std::int64_t amount = 0;
          std::memcpy(&amount, record + kAmount, sizeof amount);  // little-endian
          const unsigned code = record[8] * 256u + record[9];
          sums[code] += amount;
          if (!used[code]) codes[codeCount++] = code;
          used[code] = true;
        }
      }))
    return 2;
  for (long i = 1; i < codeCount; ++i)  // a few hundred codes at most in practice
    for (long j = i; j > 0 && codes[j - 1] > codes[j]; --j) {
      const unsigned swap = codes[j];
      codes[j] = codes[j - 1];
      codes[j - 1] = swap;
    }
  static char text[65536 * 32];
  long size = 0;
  for (long i = 0; i < codeCount; ++i) {
    const unsigned code = codes[i];
    const std::int64_t sum = sums[code];
    const std::uint64_t cents =
        (sum < 0 ? 0 - static_cast<std::uint64_t>(sum) : static_cast<std::uint64_t>(sum)) / 100;
    size += std::snprintf(text + size, 32, "%c%c %s%llu.%02llu\n", code >> 8, code & 255,
                          sum < 0 ? "-" : "", static_cast<unsigned long long>(cents / 100),
                          static_cast<unsigned long long>(cents % 100));
  }
  return ::write(1, text, static_cast<std::size_t>(size)) == size ? 0 : 1;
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
  const char* mode = argc > 2 ? argv[1] : "";
  if (std::strcmp(mode, "sort") == 0) return Sort(argv[2]);
  if (std::strcmp(mode, "scan") == 0 && argc > 3) return Scan(argv[2], argv[3]);
  if (std::strcmp(mode, "edit") == 0) return Edit(argv[2]);
  if (std::strcmp(mode, "totals") == 0) return Totals(argv[2]);
  if (std::strcmp(mode, "maxrss") == 0 && argc > 4) return MaxRss(argv + 2);
  std::fprintf(stderr,
               "usage: coinspring_floor sort|edit|totals LEDGER | scan LEDGER WORD | "
               "maxrss KBFILE OUT COMMAND...\n");
  return 2;
}
