#include "tools/backup.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "ledger/books_files.h"
#include "ledger/books_lock.h"
#include "ledger/conventions_file.h"
#include "ledger/data_lock.h"
#include "ledger/record_file.h"
#include "ledger/text.h"
#include "ledger/work_files.h"
#include "platform/case_fold.h"
#include "platform/cp437.h"
#include "screen/text.h"

namespace coinspring {

namespace fs = std::filesystem;

namespace {

// The work file on the target that a copy is written to before it takes its
// name there: "bk", six hexadecimal digits of its own and ".$$$" (an 8.3
// name, which any stick or floppy takes). Names already there are skipped.
constexpr std::string_view kWorkFilePrefix = "bk";
constexpr std::string_view kWorkFileExtension = ".$$$";
constexpr int kWorkFileTries = 100;

constexpr std::string_view kIntroduction[] = {
    "",
    "this will copy all .DAT and .MCR files to the target drive for backup",
    "",
    "any existing backup .DAT and .MCR files on the target drive will be ",
    "over-written without warning",
    "",
    "insert a floppy disk in the target drive, and press the drive letter...",
    "",
    "target drive? (A, B, etc.) (ESC to abort) ",
};

// Lines printed one below the other like a command's output: when the
// bottom row is used, the screen moves up one row to make room.
class Output {
 public:
  Output(Canvas& c, int row) : c_(c), row_(row) {}

  void Line(std::string_view text) {
    if (row_ > kScreenRows) {
      ScrollUp();
      row_ = kScreenRows;
    }
    PrintAt(c_, row_, 1, text);
    ++row_;
  }

 private:
  void ScrollUp() {
    Console& con = c_.console;
    for (int r = 1; r < kScreenRows; ++r)
      for (int col = 1; col <= kScreenCols; ++col) {
        const Cell below = con.cell(r + 1, col);
        con.put(r, col, below.ch, below.fg, below.bg);
      }
    for (int col = 1; col <= kScreenCols; ++col) con.put(kScreenRows, col, 0, c_.pen.fg, c_.pen.bg);
  }

  Canvas& c_;
  int row_;
};

bool IsLetter(Key key) {
  return !key.extended &&
         ((key.code >= 'A' && key.code <= 'Z') || (key.code >= 'a' && key.code <= 'z'));
}

// The files one copy command takes: those whose names end in an extension
// (a point and three letters), or the one file of a name.
struct FilePattern {
  std::string_view text;  // ".dat", or the whole name
  bool whole = false;
  // As the copy command names it when nothing matches: "*.DAT".
  std::string shown() const { return (whole ? "" : "*") + ToUpperAscii(text); }
};

bool Matches(const FilePattern& pattern, const std::string& name) {
  const std::string_view ending = pattern.text;
  if (pattern.whole) return ToUpperAscii(name) == ToUpperAscii(ending);
  return name.size() > ending.size() &&
         ToUpperAscii(name.substr(name.size() - ending.size())) == ToUpperAscii(ending);
}

// The regular files of the directory that the pattern takes (compared
// without regard to case), by name. A directory that cannot be read gives
// its failure text in `failure`.
std::vector<std::string> MatchingFiles(FileOps& files, const fs::path& dir,
                                       const FilePattern& pattern, std::string& failure) {
  std::vector<std::string> names;
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!Matches(pattern, name)) continue;
    std::error_code typeError;
    if (it->is_regular_file(typeError)) names.push_back(name);  // a link to one counts too
  }
  if (ec) failure = FailureText(files, ec.value(), dir);
  std::sort(names.begin(), names.end());
  return names;
}

[[noreturn]] void Fail(FileOps& files, const fs::path& path, int errnum,
                       StoreFailure kind = StoreFailure::Refused) {
  throw SystemFailure(files, path, errnum, kind);
}

// Writes all bytes from the start of the file; 0 or the errno of the
// failure.
int WriteAll(FileOps& files, int fd, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const long put = files.PWrite(fd, bytes.data() + done, bytes.size() - done, done);
    if (put < 0) return static_cast<int>(-put);
    if (put == 0) return ENOSPC;
    done += static_cast<std::size_t>(put);
  }
  return 0;
}

