// Data files as users keep them: behind symbolic links, made read-only,
// replaced by something that is not a file, damaged in length, or longer
// than the format can number.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ledger/date_order.h"
#include "ledger/ledger_queries.h"
#include "ledger/record_file.h"
#include "reports/work_file_names.h"
#include "rewrite_cases.h"
#include "support/child_process.h"
#include "support/date_order_oracle.h"
#include "support/faulty_file_ops.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"

namespace coinspring {
namespace {

namespace fs = std::filesystem;
using test::Dated;
using test::FaultyFileOps;
using test::FileOp;
using test::RewriteCase;

// Gives back a copy of the StoreError that the operation throws, or nullopt when it returns
// normally. An exception of another type passes through and fails the test. Callers assert
// has_value() before they look at the text or path, since dereferencing an empty optional is
// undefined.
std::optional<StoreError> Failure(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const StoreError& e) {
    return e;
  }
  return std::nullopt;
}

// Uses lstat, so a symbolic link is described itself and not its target. A failed lstat gives 0.
// After masking with 07777 that looks the same as a file of mode 0000, so a check for that mode
// needs another check that the file exists.
mode_t ModeOf(const fs::path& file) {
  struct stat info {};
  if (::lstat(file.c_str(), &info) != 0) return 0;
  return info.st_mode;
}

// ---------------------------------------------------------------------------
// Symbolic links: the rewrite replaces the file the link points to.

class LinkedDataFileTest : public ::testing::TestWithParam<RewriteCase> {
 protected:
  // The real file lies in sync and data stays empty, as each test builds its own links there. The
  // mode becomes 0640, which differs from the 0644 that a new file usually gets under umask 022,
  // so a rewrite that forgets to carry the mode over shows up.
  void SetUp() override {
    fs::create_directories(data);
    fs::create_directories(sync);
    test::WriteBytes(real(), GetParam().before);
    fs::permissions(real(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  }
  fs::path real() const { return sync / GetParam().file; }
  fs::path link() const { return data / GetParam().file; }

  // Runs the rewrite on link(), so the test must have created that link first. The links passed in
  // are all those on the way to the real file. Each must still be a link afterwards, because a
  // rename onto a link's own name would put a regular file in its place.
  void ExpectRewrittenThrough(const std::vector<fs::path>& links) {
    FaultyFileOps files;
    // No fault is set on this FaultyFileOps. It serves only to record the calls, which are
    // searched below for the opening of the work file.
    const std::optional<StoreError> failure = Failure([&] { GetParam().run(files, link()); });
    ASSERT_FALSE(failure.has_value()) << failure->what();
    for (const fs::path& l : links) EXPECT_TRUE(fs::is_symlink(l)) << l;
    EXPECT_EQ(test::ReadBytes(real()), GetParam().after);
    EXPECT_EQ(ModeOf(real()) & 07777, 0640u);
    // The work file was made beside the real file, under a name of its own
    // (other books may link into that folder too), and is gone.
    bool workInSync = false;
    // The flag stays false if no Open of a work file was recorded, so a rewrite that never made
    // one fails too. With several matches the last one decides. The folders are compared with
    // fs::equivalent, by identity and not by spelling, so a path such as data/../sync still counts
    // as sync.
    for (const test::FileCall& call : files.calls()) {
      if (call.op == FileOp::Open &&
          test::IsUniqueWorkName(call.path.filename().string(), GetParam().workFile))
        workInSync = fs::equivalent(call.path.parent_path(), sync);
    }
    EXPECT_TRUE(workInSync);
    EXPECT_EQ(test::Names(sync), std::vector<std::string>{GetParam().file});
  }

  // Must stay declared before data and sync: members are initialized in order of declaration, and
  // both paths are built from dir.
  test::TempDir dir;
  fs::path data = dir / "data";
  fs::path sync = dir / "sync";
};

TEST_P(LinkedDataFileTest, RelativeLinkStaysALink) {
  // A relative target counts from the folder that holds the link, not from the working directory:
  // data/FILE leads to data/../sync/FILE.
  fs::create_symlink(fs::path("..") / "sync" / GetParam().file, link());
  ExpectRewrittenThrough({link()});
  // read_symlink returns the stored text unresolved, so this also notices a link that was made
  // anew with an absolute target.
  EXPECT_EQ(fs::read_symlink(link()), fs::path("..") / "sync" / GetParam().file);
  EXPECT_EQ(test::Names(data), std::vector<std::string>{GetParam().file});
}

TEST_P(LinkedDataFileTest, ChainOfLinksStaysAChain) {
  // data/FILE -> (absolute) mid/hop -> (relative) ../sync/FILE
  fs::create_directories(dir / "mid");
  // The second link of the chain. Its relative target counts from mid, where hop itself lies, so
  // the resolving has to go on link by link from each link's own folder.
  const fs::path hop = dir / "mid" / "hop";
  fs::create_symlink(fs::path("..") / "sync" / GetParam().file, hop);
  fs::create_symlink(hop, link());
  ExpectRewrittenThrough({link(), hop});
  // The first link must still name hop. Had the chain been shortened to point straight at the real
  // file, the contents would be right but this would fail.
  EXPECT_EQ(fs::read_symlink(link()), hop);
  EXPECT_EQ(test::Names(dir / "mid"), std::vector<std::string>{"hop"});
}

// Runs each TEST_P above once per rewrite case. The case's name becomes part of the test's name,
// so it must be unique and consist of letters, digits and underscores, as GoogleTest demands.
INSTANTIATE_TEST_SUITE_P(EveryRewrite, LinkedDataFileTest,
                         ::testing::ValuesIn(test::RewriteCases()),
                         [](const auto& param_info) { return param_info.param.name; });

class LinkTest : public ::testing::Test {
 protected:
  FileOps& files = SystemFileOps();
  test::TempDir dir;
};

// The folder sync exists but is empty, so both links dangle. A replacement has to create the
// target there, although there is no old file whose contents or mode it could go by, and must
// leave the links in place.
TEST_F(LinkTest, DanglingLinkGetsTheFileItPointsTo) {
  fs::create_directory(dir / "sync");
  fs::create_symlink(fs::path("sync") / "1997CWL.DAT", dir / "1997CWL.DAT");
  fs::create_symlink(fs::path("sync") / "PERSONAL.DAT", dir / "PERSONAL.DAT");
  ReplaceLedger(files, dir / "1997CWL.DAT", std::vector<LedgerRecord>{Dated(3, "x")},
                kSortWorkFile);
  const std::vector<std::uint8_t> settings(300, 7);
  ReplaceFileAtomically(files, dir / "PERSONAL.DAT", settings, "tempset.$$$");
  EXPECT_TRUE(fs::is_symlink(dir / "1997CWL.DAT"));
  EXPECT_TRUE(fs::is_symlink(dir / "PERSONAL.DAT"));
  EXPECT_EQ(test::ReadBytes(dir / "sync" / "1997CWL.DAT"), test::PackedLedger({Dated(3, "x")}));
  EXPECT_EQ(test::ReadBytes(dir / "sync" / "PERSONAL.DAT"), settings);
  EXPECT_EQ(test::Names(dir / "sync"), (std::vector<std::string>{"1997CWL.DAT", "PERSONAL.DAT"}));

  // A reader through a dangling link reads an empty file and creates none;
  // EnsureFile creates the file it points to, as for a missing one.
  fs::create_symlink(fs::path("sync") / "1997CATS.DAT", dir / "1997CATS.DAT");
  EXPECT_EQ(CountRecords(files, dir / "1997CATS.DAT", kCategoryRecordLength), 0);
  // symlink_status does not follow links, and the path asked about is the target's own, so this
  // shows that counting left nothing behind in sync.
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "sync" / "1997CATS.DAT")));
  EnsureFile(files, dir / "1997CATS.DAT");
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / "sync" / "1997CATS.DAT")));
  EXPECT_TRUE(fs::is_symlink(dir / "1997CATS.DAT"));
}

