// A statement reviewed before it goes in: each row's state, category and
// its source as the import would find them, then the rows taken written
// through the import (each once, into its year, all or nothing).
#include "import/statement_review.h"

#include <gtest/gtest.h>

#include "import/undo_record.h"
#include "ledger/record_file.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"
#include "texts/entries_text.h"

namespace coinspring::test {
namespace {

namespace fs = std::filesystem;

// The 2024 books and a statement of five rows: two new without a category, one new with a guessed
// one, one already entered and one matching a typed entry. No 2023 file exists at first, so a test
// can tell whether a write made one.
class StatementReviewTest : public ::testing::Test {
 protected:
  StatementReviewTest() {
    ReplaceCategories(
        SystemFileOps(), dir / "2024CATS.DAT",
        std::vector<CategoryRecord>{{"FO", "Food"}, {"HO", "Housing"}, {"TR", "Travel"}}, "t.$$$");
    // Amounts are in ten-thousandths: -32000 is -3.20. The records stand newest first, the order
    // the ledger keeps.
    ReplaceLedger(SystemFileOps(), dir / "2024CWL.DAT",
                  std::vector<LedgerRecord>{
                      {"03-03-24", "FO", -32000, "Coffee"},
                      {"03-01-24", "HO", -8500000, "Rent March, typed"},
                      {"02-20-24", "TR", -450000, "DB Fernverkehr"},
                      {"02-14-24", "FO", -226000, "REWE SAGT DANKE 5102"},
                      {"01-10-24", "FO", -185000, "REWE SAGT DANKE 4411"},
                  },
                  "t.$$$");
    // Only the rule for miete gives a category, so a code on another row has to come from the
    // ledger. It applies to MIETE too: case does not count.
    Write("march.csv.rules",
          "separator ;\nfields date, payee, amount\ndate-format %d.%m.%Y\ndecimal-mark ,\n"
          "description %payee\naccount1 assets:bank\n"
          "if miete\n account2 expenses:housing\n");
    Write("march.csv",
          "05.03.2024;REWE SAGT DANKE 7781;-12,40\n"
          "02.03.2024;DAUERAUFTRAG MIETE;-850,00\n"
          "03.03.2024;Coffee;-3,20\n"
          "04.03.2024;Stadtwerke Abschlag;-61,00\n"
          "30.12.2023;Kiosk;-2,00\n");
  }

  void Write(const std::string& name, const std::string& text) {
    ReplaceFileAtomically(SystemFileOps(), dir / name,
                          std::vector<std::uint8_t>(text.begin(), text.end()), "w.$$$");
  }

  // The rules are looked up by the statement's own name, so a statement without such a file gets
  // an empty rulesFile. The year stays 2024 even though march.csv has a row of 2023.
  ReviewRequest Request(const std::string& statement = "march.csv") const {
    ReviewRequest request;
    request.dataDir = dir.path();
    request.year = 2024;
    request.statement = dir / statement;
    request.rulesFile = RulesBeside(SystemFileOps(), request.statement);
    request.page = CodePage::Cp437;
    return request;
  }

  // The lines keep the order of the file, so comparing them also checks where an import put its
  // records.
  std::vector<std::string> List(int year = 2024) const {
    std::vector<std::string> lines;
    for (const LedgerRecord& r : ReadLedger(SystemFileOps(), dir / LedgerFileName(year)))
      lines.push_back(ListLine(r));
    return lines;
  }

