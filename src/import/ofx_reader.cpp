#include "import/ofx_reader.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <libofx/libofx.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>

#include "ledger/record_file.h"
#include "platform/interrupt_cleanup.h"

namespace coinspring {

namespace {

struct Parsed {
  OfxTransactionData data;
};

// libofx and the SGML parser under it take long to load and relocate (a
// millisecond and more at every start), and only an OFX import needs them:
// they are loaded on the first OFX statement, not with the program.
struct Libofx {
  int* messageFlags[11] = {};
  LibofxContextPtr (*newContext)() = nullptr;
  int (*freeContext)(LibofxContextPtr) = nullptr;
  void (*setTransactionCallback)(LibofxContextPtr, LibofxProcTransactionCallback, void*) = nullptr;
  int (*procFile)(LibofxContextPtr, const char*, LibofxFileFormat) = nullptr;
  std::string error;  // why it cannot be used; empty when it can
};

// Debian's package of a library by its soname: "libofx.so.7" is in
// "libofx7".
std::string PackageOf(const std::string& soname) {
  const std::size_t so = soname.find(".so.");
  if (so == std::string::npos) return soname;
  return soname.substr(0, so) + soname.substr(so + 4);
}

Libofx OpenLibofx(const std::string& library) {
  Libofx lib;
  void* handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = ::dlerror();
    lib.error = "OFX statements are read with libofx (" + library +
                "), which is not installed or cannot be loaded (" +
                (why != nullptr ? std::string(why) : std::string("not found")) +
                "): install it (on Debian and Ubuntu the package " + PackageOf(library) +
                "), or export the statement as CSV or QIF";
    return lib;
  }
  bool complete = true;
  const auto symbol = [&](const char* name) {
    void* address = ::dlsym(handle, name);
    complete = complete && address != nullptr;
    return address;
  };
  const char* const flags[] = {"ofx_PARSER_msg",  "ofx_DEBUG_msg",  "ofx_DEBUG1_msg",
                               "ofx_DEBUG2_msg",  "ofx_DEBUG3_msg", "ofx_DEBUG4_msg",
                               "ofx_DEBUG5_msg",  "ofx_STATUS_msg", "ofx_INFO_msg",
                               "ofx_WARNING_msg", "ofx_ERROR_msg"};
  for (std::size_t i = 0; i < std::size(flags); ++i)
    lib.messageFlags[i] = static_cast<int*>(symbol(flags[i]));
  lib.newContext = reinterpret_cast<decltype(lib.newContext)>(symbol("libofx_get_new_context"));
  lib.freeContext = reinterpret_cast<decltype(lib.freeContext)>(symbol("libofx_free_context"));
  lib.setTransactionCallback =
      reinterpret_cast<decltype(lib.setTransactionCallback)>(symbol("ofx_set_transaction_cb"));
  lib.procFile = reinterpret_cast<decltype(lib.procFile)>(symbol("libofx_proc_file"));
  if (!complete) lib.error = "the loaded " + library + " lacks what an OFX import needs";
  return lib;
}

// The library is opened once for the program; another name (a test's) is
// opened each time.
const Libofx& LoadLibofx(const std::string& library) {
  static const Libofx installed = OpenLibofx(COINSPRING_LIBOFX_SONAME);
  if (library == COINSPRING_LIBOFX_SONAME) return installed;
  thread_local Libofx other;
  other = OpenLibofx(library);
  return other;
}

int OnTransaction(const OfxTransactionData data, void* user) {
  static_cast<std::vector<Parsed>*>(user)->push_back({data});
  return 0;
}

// A directory of its own under the temporary directory, holding the copy
// of the statement that libofx reads and, while it reads, libofx's own copy
// (it makes that under $TMPDIR, pointed here for the call). The directory
// is in the interrupt cleanup table from the moment it is made, so that
// SIGINT, SIGTERM or SIGHUP leave neither copy; it is removed when done.
class WorkCopy {
 public:
  WorkCopy(FileOps& files, std::string_view text, const std::filesystem::path& temp)
      : files_(files) {
    std::random_device random;
    int err = 0;
    for (int attempt = 0; attempt < 100 && directory_.empty(); ++attempt) {
      const std::filesystem::path dir =
          temp / ("coinspring-ofx-" + std::to_string(::getpid()) + "-" + std::to_string(random()));
      const InterruptsHeldBack held;
      if (::mkdir(dir.c_str(), 0700) == 0) {
        directory_ = dir;
        entry_.WorkDirectory(directory_);
      } else {
        err = errno;
        if (err != EEXIST) throw StoreError(dir, FailureText(files, err, dir));
      }
    }
    if (directory_.empty()) throw StoreError(temp, FailureText(files, err, temp));
    path_ = directory_ / "statement.ofx";
    fd_ = files.Open(path_, O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd_ < 0) {
      const std::filesystem::path failed = path_;
      Remove();
      throw StoreError(failed, FailureText(files, -fd_, failed));
    }
    std::size_t done = 0;
    while (done < text.size()) {
      const long n = files.PWrite(fd_, text.data() + done, text.size() - done, done);
      if (n <= 0) {
        const int writeErr = n < 0 ? static_cast<int>(-n) : ENOSPC;
        const std::filesystem::path failed = path_;
        Remove();
        throw StoreError(failed, FailureText(files, writeErr, failed));
      }
      done += static_cast<std::size_t>(n);
    }
    files.Close(fd_);
    fd_ = -1;
  }
  WorkCopy(const WorkCopy&) = delete;
  WorkCopy& operator=(const WorkCopy&) = delete;
  ~WorkCopy() { Remove(); }
  const std::filesystem::path& path() const { return path_; }
  const std::filesystem::path& directory() const { return directory_; }