// Unlike the dangling link above, the folder of the target is missing as well. The rewrite does
// not create folders: it fails, and the listing shows that neither "gone" nor a work file was left
// beside the link.
TEST_F(LinkTest, DanglingLinkIntoAMissingDirectoryFails) {
  fs::create_symlink(fs::path("gone") / "1997CWL.DAT", dir / "1997CWL.DAT");
  const auto failure = Failure([&] {
    ReplaceLedger(files, dir / "1997CWL.DAT", std::vector<LedgerRecord>{Dated(3, "x")},
                  kSortWorkFile);
  });
  ASSERT_TRUE(failure.has_value());
  EXPECT_STREQ(failure->what(), "Path not found");
  EXPECT_EQ(test::Names(dir.path()), std::vector<std::string>{"1997CWL.DAT"});
}

// The two links name each other, so there is no real file to find. The error carries the path the
// caller gave, not "b", where the resolving also passes through. Readers throw as well: a loop is
// not treated like a dangling link, which counts as an empty file.
TEST_F(LinkTest, LoopOfLinksFails) {
  fs::create_symlink("b", dir / "1997CWL.DAT");
  fs::create_symlink("1997CWL.DAT", dir / "b");
  const auto failure = Failure([&] {
    ReplaceLedger(files, dir / "1997CWL.DAT", std::vector<LedgerRecord>{Dated(3, "x")},
                  kSortWorkFile);
  });
  ASSERT_TRUE(failure.has_value());
  EXPECT_STREQ(failure->what(), "Path/File access error");
  EXPECT_EQ(failure->path(), dir / "1997CWL.DAT");
  EXPECT_EQ(test::Names(dir.path()), (std::vector<std::string>{"1997CWL.DAT", "b"}));
  EXPECT_THROW(CountRecords(files, dir / "1997CWL.DAT", kLedgerRecordLength), StoreError);
}

TEST_F(LinkTest, RecordWriteThroughALinkWritesTheFile) {
  fs::create_directory(dir / "sync");
  test::WriteBytes(dir / "sync" / "1997CWL.DAT",
                   test::PackedLedger({Dated(9, "a"), Dated(5, "b")}));
  fs::create_symlink(fs::path("sync") / "1997CWL.DAT", dir / "1997CWL.DAT");
  // Records are numbered from 1, so this is the second one. The fourth argument is what the caller
  // believes the record holds. It matches what was written above, so the write takes place and
  // returns true.
  ASSERT_TRUE(WriteLedgerRecordIfUnchanged(files, dir / "1997CWL.DAT", 2, PackLedger(Dated(5, "b")),
                                           Dated(4, "in place")));
  EXPECT_TRUE(fs::is_symlink(dir / "1997CWL.DAT"));
  EXPECT_EQ(test::ReadBytes(dir / "sync" / "1997CWL.DAT"),
            test::PackedLedger({Dated(9, "a"), Dated(4, "in place")}));
  // Writing a record in place leaves no work file and no copy in the folder of the real file.
  EXPECT_EQ(test::Names(dir / "sync"), std::vector<std::string>{"1997CWL.DAT"});
}

// ---------------------------------------------------------------------------
// Read-only files are not rewritten, also not by root.

class ReadOnlyDataFileTest : public ::testing::TestWithParam<RewriteCase> {
 protected:
  void SetUp() override { test::WriteBytes(file(), GetParam().before); }
  fs::path file() const { return dir / GetParam().file; }

  // The target is the path handed to the rewrite and may be a link to file(). The error must name
  // the target as given, while the contents are compared in file() itself.
  void ExpectRefused(const fs::path& target) {
    const auto failure = Failure([&] { GetParam().run(files, target); });
    ASSERT_TRUE(failure.has_value());
    EXPECT_STREQ(failure->what(), "Permission denied");
    EXPECT_EQ(failure->path(), target);
    EXPECT_EQ(test::ReadBytes(file()), GetParam().before);
  }

  FileOps& files = SystemFileOps();
  test::TempDir dir;
};

