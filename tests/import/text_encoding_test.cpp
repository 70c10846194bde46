// Statements in another character set than UTF-8: read through the rules'
// encoding (iconv), a byte the set lacks a bad row with its line, an
// unknown set a problem of the rules, and a statement that is not UTF-8
// without one refused once at its first bad line.
#include "import/text_encoding.h"

#include <gtest/gtest.h>

#include <sstream>

#include "import/statement_import.h"
#include "ledger/data_lock.h"
#include "ledger/record_file.h"
#include "support/temp_dir.h"

namespace coinspring::test {
namespace {

TEST(TextEncodingTest, ConvertsEachNamedCharacterSetIntoUtf8) {
  struct Case {
    const char* encoding;
    std::string bytes;
    std::string utf8;
  };
  // Some literals are cut in two because a hex escape takes in every hex digit after it: \xDF
  // followed by e would be read as one escape. The UTF-16 text needs its length of 8, or the
  // string would end at its first zero byte; its byte order mark FF FE is not part of the result.
  const Case cases[] = {
      {"iso-8859-1", "Caf\xE9 M\xFCller\n\xC4pfel", "Café Müller\nÄpfel"},
      {"LATIN1",
       "Stra\xDF"
       "e",
       "Straße"},
      {"windows-1252", "\x80 5,00 \x84quoted\x93", "€ 5,00 „quoted“"},
      {"CP1252", "\x9Aipka", "šipka"},
      {"iso-8859-15", "\xA4 \xBD", "€ œ"},
      {"cp850",
       "\x81"
       "ber",
       "über"},
      {"utf-16",
       std::string("\xFF\xFE"
                   "A\0\xE9\0\n\0",
                   8),
       "Aé\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.encoding);
    // The name check and the conversion have to agree: a set reported as known must also convert.
    ASSERT_TRUE(KnownEncoding(c.encoding));
    const ConvertedText converted = ConvertToUtf8(c.bytes, c.encoding);
    EXPECT_TRUE(converted.faults.empty());
    EXPECT_EQ(converted.text, c.utf8);
  }
}

TEST(TextEncodingTest, KnowsTheNamesIconvKnowsAndNothingOdd) {
  for (const char* name : {"utf-8", "UTF8", "latin1", "ISO-8859-1", "iso8859-15", "Windows-1252",
                           "cp1252", "ascii", "cp437", "macintosh"})
    EXPECT_TRUE(KnownEncoding(name)) << name;
  // "" is the locale's own set to iconv, and a slash adds iconv's options.
  for (const char* name :
       {"", "latin-9000", "windows 1252", "latin1//TRANSLIT", " latin1", "utf-8,latin1"})
    EXPECT_FALSE(KnownEncoding(name)) << name;
  EXPECT_TRUE(NamesUtf8("UTF-8"));
  EXPECT_TRUE(NamesUtf8("utf8"));
  EXPECT_FALSE(NamesUtf8("utf-16"));
}

TEST(TextEncodingTest, AByteTheSetLacksIsToldOncePerLineWithItsLine) {
  // Windows-1252 has no character at 0x81, 0x8D, 0x8F, 0x90 or 0x9D. Lines
  // end LF, CR LF and CR alone, and count as the statement readers count.
  const std::string bytes =
      "a,\x80\n"        // 1
      "b,\x81\r\n"      // 2
      "c,\x8D\x8F\r"    // 3: two on one line, told once
      "d\n"             // 4
      "\n"              // 5
      "e,\x90,\xE9\n";  // 6
  const ConvertedText converted = ConvertToUtf8(bytes, "windows-1252");
  ASSERT_EQ(converted.faults.size(), 3u);
  EXPECT_EQ(converted.faults[0].line, 2);
  EXPECT_EQ(converted.faults[0].bytes, "0x81");
  EXPECT_EQ(converted.faults[1].line, 3);
  EXPECT_EQ(converted.faults[1].bytes, "0x8D");
  EXPECT_EQ(converted.faults[2].line, 6);
  // Conversion goes on past a fault: each bad byte becomes U+FFFD, the line ends stay as they
  // were, and the é after 0x90 still comes out right.
  EXPECT_EQ(converted.text, "a,€\nb,\uFFFD\r\nc,\uFFFD\uFFFD\rd\n\ne,\uFFFD,é\n");
  // A sequence the text ends inside of is told too.
  const ConvertedText cut = ConvertToUtf8(std::string("A\0\n\0\xE9", 5), "utf-16le");
  ASSERT_EQ(cut.faults.size(), 1u);
  EXPECT_EQ(cut.faults[0].line, 2);
  EXPECT_EQ(cut.faults[0].bytes, "0xE9");
}

TEST(TextEncodingTest, FirstNonUtf8LineNamesTheLineOfTheFirstBadByte) {
  struct Case {
    std::string text;
    int line;
  };
  const Case cases[] = {
      {"", 0},
      {"plain\nCafé ☕ €\r\n😀\n", 0},
      {"\xEF\xBB\xBF"
       "date\n",
       0},
      {"ok\nCaf\xE9\nM\xFCller\n", 2},
      {"ok\r\nok\r\n\r\nCaf\xE9", 4},
      {"ok\rok\r\xE9", 3},
      {"ok\n\xC0\xAF overlong\n", 2},
      {"ok\n\xED\xA0\x80 surrogate\n", 2},
      {"ok\nok\n\xE2\x82", 3},  // cut short at the end
  };
  for (const Case& c : cases) EXPECT_EQ(FirstNonUtf8Line(c.text), c.line) << ShownText(c.text);
}

TEST(TextEncodingTest, TheRulesNameTheEncodingOrSayWhyTheyCannot) {
  struct Case {
    const char* line;
    std::optional<std::string> encoding;
    std::string problem;  // empty: none
  };
  // The name is kept as the rules spell it, without the blanks around it. An unknown or absent
  // name leaves the encoding unset and adds one problem.
  const Case cases[] = {
      {"encoding windows-1252", "windows-1252", ""},
      {"encoding  ISO-8859-1 ", "ISO-8859-1", ""},
      {"encoding utf-8", "utf-8", ""},
      {"encoding klingon-1", std::nullopt, "unknown encoding \"klingon-1\""},
      {"encoding", std::nullopt, "encoding takes the name of a character set, e.g. windows-1252"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::vector<StatementProblem> problems;
    const CsvRules rules = CsvRules::Parse(
        SystemFileOps(), std::string("fields date,description,amount\n") + c.line + "\n",
        "bank.rules", ".", problems);
    EXPECT_EQ(rules.encoding(), c.encoding);
    if (c.problem.empty()) {
      // The message is evaluated only when the check fails, so problems[0] exists whenever it is
      // read.
      EXPECT_TRUE(problems.empty()) << problems[0].reason;
    } else {
      ASSERT_EQ(problems.size(), 1u);
      EXPECT_EQ(problems[0].file, "bank.rules");
      EXPECT_EQ(problems[0].line, 2);
      EXPECT_EQ(problems[0].reason, c.problem);
    }
  }
}

// The import of statements that are not UTF-8.
class ImportEncodingTest : public ::testing::Test {
 protected:
  ImportEncodingTest() {
    ReplaceCategories(SystemFileOps(), dir / "2026CATS.DAT",
                      std::vector<CategoryRecord>{{"FO", "Food"}}, "t.$$$");
    // The import is handed this lock, so it has to be taken before a test calls Import.
    lock = DataDirectoryLock::Acquire(SystemFileOps(), dir.path());
    // Two months of a German bank's export as many banks still write it:
    // Windows-1252, which is Latin-1 with € at 0x80.
    Write("bank.csv",
          "Buchungstag;Empf\xE4nger;Betrag\r\n"
          "02.01.2026;B\xE4"
          "ckerei M\xFCller;-3,20\r\n"
          "03.01.2026;Caf\xE9 du Coin;-4,50\r\n"
          "05.02.2026;Stra\xDF"
          "enbahn 2 \x80;-2,00\r\n");
  }

  void Write(const std::string& name, const std::string& text) {
    ReplaceFileAtomically(SystemFileOps(), dir / name,
                          std::vector<std::uint8_t>(text.begin(), text.end()), "w.$$$");
  }

  void Rules(const std::string& encodingLine) {
    Write("bank.rules", "skip 1\nseparator ;\n" + encodingLine +
                            "\nfields date, payee, amount\ndate-format %d.%m.%Y\n"
                            "decimal-mark ,\ndescription %payee\naccount1 assets:bank\n"
                            "account2 expenses:food\n");
  }

  ImportOutcome Import(const std::string& file, bool withRules = true, bool dryRun = false) {
    ImportRequest request;
    request.dataDir = dir.path();
    request.year = 2026;
    request.files = {(dir / file).string()};
    if (withRules) request.rulesFile = (dir / "bank.rules").string();
    request.page = CodePage::Cp437;
    request.dryRun = dryRun;
    // An empty stream takes the place of standard input, so an import cannot wait for typing.
    std::istringstream none;
    return ImportStatements(SystemFileOps(), lock, request, none);
  }

  // The notes of the ledger, newest first as it keeps them.
  std::vector<std::string> Notes() const {
    std::vector<std::string> notes;
    // Notes are stored in code page 437 and turned into UTF-8 here, so that they compare with the
    // literals of the tests.
    for (const LedgerRecord& r : ReadLedger(SystemFileOps(), dir / "2026CWL.DAT"))
      notes.push_back(ToUtf8(CodePage::Cp437, r.note.trimmed()));
    return notes;
  }

  std::string Path(const std::string& file) const { return (dir / file).string(); }

  TempDir dir;
  // Declared after dir and therefore destroyed before it, so the lock object is gone when the
  // folder's object ends.
  DataDirectoryLock lock;
};

TEST_F(ImportEncodingTest, ALatin1StatementIsReadThroughTheRulesEncoding) {
  for (const char* name : {"windows-1252", "CP1252"}) {
    SCOPED_TRACE(name);
    Rules(std::string("encoding ") + name);
    const ImportOutcome o = Import("bank.csv");
    ASSERT_TRUE(o.problems.empty()) << o.problems[0].reason;
    // The first pass adds three rows and the second skips three, so the sum is 3 in both passes.
    ASSERT_EQ(o.years.size(), 1u);
    // The second time, every row is there already.
    EXPECT_EQ(o.years[0].added + o.years[0].skipped, 3);
  }
  // Code page 437 has ß, ä and é but no euro sign, so the byte 0x80 ends up as EUR in the note.
  EXPECT_EQ(Notes(),
            (std::vector<std::string>{"Straßenbahn 2 EUR", "Café du Coin", "Bäckerei Müller"}));
}

TEST_F(ImportEncodingTest, WithoutTheEncodingTheStatementIsRefusedOnceAtItsFirstBadLine) {
  // Naming utf-8 and naming nothing come to the same: the bytes are taken as UTF-8 and checked.
  for (const char* line : {"", "encoding utf-8"}) {
    SCOPED_TRACE(line);
    Rules(line);
    const ImportOutcome o = Import("bank.csv");
    ASSERT_EQ(o.problems.size(), 1u);
    EXPECT_EQ(o.problems[0].file, Path("bank.csv"));
    // The ä of Empfänger is in the head, which the rules skip as a row. The check still counts it,
    // because it looks at the file before rows are made.
    EXPECT_EQ(o.problems[0].line, 1);
    EXPECT_EQ(o.problems[0].reason,
              "the file is not UTF-8 (this is its first line that is not); name its "
              "character set in the rules, e.g. \"encoding windows-1252\"");
    EXPECT_FALSE(o.written);
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "2026CWL.DAT"));
  // A UTF-8 statement with its byte order mark is read as before.
  Rules("encoding utf-8");
  Write("utf8.csv", "\xEF\xBB\xBFhead\n02.01.2026;Bäckerei;-3,20\n");
  const ImportOutcome o = Import("utf8.csv");
  ASSERT_TRUE(o.problems.empty()) << o.problems[0].reason;
  EXPECT_EQ(Notes(), (std::vector<std::string>{"Bäckerei"}));
}

TEST_F(ImportEncodingTest, AByteTheEncodingLacksIsABadRowWithItsLine) {
  Rules("encoding windows-1252");
  Write("bad.csv",
        "head\n02.01.2026;Caf\xE9;-3,20\n03.01.2026;Bad \x81 byte;-1,00\n"
        "04.01.2026;Also \x9D;-1,00\n");
  const ImportOutcome o = Import("bad.csv");
  ASSERT_EQ(o.problems.size(), 2u);
  EXPECT_EQ(o.problems[0].line, 3);
  EXPECT_EQ(o.problems[0].reason, "the byte 0x81 is no character of windows-1252");
  EXPECT_EQ(o.problems[1].line, 4);
  EXPECT_EQ(o.problems[1].reason, "the byte 0x9D is no character of windows-1252");
  EXPECT_FALSE(o.written);
  EXPECT_FALSE(std::filesystem::exists(dir / "2026CWL.DAT"));
}

TEST_F(ImportEncodingTest, AnUnknownEncodingIsAProblemOfTheRulesWithItsLine) {
  Rules("encoding latin-one");
  const ImportOutcome o = Import("bank.csv");
  ASSERT_FALSE(o.problems.empty());
  EXPECT_EQ(o.problems[0].file, Path("bank.rules"));
  EXPECT_EQ(o.problems[0].line, 3);
  EXPECT_EQ(o.problems[0].reason, "unknown encoding \"latin-one\"");
  EXPECT_FALSE(o.written);
}

TEST_F(ImportEncodingTest, AQifStatementIsToldOnceAndReadWithARulesEncoding) {
  Write("bank.qif",
        "!Type:Bank\nD01/15/2026\nT-3.20\nPB\xE4"
        "ckerei\nLFood\n^\n"
        "D01/16/2026\nT-2.00\nPCaf\xE9\nLFood\n^\n");
  const ImportOutcome refused = Import("bank.qif", false);
  ASSERT_EQ(refused.problems.size(), 1u);
  EXPECT_EQ(refused.problems[0].line, 4);
  EXPECT_EQ(refused.problems[0].reason,
            "the file is not UTF-8 (this is its first line that is not); name its "
            "character set in a rules file (--rules), e.g. \"encoding windows-1252\"");
  // QIF marks its own fields, so rules that hold nothing but the encoding are enough.
  Write("bank.rules", "encoding latin1\n");
  const ImportOutcome o = Import("bank.qif");
  ASSERT_TRUE(o.problems.empty()) << o.problems[0].reason;
  EXPECT_EQ(Notes(), (std::vector<std::string>{"Café", "Bäckerei"}));
}

TEST_F(ImportEncodingTest, CwlsOwnCsvThatIsNotUtf8IsToldOnce) {
  Write("own.csv",
        "date,code,amount,note\n2026-01-02,FO,-3.20,B\xE4"
        "cker\n2026-01-03,FO,-1.00,Caf\xE9\n");
  const ImportOutcome o = Import("own.csv", false);
  ASSERT_EQ(o.problems.size(), 1u);
  EXPECT_EQ(o.problems[0].line, 2);
  EXPECT_NE(o.problems[0].reason.find("cwl's CSV is read as UTF-8"), std::string::npos);
  EXPECT_FALSE(o.written);
}

}  // namespace
}  // namespace coinspring::test
