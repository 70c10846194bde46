/*
 * Creates, deletes and reads back scratch files through the given FileOps, whose calls report
 * failure as a negative errno; that becomes a StoreError, except on deletion.
 */
#include "store/work_files.h"

#include <fcntl.h>

#include <cerrno>

#include "ledger/record_file.h"

namespace coinspring {

void WriteWorkFile(FileOps& files, const std::filesystem::path& file,
                   std::span<const std::uint8_t> bytes) {
  if (const int err = files.Unlink(file); err < 0 && err != -ENOENT)
    throw StoreError(file, FailureText(files, -err, file));
  // With no file of that name left, the rewrite makes it anew under its own
  // name (created exclusively, so nothing planted meanwhile is followed).
  ReplaceFileAtomically(files, file, bytes, file.filename().string());
}

void DeleteWorkFile(FileOps& files, const std::filesystem::path& file) noexcept {
  files.Unlink(file);
}

std::vector<std::uint8_t> ReadFileRange(FileOps& files, const std::filesystem::path& file,
                                        std::uint64_t offset, std::size_t size) {
  // O_NONBLOCK keeps the open from hanging if the name belongs to a FIFO with no writer.
  const int fd = files.Open(file, O_RDONLY | O_NOCTTY | O_NONBLOCK, 0);
  if (fd < 0) throw StoreError(file, FailureText(files, -fd, file));
  std::vector<std::uint8_t> bytes(size, 0);
  std::size_t done = 0;
  int failure = 0;
  while (done < size) {
    const long got = files.PRead(fd, bytes.data() + done, size - done, offset + done);
    if (got < 0) failure = static_cast<int>(-got);
    // Zero means end of file: the loop stops and the tail keeps the zeros the vector was filled
    // with.
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  // Closed before the throw, so a failed read leaks no descriptor.
  files.Close(fd);
  if (failure != 0) throw StoreError(file, FailureText(files, failure, file));
  return bytes;
}

}  // namespace coinspring