TEST_P(ReadOnlyDataFileTest, FileWithoutWriteBitsIsRefused) {
  // None of these modes has a write bit for anyone. Root passes the kernel's permission check
  // regardless, so when the tests run as root the refusal can only come from looking at the mode
  // bits.
  for (const mode_t mode : {0444u, 0400u, 0555u, 0000u}) {
    SCOPED_TRACE(mode);
    ::chmod(file().c_str(), mode);
    ExpectRefused(file());
    // A rewrite must not get its way by changing the mode first. The listing after it shows that
    // no work file stayed behind.
    EXPECT_EQ(ModeOf(file()) & 07777, mode);
    EXPECT_EQ(test::Names(dir.path()), std::vector<std::string>{GetParam().file});
  }
  // Made writable again, the file is rewritten.
  ::chmod(file().c_str(), 0644);
  // Runs outside Failure, so a StoreError here ends the test as a failure. It shows that the
  // refusals above came from the mode and left nothing that blocks later rewrites.
  GetParam().run(files, file());
  EXPECT_EQ(test::ReadBytes(file()), GetParam().after);
}

TEST_P(ReadOnlyDataFileTest, ReadOnlyFileBehindALinkIsRefused) {
  ::chmod(file().c_str(), 0444);
  fs::create_directory(dir / "data");
  // The link lies in a folder of its own, away from the file. The write bits that count are those
  // of the file behind the link, not those of the link, which on Linux shows all bits set.
  const fs::path link = dir / "data" / GetParam().file;
  fs::create_symlink(file(), link);
  ExpectRefused(link);
  EXPECT_TRUE(fs::is_symlink(link));
}

TEST_P(ReadOnlyDataFileTest, FileOfAnotherUserIsRefusedEvenInAWritableDirectory) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to set up a file of another user";
  // The unprivileged child owns the directory, so the rename would go
  // through; the file itself belongs to root and may not be written.
  ASSERT_EQ(::chown(dir.path().c_str(), test::kUnprivilegedUser, test::kUnprivilegedGroup), 0);
  ::chmod(file().c_str(), 0644);
  // Mode 0644 has a write bit, but only for the owner, so a look at the bits alone would let the
  // file pass. The child's outcome comes back as a string, because the assertions must run in the
  // parent: a failure noted in the child's memory would be lost with it.
  const std::string result = test::RunInChild(
      [&] {
        const auto failure = Failure([&] { GetParam().run(files, file()); });
        return failure ? std::string(failure->what()) : std::string("rewritten");
      },
      true);
  EXPECT_EQ(result, "Permission denied");
  EXPECT_EQ(test::ReadBytes(file()), GetParam().before);
  EXPECT_EQ(test::Names(dir.path()), std::vector<std::string>{GetParam().file});
}

