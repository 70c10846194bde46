// The installed coinspring(1) against the program: every key that the main
// screen's function bars offer has an entry among that screen's keys, and
// every environment variable that the program's sources read is described.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/main_screen.h"
#include "support/file_bytes.h"
#include "support/test_session.h"

namespace coinspring::test {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string Lower(std::string text) {
  for (char& ch : text)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  return text;
}

// The lines of the page from the request `heading` (".SS Main screen") up
// to the next heading of that level or above.
std::vector<std::string> Section(const std::vector<std::string>& page, const std::string& heading) {
  std::vector<std::string> lines;
  bool in = false;
  for (const std::string& line : page) {
    const bool isHeading = line.rfind(".SH", 0) == 0 || line.rfind(".SS", 0) == 0;
    if (in && isHeading && (heading.rfind(".SS", 0) == 0 || line.rfind(".SH", 0) == 0)) break;
    if (line == heading) in = true;
    if (in) lines.push_back(line);
  }
  return lines;
}

// The words of the tags of a section's .TP entries (the line after each
// .TP), in lower case: ".BR PgDn \", \" PgUp" gives pgdn and pgup.
std::set<std::string> TagWords(const std::vector<std::string>& section) {
  std::set<std::string> words;
  for (std::size_t i = 0; i + 1 < section.size(); ++i) {
    if (section[i] != ".TP") continue;
    std::string tag = section[i + 1];
    if (!tag.empty() && tag[0] == '.') tag = tag.substr(std::min(tag.find(' '), tag.size()));
    static const std::regex word("[A-Za-z0-9]+");
    for (std::sregex_iterator it(tag.begin(), tag.end(), word), end; it != end; ++it)
      words.insert(Lower(it->str()));
  }
  return words;
}

const std::vector<std::string>& ManualPage() {
  static const std::vector<std::string> page =
      Lines(ReadText(fs::path(COINSPRING_MAN_DIR) / "coinspring.1"));
  return page;
}

// The keys a bar on row 1 names: each <KEY> of its legend, in lower case,
// and the arrow keys of its indicators (codes 27, 18 and 26).
std::set<std::string> KeysOfBar(const std::string& bar) {
  std::set<std::string> keys;
  static const std::regex named("<([A-Za-z0-9]+)>");
  for (std::sregex_iterator it(bar.begin(), bar.end(), named), end; it != end; ++it)
    keys.insert(Lower((*it)[1].str()));
  if (bar.find('\x1B') != std::string::npos) keys.insert("left");
  if (bar.find('\x12') != std::string::npos) keys.insert("up"), keys.insert("down");
  if (bar.find('\x1A') != std::string::npos) keys.insert("right");
  return keys;
}

// The bar for a message, its line-drawing and arrow characters as "?".
std::string Printable(std::string bar) {
  for (char& ch : bar)
    if (ch < ' ' || ch > '~') ch = '?';
  return bar;
}

class ManualTest : public SessionTest {};

TEST_F(ManualTest, EveryKeyOfTheMainScreensBarsHasAnEntry) {
  const std::set<std::string> described = TagWords(Section(ManualPage(), ".SS Main screen"));
  std::set<std::string> offered;
  for (bool optionsBar : {false, true}) {
    PaintMainScreen(session, LoadMainScreen(session), optionsBar);
    const std::string bar = console.text(1);
    const std::set<std::string> keys = KeysOfBar(bar);
    EXPECT_GE(keys.size(), 5u) << "no keys read from the bar: " << Printable(bar);
    for (const std::string& key : keys) {
      EXPECT_TRUE(described.count(key)) << "the key " << key << " of the bar \"" << Printable(bar)
                                        << "\" has no entry under Main screen";
      offered.insert(key);
    }
  }
  // The two bars together offer more than either alone.
  EXPECT_GE(offered.size(), 15u);
}

// Reads the sources as they are, so that a variable the program starts to
// read needs its description before the suite passes. cwl's own variables
// (src/batch) belong to cwl(1).
TEST(ManualPageTest, EveryEnvironmentVariableTheProgramReadsIsDescribed) {
  const fs::path src = fs::path(COINSPRING_SOURCE_DIR) / "src";
  ASSERT_TRUE(fs::is_directory(src)) << src;
  // getenv("NAME"), the environment lookup env("NAME"), and names of the
  // program's own variables spelled out; one that ends in "_" is the
  // beginning of a family (COINSPRING_DRIVE_A to _Z).
  static const std::regex read(R"re((?:\bgetenv|\benv)\(\s*"([A-Za-z_][A-Za-z0-9_]*)")re");
  static const std::regex own(R"re("(COINSPRING_[A-Z0-9_]+)")re");
  std::set<std::string> names;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(src)) {
    const fs::path& file = entry.path();
    if (file.extension() != ".cpp" && file.extension() != ".h") continue;
    if (file.lexically_relative(src).begin()->string() == "batch") continue;
    const std::string text = ReadText(file);
    for (const std::regex* pattern : {&read, &own})
      for (std::sregex_iterator it(text.begin(), text.end(), *pattern), end; it != end; ++it)
        names.insert((*it)[1].str());
  }
  ASSERT_GE(names.size(), 5u) << "the scan found hardly any variable";

  std::string environment;
  for (const std::string& line : Section(ManualPage(), ".SH ENVIRONMENT"))
    environment += line + "\n";
  ASSERT_FALSE(environment.empty()) << "coinspring(1) has no ENVIRONMENT section";
  for (const std::string& name : names) {
    const std::regex mentioned("\\b" + name + (name.back() == '_' ? "[A-Z0-9]" : "\\b"));
    EXPECT_TRUE(std::regex_search(environment, mentioned))
        << name << " is read by the program but not described under ENVIRONMENT";
  }
}

// The sections a reader looks for are there, in the order of manual pages.
TEST(ManualPageTest, TheSectionsComeInOrder) {
  std::vector<std::string> sections;
  for (const std::string& line : ManualPage())
    if (line.rfind(".SH ", 0) == 0) sections.push_back(line.substr(4));
  const std::vector<std::string> expected = {"NAME",    "SYNOPSIS",    "DESCRIPTION", "OPTIONS",
                                             "KEYS",    "ENVIRONMENT", "FILES",       "EXIT STATUS",
                                             "VERSION", "SEE ALSO"};
  EXPECT_EQ(sections, expected);
}

}  // namespace
}  // namespace coinspring::test
