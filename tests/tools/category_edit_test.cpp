/*
 * Runs EditCategory with scripted keys and checks the panel, the category file and the ledger,
 * first when all goes well, then with one file operation failing, then with the program stopped at
 * each file operation in turn. A change touches two files, and the note tempcode.$$$ ties them
 * together: it is written before either and removed after both. The later tests hold the code to
 * one rule: once the note has been dealt with, both files are old or both are new. The next
 * category command or completion deals with a note that was left behind.
 */
#include "tools/category_edit.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "ledger/record_file.h"
#include "screen/box.h"
#include "support/file_bytes.h"
#include "tools/category_change.h"
#include "tools/category_picker.h"
#include "tools/category_screen_test.h"

namespace coinspring {
namespace {

namespace fs = std::filesystem;
using test::CategoryFileBytes;
using test::Entry;
using test::FileOp;
using test::LedgerFileBytes;
using test::Numbered;

// The year's files before and after changes of "FO Food": three categories,
// and a ledger of 16 entries, 12 of them "FO", newest first; "fo" and "F "
// are other codes.
class CategoryEditTest : public test::CategoryScreenTest {
 protected:
  CategoryEditTest() {
    categories = {{"AU", "Auto"}, {"FO", "Food"}, {"IN", "Income"}};
    // Entries 1 to 12 carry FO, the 13th "fo", the 14th "F " and the last two AU. The days run
    // from 28 down to 13, so none needs a zero in front.
    for (int i = 0; i < 16; ++i) {
      const int day = 28 - i;
      std::string code = i < 12 ? "FO" : i == 12 ? "fo" : i == 13 ? "F " : "AU";
      ledger.push_back(Entry("03-" + std::to_string(day) + "-26", code, -100 * (i + 1),
                             "entry " + std::to_string(i + 1)));
    }
  }
  // The constructor fills only the lists in memory. Loops call this again to undo what the round
  // before wrote.
  void WriteYear() {
    WriteCategories(categories);
    WriteLedger(ledger);
  }
  // The ledger with every "FO" entry carrying `code`.
  std::vector<LedgerRecord> Recoded(const std::string& code) const {
    std::vector<LedgerRecord> out = ledger;
    for (LedgerRecord& e : out)
      if (e.code == FixedText<kCodeWidth>("FO")) e.code = code;
    return out;
  }
};

TEST_F(CategoryEditTest, ThePointerCoversNineteenRows) {
  // Row 22, under the last listed record, stands for the next one.
  Categories(20);
  // Up on the first row goes round to the last one. Rows 4 to 22 are 19 rows, so Enter there must
  // open record 19, whose name then stands in the dialog.
  console.press({Ext(scan::Up), kEnter});
  EXPECT_FALSE(Run(EditCategory));
  EXPECT_EQ(console.text(20, 63, 16), Numbered(19).name.str());

  // Past the end nothing is chosen: the selection shows again.
  Categories(5);
  console.clear(7, 0);
  console.press({Ext(scan::Up), kEnter});
  EXPECT_FALSE(Run(EditCategory));
  EXPECT_EQ(PointerRow(), 4);
  EXPECT_EQ(console.find("Category Name?").first, 0);
  EXPECT_EQ(console.text(3, 63, 11), " SELECT... ");
}

TEST_F(CategoryEditTest, EscAndLeftChangeNothing) {
  for (Key leave : {kEsc, Ext(scan::Left)}) {
    WriteYear();
    console.press({Ext(scan::PgDn), leave});
    EXPECT_TRUE(Run(EditCategory));
    EXPECT_EQ(FileBytes("2026CATS.DAT"), CategoryFileBytes(categories));
    EXPECT_EQ(FileBytes("2026CWL.DAT"), LedgerFileBytes(ledger));
    ExpectOnlyDataFiles();
  }
}

TEST_F(CategoryEditTest, TheDialogStartsFromTheCurrentNameAndCode) {
  WriteYear();
  console.press({Ext(scan::Down), kEnter});
  EXPECT_FALSE(Run(EditCategory));
  const ColorTable& colors = session.canvas.colors;
  EXPECT_EQ(console.cell(18, 61).ch, 218);
  EXPECT_EQ(console.cell(23, 80).ch, 217);
  EXPECT_EQ(Fg(18, 61), colors[kInfoBoxFg]);
  EXPECT_EQ(Bg(18, 61), colors[kInfoBoxBg]);
  EXPECT_EQ(console.text(19, 63, 15), " Category Name?");
  EXPECT_EQ(console.text(20, 63, 16), "Food            ");
  EXPECT_EQ(Bg(20, 63), colors[kInfoBoxBg]);

  // The second Enter accepts the name as it stands, and the code field opens with the current code
  // in it.
  console.press({Ext(scan::Down), kEnter, kEnter});
  EXPECT_FALSE(Run(EditCategory));
  EXPECT_EQ(console.text(21, 63, 17), " Two-Letter code?");
  EXPECT_EQ(console.text(22, 63, 2), "FO");
}

TEST_F(CategoryEditTest, CodesAreTrimmedAndUpperCased) {
  // The field starts with FO and typing replaces one character at a time, so "z" alone gives "ZO".
  // A leading blank is dropped, unlike when a category is added: " x" is stored as "X ". Two Del
  // keys leave a blank code, which is allowed.
  struct Case {
    std::vector<Key> codeKeys;  // typed over "FO"
    std::string stored;
  } cases[] = {
      {{Ch(' '), Ch('x')}, "X "}, {{Ch('a'), Ch('b')}, "AB"},
      {{Ch('z')}, "ZO"},          {{Ext(scan::Del), Ext(scan::Del)}, "  "},
      {{Ch('f'), Ch('o')}, "FO"},
  };
  for (const Case& c : cases) {
    WriteYear();
    console.press({Ext(scan::Down), kEnter, kEnter});
    for (Key k : c.codeKeys) console.press(k);
    console.press(kEnter);
    EXPECT_TRUE(Run(EditCategory)) << c.stored;
    std::vector<CategoryRecord> expected = categories;
    expected[1].code = c.stored;
    // The new code decides the place: "ZO" moves behind IN, and the blank code goes to the front.
    SortByCode(expected);
    EXPECT_EQ(FileBytes("2026CATS.DAT"), CategoryFileBytes(expected)) << c.stored;
    EXPECT_EQ(FileBytes("2026CWL.DAT"), LedgerFileBytes(Recoded(c.stored))) << c.stored;
    ExpectOnlyDataFiles();
  }
}

TEST_F(CategoryEditTest, ChangingOnlyTheNameKeepsTheEntriesCodes) {
  WriteYear();
  console.press({Ext(scan::Down), kEnter}).type("Groceries").press({kEnter, kEnter});
  EXPECT_TRUE(Run(EditCategory));
  // The messages in the panel that replaced the selection.
  EXPECT_EQ(console.text(13, 62, 4), " 12 ");
  EXPECT_EQ(console.text(14, 62, 16), "entries found...");
  EXPECT_EQ(console.text(16, 62, 14), "Please wait...");
  EXPECT_EQ(console.text(18, 62, 5), "Done!");
  EXPECT_EQ(console.cell(2, 61).ch, 201);
  EXPECT_EQ(Bg(13, 62), session.canvas.colors[kMainScreenBg]);
  EXPECT_EQ(console.find("SELECT...").first, 0);
  EXPECT_EQ(console.beeps(), 1);
  EXPECT_EQ(console.pauses(), std::vector<int>{2});

  EXPECT_EQ(FileBytes("2026CATS.DAT"),
            CategoryFileBytes({{"AU", "Auto"}, {"FO", "Groceries"}, {"IN", "Income"}}));
  // The twelve entries are still looked up and counted, but old and new code are the same, so the
  // ledger's bytes must not differ.
  EXPECT_EQ(FileBytes("2026CWL.DAT"), LedgerFileBytes(ledger));
  ExpectOnlyDataFiles();
}

TEST_F(CategoryEditTest, ChangingTheCodeMovesEveryEntryOfTheOldCode) {
  WriteYear();
  console.press({Ext(scan::Down), kEnter}).type("Groceries").press(kEnter).type("ab");
  console.press(kEnter);
  EXPECT_TRUE(Run(EditCategory));
  EXPECT_EQ(console.text(13, 62, 4), " 12 ");
  EXPECT_EQ(console.text(18, 62, 5), "Done!");
  // The category moved to its place in code order.
  EXPECT_EQ(FileBytes("2026CATS.DAT"),
            CategoryFileBytes({{"AB", "Groceries"}, {"AU", "Auto"}, {"IN", "Income"}}));
  // All twelve re-coded, in place; "fo" and "F " are other codes.
  EXPECT_EQ(FileBytes("2026CWL.DAT"), LedgerFileBytes(Recoded("AB")));
  ExpectOnlyDataFiles();
}

TEST_F(CategoryEditTest, ACodeThatNoEntryCarriesIsNotFound) {
  WriteYear();
  console.press({Ext(scan::Down), Ext(scan::Down), kEnter, kEnter}).type("XY").press(kEnter);
  EXPECT_TRUE(Run(EditCategory));
  // The message shows the category as it was, IN and not XY. The category file is changed all the
  // same; only the ledger had nothing to re-code, so there is no "Done!" and no beep.
  EXPECT_EQ(console.text(13, 62, 19), "IN Income          ");
  EXPECT_EQ(console.text(14, 62, 12), "not found...");
  EXPECT_EQ(console.find("Done!").first, 0);
  EXPECT_EQ(console.beeps(), 0);
  EXPECT_EQ(console.pauses(), std::vector<int>{2});
  EXPECT_EQ(FileBytes("2026CATS.DAT"),
            CategoryFileBytes({{"AU", "Auto"}, {"FO", "Food"}, {"XY", "Income"}}));
  EXPECT_EQ(FileBytes("2026CWL.DAT"), LedgerFileBytes(ledger));
  ExpectOnlyDataFiles();
}

TEST_F(CategoryEditTest, F3InThePickerEditsAndTheNChoosesNothing) {
  WriteYear();
  std::string name = "kept", code = "kp";
  console.press({Ext(scan::F3), Ext(scan::Down), kEnter, kEnter}).type("ZZ").press(kEnter);
  // Starts as true, and the two strings hold marks of their own, so that a picker which sets
  // nothing can be told from one which returns the edited category. Ins shows the list again, but
  // F3 ends the picker.
  bool chosen = true;
  EXPECT_TRUE(Run([&](Session& s) { chosen = SelectCategory(s, name, code); }));
  EXPECT_FALSE(chosen);
  EXPECT_EQ(name, "kept");
  EXPECT_EQ(code, "kp");
  EXPECT_EQ(FileBytes("2026CATS.DAT"),
            CategoryFileBytes({{"AU", "Auto"}, {"IN", "Income"}, {"ZZ", "Food"}}));
  EXPECT_EQ(FileBytes("2026CWL.DAT"), LedgerFileBytes(Recoded("ZZ")));
}

TEST_F(CategoryEditTest, SortCategoriesPutsTheFileInCodeOrderWithOneRewrite) {
  const std::vector<CategoryRecord> unsorted = {
      {"in", "Income"}, {"AU", "Auto"}, {" Z", "Blank first"}, {"FO", "Food"}, {"au", "auto 2"}};
  WriteCategories(unsorted);
  // Forgets the calls made so far, so that the counts below are those of the sort alone.
  files.ClearCalls();
  SortCategories(session);
  EXPECT_EQ(FileBytes("2026CATS.DAT"), CategoryFileBytes({{" Z", "Blank first"},
                                                          {"AU", "Auto"},
                                                          {"au", "auto 2"},
                                                          {"FO", "Food"},
                                                          {"in", "Income"}}));
  EXPECT_EQ(files.Count(FileOp::Rename), 1);

  // A file in order is not written.
  files.ClearCalls();
  SortCategories(session);
  EXPECT_EQ(files.Count(FileOp::PWrite), 0);
  EXPECT_EQ(files.Count(FileOp::Rename), 0);
}

// A failure at one step of a change, and what the user then has.
struct StepFault {
  std::string step;
  FileOp op;
  std::string file;  // the call on this file of the data directory; "" any
  // Which matching call fails, counted from 1. Directory syncs name no file here, so the number
  // alone tells them apart: 1 follows the note, 2 the categories and 3 the ledger.
  int k;
  bool told;       // a failure box
  bool noteStays;  // for the next completion
  bool changed;    // the files show the change (else both as they were)
};

// The rows follow the order of a change. The note is written as tempcodw.$$$ and renamed, so
// tempcode.$$$ is never half written; then come the categories, the ledger and the removal of the
// note. Up to the renaming of the ledger a failure puts everything back. After it the change
// counts as made, which is why the last two rows expect the new files.
const StepFault kStepFaults[] = {
    {"note created", FileOp::Open, "tempcodw.$$$", 1, true, false, false},
    {"note written", FileOp::PWrite, "tempcodw.$$$", 1, true, false, false},
    {"note renamed", FileOp::Rename, "tempcodw.$$$", 1, true, false, false},
    {"note synced", FileOp::SyncDirectory, "", 1, true, false, false},
    {"categories written", FileOp::PWrite, "tempkeys.$$$", 1, true, false, false},
    {"categories renamed", FileOp::Rename, "tempkeys.$$$", 1, true, false, false},
    {"categories synced", FileOp::SyncDirectory, "", 2, true, false, false},
    {"ledger read", FileOp::Open, "2026CWL.DAT", 2, true, false, false},
    {"ledger written", FileOp::PWrite, "tempfile.$$$", 1, true, false, false},
    {"ledger renamed", FileOp::Rename, "tempfile.$$$", 1, true, false, false},
    // The ledger took the change but may not survive a crash: finished.
    {"ledger synced", FileOp::SyncDirectory, "", 3, true, false, true},
    // The change is made; only the note stays, and goes silently.
    {"note removed", FileOp::Unlink, "tempcode.$$$", 1, false, true, true},
};

// GoogleTest finds this by the argument's type, so it must stay in StepFault's namespace; a
// failing case is then shown by its step.
void PrintTo(const StepFault& f, std::ostream* out) { *out << f.step; }

class CategoryEditFaultTest : public CategoryEditTest,
                              public ::testing::WithParamInterface<StepFault> {};

TEST_P(CategoryEditFaultTest, BothFilesAsTheyWereOrBothChanged) {
  const StepFault& f = GetParam();
  WriteYear();
  files.Fail(f.op, f.k, ENOSPC, f.file.empty() ? fs::path() : dir.path() / f.file);
  console.press({Ext(scan::Down), kEnter}).type("Groceries").press(kEnter).type("ab");
  console.press(kEnter);
  // A key is queued only where a failure box is expected. A box too many would find no key, and
  // one too few would leave the key pending.
  if (f.told) console.press(Ch(' '));
  EXPECT_TRUE(Run(EditCategory));
  EXPECT_EQ(console.text(12, 36, 9) == "Disk full", f.told);
  EXPECT_EQ(console.pendingKeys(), 0u);

  const std::vector<std::uint8_t> oldCats = CategoryFileBytes(categories),
                                  newCats = CategoryFileBytes(
                                      {{"AB", "Groceries"}, {"AU", "Auto"}, {"IN", "Income"}});
  EXPECT_EQ(FileBytes("2026CATS.DAT"), f.changed ? newCats : oldCats);
  EXPECT_EQ(FileBytes("2026CWL.DAT"), LedgerFileBytes(f.changed ? Recoded("AB") : ledger));
  EXPECT_EQ(fs::exists(dir.path() / "tempcode.$$$"), f.noteStays);

  // The next completion leaves the same state and no note.
  console.clear(7, 0);
  // In most rows no note is left and this does nothing. After "note removed" it finds both files
  // already new, so it removes the note and has nothing to announce.
  EXPECT_TRUE(CompletePendingCategoryChange(session));
  EXPECT_EQ(console.find("interrupted").first, 0);
  EXPECT_EQ(FileBytes("2026CATS.DAT"), f.changed ? newCats : oldCats);
  EXPECT_EQ(FileBytes("2026CWL.DAT"), LedgerFileBytes(f.changed ? Recoded("AB") : ledger));
  ExpectOnlyDataFiles();
}

INSTANTIATE_TEST_SUITE_P(Steps, CategoryEditFaultTest, ::testing::ValuesIn(kStepFaults),
                         [](const ::testing::TestParamInfo<StepFault>& param) {
                           // Test names may hold only letters, digits and underscores: "note
                           // created" becomes "note_created".
                           std::string name = param.param.step;
                           for (char& ch : name)
                             if (ch == ' ') ch = '_';
                           return name;
                         });

TEST_F(CategoryEditTest, WhenPuttingBackFailsTooTheChangeIsFinishedLater) {
  WriteYear();
  // The ledger cannot be written, nor the category file put back.
  files.Fail(FileOp::PWrite, 1, ENOSPC, dir.path() / "tempfile.$$$");
  // The first write to this file stores the new list and the second is the attempt to put the old
  // one back. With both faults the categories are new, the ledger is old, and the note must stay
  // so that the change can be finished.
  files.Fail(FileOp::PWrite, 2, ENOSPC, dir.path() / "tempkeys.$$$");
  console.press({Ext(scan::Down), kEnter}).type("Groceries").press(kEnter).type("ab");
  console.press({kEnter, Ch(' ')});
  EXPECT_TRUE(Run(EditCategory));
  EXPECT_EQ(console.text(12, 36, 9), "Disk full");
  EXPECT_TRUE(fs::exists(dir.path() / "tempcode.$$$"));

  // The next category command finishes it first, and says so.
  console.clear(7, 0);
  // The message of the completion takes the idle time, and Esc then leaves the selection without a
  // new change.
  console.idle().press(kEsc);
  EXPECT_TRUE(Run(EditCategory));
  EXPECT_EQ(console.pauses(), std::vector<int>{2});
  EXPECT_EQ(FileBytes("2026CATS.DAT"),
            CategoryFileBytes({{"AB", "Groceries"}, {"AU", "Auto"}, {"IN", "Income"}}));
  EXPECT_EQ(FileBytes("2026CWL.DAT"), LedgerFileBytes(Recoded("AB")));
  ExpectOnlyDataFiles();
}

TEST_F(CategoryEditTest, APendingChangeThatCannotBeFinishedStopsTheCommand) {
  WriteYear();
  test::WriteBytes(dir.path() / "tempcode.$$$", {'x'});
  console.press(Ch(' '));
  // The command returns by itself after the failure box, without showing the selection, so no new
  // change can start on top of an unreadable note.
  EXPECT_TRUE(Run(EditCategory));
  EXPECT_NE(console.text(12).find("Damaged note of a category change"), std::string::npos);
  EXPECT_EQ(console.find("SELECT...").first, 0);
  EXPECT_EQ(FileBytes("2026CATS.DAT"), CategoryFileBytes(categories));
}

// The file operations of the program up to a crash: the call `crashAt`
// (counted from 1) and every later one have no effect, and the program stops
// there (a Crash is thrown). Closing still closes, as the system does for a
// process that died.
struct Crash {};

class CrashingFileOps : public FileOps {
 public:
  explicit CrashingFileOps(int crashAt) : crashAt_(crashAt) {}
  // Also true when the counted call was a Close, which does not throw. With crashAt 5 and a Close
  // as the fifth call, the sixth throws; if there is no sixth, the run has gone through and the
  // loops below simply take one more round.
  bool crashed() const { return calls_ >= crashAt_; }
  int calls() const { return calls_; }