// A rewrite by rename puts a new file in place, which would belong to root, who runs the test.
// Owner, group and mode therefore have to be carried over from the old file, or its user could no
// longer write his own data.
TEST_P(ReadOnlyDataFileTest, NewFileKeepsOwnerGroupAndPermissionBits) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
  ASSERT_EQ(::chown(file().c_str(), test::kUnprivilegedUser, test::kUnprivilegedGroup), 0);
  ::chmod(file().c_str(), 0640);
  GetParam().run(files, file());
  struct stat info {};
  ASSERT_EQ(::stat(file().c_str(), &info), 0);
  // A chown can clear mode bits and a umask can narrow them, so owner, group and mode are all
  // checked on the finished file.
  EXPECT_EQ(info.st_uid, test::kUnprivilegedUser);
  EXPECT_EQ(info.st_gid, test::kUnprivilegedGroup);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(test::ReadBytes(file()), GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(EveryRewrite, ReadOnlyDataFileTest,
                         ::testing::ValuesIn(test::RewriteCases()),
                         [](const auto& param_info) { return param_info.param.name; });

TEST(ReadOnlyRecordWrite, FileWithoutWriteBitsIsRefused) {
  FileOps& files = SystemFileOps();
  test::TempDir dir;
  const fs::path ledger = dir / "1997CWL.DAT";
  const std::vector<std::uint8_t> before = test::PackedLedger({Dated(9, "a")});
  test::WriteBytes(ledger, before);
  ::chmod(ledger.c_str(), 0444);
  // Refused before record n is looked at, also where n is beyond the end.
  for (const int n : {1, 2}) {
    const auto failure = Failure([&] {
      WriteLedgerRecordIfUnchanged(files, ledger, n, PackLedger(Dated(9, "a")), Dated(1, "b"));
    });
    ASSERT_TRUE(failure.has_value());
    EXPECT_STREQ(failure->what(), "Permission denied");
  }
  EXPECT_EQ(test::ReadBytes(ledger), before);
}

// ---------------------------------------------------------------------------
// Anything but a regular file named like a data file is refused without
// waiting (a FIFO would block an ordinary open forever).

struct SpecialFile {
  std::string kind;
  std::function<bool(const fs::path&)> make;  // false: cannot be made here
  bool needsPrivilege = false;                // making it may be refused
};

// Each entry makes one kind of file at the given path. When make returns false, the test skips the
// kind silently if needsPrivilege is set and otherwise reports a failure.
std::vector<SpecialFile> SpecialFiles() {
  return {{"directory", [](const fs::path& p) { return fs::create_directory(p); }},
          {"fifo", [](const fs::path& p) { return ::mkfifo(p.c_str(), 0644) == 0; }},
          {"socket",
           [](const fs::path& p) {
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             // sun_path is a fixed array and must also hold the closing zero byte, hence >= and
             // not >. With the 108 bytes it has on Linux, a path of 107 characters still fits. The
             // check has to come before the strcpy, which knows no bounds.
             if (p.native().size() >= sizeof address.sun_path) return false;
             std::strcpy(address.sun_path, p.c_str());
             const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
             // bind is what creates the name in the file system, and the name stays after the
             // descriptor is closed. If socket failed, fd is -1 and bind fails too, so one result
             // covers both.
             const bool made =
                 ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
             ::close(fd);
             return made;
           }},
          {"device",
           [](const fs::path& p) {
             // Making a device node normally takes privilege, so for an ordinary user this returns
             // false and the entry is passed over.
             return ::mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;  // like /dev/null
           },
           true}};
}

struct FileOperation {
  std::string name;
  std::function<void(FileOps&, const fs::path&)> run;
};

// Wraps the store's functions in one common signature, so that a test can run them all against the
// same path. Results are dropped, as only the thrown error matters here. Arguments such as
// LedgerBytes{} are mere fillers: the refusal must come before they are compared or written. A new
// function that opens data files belongs in this list.
std::vector<FileOperation> EveryOperation() {
  // The ReplaceLedger entry captures this by value, because the entries run after this function
  // has returned and the local is gone.
  const std::vector<LedgerRecord> two{Dated(9, "a"), Dated(5, "b")};
  return {
      {"EnsureFile", [](FileOps& f, const fs::path& p) { EnsureFile(f, p); }},
      {"CountRecords", [](FileOps& f, const fs::path& p) { CountRecords(f, p, 58); }},
      {"InspectRecordFile", [](FileOps& f, const fs::path& p) { InspectRecordFile(f, p, 58); }},
      {"ReadFileBytes", [](FileOps& f, const fs::path& p) { ReadFileBytes(f, p); }},
      {"ReadLedger", [](FileOps& f, const fs::path& p) { ReadLedger(f, p); }},
      {"ReadLedgerRange", [](FileOps& f, const fs::path& p) { ReadLedgerRange(f, p, 1, 20); }},
      {"ReadLedgerRecord", [](FileOps& f, const fs::path& p) { ReadLedgerRecord(f, p, 1); }},
      {"ReadCategories", [](FileOps& f, const fs::path& p) { ReadCategories(f, p); }},
      {"ReadCategoryRecord", [](FileOps& f, const fs::path& p) { ReadCategoryRecord(f, p, 1); }},
      {"SumAmounts", [](FileOps& f, const fs::path& p) { SumAmounts(f, p); }},
      {"LookUpCategoryName",
       [](FileOps& f, const fs::path& p) {
         std::string name;
         LookUpCategoryName(f, p, "FO", name);
       }},
      {"WriteLedgerRecordIfUnchanged",
       [](FileOps& f, const fs::path& p) {
         WriteLedgerRecordIfUnchanged(f, p, 1, LedgerBytes{}, Dated(1, "x"));
       }},
      {"RemoveLedgerRecordIfUnchanged",
       [](FileOps& f, const fs::path& p) {
         RemoveLedgerRecordIfUnchanged(f, p, 1, LedgerBytes{}, kEntryDeletionWorkFile);
       }},
      {"ReplaceCategories",
       [](FileOps& f, const fs::path& p) {
         ReplaceCategories(f, p, std::vector<CategoryRecord>{{"FO", "Food"}}, "tempkeys.$$$");
       }},
      {"ReplaceLedger",
       [two](FileOps& f, const fs::path& p) { ReplaceLedger(f, p, two, kSortWorkFile); }},
      {"ReplaceFileAtomically",
       [](FileOps& f, const fs::path& p) {
         ReplaceFileAtomically(f, p, std::vector<std::uint8_t>(10, 1), "tempset.$$$");
       }},
      {"InsertInOrderFile",
       [](FileOps& f, const fs::path& p) { InsertInOrderFile(f, p, Dated(1, "x")); }},
      {"ResortLedgerFile", [](FileOps& f, const fs::path& p) {
         ResortLedgerFile(f, p, [](int, int) { return true; });
       }}};
}

// The operation's failure as "text | path", run in a child process that an
// alarm ends should the operation wait (as an open of a FIFO would).
std::string FailureInChild(const std::function<void()>& operation) {
  // The default action of SIGALRM ends the child after ten seconds, so an operation that waits
  // shows up as a wrong result and does not hang the whole suite. Text and path travel in one
  // string, which lets a single comparison check both.
  return test::RunInChild([&] {
    ::alarm(10);
    const auto failure = Failure(operation);
    return failure ? std::string(failure->what()) + " | " + failure->path().string()
                   : std::string("no failure");
  });
}

TEST(SpecialFileTest, EveryOperationRefusesWhatIsNotARegularFile) {
  FileOps& files = SystemFileOps();
  for (const SpecialFile& special : SpecialFiles()) {
    test::TempDir dir;
    const fs::path file = dir / "1997CWL.DAT";
    if (!special.make(file)) {
      if (!special.needsPrivilege) ADD_FAILURE() << "cannot make a " << special.kind << " here";
      continue;
    }
    // Remembered before the first operation. All operations then run on the same special file, and
    // after each one the type must be unchanged: a rename over it would have left a regular file
    // under the name.
    const auto kind = fs::symlink_status(file).type();
    for (const FileOperation& operation : EveryOperation()) {
      SCOPED_TRACE(operation.name + " on a " + special.kind);
      EXPECT_EQ(FailureInChild([&] { operation.run(files, file); }),
                "Path/File access error | " + file.string());
      EXPECT_EQ(fs::symlink_status(file).type(), kind);
      EXPECT_EQ(test::Names(dir.path()), std::vector<std::string>{"1997CWL.DAT"});
    }
    // The same behind a link, which stays.
    const fs::path link = dir / "1998CWL.DAT";
    fs::create_symlink(file, link);
    SCOPED_TRACE("through a link to a " + special.kind);
    // The error names the link as the caller gave it, not the special file behind it.
    EXPECT_EQ(FailureInChild([&] { InsertInOrderFile(files, link, Dated(1, "x")); }),
              "Path/File access error | " + link.string());
    EXPECT_TRUE(fs::is_symlink(link));
  }
}

TEST(SpecialFileTest, FifoWithAWriterIsRefusedToo) {
  // With a partner at the other end an open would not wait: the type of the
  // file decides, not the open.
  FileOps& files = SystemFileOps();
  test::TempDir dir;
  const fs::path fifo = dir / "PERSONAL.DAT";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  // The reader has to be opened first. With O_NONBLOCK a FIFO opens for reading at once, but
  // opening it for writing fails with ENXIO as long as nobody has it open for reading.
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
  ASSERT_GE(writer, 0);
  // Three bytes now wait in the FIFO, so neither an open nor a first read would block. An
  // operation that relied on blocking or on an empty read would take them for file contents.
  ASSERT_EQ(::write(writer, "abc", 3), 3);
  EXPECT_EQ(FailureInChild([&] { ReadFileBytes(files, fifo); }),
            "Path/File access error | " + fifo.string());
  EXPECT_EQ(FailureInChild([&] {
              WriteLedgerRecordIfUnchanged(files, fifo, 1, LedgerBytes{}, Dated(1, "x"));
            }),
            "Path/File access error | " + fifo.string());
  ::close(writer);
  ::close(reader);
}

// ---------------------------------------------------------------------------
// A length that is not a whole number of records: the reading rounds as it
// always did, the screen can learn of it, and the file is kept as it was
// before its first rewrite.

TEST(RecordFileShapeTest, LengthsDivideIntoRecordsAndStrayBytes) {
  FileOps& files = SystemFileOps();
  test::TempDir dir;
  const fs::path file = dir / "1997CWL.DAT";
  // whole and stray are quotient and remainder of the length. count rounds to the nearest record,
  // half a record upward, and stops at 32767: 174 + 28 bytes would give 3, 174 + 29 give 4.
  // tooMany is set when the rounded number goes past 32767, so 28 stray bytes after a full file
  // are still allowed and 29 are not.
  struct Case {
    std::uint64_t length;
    std::size_t recordLength;
    std::uint64_t whole;
    std::size_t stray;
    int count;
    bool tooMany;
  } const cases[] = {
      {0, 58, 0, 0, 0, false},
      {58 * 3, 58, 3, 0, 3, false},
      {58 * 3 + 10, 58, 3, 10, 3, false},
      {58 * 3 + 29, 58, 3, 29, 4, false},
      {58 * 3 + 40, 58, 3, 40, 4, false},
      {18 * 2 + 9, 18, 2, 9, 3, false},
      {58ull * 32767, 58, 32767, 0, 32767, false},
      {58ull * 32767 + 28, 58, 32767, 28, 32767, false},
      {58ull * 32767 + 29, 58, 32767, 29, 32767, true},
      {58ull * 200000 + 1, 58, 200000, 1, 32767, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.length << " bytes / " << c.recordLength);
    test::WriteBytes(file, {});
    // Growing an empty file leaves a hole that reads as zeros, so even the case of 11,600,001
    // bytes costs hardly any time or disk space. Emptying it first keeps the cases independent.
    fs::resize_file(file, c.length);
    const RecordFileShape shape = InspectRecordFile(files, file, c.recordLength);
    EXPECT_EQ(shape.length, c.length);
    EXPECT_EQ(shape.wholeRecords, c.whole);
    EXPECT_EQ(shape.strayBytes, c.stray);
    EXPECT_EQ(shape.whole(), c.stray == 0);
    EXPECT_EQ(CountRecords(files, file, c.recordLength), c.count);
    EXPECT_EQ(shape.tooManyRecords, c.tooMany);
  }
  // A missing file is of length 0, and no reader creates it.
  EXPECT_EQ(InspectRecordFile(files, dir / "1998CWL.DAT", 58).length, 0u);
  EXPECT_FALSE(fs::exists(dir / "1998CWL.DAT"));
}

class DamagedLengthTest : public ::testing::Test {
 protected:
  // Three records followed by `stray` bytes of a fourth (date 03-02-97).
  std::vector<std::uint8_t> Damaged(std::size_t stray) {
    std::vector<std::uint8_t> bytes =
        test::PackedLedger({Dated(9, "a"), Dated(5, "b"), Dated(3, "c")});
    const LedgerBytes fourth = PackLedger(Dated(2, "d"));
    // stray may be at most the length of one record, 58, or the range would run past the end of
    // fourth. Damaged(10) gives 3 * 58 + 10 = 184 bytes.
    bytes.insert(bytes.end(), fourth.begin(), fourth.begin() + static_cast<std::ptrdiff_t>(stray));
    return bytes;
  }
  // The first kept copy has the plain suffix. Later ones are numbered from 2, as in ".damaged.2".
  fs::path Copy(const std::string& suffix = ".damaged") const {
    return dir / ("1997CWL.DAT" + suffix);
  }

  FaultyFileOps files;
  test::TempDir dir;
  fs::path ledger = dir / "1997CWL.DAT";
};

TEST_F(DamagedLengthTest, StrayBytesFollowTheCountAndAreKeptBeforeTheRewrite) {
  // One value on each side of 29, half a record: 10 stray bytes are left out of the count, 40
  // count as a fourth record.
  for (const std::size_t stray : {10u, 40u}) {
    SCOPED_TRACE(::testing::Message() << stray << " stray bytes");
    // A folder for each round: in a shared one the second copy would be named ".damaged.2".
    test::TempDir here;
    const fs::path file = here / "1997CWL.DAT";
    const std::vector<std::uint8_t> original = Damaged(stray);
    test::WriteBytes(file, original);

    // 10 bytes do not make a record, 40 do (padded with zero bytes).
    std::vector<LedgerRecord> expected = ReadLedger(files, file);
    ASSERT_EQ(expected.size(), stray < 29 ? 3u : 4u);
    // The expected result is what the file reads as, with the same record inserted in memory. The
    // insertion into the file must agree with it. With 10 stray bytes that makes 4 records or 232
    // bytes, with 40 it makes 5 records or 290 bytes.
    InsertRecord(expected, Dated(4, "new"));
    InsertInOrderFile(files, file, Dated(4, "new"));

    EXPECT_EQ(ReadLedger(files, file), expected);
    EXPECT_EQ(fs::file_size(file), expected.size() * kLedgerRecordLength);
    EXPECT_EQ(test::ReadBytes(here / "1997CWL.DAT.damaged"), original);
    EXPECT_EQ(test::Names(here.path()),
              (std::vector<std::string>{"1997CWL.DAT", "1997CWL.DAT.damaged"}));
  }
}

TEST_F(DamagedLengthTest, KeptCopiesAreNeverOverwritten) {
  std::vector<std::vector<std::uint8_t>> originals;
  // Each round damages the ledger anew with a different number of stray bytes, 1 to 3, so the
  // three originals differ and a copy that was overwritten or misnumbered is noticed.
  for (int round = 1; round <= 3; ++round) {
    std::vector<std::uint8_t> bytes = Damaged(static_cast<std::size_t>(round));
    test::WriteBytes(ledger, bytes);
    originals.push_back(bytes);
    ReplaceLedger(files, ledger, std::vector<LedgerRecord>{Dated(1, "whole")}, kSortWorkFile);
  }
  EXPECT_EQ(test::ReadBytes(Copy()), originals[0]);
  EXPECT_EQ(test::ReadBytes(Copy(".damaged.2")), originals[1]);
  EXPECT_EQ(test::ReadBytes(Copy(".damaged.3")), originals[2]);
  // A whole file is rewritten without a copy.
  ReplaceLedger(files, ledger, std::vector<LedgerRecord>{Dated(2, "again")}, kSortWorkFile);
  EXPECT_EQ(test::Names(dir.path()),
            (std::vector<std::string>{"1997CWL.DAT", "1997CWL.DAT.damaged", "1997CWL.DAT.damaged.2",
                                      "1997CWL.DAT.damaged.3"}));
}

TEST_F(DamagedLengthTest, CopyIsDurableBeforeTheRename) {
  test::WriteBytes(ledger, Damaged(10));
  ReplaceLedger(files, ledger, std::vector<LedgerRecord>{Dated(1, "x")}, kSortWorkFile);
  std::vector<std::string> trace = files.Trace(
      dir.path(), {FileOp::FSync, FileOp::Close, FileOp::Rename, FileOp::SyncDirectory});
  // The first SyncDirectory makes the copy's name durable and has to come before the Rename.
  // Otherwise a crash could leave the new ledger in place while the copy of the old one is lost.
  // The second makes the rename itself durable.
  EXPECT_EQ(trace, (std::vector<std::string>{
                       "FSync tempsort.$$$", "Close tempsort.$$$", "FSync 1997CWL.DAT.damaged",
                       "Close 1997CWL.DAT.damaged", "SyncDirectory .", "Close 1997CWL.DAT",
                       "Rename tempsort.$$$ -> 1997CWL.DAT", "SyncDirectory ."}));
}

TEST_F(DamagedLengthTest, FailingCopyStopsTheRewrite) {
  const std::vector<std::uint8_t> original = Damaged(10);
  test::WriteBytes(ledger, original);
  for (const FileOp op : {FileOp::Open, FileOp::PWrite, FileOp::FSync, FileOp::Close}) {
    SCOPED_TRACE(op);
    // Makes the first such call on the copy's path fail. The half-made copy must be removed again:
    // the listing below requires it, and the next round expects the plain ".damaged" name to be
    // free.
    files.Fail(op, 1, ENOSPC, Copy());
    const auto failure = Failure([&] {
      ReplaceLedger(files, ledger, std::vector<LedgerRecord>{Dated(1, "x")}, kSortWorkFile);
    });
    ASSERT_TRUE(failure.has_value());
    EXPECT_STREQ(failure->what(), "Disk full");
    EXPECT_EQ(failure->path(), Copy());
    EXPECT_EQ(test::ReadBytes(ledger), original);
    EXPECT_EQ(test::Names(dir.path()), std::vector<std::string>{"1997CWL.DAT"});
  }
  // No path is given, so the first SyncDirectory of the rewrite fails. That is the one after the
  // copy and before the rename, which is why the ledger must still hold its original bytes.
  files.Fail(FileOp::SyncDirectory, 1, EIO);
  EXPECT_THROW(
      ReplaceLedger(files, ledger, std::vector<LedgerRecord>{Dated(1, "x")}, kSortWorkFile),
      StoreError);
  EXPECT_EQ(test::ReadBytes(ledger), original);
  EXPECT_EQ(test::Names(dir.path()), std::vector<std::string>{"1997CWL.DAT"});
  // The next rewrite keeps the copy and goes through.
  ReplaceLedger(files, ledger, std::vector<LedgerRecord>{Dated(1, "x")}, kSortWorkFile);
  EXPECT_EQ(test::ReadBytes(Copy()), original);
  EXPECT_EQ(test::ReadBytes(ledger), test::PackedLedger({Dated(1, "x")}));
}

TEST_F(DamagedLengthTest, CategoryFileAndLinkedFileAreKeptToo) {
  const fs::path categories = dir / "1997CATS.DAT";
  std::vector<std::uint8_t> cats = test::PackedCategories({{"AU", "Auto"}, {"FO", "Food"}});
  // A single stray byte after two whole records. It is too little to count as a record, yet the
  // file is kept all the same.
  cats.push_back('I');
  test::WriteBytes(categories, cats);
  ReplaceCategories(files, categories, std::vector<CategoryRecord>{{"AU", "Auto"}},
                    kCategoryRemovalWorkFile);
  EXPECT_EQ(test::ReadBytes(dir / "1997CATS.DAT.damaged"), cats);

  // Behind a link the copy is made beside the real file.
  fs::create_directory(dir / "sync");
  const std::vector<std::uint8_t> original = Damaged(10);
  test::WriteBytes(dir / "sync" / "books.dat", original);
  fs::create_symlink(fs::path("sync") / "books.dat", ledger);
  InsertInOrderFile(files, ledger, Dated(4, "new"));
  // The copy takes its name from the real file, books.dat, and not from the link 1997CWL.DAT.
  EXPECT_EQ(test::ReadBytes(dir / "sync" / "books.dat.damaged"), original);
  EXPECT_TRUE(fs::is_symlink(ledger));
}

// The copy holds the same entries as the ledger, so a wider mode would show them to others. The
// mode must match exactly: 0664 given only at creation would shrink to 0644 under the usual umask
// of 022.
TEST_F(DamagedLengthTest, CopyIsAsPrivateAsTheFile) {
  for (const mode_t mode : {0600u, 0640u, 0664u}) {
    SCOPED_TRACE(mode);
    test::TempDir here;
    const fs::path file = here / "1997CWL.DAT";
    test::WriteBytes(file, Damaged(10));
    ::chmod(file.c_str(), mode);
    ReplaceLedger(files, file, std::vector<LedgerRecord>{Dated(1, "x")}, kSortWorkFile);
    EXPECT_EQ(ModeOf(here / "1997CWL.DAT.damaged") & 07777, mode);
    EXPECT_EQ(ModeOf(file) & 07777, mode);
  }
}

TEST_F(DamagedLengthTest, SettingsFileIsNotARecordFile) {
  const fs::path settings = dir / "PERSONAL.DAT";
  test::WriteBytes(settings, std::vector<std::uint8_t>(301, 1));
  // As a ledger, 301 bytes would be 5 records and 11 stray bytes. ReplaceFileAtomically is told no
  // record length, so it has nothing to measure by and makes no copy.
  ReplaceFileAtomically(files, settings, std::vector<std::uint8_t>(301, 2), "tempset.$$$");
  EXPECT_EQ(test::Names(dir.path()), std::vector<std::string>{"PERSONAL.DAT"});
}

TEST_F(DamagedLengthTest, RecordWriteIntoTheStrayBytesKeepsTheFile) {
  // 40 stray bytes count as record 4.
  const std::vector<std::uint8_t> original = Damaged(40);
  test::WriteBytes(ledger, original);
  // Record 1 leaves the stray bytes where they are: no copy.
  ASSERT_TRUE(
      WriteLedgerRecordIfUnchanged(files, ledger, 1, PackLedger(Dated(9, "a")), Dated(9, "A")));
  EXPECT_EQ(test::Names(dir.path()), std::vector<std::string>{"1997CWL.DAT"});
  // The expected file after the first write: the first 58 bytes are new and everything behind
  // them, the 40 stray bytes included, is as before.
  std::vector<std::uint8_t> changed = original;
  const LedgerBytes first = PackLedger(Dated(9, "A"));
  std::copy(first.begin(), first.end(), changed.begin());
  EXPECT_EQ(test::ReadBytes(ledger), changed);
  // Record 4 overwrites them: the file as it was is kept first.
  ASSERT_TRUE(WriteLedgerRecordIfUnchanged(files, ledger, 4,
                                           ReadLedgerRecordBytes(files, ledger, 4), Dated(1, "D")));
  // The copy holds the state just before record 4 was written, so it includes the earlier change
  // to record 1. The write then fills the record up, and the file grows from 214 to 232 bytes.
  EXPECT_EQ(test::ReadBytes(Copy()), changed);
  EXPECT_EQ(fs::file_size(ledger), 4 * kLedgerRecordLength);
}

TEST_F(DamagedLengthTest, StrayBytesThatDoNotCountAreNoRecordToWrite) {
  const std::vector<std::uint8_t> original = Damaged(10);
  test::WriteBytes(ledger, original);
  // With 10 stray bytes the count is 3, so there is no record 4. The answer is false and not an
  // error, even though the expected bytes were read from that very place.
  EXPECT_FALSE(WriteLedgerRecordIfUnchanged(
      files, ledger, 4, ReadLedgerRecordBytes(files, ledger, 4), Dated(1, "D")));
  EXPECT_EQ(test::ReadBytes(ledger), original);
  EXPECT_EQ(test::Names(dir.path()), std::vector<std::string>{"1997CWL.DAT"});
}

// ---------------------------------------------------------------------------
// A ledger longer than 32,767 records: readers use the first 32,767 and
// never read more; rewrites refuse, so the records beyond are not lost.

class LongLedgerTest : public ::testing::Test {
 protected:
  // Writes one record's bytes straight into the file, past what the store
  // writes.
  void Put(int n, Currency amount) {
    // Record n starts at byte (n - 1) * 58, so record 32768 starts at 1,900,486. The file is
    // opened without O_CREAT, so MakeSparse has to come first. A failing ASSERT leaves only this
    // helper, not the test that called it.
    const LedgerBytes bytes = PackLedger({"03-01-97", "FO", amount, "n"});
    const int fd = ::open(ledger.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(n - 1) * 58), 58);
    ::close(fd);
  }
  // Records that Put does not fill read as zero bytes and add nothing to a sum. Emptying the file
  // first removes what an earlier Put left.
  void MakeSparse(std::uint64_t length) {
    test::WriteBytes(ledger, {});
    fs::resize_file(ledger, length);
  }
  // Compares the length and the folder's listing, not the contents. A test that cares about
  // certain records has to read them itself.
  void ExpectUnchanged(std::uint64_t length) {
    EXPECT_EQ(fs::file_size(ledger), length);
    EXPECT_EQ(test::Names(dir.path()), std::vector<std::string>{"1997CWL.DAT"});
  }

  static constexpr std::size_t kMaxBytes = std::size_t{kMaxRecordCount} * kLedgerRecordLength;
  FaultyFileOps files;
  test::TempDir dir;
  fs::path ledger = dir / "1997CWL.DAT";
};

