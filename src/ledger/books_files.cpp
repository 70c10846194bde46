#include "ledger/books_files.h"

#include <cctype>
#include <string>

#include "ledger/conventions_file.h"
#include "ledger/personal_record.h"
#include "ledger/record_file.h"
#include "ledger/records.h"

namespace coinspring {

namespace {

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
  return upper == kPersonalFileName || upper == kConventionsFileName || upper == kUndoFileName ||
         IsYearFileName(upper);
}

}  // namespace coinspring
