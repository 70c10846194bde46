/*
 * Builds the fixed-layout data files a test needs, starts the program from a shell in a tmux pane
 * and judges how it left that shell. Files must be written before start(), since the program finds
 * them in the pane's working directory. The run counter ties each start to its closing report, so
 * expectShellUsable() speaks of the latest start alone.
 */
#include "e2e/program_harness.h"

#include <cstdio>
#include <ctime>
#include <fstream>

#include "support/built_in_colors.h"
#include "support/temp_dir.h"

namespace coinspring::e2e {

std::string ThisYear() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  // tm_year counts from 1900 and tm_mon from 0; the local time zone decides the day.
  localtime_r(&now, &local);
  return std::to_string(local.tm_year + 1900);
}

std::string TodayInLedger() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  // The remainders hold each field to two digits: a tm_year of 125 gives "25".
  std::snprintf(text, sizeof text, "%02d-%02d-%02d", (local.tm_mon + 1) % 100, local.tm_mday % 100,
                local.tm_year % 100);
  return text;
}

std::string LedgerBytes(const std::string& date, const std::string& code, std::int64_t amount,
                        const std::string& note) {
  // Only the note is padded; a date under 8 characters or a code under 2 would shift every later
  // field.
  std::string r = date.substr(0, 8) + code.substr(0, 2);
  // Unsigned, so the shifts yield the two's complement bytes: -10000 becomes F0 D8, then six FF.
  auto u = static_cast<std::uint64_t>(amount);
  for (int i = 0; i < 8; ++i) r.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
  std::string n = note.substr(0, 40);
  n.resize(40, ' ');
  return r + n;
}

void WriteFile(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary);
  // The stream closes on return, so the bytes are written out before a program is started on them.
  out << bytes;
}

test::RunResult CwlOn(const std::filesystem::path& data, std::vector<std::string> args,
                      const std::string& input) {
  args.insert(args.end(), {"--data-dir", data.string()});
  const test::TempDir scratch;
  test::RunOptions options;
  options.input = input;
  options.errorIntoOutput = true;
  return test::RunProgram(CWL_BINARY, args, scratch.path(), options);
}

// The session takes data_.path(), so data_ must stay declared before session_.
Program::Program(std::string term, std::string args,
                 std::vector<std::pair<std::string, std::string>> environment)
    : session_(
          TmuxOptions{"/bin/sh", data_.path(), std::move(term), 80, 25, std::move(environment)}) {
  args_ = std::move(args);
}

void Program::start() {
  const std::string tag = "run " + std::to_string(++runs_);
  // S=$? must directly follow the program, as the stty test overwrites $?. The echoed command line
  // shows "status=$S" unexpanded, so a wait for "status=0" matches only the report.
  session_.typeLine("B=$(stty -g); " + kProgram + (args_.empty() ? "" : " " + args_) +
                    "; S=$?; [ \"$(stty -g)\" = \"$B\" ] && echo \"" + tag +
                    " tty=same status=$S\" || echo \"" + tag + " tty=changed status=$S\"");
}

void Program::writeSettings(std::int16_t passcode, std::int16_t mode) {
  std::string b(640, '\0');
  std::string name = "Tester";
  name.resize(28, ' ');
  b.replace(0, 28, name);
  // Low byte first: 4321 (0x10E1) is stored as E1 10.
  b[31] = static_cast<char>(passcode & 0xFF);
  b[32] = static_cast<char>((passcode >> 8) & 0xFF);
  b.replace(33, 30, std::string(30, ' '));
  b.replace(63, 30, std::string(30, ' '));
  b[94] = '$';
  // Every second byte from 96 to 126; those between stay zero.
  for (std::size_t i = 0; i < 16; ++i) b[96 + 2 * i] = static_cast<char>(test::kBuiltInColors[i]);
  b[628] = static_cast<char>(mode);
  b.replace(630, 10, "01-01-2000");
  WriteFile(data_.path() / "PERSONAL.DAT", b);
}

TmuxSession& Program::launch(std::int16_t passcode) {
  writeSettings(passcode, 1);
  start();
  return session_;
}

void Program::quit() {
  session_.sendKey("Escape");
  // A failed ASSERT leaves only this function; the calling test runs on.
  ASSERT_TRUE(session_.waitForText("Really Quit (Y/n)"));
  session_.sendKey("Enter");
  expectShellUsable("0");
}

void Program::expectShellUsable(const std::string& status) {
  const std::string run = std::to_string(runs_);
  EXPECT_TRUE(session_.waitForText("run " + run + " tty=same status=" + status));
  EXPECT_EQ(session_.format("#{alternate_on}"), "0");
  // The quotes keep the typed line from matching "typedback"; only the shell's output does.
  session_.typeLine("echo typed''back" + run);
  EXPECT_TRUE(session_.waitForText("\ntypedback" + run));
}

void FullYearReportIntoFile(TmuxSession& t, const std::string& file) {
  t.sendKey("F4");
  ASSERT_TRUE(t.waitForText("(A)ll categories, or (S)elect ?"));
  t.sendKey("a");
  ASSERT_TRUE(t.waitForText("Begin with month number"));
  t.typeLine("1");
  ASSERT_TRUE(t.waitForText("...through month number"));
  t.typeLine("12");
  ASSERT_TRUE(t.waitForText("(S)ummary or (F)ull report ?"));
  t.sendKey("f");
  ASSERT_TRUE(t.waitForText("Display on SCREEN"));
  // Four steps down the list of outputs reach the file choice.
  for (int i = 0; i < 4; ++i) t.sendKey("Down");
  t.sendKey("Enter");
  t.typeLine(file);
  ASSERT_TRUE(t.waitForText("Add one-line note to top of report? (y/N)"));
  t.sendKey("n");
  ASSERT_TRUE(t.waitForTextGone("Add one-line note"));
  ASSERT_TRUE(t.waitForText("records for all categories"));
}

std::string Cells(TmuxSession& t, int row, int from, int width) {
  std::string out;
  for (int c = from; c < from + width; ++c) {
    std::string ch = t.cellAt(row, c).text;
    // An empty cell counts as a blank, keeping later columns in place.
    out += ch.empty() ? " " : ch;
  }
  return out;
}

}  // namespace coinspring::e2e
