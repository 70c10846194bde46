// A session on the in-memory console and a fixed clock, in a fresh data
// directory that is removed afterwards.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ledger/records.h"
#include "screen/colors.h"
#include "session.h"
#include "support/faulty_file_ops.h"
#include "support/fixed_clock.h"
#include "support/memory_console.h"
#include "support/temp_dir.h"

namespace coinspring::test {

class SessionTest : public ::testing::Test {
 protected:
  SessionTest();

  // Keys by name for scripts.
  static Key Ext(std::uint8_t scan) { return Key::Ext(scan); }
  static Key Ch(char c) { return Key::Char(static_cast<std::uint8_t>(c)); }
  static constexpr Key kEnter = Key::Char(13), kEsc = Key::Char(27), kTab = Key::Char(9),
                       kBackspace = Key::Char(8);

  // A second session in the same data directory, on another console.
  Session SessionOn(Console& con);

  void WriteLedger(const std::vector<LedgerRecord>& records);
  void WriteCategories(const std::vector<CategoryRecord>& records);
  std::vector<std::uint8_t> FileBytes(const std::string& name) const;

  Canvas& canvas() { return session.canvas; }

  // Foreground and background of a cell.
  int Fg(int row, int col) const { return console.cell(row, col).fg; }
  int Bg(int row, int col) const { return console.cell(row, col).bg; }

  TempDir dir;
  MemoryConsole console;
  FixedClock clock{"03-15-2026"};
  // The real file system, with faults a test may ask for.
  FaultyFileOps files;
  Session session;
};

// An entry with a given day of March 2026, code and amount in cents.
LedgerRecord Entry(std::string date, std::string code, long long cents, std::string note = "");

}  // namespace coinspring::test
