// The text file browser on the in-memory console. The input's first byte
// sets a number of moving keys and the window's size, the bytes after it
// are those keys, the rest is a text file: the heading and, after Home, the
// first window of lines are on the screen, and however the browser is left
// its work file is gone. browser_fuzzer checks the line reader.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "ledger/browsed_text.h"
#include "ledger/records.h"
#include "platform/clock.h"
#include "platform/memory_console.h"
#include "reports/file_browser.h"
#include "session.h"

namespace {

namespace cs = coinspring;
using cs::fuzz::Require;

// A code page line with its zero bytes as blanks, as the screen shows them.
std::string Shown(std::string_view line) {
  std::string out(line);
  std::replace(out.begin(), out.end(), '\0', ' ');
  return out;
}

constexpr cs::Key kMoves[] = {cs::Key::Ext(cs::scan::Down), cs::Key::Ext(cs::scan::Up),
                              cs::Key::Ext(cs::scan::PgDn), cs::Key::Ext(cs::scan::PgUp),
                              cs::Key::Ext(cs::scan::Home), cs::Key::Ext(cs::scan::End),
                              cs::Key::Ext(cs::scan::F5),   cs::Key::Char('x')};

void CheckBrowser(std::string_view text, const std::vector<std::string>& lines,
                  std::string_view moves, int window) {
  const std::filesystem::path& dir = cs::fuzz::Scratch();
  static cs::fuzz::UnsyncedFileOps files;
  const std::filesystem::path file = dir / "browsed.txt";
  cs::fuzz::WriteFile(file, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
  cs::FixedClock clock("03-15-2026");
  cs::MemoryConsole console;
  cs::Session s(console, clock, files, dir, 2026);
  const std::filesystem::path work = s.scratchFile(std::string(cs::kBrowserWorkFile));

  // Moves, then Home; the script running out stops the browser there.
  for (const char m : moves) console.press(kMoves[static_cast<unsigned char>(m) % 8]);
  console.press(cs::Key::Ext(cs::scan::Home));
  bool stopped = false;
  try {
    cs::BrowseFile(s, file, window);
  } catch (const cs::ScriptExhausted&) {
    stopped = true;
  }
  Require(!std::filesystem::exists(work), "the work file is gone after the browser");
  Require(stopped == !lines.empty(), "a file with lines is browsed, an empty one is refused");
  if (!stopped) return;
  Require(console.text(1) == Shown(cs::BrowserRecord(lines[0])), "row 1 shows the heading");
  const int rows = std::min(window, 22);
  for (int row = 0; row < rows; ++row) {
    const std::size_t line = static_cast<std::size_t>(row) + 1;
    const std::string expected = line < lines.size() ? Shown(cs::BrowserRecord(lines[line]))
                                                     : std::string(cs::kBrowserLineWidth, ' ');
    Require(console.text(2 + row) == expected, "after Home the window shows the first lines",
            console.dump());
  }

  cs::MemoryConsole again;
  cs::Session t(again, clock, files, dir, 2026);
  again.press(cs::Key::Char(cs::keys::Esc));
  try {
    cs::BrowseFile(t, file, window);
  } catch (const cs::ScriptExhausted&) {
    Require(false, "Esc leaves the browser");
  }
  Require(!std::filesystem::exists(work), "the work file is gone after Esc");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t moveCount = std::min<std::size_t>(size - 1, data[0] % 16);
  const int window = 1 + (data[0] >> 4) % 22 + (data[0] >= 0xF0 ? 1 : 0);
  const std::string_view all = cs::fuzz::AsText(data, size);
  const std::string_view moves = all.substr(1, moveCount);
  const std::string_view text = all.substr(1 + moveCount);
  CheckBrowser(text, cs::SplitTextLines(text), moves, window);
  return 0;
}
