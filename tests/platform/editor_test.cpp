/*
 * Checks how an editor command is chosen, quoted and turned into one shell command line. The
 * quoting and the finished lines are run by a real shell, because comparing strings alone would
 * not show how the shell splits and expands them. For the finished lines a small script plays the
 * editor and records its directory and arguments in files, which the tests read afterwards.
 */
#include "platform/editor.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "support/file_bytes.h"
#include "support/temp_dir.h"

namespace coinspring {
namespace {

using test::TempDir;

// Runs a command line through /bin/sh and returns what it printed.
std::string Shell(const std::string& command) {
  FILE* pipe = ::popen(command.c_str(), "r");
  // The text is returned in place of output, so a caller's comparison fails with the cause in its
  // message.
  if (pipe == nullptr) return "popen failed";
  std::string out;
  char buffer[256];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  ::pclose(pipe);
  return out;
}

std::string Text(const std::filesystem::path& file) {
  const std::vector<std::uint8_t> bytes = test::ReadBytes(file);
  return std::string(bytes.begin(), bytes.end());
}

TEST(Editor, QuotedNamesReachTheCommandUnchanged) {
  for (const std::string name :
       {"plain.txt", "with blanks.txt", "it's.txt", "\"double\".txt", "$HOME", "a`id`b",
        "x;rm -rf y", "$(echo no)", "back\\slash", "tab\there", "new\nline", "*", "", "'''"}) {
    // The format without a newline makes the output exactly the argument, so the name with a
    // newline inside and the empty name compare correctly too.
    EXPECT_EQ(Shell("printf '%s' " + ShellQuote(name)), name) << name;
  }
  // A single quote can't be escaped inside single quotes: the quoted part is closed, an escaped
  // quote is added and a new quoted part is opened.
  EXPECT_EQ(ShellQuote("it's"), "'it'\\''s'");
}

TEST(Editor, TheDefaultCommand) {
  EXPECT_TRUE(IsDefaultEditorCommand("EDIT"));
  EXPECT_TRUE(IsDefaultEditorCommand("  EDIT "));
  EXPECT_FALSE(IsDefaultEditorCommand("edit"));
  // An argument makes it a command of its own, so it no longer stands for the user's editor.
  EXPECT_FALSE(IsDefaultEditorCommand("EDIT /B"));
  EXPECT_FALSE(IsDefaultEditorCommand("nano"));
}

TEST(Editor, EditStartsTheUsersEditor) {
  TempDir dir;
  const auto bin = dir / "bin";
  std::filesystem::create_directory(bin);
  // The first entry does not exist, so the search has to go on past it to reach the test's own
  // directory.
  const std::string path = "/nonexistent:" + bin.string();
  // No `editor` on the path yet.
  EXPECT_EQ(UserEditor(nullptr, nullptr, path.c_str()), "vi");
  EXPECT_EQ(UserEditor(nullptr, nullptr, nullptr), "vi");
  // A file of that name that cannot be run does not count.
  std::ofstream(bin / "editor") << "#!/bin/sh\n";
  ::chmod((bin / "editor").c_str(), 0644);
  EXPECT_EQ(UserEditor(nullptr, nullptr, path.c_str()), "vi");
  ::chmod((bin / "editor").c_str(), 0755);
  EXPECT_EQ(UserEditor(nullptr, nullptr, path.c_str()), "editor");
  // EDITOR before that, VISUAL before EDITOR; blank values are unset ones.
  EXPECT_EQ(UserEditor(nullptr, "nano", path.c_str()), "nano");
  EXPECT_EQ(UserEditor("", "nano", path.c_str()), "nano");
  // Blanks alone count as unset for both variables, which leads on to the editor found on the
  // path.
  EXPECT_EQ(UserEditor("  ", "  ", path.c_str()), "editor");
  EXPECT_EQ(UserEditor("emacs -nw", "nano", path.c_str()), "emacs -nw");
}

class EditorLine : public ::testing::Test {
 protected:
  EditorLine() {
    std::filesystem::create_directory(data);
    // A stand-in editor: it notes where it runs and the arguments it got.
    std::ofstream(record) << "#!/bin/sh\npwd > '" << (dir / "cwd").string()
                          << "'\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done > '"
                          << (dir / "args").string() << "'\n";
    ::chmod(record.c_str(), 0755);
  }
  // Runs the line as the console would: through /bin/sh, from elsewhere.
  int Run(const std::string& line) {
    // Starting in the root directory makes sure that a correct working directory comes from the
    // line itself and not from the test process.
    const int status = std::system(("cd / && /bin/sh -c " + ShellQuote(line)).c_str());
    // An editor ended by a signal has no exit status; -1 can't be mistaken for one, as those run
    // from 0 to 255.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Must stay the first member: the two paths below are built from it, and members are initialised
  // in the order of their declaration.
  TempDir dir;
  // The blank, the quotes and the dollar sign would each break or change an unquoted path, so
  // every line run from this fixture tests the quoting of the directory too.
  std::filesystem::path data = dir / "data dir 'quoted' $x";
  std::filesystem::path record = dir / "record.sh";
};

TEST_F(EditorLine, RunsInTheDataDirectoryWithTheNameQuoted) {
  const std::string line = EditorCommandLine(record.string(), data, data / "my $HOME 'x'.txt");
  ASSERT_EQ(Run(line), 0) << line;
  EXPECT_EQ(Text(dir / "cwd"), data.string() + "\n");
  // A file inside the data directory is passed by its name alone, relative to the directory the
  // editor runs in, with $HOME not expanded.
  EXPECT_EQ(Text(dir / "args"), "[my $HOME 'x'.txt]");
}

TEST_F(EditorLine, TheCommandIsGivenAsTypedBlanksIncluded) {
  // The command tail is a command line of its own: its words are words.
  ASSERT_EQ(Run(EditorCommandLine(record.string() + " -w  --flag", data, "cwl.man")), 0);
  // Only the file name is quoted. The shell splits the typed command, so the two blanks before
  // --flag separate words and add no empty argument.
  EXPECT_EQ(Text(dir / "args"), "[-w][--flag][cwl.man]");
}

TEST_F(EditorLine, NamesOutsideTheDirectoryStayWholeAndDashesAreNoOptions) {
  const auto outside = dir / "report.txt";
  ASSERT_EQ(Run(EditorCommandLine(record.string(), data, outside)), 0);
  EXPECT_EQ(Text(dir / "args"), "[" + outside.string() + "]");
  ASSERT_EQ(Run(EditorCommandLine(record.string(), data, data / "-rf")), 0);
  // The leading ./ keeps the editor from reading a name that begins with a dash as an option.
  EXPECT_EQ(Text(dir / "args"), "[./-rf]");
}

TEST_F(EditorLine, EditRunsVisual) {
  const char* old = std::getenv("VISUAL");
  const std::string saved = old ? old : "";
  ::setenv("VISUAL", (record.string() + " --visual").c_str(), 1);
  const std::string line = EditorCommandLine("EDIT", data, data / "temp.$$$");
  // VISUAL is put back before the line is run and before an assertion can leave the test. The run
  // thus also shows that the variable was read when the line was built, not when the shell runs
  // it.
  if (old)
    ::setenv("VISUAL", saved.c_str(), 1);
  else
    ::unsetenv("VISUAL");
  ASSERT_EQ(Run(line), 0) << line;
  EXPECT_EQ(Text(dir / "args"), "[--visual][temp.$$$]");
}

TEST_F(EditorLine, AMissingDataDirectoryRunsNoEditor) {
  std::filesystem::remove(data);
  EXPECT_NE(Run(EditorCommandLine(record.string(), data, "x.txt") + " 2>/dev/null"), 0);
  // The script writes this file whenever it runs, so its absence proves that the editor was not
  // started in some other directory.
  EXPECT_FALSE(std::filesystem::exists(dir / "args"));
}

}  // namespace
}  // namespace coinspring