TEST_F(LongLedgerTest, ReadersUseTheFirst32767RecordsOnly) {
  const std::uint64_t length = 200000ull * kLedgerRecordLength;
  MakeSparse(length);
  // Amounts sit on both sides of the limit. -5 + 7 gives 2, while a reader that went one record
  // too far would get 1002.
  Put(1, -5);
  Put(32767, 7);
  Put(32768, 1000);
  Put(200000, 99999);

  EXPECT_EQ(CountRecords(files, ledger, kLedgerRecordLength), kMaxRecordCount);
  // BytesRead adds up over all calls since the last ClearCalls, so the counter is reset before
  // each reader that is measured.
  files.ClearCalls();
  EXPECT_EQ(SumAmounts(files, ledger), 2);  // records 1 and 32767: count and total agree
  EXPECT_LE(files.BytesRead(), kMaxBytes);

  files.ClearCalls();
  const std::vector<LedgerRecord> all = ReadLedger(files, ledger);
  ASSERT_EQ(all.size(), std::size_t{kMaxRecordCount});
  EXPECT_EQ(all.back().amount, 7);
  EXPECT_LE(files.BytesRead(), kMaxBytes);

  // The range is cut at 32767, which leaves records 32760 to 32767, eight in all. A range that
  // starts beyond the limit is empty.
  const std::vector<LedgerRecord> tail = ReadLedgerRange(files, ledger, 32760, 40000);
  ASSERT_EQ(tail.size(), 8u);
  EXPECT_EQ(tail.back().amount, 7);
  EXPECT_TRUE(ReadLedgerRange(files, ledger, 32768, 32770).empty());

  files.ClearCalls();
  // A record past the limit reads as one of zero bytes, although the file does have bytes there,
  // and the file is not read at all.
  EXPECT_EQ(ReadLedgerRecord(files, ledger, 32768), UnpackLedger(LedgerBytes{}.data()));
  EXPECT_EQ(files.BytesRead(), 0u);

  // Categories are bounded the same way.
  files.ClearCalls();
  // The ledger stands in for a category file here. Only its length matters, which is far more than
  // 32767 category records.
  EXPECT_EQ(ReadCategories(files, ledger).size(), std::size_t{kMaxRecordCount});
  EXPECT_LE(files.BytesRead(), std::size_t{kMaxRecordCount} * kCategoryRecordLength);
  ExpectUnchanged(length);
}

