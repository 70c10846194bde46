#include "ledger/books_lock.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <system_error>
#include <tuple>

#include "ledger/books_files.h"
#include "ledger/durable_rewrite.h"
#include "ledger/record_file.h"

namespace coinspring {

namespace fs = std::filesystem;

namespace {

struct Folder {
  fs::path path;
  FileInfo info;
  bool dataDirectory = false;
};

bool Before(const Folder& a, const Folder& b) {
  return std::tie(a.info.dev, a.info.ino) < std::tie(b.info.dev, b.info.ino);
}

// The data directory's linked folders, each once, in the order of their
// device and inode numbers; the data directory itself is not among them.
std::vector<Folder> LinkedFoldersOf(FileOps& files, const fs::path& dataDir,
                                    const FileInfo& dataInfo) {
  std::vector<Folder> folders;
  std::error_code ec;
  fs::directory_iterator it(OrHere(dataDir), ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!IsBooksFileName(name) && !IsMacroName(name)) continue;
    const fs::path file = dataDir / name;
    FileInfo info;
    if (files.LStat(file, info) != 0 || !info.symlink()) continue;
    fs::path target;
    try {
      target = ResolveLinks(files, file);
    } catch (const StoreError&) {
      continue;  // a loop of links: nothing can be written through it
    }
    // Only a file, or a name where a write would create one, is written
    // through; a link to a directory or a device is refused by every write.
    if (FileInfo end; files.LStat(target, end) == 0 && !end.regular()) continue;
    Folder folder{OrHere(target.parent_path()), {}, false};
    if (files.Stat(folder.path, folder.info) != 0 || !folder.info.directory()) continue;
    if (folder.info.sameFile(dataInfo)) continue;
    // Named in messages: the folder's own path, without the link's "..".
    std::error_code canonicalError;
    if (fs::path canonical = fs::canonical(folder.path, canonicalError); !canonicalError)
      folder.path = std::move(canonical);
    const bool known = std::any_of(folders.begin(), folders.end(),
                                   [&](const Folder& f) { return f.info.sameFile(folder.info); });
    if (!known) folders.push_back(std::move(folder));
  }
  std::sort(folders.begin(), folders.end(), Before);
  return folders;
}

}  // namespace

std::vector<fs::path> LinkedFolders(FileOps& files, const fs::path& dataDir) {
  FileInfo dataInfo;
  if (files.Stat(OrHere(dataDir), dataInfo) != 0) return {};
  std::vector<fs::path> paths;
  for (Folder& f : LinkedFoldersOf(files, dataDir, dataInfo)) paths.push_back(std::move(f.path));
  return paths;
}

BooksLock BooksLock::Acquire(FileOps& files, const fs::path& dataDir) {
  BooksLock lock;
  FileInfo dataInfo;
  std::vector<Folder> folders;
  // A data directory that cannot even be looked at is for its own lock to
  // tell about.
  if (files.Stat(OrHere(dataDir), dataInfo) == 0)
    folders = LinkedFoldersOf(files, dataDir, dataInfo);
  const Folder data{dataDir, dataInfo, true};
  folders.insert(std::upper_bound(folders.begin(), folders.end(), data, Before), data);

  for (const Folder& folder : folders) {
    const bool isData = folder.dataDirectory;
    DataDirectoryLock one = DataDirectoryLock::Acquire(files, folder.path);
    if (one.state() == LockState::kBusy) {
      lock.Release();
      lock.state_ = LockState::kBusy;
      lock.busyFolder_ = folder.path;
      return lock;
    }
    if (one.state() == LockState::kReadOnly) {
      if (!isData) continue;
      // Used unlocked, as a data directory alone would be.
      lock.Release();
      lock.state_ = LockState::kReadOnly;
      return lock;
    }
    if (isData) lock.dataDirectoryAt_ = lock.locks_.size();
    lock.locks_.push_back(std::move(one));
    lock.folders_.push_back(folder.path);
  }
  lock.state_ = LockState::kHeld;
  return lock;
}

const DataDirectoryLock& BooksLock::dataDirectory() const {
  static const DataDirectoryLock kNone;
  return dataDirectoryAt_ < locks_.size() ? locks_[dataDirectoryAt_] : kNone;
}

void BooksLock::Release() {
  locks_.clear();
  folders_.clear();
}

}  // namespace coinspring
