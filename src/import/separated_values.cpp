/*
 * Splits text into records of fields, one for each call of Next, until it returns false at the
 * end. The reader keeps a view of the text, which must outlive it, and its place and line count
 * carry on from call to call.
 */
#include "import/separated_values.h"

#include "platform/text_basics.h"

namespace coinspring {

SeparatedReader::SeparatedReader(std::string_view text, char separator, bool keepQuotedLineBreaks)
    : text_(text), separator_(separator), keepQuotedLineBreaks_(keepQuotedLineBreaks) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (text_.substr(0, kByteOrderMark.size()) == kByteOrderMark)
    text_.remove_prefix(kByteOrderMark.size());
}

bool SeparatedReader::Next(SeparatedRecord& record) {
  const std::string_view text = text_;
  std::size_t& i = at_;
  // Steps over one line end at text[i] (CR LF, LF or CR) and counts it.
  auto lineEnd = [&]() {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    ++i;
    ++line_;
  };
  while (i < text.size() && (text[i] == '\r' || text[i] == '\n')) lineEnd();  // empty lines
  if (i >= text.size()) return false;
  // Taken after the empty lines, so it is the line where the record begins, however many lines its
  // quoted fields span.
  record.line = line_;
  record.unterminatedQuote = false;
  std::size_t count = 0;
  bool done = false;
  while (!done) {
    // Strings from the previous record are reused; the resize at the end drops those left over.
    if (count == record.fields.size()) record.fields.emplace_back();
    std::string& field = record.fields[count++];
    field.clear();
    if (i < text.size() && text[i] == '"') {
      ++i;
      for (;;) {
        if (i >= text.size()) {
          // The field has taken all the remaining text. Next still returns true, so the caller
          // must look at this flag.
          record.unterminatedQuote = true;
          break;
        }
        if (text[i] == '"') {
          if (i + 1 < text.size() && text[i + 1] == '"') {
            field += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        if (text[i] == '\r' || text[i] == '\n') {
          if (keepQuotedLineBreaks_) {
            const std::size_t start = i;
            lineEnd();
            field.append(text.data() + start, i - start);
            continue;
          }
          // As hledger has it: a run of blanks and line breaks becomes one
          // blank, however many lines it spans.
          while (!field.empty() && IsBlank(field.back())) field.pop_back();
          while (i < text.size() && (IsBlank(text[i]) || text[i] == '\r' || text[i] == '\n')) {
            if (IsBlank(text[i]))
              ++i;
            else
              lineEnd();
          }
          field += ' ';
          continue;
        }
        field += text[i++];
      }
    }
    // Reads an unquoted field, and also what follows a closing quote: "ab"cd gives abcd.
    std::size_t end = i;
    while (end < text.size() && text[end] != separator_ && text[end] != '\r' && text[end] != '\n')
      ++end;
    field.append(text.data() + i, end - i);
    i = end;
    // A separator always promises another field, so "a,b," has three, the last one empty.
    if (i < text.size() && text[i] == separator_) {
      ++i;
    } else {
      if (i < text.size()) lineEnd();
      done = true;
    }
  }
  record.fields.resize(count);
  return true;
}

}  // namespace coinspring
