/*
 * Reads the category file afresh on each call and prints the records between two numbers,
 * correcting the caller's variables to the range that exists.
 */
#include "tools/category_list.h"

#include "ledger/record_file.h"
#include "screen/text.h"

namespace coinspring {

void ListCategories(Session& s, const std::filesystem::path& file, int& row, int col, int& first,
                    int& last) {
  std::vector<CategoryRecord> cats = ReadCategories(SystemFileOps(), file);
  const int n = static_cast<int>(cats.size());
  if (first < 1) first = 1;
  // With no records last drops to 0 while first stays at least 1, so the loop prints nothing.
  if (last > n) last = n;
  for (int i = first; i <= last; ++i) {
    const CategoryRecord& c = cats[static_cast<std::size_t>(i - 1)];
    PrintAt(s, row, col, c.code.str() + " " + c.name.str().substr(0, 10));
    EndLine(s);
    ++row;
  }
  if (n > 18 && first == 1) PrintAt(s, 22, 63, " (MORE...)      ");
}

}  // namespace coinspring
