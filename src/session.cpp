#include "session.h"

#include "ledger/records.h"
#include "ledger/text.h"

namespace coinspring {

std::string Session::scratchPath() const {
  // A field of zero bytes (a short settings file, a record not read yet)
  // holds no path: the path ends at the first zero byte.
  const std::string field = personal.scratchPathField();
  return Trim(std::string_view(field).substr(0, field.find('\0')));
}

std::string Session::ledgerFile() const { return LedgerFileName(year); }

std::string Session::categoryFile() const { return CategoryFileName(year); }

std::string Session::yearText() const { return std::to_string(year); }

std::string Session::twoDigitYear() const { return yearText().substr(2, 2); }

std::filesystem::path Session::personalPath() const {
  return dataPath(std::string(kPersonalFileName));
}

}  // namespace coinspring
