// The write of an import: every year's category file and ledger that the
// import changes, all of them or none.
//
// No single rename replaces several files, so the write rolls forward. The
// new version of each file is written and synced first, as a work file of
// its own beside the file it replaces (beside the target of a link, since a
// rename does not cross folders); a failure up to here removes them all and
// leaves every file as it was. Then the note "tempimpt.$$$" in the data
// directory names each file and its new version, durably. Then each new
// version is renamed over its file, and the note is removed. A note found
// later (at the start of either program, or by a cwl command) is completed
// before anything else: a new version still there is renamed over its
// file, one that is gone was renamed already. So after any interruption the
// files show either the books before the import or after it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ledger/file_ops.h"
#include "ledger/record_file.h"

namespace coinspring {

// The note of a pending import, and the work file it is written through.
inline constexpr std::string_view kPendingImportFile = "tempimpt.$$$";
inline constexpr std::string_view kPendingImportWorkFile = "tempimpw.$$$";
// The new version of a file, named with a unique part: "tempimpn.4f2a9c.$$$".
inline constexpr std::string_view kImportNewVersionFile = "tempimpn.$$$";

// One file of the import and what it is to hold.
struct ImportFileVersion {
  std::string name;                   // in the data directory ("2026CWL.DAT")
  std::vector<std::uint8_t> content;  // whole records
  std::size_t recordLength = 0;
};

// A pending import: each file's name in the data directory and the name of
// its new version in the folder where that file is (links followed).
struct PendingImport {
  struct File {
    std::string name;
    std::string newVersion;
    friend bool operator==(const File&, const File&) = default;
  };
  std::vector<File> files;
  friend bool operator==(const PendingImport&, const PendingImport&) = default;
};

// The note's bytes: "CSIMPORT", the number of files (16-bit little-endian),
// then per file its name and its new version's, each a 16-bit length and
// the bytes.
std::vector<std::uint8_t> PackPendingImport(const PendingImport& import);
// nullopt when the bytes are not a note of this form.
std::optional<PendingImport> UnpackPendingImport(std::span<const std::uint8_t> bytes);

// A failed write of an import, told for the user's file: what() is the
// failure's text and whether the import was written ("Disk full; nothing
// was imported"). `completesLater()`: the note was written, so the next
// start finishes the import.
class ImportWriteError : public StoreError {
 public:
  ImportWriteError(std::filesystem::path file, const StoreError& cause, bool completesLater);
  const char* what() const noexcept override { return message_.c_str(); }
  bool completesLater() const noexcept { return completesLater_; }

 private:
  std::string message_;
  bool completesLater_ = false;
};

// Writes the files as above, in the order given (a year's categories before
// its ledger). The caller holds the data directory's lock. Throws
// ImportWriteError naming the data file at fault.
void CommitImport(FileOps& files, const std::filesystem::path& dataDir,
                  std::span<const ImportFileVersion> versions);

// Completes an import that an interruption left pending and removes the
// note; also removes the new versions an import interrupted before its note
// left in the data directory. Returns the names of the files that had to be
// renamed now (empty: none was pending, or all were renamed already). A
// note that is no note is a StoreError naming it (kind Damaged); other
// failures are StoreErrors too, the note then stays for the next try.
std::vector<std::string> CompletePendingImport(FileOps& files,
                                               const std::filesystem::path& dataDir);

}  // namespace coinspring