  TempDir dir;
};

TEST_F(StatementReviewTest, EachRowHasTheStateAndCategoryTheImportWouldGiveIt) {
  ASSERT_EQ(RulesBeside(SystemFileOps(), dir / "march.csv"), dir / "march.csv.rules");
  const StatementReview review = PrepareReview(SystemFileOps(), Request());
  ASSERT_TRUE(review.problems.empty()) << review.problems[0].reason;
  struct Expected {
    const char* date;
    ReviewState state;
    const char* code;
    CategorySource source;
    const char* payee;
    bool taken;
  };
  // Oldest first. The rent is Matched although its day and note differ from the typed entry (03-02
  // against 03-01, both -850.00); the coffee equals its entry in date, amount and note, so it is
  // There. Neither starts out taken. REWE gets FO from the ledger's entries of the same payee,
  // while the kiosk and Stadtwerke have none to guess from.
  const std::vector<Expected> expected = {
      {"12-30-23", ReviewState::New, "  ", CategorySource::None, "Kiosk", true},
      {"03-02-24", ReviewState::Matched, "HO", CategorySource::Rule, "DAUERAUFTRAG MIETE", false},
      {"03-03-24", ReviewState::There, "FO", CategorySource::Guess, "Coffee", false},
      {"03-04-24", ReviewState::New, "  ", CategorySource::None, "Stadtwerke Abschlag", true},
      {"03-05-24", ReviewState::New, "FO", CategorySource::Guess, "REWE SAGT DANKE", true},
  };
  ASSERT_EQ(review.rows.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].payee);
    const ReviewRow& row = review.rows[i];
    EXPECT_EQ(row.entry.date.view(), expected[i].date);
    EXPECT_EQ(row.state, expected[i].state);
    EXPECT_EQ(row.entry.code.view(), expected[i].code);
    EXPECT_EQ(row.source, expected[i].source);
    EXPECT_EQ(row.payee, expected[i].payee);
    EXPECT_EQ(row.taken, expected[i].taken);
  }
  ASSERT_TRUE(review.rows[1].typed.has_value());
  EXPECT_EQ(review.rows[1].typed->note.trimmed(), "Rent March, typed");
  EXPECT_EQ(review.rows[4].entry.amount, -124000);
  // Rows 0 and 3 are taken and have blank codes, which makes two, the first at index 0.
  EXPECT_EQ(RowsNeedingCategory(review), 2);
  EXPECT_EQ(FirstRowNeedingCategory(review), 0u);
}

TEST_F(StatementReviewTest, TheRowsTakenGoInOnceEachIntoItsYear) {
  const std::vector<std::uint8_t> before = ReadBytes(dir / "2024CWL.DAT");
  StatementReview review = PrepareReview(SystemFileOps(), Request());
  ASSERT_TRUE(review.problems.empty());
  // A row without a category refuses the whole write.
  const ImportOutcome refused = WriteReview(SystemFileOps(), Request(), review);
  ASSERT_EQ(refused.problems.size(), 2u);
  EXPECT_EQ(refused.problems[0].line, 4);  // in statement order
  EXPECT_FALSE(refused.written);
  EXPECT_EQ(ReadBytes(dir / "2024CWL.DAT"), before);
  EXPECT_FALSE(fs::exists(dir / "2023CWL.DAT"));

  review.rows[0].taken = false;  // the kiosk left out
  review.rows[3].entry.code = "HO";
  review.rows[3].source = CategorySource::User;
  // A row that is not taken needs no category, so leaving out the kiosk and coding Stadtwerke
  // brings the count from 2 to 0.
  EXPECT_EQ(RowsNeedingCategory(review), 0);
  const ImportOutcome done = WriteReview(SystemFileOps(), Request(), review);
  ASSERT_TRUE(done.problems.empty()) << done.problems[0].reason;
  EXPECT_TRUE(done.written);
  ASSERT_EQ(done.years.size(), 1u);
  // Added are REWE and Stadtwerke, skipped is the coffee, and the one match is the rent.
  EXPECT_EQ(done.years[0].added, 2);
  EXPECT_EQ(done.years[0].skipped, 1);
  EXPECT_EQ(done.years[0].matches.size(), 1u);
  // The note keeps the whole description, 7781 included, though the guess went by the words before
  // it. The rent stays as typed, under 03-01.
  EXPECT_EQ(List(), (std::vector<std::string>{
                        "03-05-24  FO          -12.40  REWE SAGT DANKE 7781",
                        "03-04-24  HO          -61.00  Stadtwerke Abschlag",
                        "03-03-24  FO           -3.20  Coffee",
                        "03-01-24  HO         -850.00  Rent March, typed",
                        "02-20-24  TR          -45.00  DB Fernverkehr",
                        "02-14-24  FO          -22.60  REWE SAGT DANKE 5102",
                        "01-10-24  FO          -18.50  REWE SAGT DANKE 4411",
                    }));
  EXPECT_FALSE(fs::exists(dir / "2023CWL.DAT"));

  // Reviewed again, every row is there or matched, and nothing is written.
  const StatementReview again = PrepareReview(SystemFileOps(), Request());
  ASSERT_TRUE(again.problems.empty());
  // The kiosk was not written, so it may still be New and is passed over.
  for (const ReviewRow& row : again.rows)
    if (row.payee != "Kiosk") {
      EXPECT_NE(row.state, ReviewState::New) << row.payee;
    }
}