 private:
  void Remove() {
    if (fd_ >= 0) files_.Close(fd_);
    fd_ = -1;
    if (!path_.empty()) files_.Unlink(path_);
    path_.clear();
    if (directory_.empty()) return;
    // What libofx may have left behind goes with the directory.
    std::error_code ignored;
    for (const auto& left : std::filesystem::directory_iterator(directory_, ignored))
      std::filesystem::remove(left.path(), ignored);
    const InterruptsHeldBack held;
    ::rmdir(directory_.c_str());
    entry_.Clear();
    directory_.clear();
  }
  FileOps& files_;
  InterruptCleanupEntry entry_;
  std::filesystem::path directory_;
  std::filesystem::path path_;
  int fd_ = -1;
};

// Points $TMPDIR (where libofx makes its own copy) at `directory` while it
// lives, and back to what it was after.
class TempDirScope {
 public:
  explicit TempDirScope(const std::filesystem::path& directory) {
    if (const char* old = std::getenv("TMPDIR")) old_ = old;
    ::setenv("TMPDIR", directory.c_str(), 1);
  }
  ~TempDirScope() {
    if (old_)
      ::setenv("TMPDIR", old_->c_str(), 1);
    else
      ::unsetenv("TMPDIR");
  }
  TempDirScope(const TempDirScope&) = delete;
  TempDirScope& operator=(const TempDirScope&) = delete;

 private:
  std::optional<std::string> old_;
};

}  // namespace

StatementRead ReadStatementOfx(FileOps& files, std::string_view text, const std::string& name,
                               const CsvRules* rules) {
  return ReadStatementOfxWith(COINSPRING_LIBOFX_SONAME, files, text, name, rules);
}

