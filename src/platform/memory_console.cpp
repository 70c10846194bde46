/*
 * Plays a prepared key script to a program and keeps what the program did for a test to look at.
 * The builder calls append to one queue, which poll(), wait() and pause() consume from the front,
 * while the sizes of the resizes wait in a second queue in the same order. Each reader has
 * takeResizes() apply the resizes that reached the front before it takes a key.
 */
#include "platform/memory_console.h"

#include <tuple>
#include <utility>

namespace coinspring {

MemoryConsole& MemoryConsole::type(std::string_view text) {
  // One key per byte: a UTF-8 letter of two bytes queues two keys.
  for (char c : text) script_.push_back(Key::Char(static_cast<std::uint8_t>(c)));
  return *this;
}

MemoryConsole& MemoryConsole::press(Key key) {
  script_.push_back(key);
  return *this;
}

MemoryConsole& MemoryConsole::press(std::initializer_list<Key> keys) {
  for (Key k : keys) script_.push_back(k);
  return *this;
}

MemoryConsole& MemoryConsole::idle() {
  script_.push_back(std::nullopt);
  return *this;
}

MemoryConsole& MemoryConsole::resize(int columns, int rows) {
  sizes_.emplace_back(columns, rows);
  script_.push_back(Key::Resize());
  return *this;
}

bool MemoryConsole::takeResizes() {
  // Every Key::Resize() in the script needs its entry in sizes_, so it must be queued through
  // resize(), not press(). When true is returned the key stays at the front for the caller to pop.
  while (!script_.empty() && script_.front() && *script_.front() == Key::Resize()) {
    std::tie(width_, height_) = sizes_.front();
    sizes_.pop_front();
    blankOutside(width_, height_);
    if (resizeReports()) return true;
    script_.pop_front();
  }
  return false;
}

void MemoryConsole::throttlePolls(std::function<KeyCheckThrottle::Clock::time_point()> now) {
  keyChecks_.emplace(std::move(now));
}

std::optional<Key> MemoryConsole::poll() {
  if (keyChecks_ && !keyChecks_->Due()) return std::nullopt;
  std::optional<Key> k;
  takeResizes();
  // An idle mark is left in place: poll() finds nothing until a pause() or wait() removes it.
  if (!script_.empty() && script_.front()) {
    k = *script_.front();
    script_.pop_front();
  }
  if (keyChecks_) keyChecks_->Checked(k.has_value());
  return k;
}

Key MemoryConsole::wait() {
  if (keyChecks_) keyChecks_->Reset();
  // Dropping an idle mark can uncover a resize and the other way round, so both steps repeat.
  for (;;) {
    while (!script_.empty() && !script_.front()) script_.pop_front();
    if (takeResizes() || script_.empty() || script_.front()) break;
  }
  if (script_.empty())
    throw ScriptExhausted("the program asked for a key after the key script ran out; screen:\n" +
                          dump());
  Key k = *script_.front();
  script_.pop_front();
  return k;
}

void MemoryConsole::pause(int seconds) {
  if (keyChecks_) keyChecks_->Reset();
  pauses_.push_back(seconds);
  takeResizes();
  if (!script_.empty()) script_.pop_front();
}

int MemoryConsole::run(const std::string& command) {
  commands_.push_back(command);
  return runResult_;
}

std::string MemoryConsole::text(int row, int col, int width) const {
  if (width <= 0) width = width_ - col + 1;
  std::string out;
  // Clipped at the right edge: on 80 columns, col 78 with width 10 gives 3 characters.
  for (int c = col; c < col + width && c <= width_; ++c) {
    std::uint8_t ch = cell(row, c).ch;
    out.push_back(ch == 0 ? ' ' : static_cast<char>(ch));
  }
  return out;
}

std::string MemoryConsole::dump() const {
  std::string out;
  for (int r = 1; r <= height_; ++r) {
    std::string line = text(r);
    out += (r < 10 ? " " : "") + std::to_string(r) + "|" + line + "|\n";
  }
  return out;
}

std::pair<int, int> MemoryConsole::find(std::string_view needle) const {
  for (int r = 1; r <= height_; ++r) {
    auto pos = text(r).find(needle);
    if (pos != std::string::npos) return {r, static_cast<int>(pos) + 1};
  }
  return {0, 0};
}

}  // namespace coinspring
