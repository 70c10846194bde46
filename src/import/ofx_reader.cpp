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

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// One tag of the text: `<NAME>` or `</NAME>`, blanks allowed around the
// name and any case; what follows a start tag up to the next tag is its
// value (OFX 1 writes leaf values without an end tag).
struct Tag {
  std::string name;  // lower case
  bool end = false;
  std::size_t at = 0;     // where '<' is
  std::size_t after = 0;  // just past '>'
};

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool NameChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '_' || c == '-';
}

std::vector<Tag> ScanTags(std::string_view text) {
  std::vector<Tag> tags;
  std::size_t pos = 0;
  while ((pos = text.find('<', pos)) != std::string_view::npos) {
    if (text.substr(pos, 4) == "<!--") {
      const std::size_t close = text.find("-->", pos + 4);
      if (close == std::string_view::npos) break;
      pos = close + 3;
      continue;
    }
    Tag tag;
    tag.at = pos;
    std::size_t i = pos + 1;
    while (i < text.size() && Blank(text[i])) ++i;
    if (i < text.size() && text[i] == '/') {
      tag.end = true;
      ++i;
      while (i < text.size() && Blank(text[i])) ++i;
    }
    const std::size_t nameBegin = i;
    while (i < text.size() && NameChar(text[i])) ++i;
    tag.name = Lower(text.substr(nameBegin, i - nameBegin));
    while (i < text.size() && Blank(text[i])) ++i;
    if (tag.name.empty() || i >= text.size() || text[i] != '>') {
      // "<?xml ...?>", "<!DOCTYPE ...>" or a stray '<': no tag of ours.
      pos = nameBegin;
      continue;
    }
    tag.after = i + 1;
    tags.push_back(std::move(tag));
    pos = i + 1;
  }
  return tags;
}

// What the text says of one STMTTRN: where it begins and its values as
// written (trimmed), read here rather than taken from libofx, which
// normalises an impossible date into another one and reads "12abc" as 12.
struct WrittenTransaction {
  int line = 0;
  std::optional<std::string> posted, amount, fitid;
  bool paired = false;
};

