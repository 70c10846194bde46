// Character-separated text (a bank's CSV, cwl's own CSV) split into
// records of fields, as spreadsheets and hledger write and read them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace coinspring {

// One record of a character-separated file: its fields without their quotes
// (inside a quoted field, a run of blanks and line breaks becomes one blank)
// and the line where it begins. Empty lines are no records.
struct SeparatedRecord {
  int line = 0;
  std::vector<std::string> fields;
  bool unterminatedQuote = false;
};

// Splits text (a UTF-8 byte order mark at the start skipped) into records:
// CR LF, LF or CR line ends, fields quoted with double quotes (a doubled
// quote is one quote) may hold separators and line breaks.
std::vector<SeparatedRecord> SplitSeparated(std::string_view text, char separator);

// The records of SplitSeparated one at a time, each read into the storage
// of the one before: no record list, no allocation per field.
class SeparatedReader {
 public:
  // Inside a quoted field, a run of blanks and line breaks becomes one
  // blank, or with `keepQuotedLineBreaks` the line breaks stay as written.
  SeparatedReader(std::string_view text, char separator, bool keepQuotedLineBreaks = false);
  // The next record into `record`; false after the last.
  bool Next(SeparatedRecord& record);

 private:
  std::string_view text_;
  char separator_;
  bool keepQuotedLineBreaks_;
  std::size_t at_ = 0;
  int line_ = 1;
};

}  // namespace coinspring
