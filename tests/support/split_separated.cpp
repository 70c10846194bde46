/*
 * Drains a SeparatedReader into a list, copying each record because the same object is filled
 * again.
 */
#include "support/split_separated.h"

namespace coinspring {

std::vector<SeparatedRecord> SplitSeparated(std::string_view text, char separator) {
  std::vector<SeparatedRecord> records;
  SeparatedReader reader(text, separator);
  SeparatedRecord record;
  while (reader.Next(record)) records.push_back(record);
  return records;
}

}  // namespace coinspring
