// The text file browser's line reader. The input is a text file. The lines
// hold no line end and no Ctrl-Z, and are the file's lines by its rules; a
// line of code page text shown in UTF-8 reads back as itself; the printout
// splits back into the lines. (browser_screen_fuzzer browses the file.)
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "ledger/browsed_text.h"
#include "ledger/text.h"
#include "platform/cp437.h"

namespace {

namespace cs = coinspring;
using cs::fuzz::IsAscii;
using cs::fuzz::Require;

// The lines by the file's rules: the text ends at a Ctrl-Z, lines end at LF
// with a CR before it no part of the line, a last line without an end counts.
std::vector<std::string_view> ReferenceLines(std::string_view text) {
  text = text.substr(0, text.find('\x1A'));
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// A code page line with its zero bytes as blanks, as the screen shows them.
std::string Shown(std::string_view line) {
  std::string out(line);
  std::replace(out.begin(), out.end(), '\0', ' ');
  return out;
}

void CheckLines(std::string_view text, const std::vector<std::string>& lines) {
  const std::vector<std::string_view> expected = ReferenceLines(text);
  Require(lines.size() == expected.size(), "the file has the lines its rules give");
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    Require(line == expected[i], "a line is the file's text up to its end", line.substr(0, 100));
    const std::string screen = cs::ScreenLine(line);
    Require(screen.size() <= line.size(), "a screen line has no more bytes than the line");
    if (IsAscii(line)) Require(screen == line, "a line of ASCII is shown as it is");
    const std::string record = cs::BrowserRecord(line);
    Require(record == cs::PadField(screen, cs::kBrowserLineWidth),
            "a work file record is the screen line to 80 characters");
    // The line as code page text, written out in UTF-8, reads back as
    // itself (a zero byte as a blank).
    Require(Shown(cs::ScreenLine(cs::Cp437ToUtf8(line))) == Shown(line),
            "code page text in UTF-8 shows as the code page text", line.substr(0, 100));
  }
  std::vector<std::string> printed = cs::SplitTextLines(cs::PrintoutOf(lines));
  Require(!printed.empty() && printed.back() == "\x0C", "the printout ends with a form feed");
  printed.pop_back();
  Require(printed == lines, "the printout holds every line whole");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = cs::fuzz::AsText(data, size);
  CheckLines(text, cs::SplitTextLines(text));
  return 0;
}
