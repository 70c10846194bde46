// Which files a report may go into. Console-free: the F4 dialog and cwl
// report both ask it before a report is written into a file.
#pragma once

#include <filesystem>
#include <string_view>

#include "ledger/books_files.h"
#include "ledger/file_ops.h"

namespace coinspring {

// The texts of a refused report file.
inline constexpr std::string_view kReportIntoDataFile = "Is a data file, not for a report";
inline constexpr std::string_view kReportIntoWorkFile = "Is a work file, not for a report";

// Throws StoreError naming `file` (relative names taken from `dataDir`)
// when a report may not be added to it:
// - a directory: "Path/File access error";
// - one of the books' files of `dataDir`, found by device and inode among
//   the files of that folder whose names are the books' or work files'
//   (so reached through any spelling, case, hard or symbolic link):
//   kReportIntoDataFile or kReportIntoWorkFile;
// - a name of the books' files or of a work file (ending in "$$$"), in
//   any folder, whether the file is there yet or not; the name the file
//   ends up at through symbolic links counts too.
// Anything else (a new file, an ordinary text file) passes; whether it can
// be written is for the write to tell. Files are looked at through `files`.
void CheckReportFile(FileOps& files, const std::filesystem::path& dataDir,
                     const std::filesystem::path& file);

}  // namespace coinspring
