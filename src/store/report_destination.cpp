#include "store/report_destination.h"

#include <cctype>
#include <string>

#include "ledger/conventions_file.h"
#include "ledger/personal_record.h"
#include "ledger/record_file.h"
#include "ledger/records.h"

namespace coinspring {

namespace fs = std::filesystem;

namespace {

// Links followed before a chain is taken as a loop (as the system does).
constexpr int kMaxLinks = 40;

enum class BooksKind { None, Data, Work };

std::string Upper(std::string_view text) {
  std::string upper(text);
  for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return upper;
}

// "2026CWL.DAT", "2026CATS.DAT": four digits and a year file's ending.
bool IsYearFileName(std::string_view upper) {
  if (upper.size() < 4) return false;
  for (std::size_t i = 0; i < 4; ++i)
    if (!std::isdigit(static_cast<unsigned char>(upper[i]))) return false;
  const std::string_view rest = upper.substr(4);
  return rest == LedgerFileName(kFirstYear).substr(4) ||
         rest == CategoryFileName(kFirstYear).substr(4);
}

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

bool IsBooksFileName(std::string_view name) {
  std::string upper = Upper(name);
  // A kept copy: the data file's name, ".DAMAGED" and maybe "." and digits.
  const std::string damaged = Upper(kDamagedCopySuffix);
  if (const std::size_t at = upper.find(damaged); at != std::string::npos) {
    std::string_view rest = std::string_view(upper).substr(at + damaged.size());
    if (!rest.empty()) {
      if (rest.front() != '.' || rest.size() == 1) return false;
      for (const char ch : rest.substr(1))
        if (!std::isdigit(static_cast<unsigned char>(ch))) return false;
    }
    upper.resize(at);
  }
  return upper == kPersonalFileName || upper == kConventionsFileName || IsYearFileName(upper);
}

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
