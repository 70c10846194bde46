// The patterns of a rules file: case-insensitive over UTF-8 as hledger
// matches them, linear in the text whatever their shape, and a pattern
// that cannot be read named with its file and line.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "import/csv_rules.h"
#include "support/temp_dir.h"

namespace coinspring::test {
namespace {

CsvRules RulesOf(const std::string& text, std::vector<StatementProblem>& problems,
                 const std::filesystem::path& baseDir = ".") {
  return CsvRules::Parse(SystemFileOps(), text, "bank.rules", baseDir, problems);
}

// Whether `pattern` matches the whole record `text`, and whether it matches
// the payee field holding `text`.
struct Matched {
  bool record = false, field = false;
};
Matched Match(const std::string& pattern, const std::string& text) {
  std::vector<StatementProblem> problems;
  const CsvRules rules = RulesOf(
      "fields date, payee, amount\n"
      "if " +
          pattern +
          "\n account2 whole\n"
          "if %payee " +
          pattern + "\n description field\n",
      problems);
  EXPECT_TRUE(problems.empty()) << pattern << ": " << problems[0].reason;
  const CsvRules::Outcome o = rules.Apply({"2024-01-01", text, "1"}, {}, text);
  return {o.get("account2") == "whole", o.get("description") == "field"};
}

TEST(RulesPatterns, MatchCaseInsensitivelyAnywhereUnlessAnchored) {
  struct Case {
    const char* pattern;
    const char* text;
    bool record, field;  // a field is matched with the blanks around it taken off
  } cases[] = {
      {"tesco", "TESCO EXPRESS", true, true},
      {"TESCO", "my tesco", true, true},
      {"^tesco", "my tesco", false, false},
      {"^tesco", " Tesco", false, true},
      {"tesco$", "Tesco ", false, true},
      {"^tesco$", "tesco", true, true},
      {"tes|lidl", "LIDL gmbh", true, true},
      {"^tes|lidl$", "my lidl", true, true},
      {"^tes|lidl$", "lidl gmbh", false, false},
      {"a||b", "", true, true},  // an empty alternative matches everywhere
      {"\\$5", "$5 off", true, true},
      {"\\$5", "5 off", false, false},
      {"pay.al", "PayPal x", true, true},
      {"^pay.al$", "PayPal x", false, false},
      {"(lidl)", "lidl", true, true},
      {"[0-9]+", "tes", false, false},
      {"[[:digit:]]{3}", "card 123", true, true},
      {"^$", "", true, true},
      {"^$", "a", false, false},
      {"x*", "a", true, true},
      {"Big Grocer", "big grocer", true, true},
      {"Big Grocer", "Big  Grocer", false, false},
      {"rent$|^salary", "salary march", true, true},
      {"rent$|^salary", "flat rent", true, true},
      {"\\bkiosk\\b", "the KIOSK 4", true, true},
      {"\\bkiosk\\b", "kiosks", false, false},
      {"^\\w+\\s\\d+$", "Shop 12", true, true},
      {"tesco", "line\nbreak tesco", true, true},
      {"^break", "line\nbreak", false, false},  // ^ is the text's start only
  };
  for (const Case& c : cases) {
    const Matched m = Match(c.pattern, c.text);
    EXPECT_EQ(m.record, c.record) << "/" << c.pattern << "/ on \"" << c.text << "\"";
    EXPECT_EQ(m.field, c.field) << "%payee /" << c.pattern << "/ on \"" << c.text << "\"";
  }
}

// Letters beyond ASCII fold their case too, as hledger's matching does.
TEST(RulesPatterns, LettersBeyondAsciiMatchInEitherCase) {
  struct Case {
    const char* pattern;
    const char* text;
    bool matched;
  } cases[] = {
      {"caf\xC3\xA9", "CAF\xC3\x89 DU COIN", true},  // café, CAFÉ
      {"CAF\xC3\x89", "caf\xC3\xA9 au lait", true},  // CAFÉ, café
      {"^M\xC3\x9C"
       "LLER$",
       "m\xC3\xBCller", true},  // MÜLLER, müller
      {"\xC5\xBC"
       "abka",
       "\xC5\xBB"
       "ABKA SP. Z O.O.",
       true},  // żabka, ŻABKA
      {"\xCE\xB1\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1", "\xCE\x91\xCE\x98\xCE\x89\xCE\x9D\xCE\x91",
       true},                                  // αθήνα, ΑΘΉΝΑ
      {"caf\xC3\xA9", "CAFE DU COIN", false},  // no accent: another letter
      {"caf.$", "CAF\xC3\x89", true},          // . is one letter, not a byte
      {"^caf..$", "CAF\xC3\x89", false},
  };
  for (const Case& c : cases) {
    const Matched m = Match(c.pattern, c.text);
    EXPECT_EQ(m.record, c.matched) << "/" << c.pattern << "/ on \"" << c.text << "\"";
    EXPECT_EQ(m.field, c.matched) << "%payee /" << c.pattern << "/ on \"" << c.text << "\"";
  }
}

// Patterns that make a backtracking matcher take exponential time, or
// recurse once per character, finish here (the test's timeout catches a
// hang) and give the right answer.
TEST(RulesPatterns, PatternsTakeTimeLinearInTheTextWithoutRecursion) {
  const std::string card = "KARTENZAHLUNG REWE MARKT GMBH SAGT DANKE 46131490 BERLIN";
  EXPECT_TRUE(Match("^(\\w+\\s?)*$", card).record);
  // One character the group cannot take, at the end: every way of
  // splitting the words is tried by a backtracking matcher.
  EXPECT_FALSE(Match("^(\\w+\\s?)*$", card + " //").record);
  EXPECT_FALSE(Match("^(a|aa)*$", std::string(200, 'a') + "b").field);

  // A field of 50 KB, the words at its two ends.
  const std::string filler(50 * 1024, 'x');
  const Matched both = Match("amazon.*prime", "Amazon " + filler + " PRIME");
  EXPECT_TRUE(both.record);
  EXPECT_TRUE(both.field);
  const Matched one = Match("amazon.*prime", "Amazon " + filler + " prim");
  EXPECT_FALSE(one.record);
  EXPECT_FALSE(one.field);
  EXPECT_TRUE(Match("(x|xx)+y", filler + "y").record);
}

// A pattern that cannot be read is a problem of its file and line, with
// the reason; the block it heads matches nothing and the rest still works.
TEST(RulesPatterns, UnreadablePatternsAreNamedWithTheirFileAndLine) {
  TempDir dir;
  std::ofstream(dir.path() / "more.rules") << "# included\nif [a-\n account2 x\n";
  std::vector<StatementProblem> problems;
  const CsvRules rules = RulesOf(
      "fields date, payee, amount\n"
      "if (lidl\n account2 a\n"
      "if lidl)\n account2 b\n"
      "if a{2000}\n account2 c\n"
      "if caf\xE9\n account2 d\n"
      "if \\\n account2 e\n"
      "include more.rules\n"
      "if lidl\n account2 f\n",
      problems, dir.path());
  struct Expected {
    std::string file;
    int line;
    std::string reason;
  } expected[] = {
      {"bank.rules", 2, "the pattern \"(lidl\" is not a regular expression (a ( without its ))"},
      {"bank.rules", 4, "the pattern \"lidl)\" is not a regular expression (a ) without its ()"},
      {"bank.rules", 6,
       "the pattern \"a{2000}\" is not a regular expression (a repetition count too large)"},
      {"bank.rules", 8,
       "the pattern \"caf\\xE9\" is not a regular expression (bytes that are not UTF-8)"},
      {"bank.rules", 10, "the pattern \"\\\" is not a regular expression (a \\ at the end)"},
      {(dir.path() / "more.rules").string(), 2,
       "the pattern \"[a-\" is not a regular expression (a [ without its ])"},
  };
  ASSERT_EQ(problems.size(), std::size(expected));
  for (std::size_t i = 0; i < problems.size(); ++i) {
    EXPECT_EQ(problems[i].file, expected[i].file) << i;
    EXPECT_EQ(problems[i].line, expected[i].line) << i;
    EXPECT_EQ(problems[i].reason, expected[i].reason) << i;
  }
  const CsvRules::Outcome o =
      rules.Apply({"2024-01-01", "(lidl) a{2000}", "1"}, {}, "2024-01-01,(lidl) a{2000},1");
  EXPECT_EQ(o.get("account2"), "f");
}

}  // namespace
}  // namespace coinspring::test