TEST_F(StatementReviewTest, ARowOfAnotherYearGoesIntoThatYearsNewFiles) {
  StatementReview review = PrepareReview(SystemFileOps(), Request());
  // The kiosk and Stadtwerke get TR. Setting the code is enough for the write; the source is left
  // as it was.
  for (ReviewRow& row : review.rows)
    if (!row.hasCategory()) row.entry.code = "TR";
  const ImportOutcome done = WriteReview(SystemFileOps(), Request(), review);
  ASSERT_TRUE(done.problems.empty()) << done.problems[0].reason;
  EXPECT_EQ(List(2023), std::vector<std::string>{"12-30-23  TR           -2.00  Kiosk"});
  // The new year gets a categories file as well, with as many categories as 2024 has.
  EXPECT_EQ(ReadCategories(SystemFileOps(), dir / "2023CATS.DAT").size(), 3u);
}

TEST_F(StatementReviewTest, ACategoryTheRowsYearLacksRefusesTheWrite) {
  // With a categories file of its own, 2023 is taken as it stands and does not get TR from 2024.
  ReplaceCategories(SystemFileOps(), dir / "2023CATS.DAT",
                    std::vector<CategoryRecord>{{"FO", "Food"}}, "t.$$$");
  StatementReview review = PrepareReview(SystemFileOps(), Request());
  for (ReviewRow& row : review.rows)
    if (!row.hasCategory()) row.entry.code = "TR";
  const std::vector<std::uint8_t> before = ReadBytes(dir / "2024CWL.DAT");
  const ImportOutcome refused = WriteReview(SystemFileOps(), Request(), review);
  ASSERT_EQ(refused.problems.size(), 1u);
  EXPECT_EQ(refused.problems[0].line, 5);
  EXPECT_EQ(refused.problems[0].reason, "2023 has no category TR");
  EXPECT_EQ(ReadBytes(dir / "2024CWL.DAT"), before);
  EXPECT_FALSE(fs::exists(dir / "2023CWL.DAT"));
}

TEST_F(StatementReviewTest, EqualRowsOfOneStatementAreCountedAsTheImportCountsThem) {
  // The ledger holds one coffee; the statement two: one is there, one new.
  Write("two.csv", "03.03.2024;Coffee;-3,20\n03.03.2024;Coffee;-3,20\n");
  // The account2 outside a condition gives both rows a category, so the write is not refused for
  // want of one.
  Write("two.csv.rules",
        "separator ;\nfields date, payee, amount\ndate-format %d.%m.%Y\ndecimal-mark ,\n"
        "description %payee\naccount1 assets:bank\naccount2 expenses:food\n");
  StatementReview review = PrepareReview(SystemFileOps(), Request("two.csv"));
  ASSERT_EQ(review.rows.size(), 2u);
  EXPECT_EQ(review.rows[0].state, ReviewState::There);
  EXPECT_EQ(review.rows[1].state, ReviewState::New);
  const ImportOutcome done = WriteReview(SystemFileOps(), Request("two.csv"), review);
  ASSERT_TRUE(done.problems.empty());
  EXPECT_EQ(done.years[0].added, 1);
  EXPECT_EQ(List().size(), 6u);
}

