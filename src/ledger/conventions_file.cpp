/*
 * Turns "key = value" text into optional conventions settings and puts new values back into the
 * same text without disturbing the rest. One scanner, Read, serves both directions: it checks each
 * line, collects the settings and notes where each value stands. ParseConventionsText hands on
 * only the settings, while ConventionsFileText uses the noted places to splice in new values and
 * then appends the keys that had no line. The two file functions wrap these in a read of the bytes
 * and, for writing, an atomic replacement that starts only once the whole new text exists.
 */
#include "ledger/conventions_file.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "ledger/record_file.h"
#include "ledger/text.h"
#include "platform/case_fold.h"

namespace coinspring {

namespace {

// Unscoped on purpose of use: the values index kKeyNames, kAllowed, setOn and present, so a new
// key goes before kKeyCount and at the same position in both name tables.
enum Key : std::size_t { kCodePageKey, kDatesKey, kDecimalMarkKey, kKeyCount };
constexpr std::array<std::string_view, kKeyCount> kKeyNames = {"codepage", "dates", "decimal-mark"};

// A key's line, as the rewrite needs it: where its value stands in the text.
struct KeyLine {
  // The offsets count from the start of the whole text, byte order mark included, not from the
  // start of the line, so the rewrite can pass them straight to replace.
  Key key;
  std::size_t valueBegin = 0, valueEnd = 0;
};

struct ReadText {
  ConventionsSettings settings;
  std::vector<KeyLine> keys;   // in file order
  std::string lineEnd = "\n";  // that of the first line that has one
};

bool IsBlank(char ch) { return ch == ' ' || ch == '\t'; }

// [begin, end) of `text` without the blanks and tabs at both ends.
void TrimSpan(std::string_view text, std::size_t& begin, std::size_t& end) {
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
}

// A text quoted for a message, its control characters as \xNN so that the
// message stays one line.
std::string Quoted(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "\"";
  for (const char ch : text) {
    // Where char is signed, bytes from 0x80 up are negative; without the cast they would pass the
    // test below 0x20 and give a negative index into kHex. A tab, 0x09, comes out as \x09.
    const auto byte = static_cast<std::uint8_t>(ch);
    if (byte < 0x20 || byte == 0x7F) {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    } else {
      out += ch;
    }
  }
  return out + "\"";
}

std::string_view ValueName(Key key, const Conventions& c) {
  switch (key) {
    case kCodePageKey:
      return CodePageName(c.codePage);
    case kDatesKey:
      return DateOrderName(c.dates);
    default:
      return DecimalMarkName(c.decimalMark);
  }
}

// Takes the value of `key` into the settings; false when it names nothing.
bool TakeValue(Key key, std::string_view value, ConventionsSettings& s) {
  // The default branch stands for the decimal mark, here and in ValueName; a further key without
  // its own case would be handled as one.
  switch (key) {
    case kCodePageKey:
      s.codePage = ParseCodePage(value);
      return s.codePage.has_value();
    case kDatesKey:
      s.dates = ParseDateOrder(value);
      return s.dates.has_value();
    default:
      s.decimalMark = ParseDecimalMark(value);
      return s.decimalMark.has_value();
  }
}

constexpr std::array<std::string_view, kKeyCount> kAllowed = {"437 or 858", "MDY or DMY",
                                                              "\".\" or \",\""};

ReadText Read(std::string_view text, std::string_view name) {
  ReadText read;
  // Zero can mean "not set yet" because line numbers start at 1.
  std::array<int, kKeyCount> setOn{};  // the line each key was set on
  bool lineEndSeen = false;
  // A byte order mark, which some editors put first, is no part of a line.
  std::size_t pos = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  for (int number = 1; pos < text.size(); ++number) {
    const std::size_t newline = text.find('\n', pos);
    const std::size_t end = newline == std::string_view::npos ? text.size() : newline;
    std::size_t contentEnd = end;
    if (contentEnd > pos && text[contentEnd - 1] == '\r') --contentEnd;
    if (!lineEndSeen && newline != std::string_view::npos) {
      read.lineEnd = contentEnd < end ? "\r\n" : "\n";
      lineEndSeen = true;
    }
    const std::size_t lineStart = pos;
    // Moved on before any continue below, or a blank line would be scanned forever. After a last
    // line with no newline this is one past the size, which ends the loop.
    pos = end + 1;
    auto fault = [&](const std::string& what) {
      return ConventionsError(std::string(name) + " line " + std::to_string(number) + ": " + what);
    };

    const std::string_view line = text.substr(lineStart, contentEnd - lineStart);
    // The first '#' ends the content wherever it stands, even inside a value. For "dates = DMY  #
    // x" at offset 0, finish is 13 and the trim brings it to 11.
    std::size_t begin = lineStart, finish = lineStart + std::min(line.find('#'), line.size());
    TrimSpan(text, begin, finish);
    if (begin == finish) continue;  // blank, or a comment alone
    const std::size_t equals = lineStart + std::min(line.find('='), line.size());
    // The '=' was sought in the whole line, comment included, so one that stands only behind the
    // '#' is turned down here: "dates # = DMY" has finish 5 and equals 8.
    if (equals >= finish) {
      throw fault("not a setting (a line is \"key = value\"): " +
                  Quoted(text.substr(begin, finish - begin)));
    }

    std::size_t keyBegin = begin, keyEnd = equals;
    TrimSpan(text, keyBegin, keyEnd);
    const std::string_view keyText = text.substr(keyBegin, keyEnd - keyBegin);
    std::size_t k = 0;
    while (k < kKeyCount && !EqualIgnoringAsciiCase(keyText, kKeyNames[k])) ++k;
    if (k == kKeyCount) {
      throw fault("unknown key " + Quoted(keyText) +
                  " (the keys are codepage, dates and decimal-mark)");
    }
    const Key key = static_cast<Key>(k);
    if (setOn[key] != 0) {
      throw fault(std::string(kKeyNames[key]) + " is set again (first on line " +
                  std::to_string(setOn[key]) + ")");
    }
    setOn[key] = number;

    // With "dates = DMY  # x" the span starts as 7 to 11 and is trimmed to 8 to 11, just "DMY".
    // The spaces around it stay outside and so survive a rewrite.
    std::size_t valueBegin = equals + 1, valueEnd = finish;
    TrimSpan(text, valueBegin, valueEnd);
    const std::string_view value = text.substr(valueBegin, valueEnd - valueBegin);
    if (!TakeValue(key, value, read.settings)) {
      throw fault(std::string(kKeyNames[key]) + " must be " + std::string(kAllowed[key]) +
                  ", not " + Quoted(value));
    }
    read.keys.push_back({key, valueBegin, valueEnd});
  }
  return read;
}

constexpr std::string_view kNewFileHeader =
    "# The conventions of these books, read by coinspring and cwl:\n"
    "#   codepage     = 437, or 858 (which has the euro sign)\n"
    "#   dates        = MDY (typed MMDD, shown MM-DD-YY) or DMY (typed DDMM, shown DD.MM.YY)\n"
    "#   decimal-mark = . (1,234.56) or , (1.234,56)\n";

}  // namespace

ConventionsSettings ParseConventionsText(std::string_view text, std::string_view name) {
  return Read(text, name).settings;
}

std::string ConventionsFileText(std::string_view current, const Conventions& c,
                                std::string_view name) {
  const ReadText read = Read(current, name);
  std::string text(current);
  // From the last line back, so that the places of the earlier ones hold.
  std::array<bool, kKeyCount> present{};
  for (auto line = read.keys.rbegin(); line != read.keys.rend(); ++line) {
    text.replace(line->valueBegin, line->valueEnd - line->valueBegin, ValueName(line->key, c));
    present[line->key] = true;
  }
  // Only a text of no bytes gets the header; a file of blank lines or comments keeps what it has.
  // This also makes back() below valid, since the text is never empty from here on.
  if (text.empty()) text = kNewFileHeader;
  for (std::size_t k = 0; k < kKeyCount; ++k) {
    if (present[k]) continue;
    // A last line without a line end must be closed first, or the added key would run into it:
    // "dates = DMYcodepage = 437".
    if (text.back() != '\n') text += read.lineEnd;
    text.append(kKeyNames[k]).append(" = ").append(ValueName(static_cast<Key>(k), c));
    text += read.lineEnd;
  }
  return text;
}

ConventionsSettings ReadConventionsFile(FileOps& files, const std::filesystem::path& file) {
  const std::vector<std::uint8_t> bytes = ReadFileBytes(files, file);
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return ParseConventionsText(text, file.filename().string());
}

void WriteConventionsFile(FileOps& files, const std::filesystem::path& file, const Conventions& c) {
  const std::vector<std::uint8_t> bytes = ReadFileBytes(files, file);
  const std::string_view current(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // Parses the present text before anything is written, so a ConventionsError leaves the file as
  // it was.
  const std::string text = ConventionsFileText(current, c, file.filename().string());
  ReplaceFileAtomically(files, file, TextBytes(text), kConventionsWorkFile);
}

}  // namespace coinspring
