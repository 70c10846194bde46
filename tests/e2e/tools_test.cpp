// The real program under tmux at 80x25: Space opens the calculator on the
// main screen, F6 finds a note and shows it on a card.
#include <cstdint>
#include <ctime>
#include <fstream>
#include <string>

#include "e2e/tmux_session.h"
#include "support/documented_colors.h"

namespace coinspring::e2e {
namespace {

const std::string kProgram = COINSPRING_BINARY;

std::string ThisYear() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return std::to_string(local.tm_year + 1900);
}

void WriteFile(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary);
  out << bytes;
}

// One 58-byte ledger record: date, code, amount x 10,000 little-endian, note.
std::string LedgerRecordBytes(const std::string& date, const std::string& code, std::int64_t amount,
                              const std::string& note) {
  std::string r = date.substr(0, 8) + code.substr(0, 2);
  auto u = static_cast<std::uint64_t>(amount);
  for (int i = 0; i < 8; ++i) r.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
  std::string n = note.substr(0, 40);
  n.resize(40, ' ');
  return r + n;
}

// Settings without a passcode, reminders never shown, currency "$" and the
// built-in colours: the main screen comes at once.
std::string SettingsBytes() {
  std::string b(640, '\0');
  std::string name = "Tester";
  name.resize(28, ' ');
  b.replace(0, 28, name);
  b.replace(33, 30, std::string(30, ' '));
  b.replace(63, 30, std::string(30, ' '));
  b[94] = '$';
  for (std::size_t i = 0; i < 16; ++i)
    b[96 + 2 * i] = static_cast<char>(test::kDocumentedDefaultColors[i]);
  b[628] = 1;  // reminders: never
  b.replace(630, 10, "01-01-2000");
  return b;
}

// The program started from a shell in a data directory of its own, which
// prints the program's exit status once it ends.
class ToolsProgram {
 public:
  explicit ToolsProgram(const std::string& ledger = "")
      : session_(TmuxOptions{"/bin/sh", data_.path(), "xterm-256color", 80, 25, {}}) {
    WriteFile(data_.path() / "PERSONAL.DAT", SettingsBytes());
    WriteFile(data_.path() / (ThisYear() + "CWL.DAT"), ledger);
    session_.typeLine(kProgram + "; echo \"exit=$?\"");
  }

  TmuxSession& tmux() { return session_; }

  // Esc alone, then Enter on the quit box.
  void quit() {
    session_.sendKey("Escape");
    ASSERT_TRUE(session_.waitForText("Really Quit (Y/n)"));
    session_.sendKey("Enter");
    EXPECT_TRUE(session_.waitForText("exit=0"));
  }

 private:
  TempDir data_{"coinspring-tools"};
  TmuxSession session_;
};

// The text of cells from..from+width-1 of a row (1-based columns).
std::string Cells(TmuxSession& t, int row, int from, int width) {
  std::string out;
  for (int c = from; c < from + width; ++c) {
    std::string ch = t.cellAt(row, c).text;
    out += ch.empty() ? " " : ch;
  }
  return out;
}

TEST(Tools, SpaceOpensTheCalculatorAndTenByThreeIsThreePointThreeThree) {
  COINSPRING_REQUIRE_TMUX();
  ToolsProgram p;
  TmuxSession& t = p.tmux();
  ASSERT_TRUE(t.waitForText("records for all categories"));
  t.sendKey("Space");
  ASSERT_TRUE(t.waitForText("QuickSum"));
  EXPECT_EQ(Cells(t, 2, 64, 12), "  QuickSum  ");
  t.type("10");
  t.sendKey("Enter");
  ASSERT_TRUE(t.waitForText("(DN Arrow)"));
  t.sendKeys({"Down", "Down", "Down"});
  ASSERT_TRUE(t.waitUntil([&] { return Cells(t, 4, 63, 1) == "/"; }, "the operator /"));
  t.sendKey("Enter");
  t.type("3");
  t.sendKey("Enter");
  ASSERT_TRUE(t.waitForText("Again? (y/N)"));
  EXPECT_EQ(Cells(t, 3, 65, 12), "       10.00");
  EXPECT_EQ(Cells(t, 4, 63, 14), "/         3.00");
  EXPECT_EQ(Cells(t, 5, 63, 14), "=         3.33");
  t.sendKey("n");
  ASSERT_TRUE(t.waitForTextGone("QuickSum"));
  ASSERT_TRUE(t.waitForText("records for all categories"));
  p.quit();
}

TEST(Tools, F6FindsANoteAndShowsItOnACard) {
  COINSPRING_REQUIRE_TMUX();
  const std::string yy = ThisYear().substr(2, 2);
  ToolsProgram p(LedgerRecordBytes("03-09-" + yy, "HO", -9500000, "PAID RENT") +
                 LedgerRecordBytes("03-08-" + yy, "FA", -120000, "Parent meeting") +
                 LedgerRecordBytes("03-07-" + yy, "TR", 455000, "RENTAL CAR"));
  TmuxSession& t = p.tmux();
  ASSERT_TRUE(t.waitForText("records for all categories"));
  t.sendKey("F6");
  ASSERT_TRUE(t.waitForText("Find what?:"));
  t.type("rent");
  t.sendKey("Enter");
  ASSERT_TRUE(t.waitForText("Searching For -> RENT : Looking at record:  1  of  3"));
  EXPECT_EQ(Cells(t, 9, 19, 8), "03-09-" + yy);
  EXPECT_EQ(Cells(t, 11, 19, 15), "$        950.00");
  EXPECT_EQ(Cells(t, 12, 19, 9), "PAID RENT");
  // Enter: the next hit is the third entry.
  t.sendKey("Enter");
  ASSERT_TRUE(t.waitForText("Looking at record:  3  of  3"));
  EXPECT_EQ(Cells(t, 12, 19, 10), "RENTAL CAR");
  // Esc ends the search; the main screen is back.
  t.sendKey("Escape");
  ASSERT_TRUE(t.waitForText("records for all categories"));
  EXPECT_EQ(t.screen().find("Looking at record"), std::string::npos);
  p.quit();
}

}  // namespace
}  // namespace coinspring::e2e
