// The note search in the real program under tmux compares the code page's
// letters without case, as it does A-Z: "ärzt" typed finds "Ärztin", in code
// page 437 and in 858.
#include <string>
#include <utility>
#include <vector>

#include "e2e/program_harness.h"
#include "e2e/tmux_session.h"

namespace coinspring::e2e {
namespace {

// F6 and `typed`: the card shows `found` and the status line the text in
// capitals; Escape goes back to the list.
void SearchFinds(TmuxSession& t, const std::string& typed, const std::string& capitals,
                 const std::string& found) {
  t.sendKey("F6");
  ASSERT_TRUE(t.waitForText("Find what?"));
  t.typeLine(typed);
  ASSERT_TRUE(t.waitForText("Searching For -> " + capitals));
  ASSERT_TRUE(t.waitForText(found));
  // On the card's note row: one cell a character.
  int cells = 0;
  for (char ch : found) cells += (static_cast<unsigned char>(ch) & 0xC0) != 0x80 ? 1 : 0;
  EXPECT_EQ(Cells(t, 12, 19, cells), found);
  t.sendKey("Escape");
  ASSERT_TRUE(t.waitForText("records for all categories"));
}

TEST(NoteSearchLetters, AerztFindsAerztinInCodePages437And858) {
  COINSPRING_REQUIRE_TMUX();
  for (const char* page : {"437", "858"}) {
    SCOPED_TRACE(page);
    Program p("xterm-256color", "", {{"COINSPRING_CODEPAGE", page}});
    const std::string year = ThisYear();
    const std::string yy = year.substr(2);
    WriteFile(p.data() / (year + "CATS.DAT"), "HEHealth          ");
    // Ä is byte 0x8E in both code pages; ø is 0x9B in 858 (the cent sign
    // in 437).
    WriteFile(p.data() / (year + "CWL.DAT"),
              LedgerBytes("03-02-" + yy, "HE", -4000, "Zahnarzt") +
                  LedgerBytes("03-01-" + yy, "HE", -6000, "Termin \x8Erztin") +
                  LedgerBytes("02-01-" + yy, "HE", -500, "\x9Bl"));
    TmuxSession& t = p.launch();
    ASSERT_TRUE(t.waitForText(" 3  " + year + " records for all categories"));
    ASSERT_NO_FATAL_FAILURE(SearchFinds(t, "ärzt", "ÄRZT", "Termin Ärztin"));
    if (std::string(page) == "858") {
      ASSERT_NO_FATAL_FAILURE(SearchFinds(t, "ØL", "ØL", "øl"));
    }
    p.quit();
  }
}

}  // namespace
}  // namespace coinspring::e2e
