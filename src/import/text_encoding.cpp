#include "import/text_encoding.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "platform/case_fold.h"
#include "platform/cp437.h"

namespace coinspring {

namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";  // U+FFFD

bool IsNameByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || c == '.' || c == ':';
}

// Counts the lines of a text as it grows: LF, CR LF and CR each end one.
class LineCounter {
 public:
  // The line of text[end], the bytes before it counted once.
  int LineAt(std::string_view text, std::size_t end) {
    for (; at_ < end; ++at_) {
      if (text[at_] == '\n') ++line_;
      // A CR ends a line unless an LF follows it; what follows the last
      // byte counted is the byte asked about, which is no LF.
      if (text[at_] == '\r' && (at_ + 1 >= end || text[at_ + 1] != '\n')) ++line_;
    }
    return line_;
  }

 private:
  std::size_t at_ = 0;
  int line_ = 1;
};

std::string Hex(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : bytes) {
    const auto b = static_cast<std::uint8_t>(c);
    if (!out.empty()) out += ' ';
    out += "0x";
    out += kHex[b >> 4];
    out += kHex[b & 0xF];
  }
  return out;
}

// iconv_open for `name` into UTF-8; an empty or odd name (iconv takes ""
// for the locale's own set, and suffixes after a slash) opens nothing.
iconv_t OpenToUtf8(std::string_view name) {
  const auto fail = reinterpret_cast<iconv_t>(-1);
  if (name.empty() || name.size() > 64) return fail;
  for (const char c : name)
    if (!IsNameByte(c)) return fail;
  return iconv_open("UTF-8", std::string(name).c_str());
}

}  // namespace

bool NamesUtf8(std::string_view name) {
  return EqualIgnoringAsciiCase(name, "utf-8") || EqualIgnoringAsciiCase(name, "utf8");
}

bool KnownEncoding(std::string_view name) {
  const iconv_t cd = OpenToUtf8(name);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  iconv_close(cd);
  return true;
}

ConvertedText ConvertToUtf8(std::string_view bytes, std::string_view encoding) {
  ConvertedText result;
  const iconv_t cd = OpenToUtf8(encoding);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    result.text = std::string(bytes);
    result.faults.push_back({1, ""});
    return result;
  }
  std::string& out = result.text;
  out.resize(bytes.size() + bytes.size() / 2 + 64);
  std::size_t produced = 0;
  char* in = const_cast<char*>(bytes.data());  // iconv does not write it
  std::size_t inLeft = bytes.size();
  LineCounter lines;
  bool flushing = false;  // all read: the shift state's closing bytes
  for (;;) {
    if (out.size() - produced < 16) out.resize(out.size() * 2);
    char* o = out.data() + produced;
    std::size_t oLeft = out.size() - produced;
    const std::size_t r =
        flushing ? iconv(cd, nullptr, nullptr, &o, &oLeft) : iconv(cd, &in, &inLeft, &o, &oLeft);
    const int error = errno;
    produced = static_cast<std::size_t>(o - out.data());
    if (r != static_cast<std::size_t>(-1)) {
      if (flushing) break;
      flushing = true;
      continue;
    }
    if (error == E2BIG) {
      out.resize(out.size() * 2);
      continue;
    }
    if (flushing || (error != EILSEQ && error != EINVAL)) break;
    // A byte the set has no character for (EILSEQ), or a sequence the text
    // ends inside of (EINVAL): told for its line, and read as U+FFFD.
    const std::size_t bad = error == EINVAL ? inLeft : 1;
    const int line = lines.LineAt(out, produced);
    if (result.faults.empty() || result.faults.back().line != line)
      result.faults.push_back({line, Hex(std::string_view(in, std::min<std::size_t>(bad, 4)))});
    out.resize(produced);
    out += kReplacementCharacter;
    produced = out.size();
    in += bad;
    inLeft -= bad;
  }
  out.resize(produced);
  iconv_close(cd);
  return result;
}

int FirstNonUtf8Line(std::string_view text) {
  LineCounter lines;
  std::size_t i = 0;
  while (i < text.size()) {
    if (static_cast<std::uint8_t>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    const std::size_t len = DecodeUtf8(text.substr(i)).second;
    if (len == 0) return lines.LineAt(text, i);
    i += len;
  }
  return 0;
}

std::optional<std::string> StatementTextAsUtf8(std::string text,
                                               const std::optional<std::string>& encoding,
                                               std::string_view advice,
                                               std::vector<TextProblem>& problems) {
  if (encoding && !NamesUtf8(*encoding)) {
    ConvertedText converted = ConvertToUtf8(text, *encoding);
    for (const EncodingFault& fault : converted.faults)
      problems.push_back(
          {fault.line, fault.bytes.empty() ? "the encoding " + *encoding + " cannot be read"
                       : fault.bytes.find(' ') == std::string::npos
                           ? "the byte " + fault.bytes + " is no character of " + *encoding
                           : "the bytes " + fault.bytes + " are no character of " + *encoding});
    return std::move(converted.text);
  }
  if (const int line = FirstNonUtf8Line(text); line > 0) {
    problems.push_back({line, "the file is not UTF-8 (this is its first line that is not); " +
                                  std::string(advice)});
    return std::nullopt;
  }
  return text;
}

}  // namespace coinspring
