// The checks of a year's data files and the settings file: what a damaged
// or hand-edited file can hold that the program does not expect. No console.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "ledger/file_ops.h"

namespace coinspring {

// One finding: the file's name, the record (1-based; 0 for the file as a
// whole) and what is wrong.
struct CheckFinding {
  std::string file;
  int record = 0;
  std::string text;
};

// Checks the ledger and category file of `year` and "PERSONAL.DAT" in
// dataDir: lengths in whole records (and no more than the readers take),
// dates that are days of the year, codes that no category has, entries out
// of date order, category codes used twice. Files are only read, never
// created. A missing file throws StoreError ("File not found") naming it, as
// does any failure to read.
std::vector<CheckFinding> CheckYear(FileOps& files, const std::filesystem::path& dataDir, int year);

// "2026CWL.DAT record 3: ..." or, for the whole file, "2026CWL.DAT: ...";
// code page 437 (a damaged field is quoted as its bytes are).
std::string FindingLine(const CheckFinding& finding);

}  // namespace coinspring