TEST_F(LongLedgerTest, HugeFileIsNotReadWhole) {
  // More than the 2,147,483,647 that a signed 32-bit number can hold, so a length kept in an int
  // would come out wrong.
  const std::uint64_t length = 3'000'000'000ull;
  MakeSparse(length);
  Put(1, 42);
  EXPECT_EQ(CountRecords(files, ledger, kLedgerRecordLength), kMaxRecordCount);
  files.ClearCalls();
  EXPECT_EQ(SumAmounts(files, ledger), 42);
  std::string name = "unchanged";
  LookUpCategoryName(files, ledger, "ZZ", name);
  // The counter was not reset between the two readers, so the bound is the sum of what each may
  // read.
  EXPECT_LE(files.BytesRead(), kMaxBytes + std::size_t{kMaxRecordCount} * kCategoryRecordLength);
  ExpectUnchanged(length);
}

TEST_F(LongLedgerTest, RewritesRefuseAndLoseNothing) {
  const std::uint64_t length = 200000ull * kLedgerRecordLength;
  MakeSparse(length);
  Put(32768, 1000);
  Put(200000, 99999);
  bool passRun = false;
  const std::vector<std::pair<std::string, std::function<void()>>> rewrites{
      {"insert", [&] { InsertInOrderFile(files, ledger, Dated(1, "new")); }},
      {"re-sort",
       [&] {
         ResortLedgerFile(files, ledger, [&](int, int) {
           passRun = true;
           return true;
         });
       }},
      {"entry deletion",
       [&] {
         // ReadLedger returns the first 32767 records, so after the erase the new list has 32766
         // and is within the limit. The refusal must therefore rest on the length of the existing
         // file. Otherwise the rename would drop all records from 32768 on.
         std::vector<LedgerRecord> keep = ReadLedger(files, ledger);
         keep.erase(keep.begin());
         ReplaceLedger(files, ledger, keep, kEntryDeletionWorkFile);
       }},
      {"replace", [&] { ReplaceLedger(files, ledger, ReadLedger(files, ledger), kSortWorkFile); }},
  };
  for (const auto& [name, rewrite] : rewrites) {
    SCOPED_TRACE(name);
    const auto failure = Failure(rewrite);
    ASSERT_TRUE(failure.has_value());
    EXPECT_STREQ(failure->what(), "File has more than 32767 records");
    EXPECT_EQ(failure->path(), ledger);
    ExpectUnchanged(length);
  }
  EXPECT_FALSE(passRun);  // refused before the user waits for any pass
  // The records beyond are still there.
  const int fd = ::open(ledger.c_str(), O_RDONLY);
  LedgerBytes bytes{};
  // Offset 32767 * 58 is the start of record 32768, the first one beyond the limit, where Put
  // stored 1000.
  ASSERT_EQ(::pread(fd, bytes.data(), bytes.size(), 32767 * 58), 58);
  ::close(fd);
  EXPECT_EQ(UnpackLedger(bytes.data()).amount, 1000);
}

