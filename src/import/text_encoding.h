// Statements written in a character set other than UTF-8 (many banks still
// write Latin-1 or Windows-1252), read into UTF-8 through the C library's
// iconv before they are split into records; and the check that tells a
// statement that is not UTF-8 once, at its first bad line, rather than on
// every row. No console, no files.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace coinspring {

// Whether `name` is UTF-8 itself ("utf-8", "UTF8", any case): nothing to
// convert.
bool NamesUtf8(std::string_view name);

// Whether iconv reads text in the character set `name` ("iso-8859-1",
// "latin1", "windows-1252", "cp850", ...; any case) into UTF-8.
bool KnownEncoding(std::string_view name);

// A line of a text with a byte (or a sequence cut short at the end) that its
// character set has no character for.
struct EncodingFault {
  int line = 0;
  std::string bytes;  // as hex: "0x81"
};

struct ConvertedText {
  std::string text;                   // UTF-8; each byte that could not be read as U+FFFD
  std::vector<EncodingFault> faults;  // one per line that has any, in order
};

// `bytes` in the character set `encoding` (one KnownEncoding takes) as
// UTF-8. Lines end at LF, CR LF or CR, as the statement readers count them.
ConvertedText ConvertToUtf8(std::string_view bytes, std::string_view encoding);

// The line (from 1) of the first byte of `text` that is not valid UTF-8, or
// 0 when the whole text is.
int FirstNonUtf8Line(std::string_view text);

// A line of a statement that keeps it from being read as UTF-8, and why.
struct TextProblem {
  int line = 0;
  std::string reason;
};

// A statement's text made UTF-8 for its reader. With an `encoding` other
// than UTF-8 the text is converted, each line with a byte the encoding
// cannot read a problem; the converted text is kept so that the other rows
// are checked too. Otherwise a text that is not valid UTF-8 is one problem
// for the file, at its first bad line, with `advice` (what to do, e.g. the
// rule to add); then the result is nothing and the statement is not read.
std::optional<std::string> StatementTextAsUtf8(std::string text,
                                               const std::optional<std::string>& encoding,
                                               std::string_view advice,
                                               std::vector<TextProblem>& problems);

}  // namespace coinspring