// Creates a new, empty work file in `folder` under a name nobody used: never
// an existing file, never through a link. Returns its descriptor; `work`
// receives its name.
int CreateWorkFile(FileOps& files, const fs::path& folder, mode_t mode, fs::path& work) {
  std::random_device random;
  int fd = -EEXIST;
  for (int tries = 0; fd == -EEXIST && tries < kWorkFileTries; ++tries) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%06x", static_cast<unsigned>(random() & 0xFFFFFFu));
    work = folder / (std::string(kWorkFilePrefix) + digits + std::string(kWorkFileExtension));
    fd = files.Open(work, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY, mode);
  }
  if (fd < 0) Fail(files, work, -fd);
  return fd;
}

}  // namespace

void WriteBackupCopy(FileOps& files, const fs::path& source, const fs::path& target) {
  FileInfo sourceInfo;
  if (const int err = files.Stat(source, sourceInfo); err < 0) Fail(files, source, -err);
  const std::vector<std::uint8_t> bytes = ReadFileBytes(files, source);

  // An older copy is replaced as a copy command replaces it: not one that
  // is read-only.
  FileInfo old;
  if (files.LStat(target, old) == 0 && old.regular()) {
    if ((old.mode & 0222) == 0) Fail(files, target, EACCES);
    if (const int err = files.Access(target, W_OK); err < 0) Fail(files, target, -err);
  }

  const fs::path folder = target.parent_path();
  fs::path work;
  const int fd = CreateWorkFile(files, folder, kNewFileMode & sourceInfo.mode, work);
  bool open = true;
  const auto failAndRemove = [&](const fs::path& path, int errnum) {
    if (open) files.Close(fd);
    files.Unlink(work);
    Fail(files, path, errnum);
  };
  if (const int err = WriteAll(files, fd, bytes); err != 0) failAndRemove(target, err);
  if (const int err = files.FSync(fd); err < 0) failAndRemove(target, -err);
  open = false;
  if (const int err = files.Close(fd); err < 0) failAndRemove(target, -err);
  if (const int err = files.Rename(work, target); err < 0) failAndRemove(target, -err);
  // Only the synced folder makes the new name survive a crash.
  if (const int err = files.SyncDirectory(folder); err < 0)
    Fail(files, target, -err, StoreFailure::NotDurable);
}

