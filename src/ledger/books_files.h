// The books' files: the one list of every file of a data directory that is
// the books', and the names made from it. A new file of the books is one
// entry in kBooksFiles. No console, no files.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace coinspring {

enum class BooksFileKind { Ledger, Categories, Personal, Conventions, Undo, Macros };

// How the names of an entry are made.
enum class BooksFileNaming {
  PerYear,    // the year's four digits, then `name`: "2026" + "CWL.DAT"
  PerFolder,  // `name` itself, one in the folder
  Family,     // any name ending in `name` (upper or lower case alike)
};

struct BooksFile {
  BooksFileKind kind;
  BooksFileNaming naming;
  std::string_view name;  // the name, or what follows the year, or the ending
  // The ending of the backup's copy command that takes it (".dat" for all
  // .DAT files), or empty when the backup copies it by its own name.
  std::string_view backupEnding;
};

inline constexpr std::array<BooksFile, 6> kBooksFiles = {{
    {BooksFileKind::Ledger, BooksFileNaming::PerYear, "CWL.DAT", ".dat"},
    {BooksFileKind::Categories, BooksFileNaming::PerYear, "CATS.DAT", ".dat"},
    {BooksFileKind::Personal, BooksFileNaming::PerFolder, "PERSONAL.DAT", ".dat"},
    {BooksFileKind::Conventions, BooksFileNaming::PerFolder, "COINSPRING.INI", ""},
    // The note of the last change, the way back of an undo
    // (import/undo_record.h).
    {BooksFileKind::Undo, BooksFileNaming::PerFolder, "COINSPRING.UND", ""},
    {BooksFileKind::Macros, BooksFileNaming::Family, ".MCR", ".mcr"},
}};

// The entry of `kind`.
constexpr const BooksFile& BooksFileOf(BooksFileKind kind) {
  for (const BooksFile& file : kBooksFiles)
    if (file.kind == kind) return file;
  return kBooksFiles[0];  // every kind has its entry
}

inline constexpr std::string_view kPersonalFileName = BooksFileOf(BooksFileKind::Personal).name;
inline constexpr std::string_view kConventionsFileName =
    BooksFileOf(BooksFileKind::Conventions).name;
inline constexpr std::string_view kUndoFileName = BooksFileOf(BooksFileKind::Undo).name;

// The name of the file of `kind` (a per-year one for `year`; not for a
// family): 1997 -> "1997CWL.DAT", "1997CATS.DAT"; "PERSONAL.DAT".
std::string BooksFileName(BooksFileKind kind, int year = 0);

// A year's data files: 1997 -> "1997CWL.DAT" and "1997CATS.DAT".
std::string LedgerFileName(int year);
std::string CategoryFileName(int year);

// Whether a bare file name is one of the books' data files (upper or lower
// case alike): an entry named per year or per folder ("2026CWL.DAT",
// "2026CATS.DAT", "PERSONAL.DAT", "COINSPRING.INI", "COINSPRING.UND"), or a kept damaged copy
// of one of them ("2026CWL.DAT.damaged", "...damaged.2"). Families (the
// macros) are not data files.
bool IsBooksFileName(std::string_view name);

// Whether a bare file name is one of a family's, a macro file ("*.mcr").
bool IsMacroName(std::string_view name);

}  // namespace coinspring