StatementRead ReadStatementOfxWith(const std::string& library, FileOps& files,
                                   std::string_view text, const std::string& name,
                                   const CsvRules* rules) {
  StatementRead read;
  // The text's own scan is linear; libofx's time grows faster than the
  // square of the transactions (3.7 s for 10,000, 21 s for 20,000, 228 s
  // for 40,000), so a longer statement is refused before libofx sees it.
  std::vector<OfxWrittenTransaction> written = ScanOfxTransactions(text);
  if (written.size() > kMaxOfxTransactions) {
    read.problems.push_back(
        {name, 0,
         "has " + std::to_string(written.size()) + " transactions, more than the " +
             std::to_string(kMaxOfxTransactions) +
             " an OFX statement is read with: split the statement or export it as CSV or QIF"});
    return read;
  }
  const Libofx& ofx = LoadLibofx(library);
  if (!ofx.error.empty()) {
    read.problems.push_back({name, 0, ofx.error});
    return read;
  }
  // libofx reads a copy of the statement in the temporary folder: a folder
  // that is missing, or full, refuses the statement, told with its name
  // rather than the work copy's.
  std::error_code noTemp;
  const std::filesystem::path temp = std::filesystem::temp_directory_path(noTemp);
  const char* tmpdir = std::getenv("TMPDIR");
  const std::string folder = !noTemp                                ? temp.string()
                             : tmpdir != nullptr && *tmpdir != '\0' ? std::string(tmpdir)
                                                                    : std::string("/tmp");
  const auto refused = [&](const std::string& why) {
    read.problems.push_back({name, 0,
                             "libofx reads a copy of it in the temporary folder " + folder +
                                 " (TMPDIR), where it cannot be made: " + why});
    return read;
  };
  if (noTemp) return refused(FailureText(noTemp.value(), true));
  std::vector<Parsed> transactions;
  try {
    const WorkCopy copy(files, text, temp);
    // The library's own messages would go to the terminal; what matters is
    // told here.
    for (int* flag : ofx.messageFlags) *flag = 0;
    LibofxContextPtr context = ofx.newContext();
    ofx.setTransactionCallback(context, OnTransaction, &transactions);
    int rc = 0;
    {
      const TempDirScope libofxCopies(copy.directory());
      rc = ofx.procFile(context, copy.path().c_str(), OFX);
    }
    ofx.freeContext(context);
    if (rc != 0 && transactions.empty()) {
      read.problems.push_back({name, 0, "libofx cannot read it as an OFX statement"});
      return read;
    }
  } catch (const StoreError& e) {
    return refused(e.what());
  }
  std::vector<bool> paired(written.size(), false);
  // Each transaction libofx reads is paired with the one of the text that
  // has its FITID, looked for from just past the last one paired, so that
  // equal FITIDs pair in order; one without a FITID (or whose FITID the
  // text writes otherwise, with an entity) takes the next one not yet
  // paired, when the amounts agree.
  std::size_t cursor = 0;
  const auto pair = [&](const OfxTransactionData& t) -> std::optional<std::size_t> {
    const std::size_t n = written.size();
    if (t.fi_id_valid) {
      for (std::size_t i = 0; i < n; ++i) {
        const std::size_t k = (cursor + i) % n;
        if (!paired[k] && written[k].fitid && *written[k].fitid == t.fi_id) return k;
      }
    }
    for (std::size_t k = cursor; k < n; ++k) {
      if (paired[k]) continue;
      std::string ignored;
      const std::optional<Currency> amount =
          written[k].amount ? ParseOfxAmount(*written[k].amount, ignored) : std::nullopt;
      if (amount && (!t.amount_valid ||
                     std::llround(t.amount * static_cast<double>(kCurrencyScale)) != *amount))
        return std::nullopt;
      return k;
    }
    return std::nullopt;
  };
  for (const Parsed& parsed : transactions) {
    const OfxTransactionData& t = parsed.data;
    const std::optional<std::size_t> k = pair(t);
    if (!k) {
      read.problems.push_back(
          {name, 1,
           t.invtransactiontype_valid
               ? std::string("an investment transaction: only bank and card transactions "
                             "(STMTTRN) are read")
               : std::string("a transaction libofx reads") +
                     (t.fi_id_valid ? " (FITID \"" + ShownText(t.fi_id) + "\")" : "") +
                     " that is not found in the text"});
      continue;
    }
    paired[*k] = true;
    cursor = *k + 1;
    StatementRow row;
    row.line = written[*k].line;
    OfxValues values = ReadOfxValues(written[*k]);
    if (!values.date) {
      read.problems.push_back({name, row.line, std::move(values.reason)});
      continue;
    }
    row.year = values.date->year;
    row.month = values.date->month;
    row.day = values.date->day;
    row.amount = values.amount;
    const std::string payee = t.name_valid ? t.name : "";
    const std::string memo = t.memo_valid ? t.memo : "";
    row.description = !payee.empty() ? payee : memo;
    std::string reason;
    if (rules != nullptr &&
        !ApplyRulesToRow(
            *rules,
            {{"description", row.description}, {"payee", payee}, {"name", payee}, {"memo", memo}},
            row, reason)) {
      if (!reason.empty()) read.problems.push_back({name, row.line, std::move(reason)});
      continue;
    }
    read.rows.push_back(std::move(row));
  }
  // What libofx leaves out is told, not dropped.
  for (std::size_t k = 0; k < written.size(); ++k) {
    if (paired[k]) continue;
    OfxValues values = ReadOfxValues(written[k]);
    read.problems.push_back(
        {name, written[k].line,
         values.date ? "libofx does not read this transaction" : std::move(values.reason)});
  }
  std::stable_sort(
      read.problems.begin(), read.problems.end(),
      [](const StatementProblem& a, const StatementProblem& b) { return a.line < b.line; });
  return read;
}

}  // namespace coinspring
