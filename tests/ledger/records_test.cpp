/*
 * Pins down the byte layout of ledger and category records and the names of the data and work
 * files. Packing turns a record into a block of fixed length, filling short texts with blanks and
 * cutting long ones; unpacking takes the bytes back without trimming. A ledger record is date (8),
 * code (2), amount (8) and note (40), 58 bytes in all. A change that breaks these expectations
 * would also change how existing files are read.
 */
#include "ledger/records.h"

#include <gtest/gtest.h>

#include <string>

namespace coinspring {
namespace {

using namespace std::string_literals;

// Built from offset and width, not as a C string, so zero bytes are kept. The caller must stay
// within the 58 bytes, as nothing checks it.
std::string Bytes(const LedgerBytes& bytes, std::size_t offset, std::size_t width) {
  return std::string(reinterpret_cast<const char*>(bytes.data()) + offset, width);
}

TEST(LedgerRecordFormat, AmountIsInt64LittleEndianInBytes10To17) {
  const LedgerBytes bytes = PackLedger({"03-07-97", "FO", -125000, "Groceries"});
  // -125,000 = 0xFFFFFFFFFFFE17B8, least significant byte first.
  const std::uint8_t expected[8] = {0xB8, 0x17, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(bytes[10 + i], expected[i]) << "byte " << 10 + i;
  EXPECT_EQ(Bytes(bytes, 0, 8), "03-07-97");
  EXPECT_EQ(Bytes(bytes, 8, 2), "FO");
  EXPECT_EQ(Bytes(bytes, 18, 40), "Groceries" + std::string(31, ' '));
}

TEST(LedgerRecordFormat, TextsArePaddedWithBlanksOrCut) {
  const std::string longNote = "0123456789012345678901234567890123456789ABCDE";  // 45 chars
  const LedgerBytes cut = PackLedger({"03-07-97", "FO", 0, longNote});
  EXPECT_EQ(Bytes(cut, 18, 40), longNote.substr(0, 40));

  const LedgerBytes padded = PackLedger({"3-7-97", "F", 0, "abc"});
  EXPECT_EQ(Bytes(padded, 18, 40), "abc" + std::string(37, ' '));
  EXPECT_EQ(Bytes(padded, 0, 8), "3-7-97  ");
  EXPECT_EQ(Bytes(padded, 8, 2), "F ");

  const LedgerBytes longDate = PackLedger({"03-07-1997", "FOO", 0, ""});
  // Cutting raises no error: the four-digit year silently loses its last two digits.
  EXPECT_EQ(Bytes(longDate, 0, 8), "03-07-19");
  EXPECT_EQ(Bytes(longDate, 8, 2), "FO");
  EXPECT_EQ(Bytes(longDate, 18, 40), std::string(40, ' '));
}

TEST(LedgerRecordFormat, UnpackKeepsBytesAsStored) {
  LedgerBytes bytes{};
  // The s suffix keeps the embedded zeros, which a plain literal would end at. Seven characters
  // and 33 blanks fill the 40 exactly, so packing alters nothing.
  const std::string note = "abc\0\0 x"s + std::string(33, ' ');
  const LedgerRecord original{"12-31-99", "ZZ", 1234567, note};
  bytes = PackLedger(original);
  const LedgerRecord back = UnpackLedger(bytes.data());
  EXPECT_EQ(back, original);
  EXPECT_EQ(back.note.view(), note);
}

// Zeros must not turn into blanks, since reads past the end of a ledger return this very record.
TEST(LedgerRecordFormat, ZeroRecordUnpacksToZeroBytesAndAmountZero) {
  const LedgerBytes zero{};
  const LedgerRecord record = UnpackLedger(zero.data());
  EXPECT_EQ(record.date.view(), std::string(8, '\0'));
  EXPECT_EQ(record.code.view(), std::string(2, '\0'));
  EXPECT_EQ(record.amount, 0);
  EXPECT_EQ(record.note.view(), std::string(40, '\0'));
}

TEST(CategoryRecordFormat, CodeThenSixteenCharacterName) {
  const CategoryBytes bytes = PackCategory({"FO", "Food"});
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "FOFood            ");
  const CategoryBytes cut = PackCategory({"A", "A name much longer than sixteen"});
  EXPECT_EQ(std::string(cut.begin(), cut.end()), "A A name much long");
  EXPECT_EQ(UnpackCategory(cut.data()), (CategoryRecord{"A ", "A name much long"}));

  const CategoryBytes zero{};
  EXPECT_EQ(UnpackCategory(zero.data()),
            (CategoryRecord{std::string(2, '\0'), std::string(16, '\0')}));
}

TEST(FileNames, YearFilesAndWorkFiles) {
  EXPECT_EQ(LedgerFileName(1997), "1997CWL.DAT");
  EXPECT_EQ(CategoryFileName(1997), "1997CATS.DAT");
  EXPECT_TRUE(IsWorkFileName(kIncomeWorkFile));
  EXPECT_TRUE(IsWorkFileName(kSortWorkFile));
  EXPECT_FALSE(IsWorkFileName("1997CWL.DAT"));
  // The marker counts as an ending; at the front of a name it does not make a work file.
  EXPECT_FALSE(IsWorkFileName("$$$.DAT"));
}

}  // namespace
}  // namespace coinspring
