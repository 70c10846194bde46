// What the tests of the category screens share: numbered categories, the
// page a panel lists, the pointer's row, and the bytes the files should hold.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ledger/records.h"
#include "ledger/text.h"
#include "support/file_bytes.h"
#include "support/test_session.h"

namespace coinspring::test {

// Category k (1-based) of a list in code order: code "AA", "AB", ..., name
// "Name k".
inline CategoryRecord Numbered(int k) {
  return {std::string{static_cast<char>('A' + (k - 1) / 26), static_cast<char>('A' + (k - 1) % 26)},
          "Name " + std::to_string(k)};
}

inline std::vector<std::uint8_t> CategoryFileBytes(const std::vector<CategoryRecord>& records) {
  return PackCategoryRecords(records);
}

inline std::vector<std::uint8_t> LedgerFileBytes(const std::vector<LedgerRecord>& records) {
  return PackLedgerRecords(records);
}

class CategoryScreenTest : public SessionTest {
 protected:
  // n numbered categories.
  std::vector<CategoryRecord> Categories(int n) {
    std::vector<CategoryRecord> cats;
    for (int k = 1; k <= n; ++k) cats.push_back(Numbered(k));
    WriteCategories(cats);
    return cats;
  }

  // Runs a screen on the scripted keys: true when it returned, false when it
  // asked for a key after the script ran out.
  bool Run(const std::function<void(Session&)>& screen) {
    try {
      screen(session);
      return true;
    } catch (const ScriptExhausted&) {
      return false;
    }
  }

  // The record numbers on the first and last list row (0, 0 for none), read
  // from the names "Name k" of the list at column 65.
  std::pair<int, int> Page() const {
    auto number = [&](int row) {
      const std::string t = TrimRight(console.text(row, 65, 10));
      return t.size() > 8 && t.compare(3, 5, "Name ") == 0 ? std::stoi(t.substr(8)) : 0;
    };
    int last = 21;
    while (last >= 4 && number(last) == 0) --last;
    return {number(4), last >= 4 ? number(last) : 0};
  }

  // The row of the pointer in column 63 (0 when it is not shown).
  int PointerRow() const {
    for (int r = 4; r <= 22; ++r)
      if (console.cell(r, 63).ch == 16) return r;
    return 0;
  }

  // Only the year's two data files are in the directory: no note of a
  // pending change, no work file.
  // No work file is left; the note of the last change may stand beside them.
  void ExpectOnlyDataFiles() {
    std::vector<std::string> names = Names(dir.path());
    std::erase(names, "COINSPRING.UND");
    EXPECT_EQ(names, (std::vector<std::string>{"2026CATS.DAT", "2026CWL.DAT"}));
  }

  // The year's files as a test writes them, for the expected bytes.
  std::vector<CategoryRecord> categories;
  std::vector<LedgerRecord> ledger;
};

}  // namespace coinspring::test