TEST_F(LongLedgerTest, HalfARecordPastTheLimitCountsAsOneMore) {
  // 28 stray bytes round down: the file is rewritten (and kept first);
  // 29 round up to record 32768: refused.
  MakeSparse(std::uint64_t{kMaxBytes} + 29);
  EXPECT_THROW(ResortLedgerFile(files, ledger, [](int, int) { return true; }), StoreError);
  ExpectUnchanged(kMaxBytes + 29);

  MakeSparse(std::uint64_t{kMaxBytes} + 28);
  Put(1, -3);
  std::vector<LedgerRecord> records = ReadLedger(files, ledger);
  // Moves the amount -3 from record 1 to record 32767. Finding it there at the end proves that the
  // new list was written, through to its last record.
  std::swap(records.front(), records.back());
  ReplaceLedger(files, ledger, records, kSortWorkFile);
  EXPECT_EQ(fs::file_size(ledger), kMaxBytes);
  // The rewritten ledger ends on a whole record, so the 28 stray bytes survive only in the copy.
  EXPECT_EQ(fs::file_size(dir / "1997CWL.DAT.damaged"), kMaxBytes + 28);
  EXPECT_EQ(ReadLedgerRecord(files, ledger, kMaxRecordCount).amount, -3);
}

// The file is exactly full, with no stray bytes. It may still be read and changed in place, but
// one more record would be number 32768. The message differs from the one for a file that is
// already too long.
TEST_F(LongLedgerTest, FullLedgerTakesNoMoreRecords) {
  MakeSparse(kMaxBytes);
  const auto failure = Failure([&] { InsertInOrderFile(files, ledger, Dated(1, "new")); });
  ASSERT_TRUE(failure.has_value());
  EXPECT_STREQ(failure->what(), "File is full (32767 records)");
  EXPECT_EQ(failure->path(), ledger);
  ExpectUnchanged(kMaxBytes);
  // No record past the last one is there to be overwritten.
  EXPECT_FALSE(WriteLedgerRecordIfUnchanged(files, ledger, kMaxRecordCount + 1, LedgerBytes{},
                                            Dated(1, "new")));
  ExpectUnchanged(kMaxBytes);
  // The last record can still be changed in place.
  ASSERT_TRUE(WriteLedgerRecordIfUnchanged(files, ledger, kMaxRecordCount, LedgerBytes{},
                                           Dated(1, "last")));
  // The all-zero LedgerBytes{} was accepted as the expected content because MakeSparse left the
  // record as zero bytes. For record 32768 the same bytes were turned down, since no such record
  // exists.
  EXPECT_EQ(ReadLedgerRecord(files, ledger, kMaxRecordCount), Dated(1, "last"));
  ExpectUnchanged(kMaxBytes);
}

}  // namespace
}  // namespace coinspring
