// A session whose settings file and record are in place, as the settings
// load leaves them, for the screens that change the settings.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "ledger/personal_record.h"
#include "support/test_session.h"

namespace coinspring::test {

class SettingsFileTest : public SessionTest {
 protected:
  SettingsFileTest() { Store(PersonalRecord::NewFile("03-01-2026")); }

  std::filesystem::path File() const { return dir.path() / "PERSONAL.DAT"; }

  // Makes `r` the stored record and the session's, its colours those in use,
  // and notes the file's bytes.
  void Store(const PersonalRecord& r) {
    WritePersonalRecord(SystemFileOps(), File(), r);
    session.personal = r;
    session.personalLoaded = true;
    session.canvas.colors = r.colors();
    stored = FileBytes("PERSONAL.DAT");
  }

  // The stored bytes with `bytes` at `offset`.
  std::vector<std::uint8_t> StoredWith(std::size_t offset, std::string_view bytes) const {
    std::vector<std::uint8_t> b = stored;
    for (std::size_t i = 0; i < bytes.size(); ++i)
      b[offset + i] = static_cast<std::uint8_t>(bytes[i]);
    return b;
  }

  // A 16-bit integer as the file stores it, little-endian.
  static std::string Le16(int v) {
    const auto u = static_cast<std::uint16_t>(v);
    return {static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
  }

  // Text padded with blanks to a width.
  static std::string Padded(std::string text, std::size_t width) {
    text.resize(width, ' ');
    return text;
  }

  // Whether a file operation reached the disk (the fixture's own writes do
  // not go through `files`).
  bool Wrote() const { return files.Count(FileOp::PWrite) + files.Count(FileOp::Rename) > 0; }

  std::vector<std::uint8_t> stored;
};

}  // namespace coinspring::test
