/*
 * Recognises OFX text and turns its transactions into statement rows. The text is written to a
 * temporary file, libofx parses that file and hands each transaction to a callback, and the
 * collected copies become rows once the library's context is freed. A separate scan of the raw
 * text supplies what the parsed data lacks here: line numbers for messages and the calendar day as
 * written. The two lists are matched by position, and only when their lengths agree. Problems with
 * the library or a single transaction are returned in the result, while a failure to write the
 * temporary file is thrown as a StoreError.
 */
#include "store/ofx_reader.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <libofx/libofx.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <random>

#include "ledger/record_file.h"

namespace coinspring {

namespace {

// Changes ASCII letters only and keeps the length, so an offset found in the lowered copy is valid
// in the original text too.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// What the text says of one STMTTRN: where it begins and the day its
// DTPOSTED is written with, with the zone offset written after it.
struct WrittenTransaction {
  int line = 0;
  bool hasDate = false;
  StatementDate date;
  long offsetSeconds = 0;
};

// Searches the lowered copy for tags but reads values from the original. Every opening tag adds an
// entry, with or without a usable date, so that positions can match the order of libofx's
// callbacks.
std::vector<WrittenTransaction> ScanTransactions(std::string_view text) {
  const std::string lower = Lower(text);
  std::vector<WrittenTransaction> found;
  std::size_t pos = 0;
  int line = 1;
  std::size_t counted = 0;  // lines are counted up to here
  // Counts only the newlines since the previous call, so the whole scan passes over the text once.
  // Positions must therefore never go backwards.
  auto lineAt = [&](std::size_t at) {
    line += static_cast<int>(std::count(text.begin() + static_cast<std::ptrdiff_t>(counted),
                                        text.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
    counted = at;
    return line;
  };
  while ((pos = lower.find("<stmttrn>", pos)) != std::string::npos) {
    WrittenTransaction t;
    t.line = lineAt(pos);
    // The transaction ends at its closing tag or at the next opening one, whichever comes first,
    // since SGML may omit closing tags. Without this bound, a transaction lacking a date would
    // take the date of the one after it.
    const std::size_t next =
        std::min(lower.find("<stmttrn>", pos + 1), lower.find("</stmttrn>", pos));
    const std::size_t d = lower.find("<dtposted>", pos);
    if (d != std::string::npos && d < next) {
      std::size_t i = d + 10;
      while (i < text.size() &&
             (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n'))
        ++i;
      const std::string_view v = text.substr(i, 8);
      if (v.size() == 8 &&
          std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        t.hasDate = true;
        // The eight characters are known to be digits, so stoi cannot throw: "20240131" gives
        // 2024, 1, 31. The ranges are not checked here; an impossible day simply matches no real
        // date later.
        t.date = {std::stoi(std::string(v.substr(0, 4))), std::stoi(std::string(v.substr(4, 2))),
                  std::stoi(std::string(v.substr(6, 2)))};
        // "[-5:EST]", "[+5.5]": the offset of the written time from UTC.
        std::size_t e = i + 8;
        while (e < text.size() && text[e] != '<' && text[e] != '[' && text[e] != '\n') ++e;
        if (e < text.size() && text[e] == '[') {
          // Stopping at the colon drops the zone's name: "[-5:EST]" leaves "-5", which becomes
          // -18000 seconds, and "[+5.5]" becomes 19800. An unclosed bracket leaves an empty
          // string, on which stod throws, and the offset stays 0.
          const std::size_t close = text.find_first_of("]:<\n", e);
          const std::string off(
              text.substr(e + 1, close == std::string_view::npos ? 0 : close - e - 1));
          try {
            t.offsetSeconds = std::lround(std::stod(off) * 3600);
          } catch (const std::exception&) {
            t.offsetSeconds = 0;
          }
        }
      }
    }
    found.push_back(t);
    pos += 9;
  }
  return found;
}

StatementDate UtcDate(std::time_t t) {
  std::tm tm{};
  gmtime_r(&t, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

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

// The static is initialised once, so a failed load is remembered as well and not tried again. The
// handle is never closed because the stored addresses must stay valid until the program ends.
const Libofx& LoadLibofx() {
  static const Libofx loaded = [] {
    Libofx lib;
    void* handle = ::dlopen(COINSPRING_LIBOFX_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      const char* why = ::dlerror();
      lib.error = std::string("OFX statements are read with libofx (" COINSPRING_LIBOFX_SONAME
                              "), which cannot be loaded: ") +
                  (why != nullptr ? why : "not found");
      return lib;
    }
    bool complete = true;
    // One missing symbol clears the flag for good, so all lookups can run first and be judged
    // together afterwards.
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
    if (!complete)
      lib.error = "the loaded " COINSPRING_LIBOFX_SONAME " lacks what an OFX import needs";
    return lib;
  }();
  return loaded;
}

// Stores a copy of the structure, which lets the rows be built after the context is gone.
int OnTransaction(const OfxTransactionData data, void* user) {
  static_cast<std::vector<Parsed>*>(user)->push_back({data});
  return 0;
}

// A file of its own under the temporary directory, removed when done.
class WorkCopy {
 public:
  WorkCopy(FileOps& files, std::string_view text) : files_(files) {
    std::random_device random;
    const std::filesystem::path dir = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
      path_ = dir / ("coinspring-ofx-" + std::to_string(::getpid()) + "-" +
                     std::to_string(random()) + ".ofx");
      // O_EXCL refuses a name that already exists, so another process's file is never overwritten;
      // only that refusal leads to a new random name. Mode 0600 keeps the statement readable by
      // its owner alone.
      fd_ = files.Open(path_, O_WRONLY | O_CREAT | O_EXCL, 0600);
      if (fd_ < 0 && fd_ != -EEXIST) break;
    }
    if (fd_ < 0) throw StoreError(path_, FailureText(files, -fd_, path_));
    std::size_t done = 0;
    // A write may take only part of the text, so the loop continues from where it stopped. A
    // result of 0 counts as a full disk, otherwise the loop would never end.
    while (done < text.size()) {
      const long n = files.PWrite(fd_, text.data() + done, text.size() - done, done);
      if (n <= 0) {
        const int err = n < 0 ? static_cast<int>(-n) : ENOSPC;
        Remove();
        throw StoreError(path_, FailureText(files, err, path_));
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

 private:
  // Resets both the descriptor and the path, so a second call does nothing.
  void Remove() {
    if (fd_ >= 0) files_.Close(fd_);
    fd_ = -1;
    if (!path_.empty()) files_.Unlink(path_);
    path_.clear();
  }
  FileOps& files_;
  std::filesystem::path path_;
  int fd_ = -1;
};

}  // namespace

// Looks at the first 4096 bytes only. The header word is enough alone; an XML declaration also
// needs an <ofx> tag, since other XML files begin the same way.
bool LooksLikeOfx(std::string_view text) {
  const std::string head = Lower(text.substr(0, 4096));
  if (head.find("ofxheader") != std::string::npos) return true;
  return head.find("<?xml") != std::string::npos && head.find("<ofx>") != std::string::npos;
}

StatementRead ReadStatementOfx(FileOps& files, std::string_view text, const std::string& name,
                               const CsvRules* rules) {
  StatementRead read;
  const Libofx& ofx = LoadLibofx();
  // Must come before any use of the pointers below, which may be null when an error is set.
  if (!ofx.error.empty()) {
    read.problems.push_back({name, 1, ofx.error});
    return read;
  }
  std::vector<Parsed> transactions;
  {
    const WorkCopy copy(files, text);
    // The library's own messages would go to the terminal; what matters is
    // told here.
    for (int* flag : ofx.messageFlags) *flag = 0;
    LibofxContextPtr context = ofx.newContext();
    ofx.setTransactionCallback(context, OnTransaction, &transactions);
    const int rc = ofx.procFile(context, copy.path().c_str(), OFX);
    ofx.freeContext(context);
    // An error code rejects the statement only when no transaction arrived; otherwise those
    // delivered are kept.
    if (rc != 0 && transactions.empty()) {
      read.problems.push_back({name, 1, "libofx cannot read this as an OFX statement"});
      return read;
    }
  }
  const std::vector<WrittenTransaction> written = ScanTransactions(text);
  const bool paired = written.size() == transactions.size();
  for (std::size_t k = 0; k < transactions.size(); ++k) {
    const OfxTransactionData& t = transactions[k].data;
    StatementRow row;
    row.line = paired ? written[k].line : 1;
    if (!t.date_posted_valid) {
      read.problems.push_back({name, row.line, "a transaction without a posted date (DTPOSTED)"});
      continue;
    }
    // llround has no defined result for NaN or values too large, so these are turned away before
    // the conversion.
    if (!t.amount_valid || !std::isfinite(t.amount) || std::fabs(t.amount) > 9e13) {
      read.problems.push_back({name, row.line, "a transaction without an amount (TRNAMT)"});
      continue;
    }
    // libofx gives the moment; the day as written is that moment at the
    // offset the file wrote, which the text tells.
    StatementDate date = UtcDate(t.date_posted);
    if (paired && written[k].hasDate) {
      // For 1 February 01:00 UTC and an offset of -18000, this gives 31 January, the day written,
      // which is then used. If the days disagree, the UTC day stands.
      const StatementDate there = UtcDate(t.date_posted + written[k].offsetSeconds);
      const StatementDate& w = written[k].date;
      if (there.year == w.year && there.month == w.month && there.day == w.day) date = w;
    }
    row.year = date.year;
    row.month = date.month;
    row.day = date.day;
    // Rounding, not truncating, keeps a double that lies just under its decimal value from losing
    // a unit.
    row.amount =
        static_cast<Currency>(std::llround(t.amount * static_cast<double>(kCurrencyScale)));
    const std::string payee = t.name_valid ? t.name : "";
    const std::string memo = t.memo_valid ? t.memo : "";
    // The memo serves as description only when the payee is empty; rules still see both
    // separately.
    row.description = !payee.empty() ? payee : memo;
    std::string reason;
    if (rules != nullptr &&
        !ApplyRulesToRow(
            *rules,
            {{"description", row.description}, {"payee", payee}, {"name", payee}, {"memo", memo}},
            row, reason)) {
      // A row turned down without a reason is left out silently; one with a reason is reported.
      if (!reason.empty()) read.problems.push_back({name, row.line, std::move(reason)});
      continue;
    }
    read.rows.push_back(std::move(row));
  }
  return read;
}

}  // namespace coinspring
