#include "ledger/books_files.h"

#include <string>

#include "ledger/durable_rewrite.h"
#include "platform/case_fold.h"
#include "platform/text_basics.h"

namespace coinspring {

namespace {

// Whether an upper-case name is the name, or one of the names, of `file`.
bool Names(const BooksFile& file, std::string_view upper) {
  switch (file.naming) {
    case BooksFileNaming::PerYear:
      if (upper.size() < 4) return false;
      for (std::size_t i = 0; i < 4; ++i)
        if (!IsDigit(upper[i])) return false;
      return upper.substr(4) == file.name;
    case BooksFileNaming::PerFolder:
      return upper == file.name;
    case BooksFileNaming::Family:
      return upper.size() > file.name.size() && upper.ends_with(file.name);
  }
  return false;
}

// Whether an upper-case name is a name of an entry named per year or per
// folder (Family: false) or of a family (Family: true).
bool NamesAny(std::string_view upper, bool family) {
  for (const BooksFile& file : kBooksFiles)
    if ((file.naming == BooksFileNaming::Family) == family && Names(file, upper)) return true;
  return false;
}

}  // namespace

bool IsBooksFileName(std::string_view name) {
  std::string upper = ToUpperAscii(name);
  // A kept copy: the data file's name, ".DAMAGED" and maybe "." and digits.
  const std::string damaged = ToUpperAscii(kDamagedCopySuffix);
  if (const std::size_t at = upper.find(damaged); at != std::string::npos) {
    std::string_view rest = std::string_view(upper).substr(at + damaged.size());
    if (!rest.empty()) {
      if (rest.front() != '.' || rest.size() == 1) return false;
      for (const char ch : rest.substr(1))
        if (!IsDigit(ch)) return false;
    }
    upper.resize(at);
  }
  return NamesAny(upper, false);
}

bool IsMacroName(std::string_view name) { return NamesAny(ToUpperAscii(name), true); }

std::string BooksFileName(BooksFileKind kind, int year) {
  const BooksFile& file = BooksFileOf(kind);
  if (file.naming == BooksFileNaming::PerYear) return std::to_string(year) + std::string(file.name);
  return std::string(file.name);
}

std::string LedgerFileName(int year) { return BooksFileName(BooksFileKind::Ledger, year); }

std::string CategoryFileName(int year) { return BooksFileName(BooksFileKind::Categories, year); }

}  // namespace coinspring