std::vector<WrittenTransaction> ScanTransactions(std::string_view text) {
  const std::vector<Tag> tags = ScanTags(text);
  std::vector<WrittenTransaction> found;
  int line = 1;
  std::size_t counted = 0;  // lines are counted up to here
  auto lineAt = [&](std::size_t at) {
    line += static_cast<int>(std::count(text.begin() + static_cast<std::ptrdiff_t>(counted),
                                        text.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
    counted = at;
    return line;
  };
  auto valueOf = [&](std::size_t k) {
    const std::size_t begin = tags[k].after;
    const std::size_t end = k + 1 < tags.size() ? tags[k + 1].at : text.size();
    std::string_view v = text.substr(begin, end - begin);
    while (!v.empty() && Blank(v.front())) v.remove_prefix(1);
    while (!v.empty() && Blank(v.back())) v.remove_suffix(1);
    return std::string(v);
  };
  // The values are taken from the first DTPOSTED, TRNAMT and FITID of each
  // STMTTRN: none of the aggregates inside one (PAYEE, CURRENCY,
  // BANKACCTTO) has them.
  WrittenTransaction* open = nullptr;
  for (std::size_t k = 0; k < tags.size(); ++k) {
    const Tag& tag = tags[k];
    if (tag.name == "stmttrn") {
      if (tag.end) {
        open = nullptr;
      } else {
        found.push_back({});
        open = &found.back();
        open->line = lineAt(tag.at);
      }
      continue;
    }
    if (open == nullptr || tag.end) continue;
    std::optional<std::string>* slot = tag.name == "dtposted" ? &open->posted
                                       : tag.name == "trnamt" ? &open->amount
                                       : tag.name == "fitid"  ? &open->fitid
                                                              : nullptr;
    if (slot != nullptr && !*slot) *slot = valueOf(k);
  }
  return found;
}

bool Digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int Number(std::string_view digits) {
  int n = 0;
  for (const char c : digits) n = n * 10 + (c - '0');
  return n;
}

// DTPOSTED as OFX writes it: YYYYMMDD, then HHMM or HHMMSS with an optional
// fraction of a second, then an optional zone "[-5:EST]", "[+5.5]", "[0]".
// The day is the one written, whatever the zone. The reason when it is no
// date.
std::optional<StatementDate> ParseOfxDate(std::string_view text, std::string& reason) {
  const std::string shown = "DTPOSTED \"" + ShownText(text) + "\"";
  std::size_t i = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
  const std::string_view digits = text.substr(0, i);
  if (digits.size() != 8 && digits.size() != 12 && digits.size() != 14) {
    reason = shown + " is no date (YYYYMMDD, then the time)";
    return std::nullopt;
  }
  const StatementDate date{Number(digits.substr(0, 4)), Number(digits.substr(4, 2)),
                           Number(digits.substr(6, 2))};
  if (!ValidStatementDate(date)) {
    reason = shown + " is no day";
    return std::nullopt;
  }
  if (digits.size() > 8) {
    const int hour = Number(digits.substr(8, 2));
    const int minute = Number(digits.substr(10, 2));
    const int second = digits.size() == 14 ? Number(digits.substr(12, 2)) : 0;
    if (hour > 23 || minute > 59 || second > 60) {
      reason = shown + " is no time of day";
      return std::nullopt;
    }
    if (digits.size() == 14 && i < text.size() && text[i] == '.') {
      const std::size_t begin = ++i;
      while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
      if (i == begin) {
        reason = shown + " has a point without the fraction of a second";
        return std::nullopt;
      }
    }
  }
  while (i < text.size() && Blank(text[i])) ++i;
  if (i == text.size()) return date;
  // The zone: an offset of hours from UTC within the ones in use
  // (-12 to +14), then an optional name.
  const std::size_t close = text.find(']', i);
  if (text[i] != '[' || close == std::string_view::npos || close + 1 != text.size()) {
    reason = shown + " has more than a date, a time and a zone";
    return std::nullopt;
  }
  std::string_view zone = text.substr(i + 1, close - i - 1);
  const std::size_t colon = zone.find(':');
  std::string_view offset = zone.substr(0, colon);
  if (colon != std::string_view::npos) {
    const std::string_view zoneName = zone.substr(colon + 1);
    if (!std::all_of(zoneName.begin(), zoneName.end(), [](char c) {
          return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '/';
        })) {
      reason = shown + " names its zone with more than letters";
      return std::nullopt;
    }
  }
  const bool negative = !offset.empty() && offset[0] == '-';
  if (!offset.empty() && (offset[0] == '-' || offset[0] == '+')) offset.remove_prefix(1);
  const std::size_t point = offset.find('.');
  const std::string_view hours = offset.substr(0, point);
  const std::string_view fraction =
      point == std::string_view::npos ? std::string_view("0") : offset.substr(point + 1);
  if (!Digits(hours) || hours.size() > 2 || !Digits(fraction) || fraction.size() > 2) {
    reason = shown + " has a zone offset that is no number of hours";
    return std::nullopt;
  }
  const int minutes = Number(hours) * 60 +
                      (fraction.size() == 1 ? Number(fraction) * 6 : Number(fraction) * 60 / 100);
  if (minutes > (negative ? 12 : 14) * 60) {
    reason = shown + " has a zone offset out of range (-12 to +14 hours)";
    return std::nullopt;
  }
  return date;
}

// TRNAMT as OFX writes it: an optional sign, digits, and a point or comma
// with at most four decimals; nothing else (no blanks, no thousands
// separators, no exponent). The reason when it is no amount.
std::optional<Currency> ParseOfxAmount(std::string_view text, std::string& reason) {
  const std::string shown = "TRNAMT \"" + ShownText(text) + "\"";
  std::string_view s = text;
  const bool negative = !s.empty() && s[0] == '-';
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) s.remove_prefix(1);
  const std::size_t point = s.find_first_of(".,");
  const std::string_view whole = s.substr(0, point);
  const std::string_view decimals =
      point == std::string_view::npos ? std::string_view() : s.substr(point + 1);
  const bool wholeOk = whole.empty() || Digits(whole);
  const bool decimalsOk = decimals.empty() || Digits(decimals);
  if (!wholeOk || !decimalsOk || (whole.empty() && decimals.empty())) {
    reason = text.empty() ? "TRNAMT is empty" : shown + " is no amount";
    return std::nullopt;
  }
  if (decimals.size() > 4) {
    reason = shown + " has more than four decimals";
    return std::nullopt;
  }
  std::size_t first = whole.find_first_not_of('0');
  if (first == std::string_view::npos) first = whole.size();
  if (whole.size() - first > 13) {
    reason = shown + " is too large";
    return std::nullopt;
  }
  Currency value = 0;
  for (const char c : whole.substr(first)) value = value * 10 + (c - '0');
  for (std::size_t d = 0; d < 4; ++d)
    value = value * 10 + (d < decimals.size() ? decimals[d] - '0' : 0);
  return negative ? -value : value;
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
  WorkCopy(FileOps& files, std::string_view text) : files_(files) {
    std::random_device random;
    const std::filesystem::path temp = std::filesystem::temp_directory_path();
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

bool LooksLikeOfx(std::string_view text) {
  const std::string head = Lower(text.substr(0, 4096));
  if (head.find("ofxheader") != std::string::npos) return true;
  return head.find("<?xml") != std::string::npos && head.find("<ofx>") != std::string::npos;
}

StatementRead ReadStatementOfx(FileOps& files, std::string_view text, const std::string& name,
                               const CsvRules* rules) {
  StatementRead read;
  const Libofx& ofx = LoadLibofx();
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
    int rc = 0;
    {
      const TempDirScope libofxCopies(copy.directory());
      rc = ofx.procFile(context, copy.path().c_str(), OFX);
    }
    ofx.freeContext(context);
    if (rc != 0 && transactions.empty()) {
      read.problems.push_back({name, 1, "libofx cannot read this as an OFX statement"});
      return read;
    }
  }
  std::vector<WrittenTransaction> written = ScanTransactions(text);
  // Each transaction libofx reads is paired with the one of the text that
  // has its FITID, looked for from just past the last one paired, so that
  // equal FITIDs pair in order; one without a FITID (or whose FITID the
  // text writes otherwise, with an entity) takes the next one not yet
  // paired, when the amounts agree.
  std::size_t cursor = 0;
  const auto pair = [&](const OfxTransactionData& t) -> WrittenTransaction* {
    const std::size_t n = written.size();
    if (t.fi_id_valid) {
      for (std::size_t i = 0; i < n; ++i) {
        WrittenTransaction& w = written[(cursor + i) % n];
        if (!w.paired && w.fitid && *w.fitid == t.fi_id) return &w;
      }
    }
    for (std::size_t i = cursor; i < n; ++i) {
      WrittenTransaction& w = written[i];
      if (w.paired) continue;
      std::string ignored;
      const std::optional<Currency> amount =
          w.amount ? ParseOfxAmount(*w.amount, ignored) : std::nullopt;
      if (amount && (!t.amount_valid ||
                     std::llround(t.amount * static_cast<double>(kCurrencyScale)) != *amount))
        return nullptr;
      return &w;
    }
    return nullptr;
  };
  for (const Parsed& parsed : transactions) {
    const OfxTransactionData& t = parsed.data;
    WrittenTransaction* w = pair(t);
    if (w == nullptr) {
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
    w->paired = true;
    cursor = static_cast<std::size_t>(w - written.data()) + 1;
    StatementRow row;
    row.line = w->line;
    if (!w->posted) {
      read.problems.push_back({name, row.line, "a transaction without a posted date (DTPOSTED)"});
      continue;
    }
    if (!w->amount) {
      read.problems.push_back({name, row.line, "a transaction without an amount (TRNAMT)"});
      continue;
    }
    std::string reason;
    const std::optional<StatementDate> date = ParseOfxDate(*w->posted, reason);
    const std::optional<Currency> amount = date ? ParseOfxAmount(*w->amount, reason) : std::nullopt;
    if (!date || !amount) {
      read.problems.push_back({name, row.line, std::move(reason)});
      continue;
    }
    row.year = date->year;
    row.month = date->month;
    row.day = date->day;
    row.amount = *amount;
    const std::string payee = t.name_valid ? t.name : "";
    const std::string memo = t.memo_valid ? t.memo : "";
    row.description = !payee.empty() ? payee : memo;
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
  for (const WrittenTransaction& w : written) {
    if (w.paired) continue;
    std::string reason = "libofx does not read this transaction";
    if (!w.posted)
      reason = "a transaction without a posted date (DTPOSTED)";
    else if (!w.amount)
      reason = "a transaction without an amount (TRNAMT)";
    else if (ParseOfxDate(*w.posted, reason))
      ParseOfxAmount(*w.amount, reason);
    read.problems.push_back({name, w.line, std::move(reason)});
  }
  std::stable_sort(
      read.problems.begin(), read.problems.end(),
      [](const StatementProblem& a, const StatementProblem& b) { return a.line < b.line; });
  return read;
}

}  // namespace coinspring