namespace {

// Whether this run holds the lock of `folder` already, since the program's
// start: the data directory, or a folder that its data files link into.
bool HeldByThisRun(Session& s, const fs::path& folder) {
  if (IsDataDirectory(s.files, s.dataDir, folder)) return true;
  const std::vector<fs::path> linked = LinkedFolders(s.files, s.dataDir);
  return std::any_of(linked.begin(), linked.end(), [&](const fs::path& f) {
    std::error_code ec;
    return fs::equivalent(f, folder, ec);
  });
}

// What one copy command did: whether its drive exists, how many files it
// found and how many of them it copied.
struct CopyOutcome {
  std::optional<fs::path> folder;  // none: no such drive
  bool listed = false;             // the data directory could be read
  int found = 0, copied = 0;
};

// What "copy *.ext X:" prints and does: the names of the files as they are
// copied, then their number; at the first failure its text, and the rest is
// not copied.
CopyOutcome CopyCommand(Session& s, Output& out, const FilePattern& pattern, char letter,
                        const Environment& env) {
  CopyOutcome outcome;
  auto copied = [&](int n) { out.Line("        " + std::to_string(n) + " file(s) copied"); };
  outcome.folder = DriveFolder(letter, env, s.dataDir);
  if (!outcome.folder) {
    out.Line("Invalid drive specification");
    out.Line(NoDriveHint(letter));
    copied(0);
    return outcome;
  }
  std::string failure;
  const std::vector<std::string> names = MatchingFiles(s.files, s.dataDir, pattern, failure);
  if (!failure.empty()) {
    out.Line(failure);
    copied(0);
    return outcome;
  }
  outcome.listed = true;
  outcome.found = static_cast<int>(names.size());
  if (names.empty()) {
    out.Line("File not found - " + pattern.shown());
    copied(0);
    return outcome;
  }
  // Two backups into one folder at once would leave a mix of two books
  // there, so the folder's lock is held while the copies go in.
  DataDirectoryLock held;
  if (!HeldByThisRun(s, *outcome.folder)) {
    bool busy = false;
    try {
      held = DataDirectoryLock::Acquire(s.files, *outcome.folder);
      busy = held.state() == LockState::kBusy;
    } catch (const StoreError&) {
      // A folder that cannot be locked is told about by the copy itself.
    }
    if (busy) {
      out.Line("Sharing violation");
      out.Line("another coinspring or cwl has " + outcome.folder->string() + " open");
      copied(0);
      return outcome;
    }
  }
  int& n = outcome.copied;
  for (const std::string& name : names) {
    const fs::path source = s.dataDir / name;
    const fs::path target = *outcome.folder / name;
    out.Line(name);
    std::error_code ec;
    if (fs::equivalent(source, target, ec)) {
      out.Line("File cannot be copied onto itself");
      break;
    }
    try {
      WriteBackupCopy(s.files, source, target);
    } catch (const StoreError& e) {
      out.Line(e.what());
      break;
    }
    ++n;
  }
  copied(n);
  return outcome;
}

// The folder as the user reads it: without "." and ".." steps or a
// trailing slash, in the console's code page.
std::string ShownFolder(const Canvas& c, const fs::path& folder) {
  std::string text = folder.lexically_normal().string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return FromUtf8(c.console.codePage(), text);
}

// The last line, "Done!" only when every file found was copied: with the
// number of copies and the folder they are in, which goes on a line of its
// own when the line would be too long (its start cut to "..." when the
// folder alone is).
void TellOutcome(Canvas& c, Output& out, const CopyOutcome& data, const CopyOutcome& macros,
                 const CopyOutcome& conventions) {
  const int found = data.found + macros.found + conventions.found;
  const int copied = data.copied + macros.copied + conventions.copied;
  const bool done = data.folder.has_value() && data.listed && macros.listed && conventions.listed &&
                    copied == found;
  if (!data.folder || (!done && copied == 0)) {
    out.Line("Not done! Nothing was copied");
    return;
  }
  const std::string head =
      done ? "Done! " + std::to_string(copied) + (copied == 1 ? " file" : " files") + " copied to"
           : "Not done! " + std::to_string(copied) + " of " + std::to_string(found) +
                 (found == 1 ? " file" : " files") + " copied to";
  std::string folder = ShownFolder(c, *data.folder);
  if (head.size() + 1 + folder.size() <= static_cast<std::size_t>(kScreenCols)) {
    out.Line(head + " " + folder);
    return;
  }
  out.Line(head);
  if (folder.size() > static_cast<std::size_t>(kScreenCols))
    folder = "..." + folder.substr(folder.size() - static_cast<std::size_t>(kScreenCols - 3));
  out.Line(folder);
}

}  // namespace

void BackupToFloppy(Session& s) { BackupToFloppy(s, ProcessEnvironment()); }

void BackupToFloppy(Session& s, const Environment& env) {
  Canvas& c = s.canvas;
  Console& con = c.console;
  ClearScreen(c);
  int row = 1;
  for (std::string_view line : kIntroduction) PrintAt(c, row++, 1, line);
  con.moveCursor(row, 1);
  con.showCursor(true);
  const Key key = con.wait();
  con.showCursor(false);
  if (!IsLetter(key)) return;
  const char letter = static_cast<char>(key.code);

  Output out(c, row);
  out.Line("");
  out.Line("working...");
  // The books' files, by the endings of the list's copy commands: the .DAT
  // files (the years' files, PERSONAL.DAT), then the macros.
  const CopyOutcome data =
      CopyCommand(s, out, {BooksFileOf(BooksFileKind::Ledger).backupEnding}, letter, env);
  const CopyOutcome macros =
      CopyCommand(s, out, {BooksFileOf(BooksFileKind::Macros).backupEnding}, letter, env);
  // The conventions travel with the books, in a third copy when the folder
  // keeps them in a file: a folder without one is copied as it always was.
  CopyOutcome conventions;
  conventions.listed = true;
  std::error_code ec;
  if (data.folder && fs::is_regular_file(s.conventionsPath(), ec))
    conventions = CopyCommand(s, out, {kConventionsFileName, true}, letter, env);
  TellOutcome(c, out, data, macros, conventions);
  con.pause(2);
}

}  // namespace coinspring
