// Help and macros in the real program under tmux: F1 and M show the manual
// that came with the program (from the build's folder, and from an
// installation made with cmake --install), and F3 plays a macro file of the
// data directory into the ledger.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "e2e/program_harness.h"
#include "e2e/tmux_session.h"

namespace coinspring::e2e {
namespace {

namespace fs = std::filesystem;

// On the main screen: F1, then M shows the manual's first lines; Esc goes
// back to the help page, Esc again to the main screen.
void ReadTheManual(TmuxSession& t) {
  ASSERT_TRUE(t.waitForText("records for all categories"));
  t.sendKey("F1");
  ASSERT_TRUE(t.waitForText("General Help  (PRESS M *NOW* TO READ MANUAL)"));
  EXPECT_TRUE(t.waitForText(" Navigation "));
  EXPECT_EQ(Cells(t, 4, 6, 54), "Select items on screen by pointing with this cursor ►.");
  t.sendKey("m");
  ASSERT_TRUE(t.waitForText("FILE BROWSER"));
  EXPECT_EQ(t.line(1).substr(0, 24), "COINSPRING 1.4(E) MANUAL");
  EXPECT_EQ(t.line(4),
            "Coinspring keeps your personal cash flow: every expense and every income is");
  EXPECT_TRUE(t.waitForText("CONTENTS"));
  t.sendKey("Escape");
  ASSERT_TRUE(t.waitForText("General Help"));
  EXPECT_TRUE(t.waitForText("PLEASE READ THE MANUAL FOR ADDITIONAL INFORMATION!"));
  t.sendKey("Escape");
  ASSERT_TRUE(t.waitForText("records for all categories"));
  EXPECT_TRUE(t.waitForTextGone("General Help"));
}

TEST(HelpAndMacros, F1ThenMShowsTheManualOfTheBuild) {
  COINSPRING_REQUIRE_TMUX();
  Program p;  // a data directory without a manual of its own
  TmuxSession& t = p.launch();
  ReadTheManual(t);
  p.quit();
}

TEST(HelpAndMacros, AnInstalledProgramFindsItsManual) {
  COINSPRING_REQUIRE_TMUX();
  if (std::system("command -v cmake >/dev/null 2>&1") != 0) GTEST_SKIP() << "cmake is missing";
  TempDir prefix("coinspring-prefix");
  const fs::path build = fs::path(kProgram).parent_path();
  const std::string install = "cmake --install '" + build.string() + "' --prefix '" +
                              prefix.path().string() + "' >/dev/null 2>&1";
  ASSERT_EQ(std::system(install.c_str()), 0) << install;
  const fs::path program = prefix.path() / "bin" / "coinspring";
  ASSERT_TRUE(fs::exists(program));
  for (const char* name : {"cwl.man", "aboutcwl.txt", "template.mcr"})
    EXPECT_EQ(ReadText(prefix.path() / "share" / "coinspring" / name),
              ReadText(build / "share" / "coinspring" / name))
        << name;

  Program p;
  p.writeSettings(0, 1);
  TmuxSession& t = p.tmux();
  t.typeLine("'" + program.string() + "'; echo \"installed status=$?\"");
  ReadTheManual(t);
  t.sendKey("Escape");
  ASSERT_TRUE(t.waitForText("Really Quit (Y/n)"));
  t.sendKey("Enter");
  EXPECT_TRUE(t.waitForText("installed status=0"));
}

TEST(HelpAndMacros, F3PlaysAMacroOfTheDataDirectory) {
  COINSPRING_REQUIRE_TMUX();
  Program p;
  // Written by a modern editor: LF line ends, in UTF-8.
  WriteFile(p.data() / "Rent.mcr",
            "' the first of the month\n"
            "RE\n-850\nRent for the flat\n\n"
            "sa\n2400.00\nSalary \xE2\x80\x93 March\n");
  TmuxSession& t = p.launch();
  ASSERT_TRUE(t.waitForText("records for all categories"));
  t.sendKey("F3");
  ASSERT_TRUE(t.waitForText(" Coinspring Macro Menu "));
  EXPECT_TRUE(t.waitForText("Make New Macro"));
  t.sendKey("Enter");
  ASSERT_TRUE(t.waitForText("Macro Name? standard.mcr"));
  for (int i = 0; i < 8; ++i) t.sendKey("DC");
  t.type("rent");
  ASSERT_TRUE(t.waitForText("Macro Name? rent    .mcr"));
  t.sendKey("Enter");
  ASSERT_TRUE(t.waitForText("Date?"));
  t.type("0401");
  const std::string yy = ThisYear().substr(2);
  ASSERT_TRUE(t.waitForText("04-01-" + yy));
  t.sendKey("Enter");
  ASSERT_TRUE(t.waitForText("Continue? (Y/n)"));
  t.sendKey("Enter");

  // Back on the main screen with both entries, the salary first (SA > RE).
  ASSERT_TRUE(t.waitForText(" 2  " + ThisYear() + " records for all categories", 10s));
  EXPECT_TRUE(t.waitForText("04-01-" + yy + " $      2,400.00  SA  Salary ? March"));
  EXPECT_TRUE(t.waitForText("04-01-" + yy + " $        850.00  RE  Rent for the flat"));
  EXPECT_EQ(ReadText(p.data() / (ThisYear() + "CWL.DAT")),
            LedgerBytes("04-01-" + yy, "SA", 2400LL * 10000, "Salary ? March") +
                LedgerBytes("04-01-" + yy, "RE", -850LL * 10000, "Rent for the flat"));
  EXPECT_FALSE(fs::exists(p.data() / "tempmac.$$$"));
  p.quit();
}

}  // namespace
}  // namespace coinspring::e2e