TEST_F(StatementReviewTest, ADamagedStatementIsItsProblemsAndNoRows) {
  Write("march.csv", "05.03.2024;REWE;-12,40\n31.02.2024;Broken;-1,00\n");
  const StatementReview review = PrepareReview(SystemFileOps(), Request());
  ASSERT_EQ(review.problems.size(), 1u);
  EXPECT_EQ(review.problems[0].line, 2);
  EXPECT_NE(review.problems[0].file.find("march.csv"), std::string::npos);
  EXPECT_TRUE(review.rows.empty());
}

TEST_F(StatementReviewTest, AStatementWithoutRulesIsReadAsCwlsOwnCsv) {
  Write("own.csv", "date,code,amount,note\n2024-03-07,TR,-9.99,Bus ticket\n");
  const ReviewRequest request = Request("own.csv");
  EXPECT_FALSE(request.rulesFile.has_value());
  const StatementReview review = PrepareReview(SystemFileOps(), request);
  ASSERT_TRUE(review.problems.empty()) << review.problems[0].reason;
  ASSERT_EQ(review.rows.size(), 1u);
  EXPECT_EQ(review.rows[0].entry.code.view(), "TR");
  // A code the statement itself names counts as Rule, not as Guess.
  EXPECT_EQ(review.rows[0].source, CategorySource::Rule);
  EXPECT_FALSE(review.rows[0].bank);
  const ImportOutcome done = WriteReview(SystemFileOps(), request, review);
  ASSERT_TRUE(done.problems.empty());
  EXPECT_EQ(List().front(), "03-07-24  TR           -9.99  Bus ticket");
}

TEST(PayeeOf, IsTheDescriptionsWordsBeforeTheFirstWithADigit) {
  // Words are joined by single blanks, and DE*AB12 is dropped whole for its digits. When the very
  // first word has a digit, that word alone is the payee, as with 4711.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"REWE SAGT DANKE 1234", "REWE SAGT DANKE"},
      {"Amazon Mktp DE*AB12", "Amazon Mktp"},
      {"  SEPA Lastschrift  Stadtwerke ", "SEPA Lastschrift Stadtwerke"},
      {"4711 Kiosk", "4711"},
      {"", ""},
  };
  for (const auto& [description, payee] : cases) EXPECT_EQ(PayeeOf(description), payee);
}

TEST(RulesFilesIn, ListsTheFoldersRulesFilesByName) {
  TempDir dir;
  // b.rules is made before a.rules, so the order expected below is a sorted one. The name rules
  // has no extension and d.rules is a directory, so neither is listed.
  for (const char* name : {"b.rules", "a.rules", "a.csv", "rules"}) WriteBytes(dir / name, {});
  fs::create_directory(dir / "d.rules");
  EXPECT_EQ(RulesFilesIn(dir.path()), (std::vector<fs::path>{dir / "a.rules", dir / "b.rules"}));
  EXPECT_FALSE(RulesBeside(SystemFileOps(), dir / "c").has_value());
}

// The import of the review is the last change of the books: undone, every
// year it wrote is as before, new files empty again.
TEST_F(StatementReviewTest, AReviewedImportIsUndoneWhole) {
  const std::vector<std::uint8_t> before = ReadBytes(dir / "2024CWL.DAT");
  StatementReview review = PrepareReview(SystemFileOps(), Request());
  // The kiosk's TR makes the import write 2023 beside 2024, so a single undo has two years to
  // bring back.
  for (ReviewRow& row : review.rows)
    if (!row.hasCategory()) row.entry.code = "TR";
  ASSERT_TRUE(WriteReview(SystemFileOps(), Request(), review).written);
  const UndoOffer offer = LookAtUndo(SystemFileOps(), dir.path());
  EXPECT_EQ(offer.kind, UndoOffer::Kind::kUndo);
  EXPECT_TRUE(offer.what.starts_with("import of ")) << offer.what;
  UndoLastChange(SystemFileOps(), dir.path());
  EXPECT_EQ(ReadBytes(dir / "2024CWL.DAT"), before);
  EXPECT_TRUE(ReadBytes(dir / "2023CWL.DAT").empty());
}

}  // namespace
}  // namespace coinspring::test
