#include "session.h"

#include "ledger/records.h"
#include "ledger/text.h"

namespace coinspring {

std::string Session::scratchPath() const { return Trim(personal.scratchPathField()); }

std::string Session::ledgerFile() const { return LedgerFileName(year); }

std::string Session::categoryFile() const { return CategoryFileName(year); }

std::string Session::yearText() const { return std::to_string(year); }

std::string Session::twoDigitYear() const { return yearText().substr(2, 2); }

std::filesystem::path Session::personalPath() const {
  return dataPath(std::string(kPersonalFileName));
}

}  // namespace coinspring
