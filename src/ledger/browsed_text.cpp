/*
 * Turns a file's bytes into lines, and the lines into what the screen, the work file and the
 * printer take. Splitting looks at bytes alone and knows no code page; ScreenLine converts, and
 * BrowserRecord pads or cuts its result, so the width counts converted characters.
 */
#include "ledger/browsed_text.h"

#include "ledger/record_file.h"
#include "ledger/text.h"

namespace coinspring {

namespace fs = std::filesystem;

std::vector<std::string> ReadBrowsedLines(FileOps& files, const fs::path& file) {
  FileInfo info;
  if (const int err = files.Stat(file, info); err < 0) throw SystemFailure(files, file, -err);
  const std::vector<std::uint8_t> bytes = ReadFileBytes(files, file);
  return SplitTextLines(
      std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::vector<std::string> SplitTextLines(std::string_view bytes) {
  if (const std::size_t eof = bytes.find('\x1A'); eof != std::string_view::npos)
    bytes = bytes.substr(0, eof);
  std::vector<std::string> lines;
  while (!bytes.empty()) {
    const std::size_t end = bytes.find('\n');
    std::string_view line = bytes.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    if (end == std::string_view::npos) break;
    // The break above matters: npos + 1 wraps to 0, and removing nothing would loop for ever.
    // "a\n\nb" gives "a", "" and "b", while a final line feed adds no empty line.
    bytes.remove_prefix(end + 1);
  }
  return lines;
}

std::string ScreenLine(std::string_view line, CodePage page) {
  if (IsUtf8BeyondAscii(line)) return FromUtf8(page, line);
  return std::string(line);
}

std::string BrowserRecord(std::string_view line, CodePage page) {
  return PadField(ScreenLine(line, page), kBrowserLineWidth);
}

std::string PrintoutOf(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  text += "\x0C\r\n";
  return text;
}

}  // namespace coinspring
