#include "session.h"

#include "ledger/text.h"

namespace coinspring {

std::string Session::scratchPath() const {
  // A field of zero bytes (a short settings file, a record not read yet)
  // holds no path: the path ends at the first zero byte.
  const std::string field = personal.scratchPathField();
  return Trim(std::string_view(field).substr(0, field.find('\0')));
}

}  // namespace coinspring