  int Open(const fs::path& f, int flags, mode_t mode) override {
    Step();
    return real_.Open(f, flags, mode);
  }
  // Counts but does not throw, so a descriptor can still be closed while a Crash is on its way up.
  int Close(int fd) override {
    ++calls_;
    return real_.Close(fd);
  }
  long PRead(int fd, void* b, std::size_t n, std::uint64_t at) override {
    Step();
    return real_.PRead(fd, b, n, at);
  }
  long PWrite(int fd, const void* d, std::size_t n, std::uint64_t at) override {
    Step();
    return real_.PWrite(fd, d, n, at);
  }
  int FSync(int fd) override {
    Step();
    return real_.FSync(fd);
  }
  int FStat(int fd, FileInfo& i) override {
    Step();
    return real_.FStat(fd, i);
  }
  int Stat(const fs::path& f, FileInfo& i) override {
    Step();
    return real_.Stat(f, i);
  }
  int LStat(const fs::path& f, FileInfo& i) override {
    Step();
    return real_.LStat(f, i);
  }
  int ReadLink(const fs::path& l, fs::path& t) override {
    Step();
    return real_.ReadLink(l, t);
  }
  int Access(const fs::path& f, int mode) override {
    Step();
    return real_.Access(f, mode);
  }
  int FChmod(int fd, mode_t mode) override {
    Step();
    return real_.FChmod(fd, mode);
  }
  int FChown(int fd, uid_t o, gid_t g) override {
    Step();
    return real_.FChown(fd, o, g);
  }
  int Flock(int fd, int op) override {
    Step();
    return real_.Flock(fd, op);
  }
  int Rename(const fs::path& from, const fs::path& to) override {
    Step();
    return real_.Rename(from, to);
  }
  int Unlink(const fs::path& f) override {
    Step();
    return real_.Unlink(f);
  }
  int SyncDirectory(const fs::path& d) override {
    Step();
    return real_.SyncDirectory(d);
  }

