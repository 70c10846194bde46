// The console of the tests: the grid in memory, a scripted queue of keys, a
// bell counter. Pauses return at once (a waiting key ends them and is taken).
// idle() scripts time passing with no key: poll() then finds nothing, the
// next pause runs out and takes the mark, and wait() skips it.
// Asking for a key after the script ran out throws ScriptExhausted, so a test
// that expected the program to finish fails with a clear message.
// throttlePolls() makes poll() look at the script only as often as the
// terminal looks at the keyboard (KeyCheckThrottle), on a clock the test
// gives.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"

namespace coinspring {

struct ScriptExhausted : std::logic_error {
  using std::logic_error::logic_error;
};

class MemoryConsole : public Console {
 public:
  // Queues keys: plain characters of the text, one key each.
  MemoryConsole& type(std::string_view text);
  MemoryConsole& press(Key key);
  MemoryConsole& press(std::initializer_list<Key> keys);
  MemoryConsole& idle();
  // Queues a change of the terminal's size: when the script reaches it the
  // size changes, the cells outside it are blanked, and the key
  // Key::Resize() is read if resize reports are on (else it is skipped).
  MemoryConsole& resize(int columns, int rows);
  // From now on poll() checks the script at most once per interval of
  // `now` (a fake clock), as the terminal console does on the real one.
  void throttlePolls(std::function<KeyCheckThrottle::Clock::time_point()> now);

  void beep() override { ++beeps_; }
  std::optional<Key> poll() override;
  Key wait() override;
  void pause(int seconds) override;
  int run(const std::string& command) override;

  // The terminal's width that width() reports (80 unless set).
  void setWidth(int columns) { width_ = columns; }
  int width() const override { return width_; }
  void setHeight(int rows) { height_ = rows; }
  int height() const override { return height_; }

  int beeps() const { return beeps_; }
  std::size_t pendingKeys() const { return script_.size(); }
  const std::vector<int>& pauses() const { return pauses_; }
  const std::vector<std::string>& commands() const { return commands_; }
  // Exit status that run() reports.
  void setRunResult(int status) { runResult_ = status; }

  // The characters of a row (1-based) from col over width cells, code 0
  // shown as a blank; a whole row when width is 0.
  std::string text(int row, int col = 1, int width = 0) const;
  // The whole screen, one line per row, for failure messages.
  std::string dump() const;
  // Finds text on the screen; returns {row, col} or {0, 0}.
  std::pair<int, int> find(std::string_view text) const;

 private:
  std::deque<std::optional<Key>> script_;  // nullopt: idle
  std::optional<KeyCheckThrottle> keyChecks_;
  int beeps_ = 0;
  int runResult_ = 0;
  int width_ = kScreenCols;
  int height_ = kScreenRows;
  std::deque<std::pair<int, int>> sizes_;  // of the resizes in the script
  // Takes the resizes at the front of the script; whether one of them is to
  // be read as a key.
  bool takeResizes();
  std::vector<int> pauses_;
  std::vector<std::string> commands_;
};

}  // namespace coinspring
