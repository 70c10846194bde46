#include "texts/report_destination.h"

#include <cctype>
#include <string>

#include "ledger/books_files.h"
#include "ledger/record_file.h"
#include "ledger/records.h"

namespace coinspring {

namespace fs = std::filesystem;

namespace {

// Links followed before a chain is taken as a loop (as the system does).
constexpr int kMaxLinks = 40;

enum class BooksKind { None, Data, Work };

BooksKind KindOfName(std::string_view name) {
  if (IsWorkFileName(name)) return BooksKind::Work;
  if (IsBooksFileName(name)) return BooksKind::Data;
  return BooksKind::None;
}

// Where `file` ends up through symbolic links (the file itself when it is
// none); a link's relative target is taken from the link's folder.
fs::path FinalTarget(FileOps& files, fs::path file) {
  for (int i = 0; i < kMaxLinks; ++i) {
    FileInfo info;
    if (files.LStat(file, info) < 0 || !info.symlink()) return file;
    fs::path target;
    if (files.ReadLink(file, target) < 0) return file;
    file = target.is_absolute() ? target : file.parent_path() / target;
  }
  return file;
}

bool StatOf(FileOps& files, const fs::path& file, FileInfo& info) {
  return files.Stat(file.empty() ? fs::path(".") : file, info) == 0;
}

}  // namespace

void CheckReportFile(FileOps& files, const fs::path& dataDir, const fs::path& file) {
  const fs::path absolute = file.is_absolute() ? file : dataDir / file;
  const auto refuse = [&](BooksKind kind) {
    throw StoreError(
        absolute, std::string(kind == BooksKind::Work ? kReportIntoWorkFile : kReportIntoDataFile));
  };
  for (const fs::path& name : {absolute, FinalTarget(files, absolute)})
    if (const BooksKind kind = KindOfName(name.filename().string()); kind != BooksKind::None)
      refuse(kind);

  FileInfo target;
  if (!StatOf(files, absolute, target)) return;  // not there (yet): its name was all to check
  if (target.directory()) throw StoreError(absolute, std::string(kAccessError));

  // The same file under another name: any of the books' files of the data
  // directory with this device and inode.
  std::error_code ec;
  for (fs::directory_iterator it(dataDir.empty() ? fs::path(".") : dataDir, ec), end;
       !ec && it != end; it.increment(ec)) {
    const BooksKind kind = KindOfName(it->path().filename().string());
    if (kind == BooksKind::None) continue;
    FileInfo info;
    if (StatOf(files, it->path(), info) && info.sameFile(target)) refuse(kind);
  }
}

}  // namespace coinspring