 private:
  // Called before the real operation, so the call that crashes has no effect. The test is >= and
  // not ==, because clean-up code that runs after the first Crash must not reach the disk either:
  // a dead process would not have removed its temporary files.
  void Step() {
    if (++calls_ >= crashAt_) throw Crash{};
  }
  FileOps& real_ = SystemFileOps();
  int crashAt_;
  int calls_ = 0;
};

TEST_F(CategoryEditTest, ACrashAtAnyFileOperationLeavesTheOldStateOrTheNewOne) {
  const std::vector<std::uint8_t> oldCats = CategoryFileBytes(categories),
                                  oldLedger = LedgerFileBytes(ledger),
                                  newCats = CategoryFileBytes(
                                      {{"AB", "Groceries"}, {"AU", "Auto"}, {"IN", "Income"}}),
                                  newLedger = LedgerFileBytes(Recoded("AB"));
  int rolledForward = 0, rolledBack = 0;
  // There is no upper limit: a run of N file operations crashes in rounds 1 to N, and round N + 1
  // goes through and ends the loop. New steps in the change are therefore covered without editing
  // the test.
  for (int crashAt = 1;; ++crashAt) {
    for (const auto& entry : fs::directory_iterator(dir.path())) fs::remove(entry.path());
    WriteYear();
    // A new console and session for each round, so that nothing in memory outlives the crash.
    MemoryConsole con;
    CrashingFileOps crashing(crashAt);
    Session s(con, clock, crashing, dir.path(), 2026);
    con.press({Ext(scan::Down), kEnter}).type("Groceries").press(kEnter).type("ab");
    con.press(kEnter);
    try {
      EditCategory(s);
    } catch (const Crash&) {
    }
    // Must be read before the completion below, which removes the note.
    const bool noteLeft = fs::exists(dir.path() / "tempcode.$$$");

    // The next start completes what the note describes.
    MemoryConsole next;
    Session restarted(next, clock, SystemFileOps(), dir.path(), 2026);
    EXPECT_TRUE(CompletePendingCategoryChange(restarted));
    const auto cats = FileBytes("2026CATS.DAT"), entries = FileBytes("2026CWL.DAT");
    const bool isOld = cats == oldCats && entries == oldLedger;
    const bool isNew = cats == newCats && entries == newLedger;
    EXPECT_TRUE(isOld || isNew) << "crash at file operation " << crashAt;
    // A note that was left must lead to the new state. The old state is accepted only where the
    // crash came before the note had its final name.
    EXPECT_TRUE(isNew || !noteLeft) << "crash at file operation " << crashAt;
    EXPECT_FALSE(fs::exists(dir.path() / "tempcode.$$$"));
    (isNew ? rolledForward : rolledBack) += 1;
    if (!crashing.crashed()) {
      EXPECT_TRUE(isNew);  // the run went through
      break;
    }
  }
  // Crashes fell both before the note and after it.
  EXPECT_GT(rolledForward, 1);
  // More than one each: the last round, which did not crash, is counted as forward too, so a count
  // of 1 there would mean that no crash was ever completed.
  EXPECT_GT(rolledBack, 1);
}

TEST_F(CategoryEditTest, ACrashWhileCompletingIsCompletedNextTime) {
  const std::vector<std::uint8_t> newCats = CategoryFileBytes(
                                      {{"AB", "Groceries"}, {"AU", "Auto"}, {"IN", "Income"}}),
                                  newLedger = LedgerFileBytes(Recoded("AB"));
  const PendingCategoryChange change{
      .year = 2026,
      .record = 2,
      .before = {"FO", "Food"},
      .after = {"AB", "Groceries"},
      .categories = {{"AB", "Groceries"}, {"AU", "Auto"}, {"IN", "Income"}}};
  for (int crashAt = 1;; ++crashAt) {
    for (const auto& entry : fs::directory_iterator(dir.path())) fs::remove(entry.path());
    WriteYear();
    // Written with the real operations, so that crashAt counts only the calls of the completion
    // itself.
    NotePendingChange(SystemFileOps(), dir.path(), change);
    MemoryConsole con;
    CrashingFileOps crashing(crashAt);
    Session s(con, clock, crashing, dir.path(), 2026);
    try {
      CompletePendingCategoryChange(s);
    } catch (const Crash&) {
    }
    MemoryConsole next;
    Session restarted(next, clock, SystemFileOps(), dir.path(), 2026);
    // The old state is not accepted here: the note was there before the first operation, and it
    // goes only when both files are new. If the crash came after its removal, this call finds
    // nothing to do.
    EXPECT_TRUE(CompletePendingCategoryChange(restarted));
    EXPECT_EQ(FileBytes("2026CATS.DAT"), newCats) << "crash at file operation " << crashAt;
    EXPECT_EQ(FileBytes("2026CWL.DAT"), newLedger) << "crash at file operation " << crashAt;
    EXPECT_FALSE(fs::exists(dir.path() / "tempcode.$$$"));
    if (!crashing.crashed()) break;
  }
}

}  // namespace
}  // namespace coinspring
