// A console for looking at the files while a screen waits: `atEnd` runs when
// a key is asked for after the script ran out, just before ScriptExhausted
// is thrown (leaving by the exception deletes the work files, as every way
// out of the report screens does).
#pragma once

#include <functional>

#include "support/memory_console.h"

namespace coinspring::test {

class SnapshotConsole : public MemoryConsole {
 public:
  Key wait() override {
    if (pendingKeys() == 0 && atEnd) atEnd();
    return MemoryConsole::wait();
  }
  std::function<void()> atEnd;
};

}  // namespace coinspring::test
