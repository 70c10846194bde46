/*
 * Checks the functions that read, count, sum, overwrite, rewrite and search the ledger and
 * category files, on real files in a temporary folder. The fixture supplies that folder and the
 * paths, and small helpers build entries both as typed and as they read back at full width, so
 * that tests can compare records as well as raw bytes. Reads are expected to take a missing file
 * as empty and to create nothing. Writes follow two paths: a checked overwrite in place, and a
 * whole rewrite through a work file. The failure tests share a fixture that first stores a good
 * ledger and then checks that a failed rewrite left its bytes alone.
 */
#include "ledger/record_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>

#include "ledger/ledger_queries.h"
#include "support/child_process.h"
#include "support/faulty_file_ops.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"

namespace coinspring {
namespace {

namespace fs = std::filesystem;
using test::FileOp;
using test::TempDir;

// Only the last digit of i reaches the date, but amount and note carry all of it, so two entries
// never compare equal by accident. Entry(3) is 03-03-97, FO, -30000, "entry 3".
LedgerRecord Entry(int i) {
  return {"03-0" + std::to_string(i % 10) + "-97", "FO", -10000 * i, "entry " + std::to_string(i)};
}

// A record as it reads back from a file: texts at their full widths.
LedgerRecord Stored(const LedgerRecord& record) { return UnpackLedger(PackLedger(record).data()); }

// Numbered from 1 as records in a file are, so record n is element n - 1. Each entry goes through
// Stored, because a record read back has padded texts and is compared with these.
std::vector<LedgerRecord> Entries(int count) {
  std::vector<LedgerRecord> records;
  for (int i = 1; i <= count; ++i) records.push_back(Stored(Entry(i)));
  return records;
}

// Takes short texts and stored ones alike: the tests expect Entry(2) and Stored(Entry(2)) to give
// the same bytes, since packing pads the texts.
std::vector<std::uint8_t> Packed(const std::vector<LedgerRecord>& records) {
  return PackLedgerRecords(records);
}

// Neither file exists when a test starts; a test that needs one writes it first. The paths are
// initialised from dir, so dir has to stay declared before them.
class RecordFileTest : public ::testing::Test {
 protected:
  FileOps& files = SystemFileOps();
  TempDir dir;
  fs::path ledger = dir / "1997CWL.DAT";
  fs::path categories = dir / "1997CATS.DAT";
};

// Every read of a record file, with whether what it gave is what an empty
// file gives.
struct Reader {
  const char* name;
  // True when the result equals that of an empty file. A std::function is needed because some of
  // the readers capture the zero records they compare with.
  std::function<bool(FileOps&, const fs::path&)> readsEmpty;
};

// The two zero records are captured by value, since the returned readers are called after these
// locals are gone. A new read function belongs in this list, which puts it through the missing
// file and dangling link checks.
std::vector<Reader> Readers() {
  const LedgerRecord zeroEntry = UnpackLedger(LedgerBytes{}.data());
  const CategoryRecord zeroCategory = UnpackCategory(CategoryBytes{}.data());
  return {
      {"CountRecords",
       [](FileOps& f, const fs::path& p) { return CountRecords(f, p, kLedgerRecordLength) == 0; }},
      {"InspectRecordFile",
       [](FileOps& f, const fs::path& p) {
         const RecordFileShape shape = InspectRecordFile(f, p, kLedgerRecordLength);
         // A length of zero must also count as whole, so that a missing file is not taken for a
         // damaged one.
         return shape.length == 0 && shape.wholeRecords == 0 && shape.whole();
       }},
      {"ReadLedgerRecord",
       [=](FileOps& f, const fs::path& p) { return ReadLedgerRecord(f, p, 1) == zeroEntry; }},
      {"ReadLedgerRecordBytes",
       [](FileOps& f, const fs::path& p) {
         return ReadLedgerRecordBytes(f, p, 2) == LedgerBytes{};
       }},
      {"ReadCategoryRecord",
       [=](FileOps& f, const fs::path& p) { return ReadCategoryRecord(f, p, 1) == zeroCategory; }},
      {"ReadLedger", [](FileOps& f, const fs::path& p) { return ReadLedger(f, p).empty(); }},
      {"ReadLedgerRange",
       [](FileOps& f, const fs::path& p) { return ReadLedgerRange(f, p, 1, 20).empty(); }},
      {"ReadCategories",
       [](FileOps& f, const fs::path& p) { return ReadCategories(f, p).empty(); }},
      {"ReadRecordBytes",
       [](FileOps& f, const fs::path& p) {
         return ReadRecordBytes(f, p, kCategoryRecordLength).empty();
       }},
      {"ReadFileBytes", [](FileOps& f, const fs::path& p) { return ReadFileBytes(f, p).empty(); }},
      {"SumAmounts", [](FileOps& f, const fs::path& p) { return SumAmounts(f, p, 125) == 125; }},
      {"LookUpCategoryName",
       [](FileOps& f, const fs::path& p) {
         // Starts with a text of its own, so that a lookup which cleared the name on a miss would
         // be noticed.
         std::string name = "kept";
         LookUpCategoryName(f, p, "FO", name);
         return name == "kept";
       }},
      {"RemoveLedgerRecordIfUnchanged",
       [](FileOps& f, const fs::path& p) {
         // A record that is not there reads as zero bytes, yet expecting zero bytes must not match
         // it: the removal has to tell "no such record" from "a record of zeros".
         return !RemoveLedgerRecordIfUnchanged(f, p, 1, LedgerBytes{}, "tempdel.$$$");
       }},
      {"WriteLedgerRecordIfUnchanged",
       [](FileOps& f, const fs::path& p) {
         // Refused for the same reason as the removal above. If it went ahead, a write meant for a
         // record that is gone would create a new file.
         return !WriteLedgerRecordIfUnchanged(f, p, 1, LedgerBytes{}, Entry(1));
       }},
  };
}

TEST_F(RecordFileTest, ReadersTakeAMissingFileOrADanglingLinkAsEmptyAndCreateNothing) {
  fs::create_directory(dir / "sync");
  // The link's target is relative to the folder that holds the link, so it points at
  // sync/1997CWL.DAT, which does not exist. A reader that opened it with creation would leave a
  // file in sync, not beside the link, so both folders are checked.
  fs::create_symlink(fs::path("sync") / "1997CWL.DAT", dir / "link.DAT");
  const std::vector<std::string> before = test::Names(dir.path());
  for (const Reader& reader : Readers()) {
    for (const fs::path& file : {ledger, dir / "link.DAT"}) {
      SCOPED_TRACE(std::string(reader.name) + " on " + file.filename().string());
      EXPECT_TRUE(reader.readsEmpty(files, file));
      EXPECT_EQ(test::Names(dir.path()), before);
      EXPECT_TRUE(test::Names(dir / "sync").empty());
    }
  }
}

TEST_F(RecordFileTest, EnsureFileCreatesMissingAndKeepsExisting) {
  EnsureFile(files, ledger);
  EXPECT_EQ(fs::file_size(ledger), 0u);
  test::WriteBytes(ledger, {1, 2, 3});
  // The second call meets a file with content; opening it with truncation would pass the first
  // check above but lose these three bytes.
  EnsureFile(files, ledger);
  EXPECT_EQ(test::ReadBytes(ledger), (std::vector<std::uint8_t>{1, 2, 3}));
}

// Half always rounds up, not to the even neighbour: 45 bytes of 18 are 2.5 records and count as 3,
// and 29 bytes of 58 are 0.5 and count as 1. One byte less, 28 of 58, counts as none.
TEST_F(RecordFileTest, CountRoundsToNearestWithHalfARecordCounting) {
  struct Case {
    std::size_t length, recordLength;
    int expected;
  } const cases[] = {
      {0, 58, 0},          {28, 58, 0},          {29, 58, 1},  // exactly half counts
      {58, 58, 1},         {58 * 3 + 28, 58, 3}, {58 * 3 + 29, 58, 4}, {58 * 3 + 30, 58, 4},
      {58 * 4 - 1, 58, 4}, {18 * 2 + 8, 18, 2},  {18 * 2 + 9, 18, 3},  {7, 18, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.length << " bytes / " << c.recordLength);
    test::WriteBytes(ledger, std::vector<std::uint8_t>(c.length, 'x'));
    EXPECT_EQ(CountRecords(files, ledger, c.recordLength), c.expected);
  }
}

TEST_F(RecordFileTest, CountIsClampedToSixteenBits) {
  test::WriteBytes(ledger, {});
  // Resizing gives the length of 40000 records without writing them out; the count depends on the
  // length alone. The second size, exactly 32767 records, must come back unreduced.
  fs::resize_file(ledger, 58u * 40000u);
  EXPECT_EQ(CountRecords(files, ledger, kLedgerRecordLength), kMaxRecordCount);
  fs::resize_file(ledger, 58u * 32767u);
  EXPECT_EQ(CountRecords(files, ledger, kLedgerRecordLength), 32767);
}

TEST_F(RecordFileTest, CountOfADirectoryFails) {
  try {
    CountRecords(files, dir.path(), kLedgerRecordLength);
    // Reached only when the count returns. Without it a call that threw nothing would pass, as the
    // text is checked only in the handler.
    FAIL() << "no StoreError";
  } catch (const StoreError& e) {
    EXPECT_STREQ(e.what(), "Path/File access error");
  }
}

TEST_F(RecordFileTest, ARecordOverwrittenInPlaceReadsBack) {
  test::WriteBytes(ledger, Packed(Entries(3)));
  // The expected bytes come from Entry(2) as typed, and still match the file because the stored
  // form packs to the same bytes.
  ASSERT_TRUE(WriteLedgerRecordIfUnchanged(files, ledger, 2, PackLedger(Entry(2)), Entry(7)));
  EXPECT_EQ(test::ReadBytes(ledger), Packed({Entry(1), Entry(7), Entry(3)}));
  EXPECT_EQ(ReadLedgerRecord(files, ledger, 2), Stored(Entry(7)));
  EXPECT_EQ(ReadLedger(files, ledger),
            (std::vector<LedgerRecord>{Stored(Entry(1)), Stored(Entry(7)), Stored(Entry(3))}));

  // The category file is rewritten whole; its records read back at full width.
  ReplaceCategories(files, categories, std::vector<CategoryRecord>{{"FO", "Food"}, {"CA", "Car"}},
                    "tempkeys.$$$");
  // This time the target exists, so the rewrite has to replace both old records rather than add to
  // them.
  ReplaceCategories(files, categories, std::vector<CategoryRecord>{{"AU", "Auto"}, {"CA", "Car"}},
                    "tempkeys.$$$");
  EXPECT_EQ(fs::file_size(categories), 2 * kCategoryRecordLength);
  EXPECT_EQ(ReadCategories(files, categories),
            (std::vector<CategoryRecord>{{"AU", "Auto            "}, {"CA", "Car             "}}));
  EXPECT_EQ(ReadCategoryRecord(files, categories, 2), (CategoryRecord{"CA", "Car             "}));
}

// The write of a screen that read record n earlier goes ahead only while
// record n still holds the bytes read; otherwise nothing at all is written.
TEST_F(RecordFileTest, AnInPlaceWriteChecksWhatItOverwrites) {
  // Stands for what the screen read as record 3; every case asks to replace exactly these bytes
  // with Entry(9).
  const LedgerBytes third = PackLedger(Entry(3));
  struct Case {
    const char* name;
    std::vector<std::uint8_t> content;  // the file before; empty: no file
    int n;
    // Both the expected return value and whether the bytes of the file change.
    bool written;
  } const cases[] = {
      {"record n still as read", Packed(Entries(5)), 3, true},
      {"another record at n", Packed({Entry(1), Entry(2), Entry(4), Entry(5)}), 3, false},
      {"n is the end plus one", Packed(Entries(2)), 3, false},
      {"n far beyond the end", Packed(Entries(1)), 3, false},
      {"no file", {}, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the ledger of the case before, which the "no file" case would otherwise find in
    // place.
    fs::remove(ledger);
    if (!c.content.empty()) test::WriteBytes(ledger, c.content);
    EXPECT_EQ(WriteLedgerRecordIfUnchanged(files, ledger, c.n, third, Entry(9)), c.written);
    if (c.content.empty()) {
      EXPECT_FALSE(fs::exists(ledger));
      continue;
    }
    std::vector<std::uint8_t> expected = c.content;
    if (c.written) {
      const LedgerBytes nine = PackLedger(Entry(9));
      // Record 3 starts after two whole records, at byte 116. Everything outside its 58 bytes must
      // stay as it was.
      std::copy(nine.begin(), nine.end(), expected.begin() + 2 * kLedgerRecordLength);
    }
    EXPECT_EQ(test::ReadBytes(ledger), expected);
  }
}

TEST_F(RecordFileTest, TheCheckedWriteReadsComparesAndWritesThroughOneDescriptor) {
  test::WriteBytes(ledger, Packed(Entries(3)));
  test::FaultyFileOps traced;
  // The expected bytes are read through the plain file operations, so that this read adds no Open
  // or PRead to the trace.
  ASSERT_TRUE(WriteLedgerRecordIfUnchanged(traced, ledger, 2,
                                           ReadLedgerRecordBytes(files, ledger, 2), Entry(8)));
  // One Open and one Close around the read, write and sync show that the bytes compared and the
  // bytes overwritten belong to the same open file. Opening the path again for the write could
  // reach a different file if another one had been renamed over it in between.
  EXPECT_EQ(traced.Trace(dir.path(), {FileOp::Open, FileOp::PRead, FileOp::PWrite, FileOp::FSync,
                                      FileOp::Close}),
            (std::vector<std::string>{"Open 1997CWL.DAT", "PRead 1997CWL.DAT", "PWrite 1997CWL.DAT",
                                      "FSync 1997CWL.DAT", "Close 1997CWL.DAT"}));
  EXPECT_EQ(test::ReadBytes(ledger), Packed({Entry(1), Entry(8), Entry(3)}));

  // A failing write is told; a failing read writes nothing.
  traced.Fail(FileOp::PWrite, 1, ENOSPC);
  try {
    // The file holds Entry(8) by now, so the comparison succeeds and the call gets as far as the
    // write that fails.
    WriteLedgerRecordIfUnchanged(traced, ledger, 2, PackLedger(Entry(8)), Entry(7));
    FAIL() << "no StoreError";
  } catch (const StoreError& e) {
    EXPECT_STREQ(e.what(), "Disk full");
  }
  traced.Fail(FileOp::PRead, 1, EIO);
  // Drops the earlier calls, which include writes, so that the count below covers only the call
  // whose read fails.
  traced.ClearCalls();
  EXPECT_THROW(WriteLedgerRecordIfUnchanged(traced, ledger, 2, PackLedger(Entry(8)), Entry(7)),
               StoreError);
  EXPECT_EQ(traced.Count(FileOp::PWrite), 0);
  EXPECT_EQ(test::ReadBytes(ledger), Packed({Entry(1), Entry(8), Entry(3)}));
}

TEST_F(RecordFileTest, TheCheckedWriteOfACountedPartialRecordKeepsTheDamagedFile) {
  std::vector<std::uint8_t> content = Packed(Entries(2));
  const LedgerBytes third = PackLedger(Entry(3));
  // 40 of 58 bytes is more than half, so the file of 156 bytes counts as three records.
  content.insert(content.end(), third.begin(), third.begin() + 40);  // counts as record 3
  test::WriteBytes(ledger, content);
  // Gives the 40 bytes present and zeros for the other 18. The checked write has to compare with
  // the same filled-up form, or a partial record could never be changed.
  const LedgerBytes asRead = ReadLedgerRecordBytes(files, ledger, 3);
  ASSERT_TRUE(WriteLedgerRecordIfUnchanged(files, ledger, 3, asRead, Entry(9)));
  EXPECT_EQ(test::ReadBytes(ledger), Packed({Entry(1), Entry(2), Entry(9)}));
  // Overwriting record 3 completes the file to 174 bytes, and with that the sign of damage is
  // gone. The copy keeps the 156 bytes as they were found.
  EXPECT_EQ(test::ReadBytes(dir / "1997CWL.DAT.damaged"), content);
}

TEST_F(RecordFileTest, ACheckedRemovalTakesOnlyTheRecordRead) {
  struct Case {
    const char* name;
    std::vector<LedgerRecord> before;
    int n;
    std::vector<LedgerRecord> after;
  } const cases[] = {
      {"record n as read", Entries(4), 3, {Entry(1), Entry(2), Entry(4)}},
      {"another record at n", {Entry(1), Entry(2), Entry(4)}, 3, {Entry(1), Entry(2), Entry(4)}},
      {"n beyond the end", Entries(2), 3, Entries(2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::WriteBytes(ledger, Packed(c.before));
    EXPECT_EQ(RemoveLedgerRecordIfUnchanged(files, ledger, c.n, PackLedger(Entry(3)), "temp.$$$"),
              c.before.size() != c.after.size());
    EXPECT_EQ(test::ReadBytes(ledger), Packed(c.after));
    EXPECT_FALSE(fs::exists(dir / "temp.$$$"));
  }
}

// In each expected pair, at is the new number of the record that was number n, or 0 when it is
// gone, and next is the number to go on from. With the AA entries removed, record 3 is gone and
// only ab1 is left before it, so next is 2, one past the end.
TEST(FollowLedgerRecord, FindsTheRecordAfterARecodingOrARemovalOrItsBytes) {
  const LedgerRecord ab1{"03-04-26", "AB", -100, "ab1"}, aa1{"03-03-26", "AA", -200, "aa1"},
      aa2{"03-02-26", "AA", -300, "aa2"}, aa3{"03-01-26", "AA", -400, "aa3"};
  // Takes its record by value, so the entries in start keep their code.
  const auto recoded = [](LedgerRecord r) {
    r.code = "ZZ";
    return r;
  };
  const std::vector<LedgerRecord> start = {ab1, aa1, aa2, aa3};
  struct Case {
    const char* name;
    std::vector<LedgerRecord> after;
    int n;
    FollowedRecord expected;
  } const cases[] = {
      {"unchanged", start, 3, {3, 3}},
      {"AB removed", {aa1, aa2, aa3}, 3, {2, 2}},
      {"AB removed, the last", {aa1, aa2, aa3}, 4, {3, 3}},
      {"AB removed, its entry", {aa1, aa2, aa3}, 1, {0, 1}},
      {"AA removed", {ab1}, 3, {0, 2}},
      {"AA re-coded", {ab1, recoded(aa1), recoded(aa2), recoded(aa3)}, 3, {3, 3}},
      {"moved by something else", {aa3, ab1, aa2, aa1}, 3, {3, 3}},
      {"moved by something else, further", {aa2, aa3, aa1, ab1}, 4, {2, 2}},
      {"changed by something else", {ab1, aa1, recoded(aa2), aa1}, 3, {0, 3}},
      {"n beyond the records", start, 5, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FollowedRecord f = FollowLedgerRecord(Packed(start), Packed(c.after), c.n);
    EXPECT_EQ(f.at, c.expected.at);
    EXPECT_EQ(f.next, c.expected.next);
  }
}

// A number below one is a caller's mistake and throws std::invalid_argument, not StoreError, even
// with no file there. Number 1 on a missing file is an ordinary miss instead: the read gives
// zeros, the write and the removal give false.
TEST_F(RecordFileTest, RecordNumberBelowOneIsRejected) {
  EXPECT_THROW(ReadLedgerRecord(files, ledger, 0), std::invalid_argument);
  EXPECT_THROW(ReadCategoryRecord(files, categories, -1), std::invalid_argument);
  EXPECT_THROW(WriteLedgerRecordIfUnchanged(files, ledger, 0, LedgerBytes{}, Entry(1)),
               std::invalid_argument);
  EXPECT_THROW(RemoveLedgerRecordIfUnchanged(files, ledger, -1, LedgerBytes{}, "temp.$$$"),
               std::invalid_argument);
  EXPECT_FALSE(fs::exists(ledger));
}

TEST_F(RecordFileTest, ReadBeyondTheEndGivesTheZeroRecordAndChangesNothing) {
  const LedgerRecord zero = UnpackLedger(LedgerBytes{}.data());
  EXPECT_EQ(ReadLedgerRecord(files, ledger, 1), zero);
  EXPECT_FALSE(fs::exists(ledger));

  ReplaceLedger(files, ledger, Entries(2), kEntryDeletionWorkFile);
  const auto before = test::ReadBytes(ledger);
  EXPECT_EQ(ReadLedgerRecord(files, ledger, 3), zero);
  EXPECT_EQ(ReadLedgerRecord(files, ledger, 1000), zero);
  // The category file is missing here. Its zero record holds zero bytes at full width, 2 and 16,
  // not the spaces that pad a stored text.
  EXPECT_EQ(ReadCategoryRecord(files, categories, 5),
            (CategoryRecord{std::string(2, '\0'), std::string(16, '\0')}));
  EXPECT_EQ(test::ReadBytes(ledger), before);
}

TEST_F(RecordFileTest, PartialLastRecordReadsAsItsBytesThenZeros) {
  std::vector<std::uint8_t> bytes = Packed(Entries(2));
  const LedgerBytes third = PackLedger(Entry(3));
  // 30 bytes cover date, code and amount, 18 in all, and the first 12 bytes of the note.
  bytes.insert(bytes.end(), third.begin(), third.begin() + 30);
  test::WriteBytes(ledger, bytes);

  LedgerBytes expected{};
  std::copy(third.begin(), third.begin() + 30, expected.begin());
  const LedgerRecord partial = UnpackLedger(expected.data());
  EXPECT_EQ(ReadLedgerRecord(files, ledger, 3), partial);
  EXPECT_EQ(partial.date, "03-03-97");
  // The 12 bytes are "entry 3" and five padding spaces; the 28 bytes that were cut off read as
  // zeros. The view keeps them, so its length stays 40 and a cut note differs from a padded one.
  EXPECT_EQ(partial.note.view(), "entry 3     " + std::string(28, '\0'));

  // 30 of 58 bytes counts as a record, so the whole-file read includes it.
  const std::vector<LedgerRecord> all = ReadLedger(files, ledger);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[2], partial);
  EXPECT_EQ(test::ReadBytes(ledger), bytes);

  // 28 bytes do not count.
  bytes.resize(2 * 58 + 28);
  test::WriteBytes(ledger, bytes);
  EXPECT_EQ(ReadLedger(files, ledger).size(), 2u);
}

TEST_F(RecordFileTest, RangeReadGivesTheRecordsThatExist) {
  ReplaceLedger(files, ledger, Entries(5), kEntryDeletionWorkFile);
  const std::vector<LedgerRecord> all = ReadLedger(files, ledger);
  // Both ends are record numbers and belong to the range, so 2 to 4 are elements 1 to 3.
  EXPECT_EQ(ReadLedgerRange(files, ledger, 2, 4),
            (std::vector<LedgerRecord>{all[1], all[2], all[3]}));
  EXPECT_EQ(ReadLedgerRange(files, ledger, 4, 20), (std::vector<LedgerRecord>{all[3], all[4]}));
  EXPECT_TRUE(ReadLedgerRange(files, ledger, 6, 25).empty());
  // A range whose end lies before its start is empty, not an error.
  EXPECT_TRUE(ReadLedgerRange(files, ledger, 3, 2).empty());
  // A counted partial record at the end reads as the whole-file read gives it.
  std::vector<std::uint8_t> bytes = test::ReadBytes(ledger);
  // Leaves 262 bytes: four whole records and 30 bytes of the fifth, enough for it to count.
  bytes.resize(4 * 58 + 30);
  test::WriteBytes(ledger, bytes);
  EXPECT_EQ(ReadLedgerRange(files, ledger, 5, 5),
            std::vector<LedgerRecord>{ReadLedger(files, ledger)[4]});
}

TEST_F(RecordFileTest, ReadFileBytesOfAMissingFileIsEmptyAndCreatesNothing) {
  EXPECT_TRUE(ReadFileBytes(files, ledger).empty());
  EXPECT_FALSE(fs::exists(ledger));
  // Three bytes are far less than half a record and would count as none, but this read gives raw
  // bytes and must not round them away.
  test::WriteBytes(ledger, {9, 8, 7});
  EXPECT_EQ(ReadFileBytes(files, ledger), (std::vector<std::uint8_t>{9, 8, 7}));
}

TEST_F(RecordFileTest, RemovingRecordThreeOfFiveRenumbersTheRest) {
  const std::vector<LedgerRecord> five = Entries(5);
  ReplaceLedger(files, ledger, five, kEntryDeletionWorkFile);
  std::vector<LedgerRecord> keep = ReadLedger(files, ledger);
  // Record 3 is element 2. The old records 4 and 5 move down by one, so record 3 is five[3]
  // afterwards.
  keep.erase(keep.begin() + 2);
  ReplaceLedger(files, ledger, keep, kEntryDeletionWorkFile);

  EXPECT_EQ(fs::file_size(ledger), 4 * kLedgerRecordLength);
  EXPECT_EQ(ReadLedgerRecord(files, ledger, 3), five[3]);
  EXPECT_EQ(ReadLedgerRecord(files, ledger, 4), five[4]);
  EXPECT_EQ(ReadLedger(files, ledger),
            (std::vector<LedgerRecord>{five[0], five[1], five[3], five[4]}));
  EXPECT_FALSE(fs::exists(dir / "temp.$$$"));
}

TEST_F(RecordFileTest, RemovingCategoriesGoesThroughTheirWorkFile) {
  const std::vector<CategoryRecord> cats{{"AU", "Auto            "}, {"FO", "Food            "}};
  ReplaceCategories(files, categories, cats, kCategoryRemovalWorkFile);
  ReplaceCategories(files, categories, std::span(cats).subspan(1), kCategoryRemovalWorkFile);
  EXPECT_EQ(ReadCategories(files, categories), (std::vector<CategoryRecord>{cats[1]}));
  EXPECT_EQ(fs::file_size(categories), kCategoryRecordLength);
  EXPECT_FALSE(fs::exists(dir / "tempkeys.$$$"));
}

TEST_F(RecordFileTest, RemovingEveryRecordLeavesAnEmptyFile) {
  ReplaceLedger(files, ledger, Entries(3), kCategoryEntriesWorkFile);
  // An empty list must still go through the rewrite and leave a file of length zero, not delete
  // the ledger or skip the work.
  ReplaceLedger(files, ledger, std::span<const LedgerRecord>(), kCategoryEntriesWorkFile);
  EXPECT_TRUE(fs::exists(ledger));
  EXPECT_EQ(fs::file_size(ledger), 0u);
}

TEST_F(RecordFileTest, LeftOverWorkFileIsDiscarded) {
  const fs::path work = dir / "temp.$$$";
  // Longer than the new content and read-only, so the old work file cannot simply be reused:
  // without truncation its tail would follow the four new bytes, and an ordinary user could not
  // open it for writing.
  test::WriteBytes(work, std::vector<std::uint8_t>(1000, 0xAA));
  fs::permissions(work, fs::perms::owner_read);
  const std::vector<std::uint8_t> content{1, 2, 3, 4};
  ReplaceFileAtomically(files, ledger, content, "temp.$$$");
  EXPECT_EQ(test::ReadBytes(ledger), content);
  EXPECT_FALSE(fs::exists(work));
}

TEST_F(RecordFileTest, ReplaceKeepsThePermissionBitsOfTheTarget) {
  ReplaceLedger(files, ledger, Entries(1), kSortWorkFile);
  const auto mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
  fs::permissions(ledger, mode);
  // The rewrite puts a new file in place of the old one by a rename, so the mode has to be carried
  // over to it; otherwise a ledger closed to other users could become readable to them.
  ReplaceLedger(files, ledger, Entries(2), kSortWorkFile);
  EXPECT_EQ(fs::status(ledger).permissions(), mode);
  EXPECT_EQ(ReadLedger(files, ledger), Entries(2));
}

TEST_F(RecordFileTest, ReplaceCreatesAMissingTarget) {
  ReplaceLedger(files, ledger, Entries(2), kSortWorkFile);
  EXPECT_EQ(ReadLedger(files, ledger), Entries(2));
}

// A failed rewrite throws the standard text, keeps the original bytes and
// leaves no work file.
class FailedRewriteTest : public RecordFileTest {
 protected:
  void SetUp() override {
    // Three entries here against five in FailureOf, so a rewrite that got through by mistake would
    // change the bytes.
    ReplaceLedger(files, ledger, Entries(3), kEntryDeletionWorkFile);
    original = test::ReadBytes(ledger);
  }
  // Returns the failure as a text, so that a rewrite that does not fail shows up as a plain
  // mismatch, and so that a child process can hand the result back. Exceptions other than
  // StoreError pass through.
  std::string FailureOf(const fs::path& target, std::string_view work = kEntryDeletionWorkFile) {
    try {
      ReplaceLedger(files, target, Entries(5), work);
    } catch (const StoreError& e) {
      return e.what();
    }
    return "no StoreError";
  }
  // Looks for the default work file only. A test that passes another work file name has to check
  // that name itself.
  void ExpectOriginalKept() {
    EXPECT_EQ(test::ReadBytes(ledger), original);
    EXPECT_FALSE(fs::exists(dir / "temp.$$$"));
  }
  std::vector<std::uint8_t> original;
};

TEST_F(FailedRewriteTest, MissingDirectory) {
  EXPECT_EQ(FailureOf(dir / "nowhere" / "1997CWL.DAT"), "Path not found");
  EXPECT_FALSE(fs::exists(dir / "nowhere"));
  ExpectOriginalKept();
}

TEST_F(FailedRewriteTest, DirectoryPartIsAFile) {
  // The ledger is a regular file used as a folder. The system reports this differently from a
  // missing folder, but the text is the same.
  EXPECT_EQ(FailureOf(ledger / "1997CWL.DAT"), "Path not found");
  ExpectOriginalKept();
}

TEST_F(FailedRewriteTest, TargetIsADirectory) {
  const fs::path target = dir / "1998CWL.DAT";
  fs::create_directory(target);
  // Content inside the target shows that the rewrite does not clear a directory out of its way to
  // make the rename work.
  fs::create_directory(target / "inside");
  EXPECT_EQ(FailureOf(target), "Path/File access error");
  EXPECT_TRUE(fs::is_directory(target / "inside"));
  ExpectOriginalKept();
}

TEST_F(FailedRewriteTest, WorkFileNameTakenByADirectory) {
  // A left-over work file is normally removed first, but a directory with something in it must be
  // kept, so the rewrite has to give up here.
  fs::create_directories(dir / "tempsort.$$$" / "inside");
  EXPECT_EQ(FailureOf(ledger, kSortWorkFile), "Path/File access error");
  EXPECT_TRUE(fs::is_directory(dir / "tempsort.$$$" / "inside"));
  ExpectOriginalKept();
}

TEST_F(FailedRewriteTest, WriteFailsHalfway) {
  // The process file size limit makes the write of the work file fail after
  // its first bytes, as a full disk would.
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // By default SIGXFSZ ends the process. Ignoring it turns a write beyond the limit into an error,
  // EFBIG, which the rewrite can report.
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  // Five entries take 290 bytes, so the write stops partway through the second record. Only the
  // soft limit is lowered, because an ordinary process could not raise the hard one again.
  small.rlim_cur = 100;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // Kept in a variable so that the limit is lifted before anything is checked; the test program's
  // own output may go to a file too.
  const std::string failure = FailureOf(ledger);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);

  // This error has no standard text of its own, so the system's wording is expected.
  EXPECT_EQ(failure, std::strerror(EFBIG));
  ExpectOriginalKept();
}

TEST_F(FailedRewriteTest, ReadOnlyDirectory) {
  // Root ignores directory permissions, so the rewrite runs as an
  // unprivileged user then, who owns the directory and the ledger.
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(dir.path().c_str(), test::kUnprivilegedUser, test::kUnprivilegedGroup), 0);
    ASSERT_EQ(::chown(ledger.c_str(), test::kUnprivilegedUser, test::kUnprivilegedGroup), 0);
  }
  // Without write permission on the folder no work file can be created in it, although the ledger
  // itself can still be read.
  fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
  const std::string failure = test::RunInChild([&] { return FailureOf(ledger); }, true);
  // Comes before the checks, so that the folder can be read by them and removed at the end
  // whatever they find.
  fs::permissions(dir.path(), fs::perms::owner_all);
  EXPECT_EQ(failure, "Permission denied");
  ExpectOriginalKept();
}

TEST(FailureText, StandardTexts) {
  FileOps& files = SystemFileOps();
  TempDir dir;
  // Neither file is created. The error number is handed in, and for ENOENT the text depends on
  // whether the folder of the path exists: here it does, for nowhere it does not.
  const fs::path here = dir / "x.dat";
  const fs::path nowhere = dir / "missing" / "x.dat";
  EXPECT_EQ(FailureText(files, ENOENT, here), "File not found");
  // A bare name has no folder part and means the current directory, which must not be taken for a
  // missing one.
  EXPECT_EQ(FailureText(files, ENOENT, "x.dat"), "File not found");
  EXPECT_EQ(FailureText(files, ENOENT, nowhere), "Path not found");
  // A directory reached through a link is there.
  fs::create_directory(dir / "real");
  fs::create_directory_symlink(dir / "real", dir / "linked");
  EXPECT_EQ(FailureText(files, ENOENT, dir / "linked" / "x.dat"), "File not found");
  EXPECT_EQ(FailureText(files, ENOTDIR, here), "Path not found");
  EXPECT_EQ(FailureText(files, EACCES, here), "Permission denied");
  EXPECT_EQ(FailureText(files, EPERM, here), "Permission denied");
  EXPECT_EQ(FailureText(files, EROFS, here), "Disk write-protected");
  EXPECT_EQ(FailureText(files, ENOSPC, here), "Disk full");
  EXPECT_EQ(FailureText(files, EDQUOT, here), "Disk full");
  EXPECT_EQ(FailureText(files, EISDIR, here), "Path/File access error");
  EXPECT_EQ(FailureText(files, EIO, here), "Device I/O error");
  EXPECT_EQ(FailureText(files, EMFILE, here), "Too many files");
  EXPECT_EQ(FailureText(files, ENFILE, here), "Too many files");
  EXPECT_EQ(FailureText(files, ENXIO, here), "Path/File access error");
  EXPECT_EQ(FailureText(files, ENODEV, here), "Path/File access error");
  EXPECT_EQ(FailureText(files, ELOOP, here), "Path/File access error");
  EXPECT_EQ(FailureText(files, EBUSY, here), std::strerror(EBUSY));
}

TEST_F(RecordFileTest, SumAddsEveryAmountToTheGivenTotal) {
  // With no ledger the result is the given total itself, 0 or 77.
  EXPECT_EQ(SumAmounts(files, ledger), 0);
  EXPECT_EQ(SumAmounts(files, ledger, 77), 77);
  ReplaceLedger(files, ledger,
                std::vector<LedgerRecord>{{"03-07-97", "FO", -125000, ""},
                                          {"03-06-97", "IN", 1000000, ""},
                                          {"03-05-97", "FO", -1, ""}},
                kSortWorkFile);
  // -125000 + 1000000 - 1 is 874999.
  EXPECT_EQ(SumAmounts(files, ledger), 874999);
  EXPECT_EQ(SumAmounts(files, ledger, 1), 875000);

  // A ledger longer than one part of the read, its last record cut in its
  // note (counted, the rest zero bytes): the sum is the one of the records a
  // read gives.
  std::vector<LedgerRecord> many;
  // Every seventh amount is negative, so records skipped or read twice where two parts of the read
  // meet change the sum. With the last record the file has 5001 records, about 290,000 bytes.
  for (int i = 0; i < 5000; ++i) many.push_back({"03-07-97", "FO", i % 7 == 0 ? -i : i, ""});
  // All eight bytes of this amount differ, so one taken from a wrong place or in a wrong order
  // gives another number.
  many.push_back({"03-08-97", "FO", 0x0102030405060708, "cut"});
  std::vector<std::uint8_t> bytes = PackLedgerRecords(many);
  // Leaves 38 bytes of the last record: the whole amount, which ends where the note begins, and 20
  // bytes of the note. That is over half of 58, so the record counts.
  bytes.resize(bytes.size() - kLedgerRecordLength + kNoteOffset + 20);
  ReplaceFileAtomically(files, ledger, bytes, kSortWorkFile);
  Currency expected = 0;
  for (const LedgerRecord& r : ReadLedger(files, ledger)) expected += r.amount;
  // Makes sure that the read includes the cut record. If the read and the sum both left it out,
  // they would still agree below.
  ASSERT_EQ(ReadLedger(files, ledger).size(), many.size());
  EXPECT_EQ(ReadLedger(files, ledger).back().amount, 0x0102030405060708);
  EXPECT_EQ(SumAmounts(files, ledger), expected);
}

TEST_F(RecordFileTest, SumOverflowIsTotalOutOfRange) {
  constexpr Currency kMax = std::numeric_limits<Currency>::max();
  constexpr Currency kMin = std::numeric_limits<Currency>::min();
  // A sum that only passes through the range's end on the way is still fine.
  ReplaceLedger(files, ledger,
                std::vector<LedgerRecord>{{"", "", kMax, ""}, {"", "", -10, ""}, {"", "", 5, ""}},
                kSortWorkFile);
  EXPECT_EQ(SumAmounts(files, ledger), kMax - 5);
  try {
    // A start of 6 makes the true total kMax + 1, the first value that does not fit.
    SumAmounts(files, ledger, 6);
    FAIL() << "no StoreError";
  } catch (const StoreError& e) {
    EXPECT_STREQ(e.what(), "Total out of range");
    EXPECT_EQ(e.path(), ledger);
  }
  // The same at the lower end: kMin - 1 does not fit either.
  ReplaceLedger(files, ledger, std::vector<LedgerRecord>{{"", "", kMin, ""}, {"", "", -1, ""}},
                kSortWorkFile);
  EXPECT_THROW(SumAmounts(files, ledger), StoreError);
}

// Holds two records with code FO, to show which one wins, and a code of a single letter, which is
// stored padded to two.
class LookUpCategoryNameTest : public RecordFileTest {
 protected:
  void SetUp() override {
    ReplaceCategories(files, categories,
                      std::vector<CategoryRecord>{
                          {"A", "Alone"}, {"AU", "Auto"}, {"FO", "Food"}, {"FO", "Second food"}},
                      kCategoryRemovalWorkFile);
  }
  // The name is both what goes in and what comes back, so a lookup without a match returns the
  // default text.
  std::string Look(std::string_view code, std::string name = "unchanged") {
    LookUpCategoryName(files, categories, code, name);
    return name;
  }
};

TEST_F(LookUpCategoryNameTest, FirstExactMatchGivesTheFullName) {
  EXPECT_EQ(Look("FO"), "Food            ");
  EXPECT_EQ(Look("AU"), "Auto            ");
  EXPECT_EQ(Look("A"), "Alone           ");
  // The stored code is "A" and a space, so the code is found with the space or without it.
  EXPECT_EQ(Look("A "), "Alone           ");
}

TEST_F(LookUpCategoryNameTest, NoMatchLeavesTheNameUnchanged) {
  EXPECT_EQ(Look("fo"), "unchanged");
  EXPECT_EQ(Look("Fo"), "unchanged");
  EXPECT_EQ(Look("ZZ"), "unchanged");
  // A code longer than two letters must not be cut to "FO" and then found.
  EXPECT_EQ(Look("FOO"), "unchanged");
  EXPECT_EQ(Look("ZZ", ""), "");
}

TEST_F(RecordFileTest, LookUpInAMissingCategoryFileLeavesTheNameAndCreatesNothing) {
  std::string name = "before";
  LookUpCategoryName(files, categories, "FO", name);
  EXPECT_EQ(name, "before");
  EXPECT_FALSE(fs::exists(categories));
}

}  // namespace
}  // namespace coinspring
