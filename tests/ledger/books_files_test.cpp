#include "ledger/books_files.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace coinspring {
namespace {

// Every kind has one entry, so BooksFileOf never falls back on another's.
TEST(BooksFilesTest, EveryKindHasExactlyOneEntry) {
  std::set<BooksFileKind> kinds;
  for (const BooksFile& file : kBooksFiles) EXPECT_TRUE(kinds.insert(file.kind).second);
  for (const BooksFileKind kind :
       {BooksFileKind::Ledger, BooksFileKind::Categories, BooksFileKind::Personal,
        BooksFileKind::Conventions, BooksFileKind::Undo, BooksFileKind::Macros})
    EXPECT_EQ(BooksFileOf(kind).kind, kind);
}

// A name made from an entry is recognised as the books', in either case;
// the macros are a family of their own, not data files.
TEST(BooksFilesTest, NamesMadeFromTheListAreTheBooks) {
  EXPECT_EQ(LedgerFileName(2026), "2026CWL.DAT");
  EXPECT_EQ(CategoryFileName(1997), "1997CATS.DAT");
  EXPECT_EQ(BooksFileName(BooksFileKind::Personal), "PERSONAL.DAT");
  EXPECT_EQ(BooksFileName(BooksFileKind::Conventions), "COINSPRING.INI");
  for (const BooksFile& file : kBooksFiles) {
    if (file.naming == BooksFileNaming::Family) continue;
    const std::string name = BooksFileName(file.kind, 2026);
    std::string lower = name;
    for (char& ch : lower) ch = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch + 32 : ch);
    EXPECT_TRUE(IsBooksFileName(name)) << name;
    EXPECT_TRUE(IsBooksFileName(lower)) << lower;
    EXPECT_TRUE(IsBooksFileName(name + ".damaged.2")) << name;
    EXPECT_FALSE(IsMacroName(name)) << name;
  }
  struct Case {
    const char* name;
    bool books;
    bool macro;
  } const cases[] = {
      {"budget.mcr", false, true},   {"BUDGET.MCR", false, true},
      {".mcr", false, false},        {"26CWL.DAT", false, false},
      {"20x6CWL.DAT", false, false}, {"2026CWL.DAT.damaged.", false, false},
      {"OTHER.DAT", false, false},   {"PERSONAL.DAT.bak", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsBooksFileName(c.name), c.books) << c.name;
    EXPECT_EQ(IsMacroName(c.name), c.macro) << c.name;
  }
}

}  // namespace
}  // namespace coinspring
