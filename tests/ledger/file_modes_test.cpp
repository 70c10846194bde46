// The permission bits of the files the store creates: a new file is private
// to the user (0600, narrowed further by a stricter umask), and a rewrite
// keeps the bits the file had.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ledger/date_order.h"
#include "ledger/personal_record.h"
#include "ledger/record_file.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"

namespace coinspring {
namespace {

namespace fs = std::filesystem;

// Sets the process's umask for one test and puts the old one back.
class Umask {
 public:
  explicit Umask(mode_t mask) : old_(::umask(mask)) {}
  Umask(const Umask&) = delete;
  Umask& operator=(const Umask&) = delete;
  ~Umask() { ::umask(old_); }

 private:
  mode_t old_;
};

// Permission bits in octal, as ls and chmod write them ("0600").
std::string Octal(mode_t mode) {
  char text[16];
  std::snprintf(text, sizeof text, "0%03o", static_cast<unsigned>(mode & 07777));
  return text;
}

std::string PermissionsOf(const fs::path& file) {
  struct stat st {};
  if (::lstat(file.c_str(), &st) != 0) return "missing";
  return Octal(st.st_mode);
}

struct Creator {
  const char* what;
  const char* name;
  std::function<void(FileOps&, const fs::path&)> create;
  bool rewrites = true;  // replaces an existing file by a work file
};

const LedgerRecord kEntry{"03-15-26", "FO", -125000, "bread"};

std::vector<Creator> Creators() {
  return {
      {"a ledger made empty at the start", "2026CWL.DAT",
       [](FileOps& f, const fs::path& p) { EnsureFile(f, p); }, false},
      {"a ledger whose first entry is added", "2027CWL.DAT",
       [](FileOps& f, const fs::path& p) { InsertInOrderFile(f, p, kEntry); }},
      {"a category file made by a rewrite", "2026CATS.DAT",
       [](FileOps& f, const fs::path& p) {
         const std::vector<CategoryRecord> cats = {{"FO", "Food"}};
         ReplaceCategories(f, p, cats, "tempkeys.$$$");
       }},
      {"the settings file", "PERSONAL.DAT",
       [](FileOps& f, const fs::path& p) {
         WritePersonalRecord(f, p, PersonalRecord::NewFile("03-15-2026"));
       }},
      {"a work file", "tempcont.$$$",
       [](FileOps& f, const fs::path& p) {
         const std::vector<LedgerRecord> rows = {kEntry};
         ReplaceLedger(f, p, rows, p.filename().string());
       }},
      {"a copy of a text file (a new macro file)", "template.mcr",
       [](FileOps& f, const fs::path& p) {
         const std::vector<std::uint8_t> text = {'x', '\r', '\n'};
         ReplaceFileAtomically(f, p, text, "template.$$$");
       }},
  };
}

TEST(FileModes, ANewFileIsPrivateAndAStricterUmaskNarrowsIt) {
  for (const mode_t mask : {mode_t{022}, mode_t{027}, mode_t{077}}) {
    const mode_t expected = 0600 & ~mask;
    for (const Creator& c : Creators()) {
      SCOPED_TRACE(std::string(c.what) + ", umask " + Octal(mask));
      test::TempDir dir;
      Umask umask(mask);
      c.create(SystemFileOps(), dir / c.name);
      EXPECT_EQ(PermissionsOf(dir / c.name), Octal(expected));
    }
  }
}

TEST(FileModes, ARewriteKeepsTheBitsOfTheFileItReplaces) {
  for (const mode_t mode : {mode_t{0644}, mode_t{0640}, mode_t{0666}, mode_t{0600}}) {
    for (const Creator& c : Creators()) {
      if (!c.rewrites) continue;
      SCOPED_TRACE(std::string(c.what) + ", mode " + Octal(mode));
      test::TempDir dir;
      const fs::path file = dir / c.name;
      test::WriteBytes(file, {});
      ASSERT_EQ(::chmod(file.c_str(), mode), 0);
      Umask umask(077);  // the umask is for new files only
      c.create(SystemFileOps(), file);
      EXPECT_EQ(PermissionsOf(file), Octal(mode));
    }
  }
}

}  // namespace
}  // namespace coinspring
