// The backup copies the note of the last change with the books, so that the
// copy can be undone as the books can.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ledger/text.h"
#include "support/file_bytes.h"
#include "support/test_session.h"
#include "tools/backup.h"

namespace coinspring {
namespace {

namespace fs = std::filesystem;

class BackupUndoNoteTest : public test::SessionTest {};

TEST_F(BackupUndoNoteTest, TheNoteIsCopiedWithTheBooks) {
  test::TempDir drive;
  const fs::path stick = drive.path() / "STICK";
  fs::create_directory(stick);
  std::ofstream(dir / "2026CWL.DAT", std::ios::binary) << "ledger";
  std::ofstream(dir / "COINSPRING.UND", std::ios::binary) << "the way back";
  console.press(Key::Char('a'));
  BackupToFloppy(session, [&](const std::string& name) -> std::optional<std::string> {
    if (name == "COINSPRING_DRIVE_A") return stick.string();
    return std::nullopt;
  });
  const std::vector<std::uint8_t> copy = test::ReadBytes(stick / "COINSPRING.UND");
  EXPECT_EQ(std::string(copy.begin(), copy.end()), "the way back");
  EXPECT_NE(console.find("Done! 2 files copied to").first, 0) << console.dump();
}

}  // namespace
}  // namespace coinspring
