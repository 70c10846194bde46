#include "import/statement_import.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <map>
#include <stdexcept>
#include <unordered_map>

#include "import/entries_csv.h"
#include "import/import_commit.h"
#include "import/ofx_reader.h"
#include "import/qif_reader.h"
#include "import/statement_csv.h"
#include "import/text_encoding.h"
#include "import/undo_record.h"
#include "ledger/export.h"
#include "ledger/record_file.h"
#include "platform/case_fold.h"
#include "platform/cp437.h"
#include "platform/transliteration.h"
#include "texts/entries_text.h"

namespace coinspring {

namespace fs = std::filesystem;

namespace {

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool Exists(FileOps& files, const fs::path& file) {
  FileInfo info;
  return files.LStat(file, info) == 0;
}

// A file that must be there, as text.
std::string ReadExistingText(FileOps& files, const fs::path& file) {
  const std::vector<std::uint8_t> bytes = ReadExistingFileBytes(files, file);
  return std::string(bytes.begin(), bytes.end());
}

std::string TwoDigits(int n) {
  return std::string{static_cast<char>('0' + n / 10 % 10), static_cast<char>('0' + n % 10)};
}

// What one year's books hold and gain.
struct YearBooks {
  std::vector<CategoryRecord> categories;  // ascending code order
  std::vector<LedgerRecord> ledger;
  std::vector<LedgerRecord> incoming;          // in statement order
  std::vector<int> incomingStatement;          // the statement of each, by its place in the call
  std::vector<std::uint8_t> incomingMayMatch;  // a bank's row may be a typed entry
  std::vector<NoteChange> changedNotes;        // of incoming entries, in their order
  std::vector<LedgerRecord> cutNotes;          // incoming entries whose note was cut
  std::vector<LedgerRecord> merged;
  std::vector<FixedText<kCodeWidth>> carried;  // the codes the ledger's entries carry
  YearImport import;
  // The first category of each name, the name in capitals: rows are many,
  // categories few.
  std::unordered_map<std::string, FixedText<kCodeWidth>> byName;
  // The category each account already placed went to: the same account
  // always comes to the same category, and a statement repeats a few.
  std::unordered_map<std::string, FixedText<kCodeWidth>> byAccount;
  void Index(const CategoryRecord& c, CodePage page) {
    byName.emplace(ToUpperCase(page, TrimBlanks(c.name.trimmed())), c.code);
  }
};

// The categories of a year, read without making its file.
std::vector<CategoryRecord> CategoriesOf(FileOps& files, const fs::path& dir, int year) {
  const fs::path file = dir / CategoryFileName(year);
  if (!Exists(files, file)) return {};
  return ReadCategories(files, file);
}

// A 64-bit hash of a record's stored bytes: equal records are equal bytes.
std::uint64_t HashOfBytes(const LedgerBytes& bytes) {
  std::uint64_t h = 0x9E3779B97F4A7C15ull;
  std::size_t i = 0;
  for (; i + 8 <= bytes.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes.data() + i, 8);
    h = (h ^ word) * 0xFF51AFD7ED558CCDull;
    h ^= h >> 32;
  }
  std::uint64_t tail = 0;
  std::memcpy(&tail, bytes.data() + i, bytes.size() - i);
  h = (h ^ tail) * 0xC4CEB9FE1A85EC53ull;
  return h ^ (h >> 29);
}

// The records already there by their bytes, each distinct one with how
// many times it is held: an open-addressed table, as the ledger is many
// records and each is looked up once. A statement takes from what is held
// without using it up for the next statement: each counts with its own
// multiplicity.
class HeldRecords {
 public:
  explicit HeldRecords(std::span<const LedgerRecord> ledger) {
    std::size_t size = 16;
    while (size < 2 * ledger.size()) size *= 2;
    slots_.assign(size, kEmpty);
    mask_ = size - 1;
    keys_.reserve(ledger.size());
    counts_.reserve(ledger.size());
    taken_.reserve(ledger.size());
    for (const LedgerRecord& r : ledger) Add(r);
  }

  // One more record held equal to `r`.
  void Add(const LedgerRecord& r) {
    if (2 * (keys_.size() + 1) > slots_.size()) Grow();
    const LedgerBytes bytes = PackLedger(r);
    std::uint32_t& slot = Find(bytes, HashOfBytes(bytes));
    if (slot == kEmpty) {
      slot = static_cast<std::uint32_t>(keys_.size());
      keys_.push_back(bytes);
      counts_.push_back(0);
      taken_.push_back(0);
    }
    ++counts_[slot];
  }

  // Takes one held record equal to `r` for the statement being read; false
  // when it has taken all there are.
  bool Take(const LedgerRecord& r) {
    const LedgerBytes bytes = PackLedger(r);
    const std::uint32_t slot = Find(bytes, HashOfBytes(bytes));
    if (slot == kEmpty || taken_[slot] == counts_[slot]) return false;
    if (taken_[slot]++ == 0) touched_.push_back(slot);
    return true;
  }

  // The next statement takes from all that is held again.
  void NextStatement() {
    for (const std::uint32_t slot : touched_) taken_[slot] = 0;
    touched_.clear();
  }

 private:
  static constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;

  std::uint32_t& Find(const LedgerBytes& bytes, std::uint64_t hash) {
    for (std::size_t at = hash & mask_;; at = (at + 1) & mask_) {
      std::uint32_t& slot = slots_[at];
      if (slot == kEmpty || keys_[slot] == bytes) return slot;
    }
  }

  void Grow() {
    slots_.assign(slots_.size() * 2, kEmpty);
    mask_ = slots_.size() - 1;
    for (std::size_t i = 0; i < keys_.size(); ++i)
      Find(keys_[i], HashOfBytes(keys_[i])) = static_cast<std::uint32_t>(i);
  }

  std::vector<std::uint32_t> slots_;  // index into keys_, or kEmpty
  std::size_t mask_ = 0;
  std::vector<LedgerBytes> keys_;
  std::vector<int> counts_;
  std::vector<int> taken_;              // by the statement being read
  std::vector<std::uint32_t> touched_;  // the slots it has taken from
};

// The day number of a record's date in `year`, or nothing for a date that
// is no day.
std::optional<int> DayOf(const LedgerRecord& r, int year) {
  const std::string_view d = r.date.view();
  auto two = [&](std::size_t at) {
    return d.size() >= at + 2 && d[at] >= '0' && d[at] <= '9' && d[at + 1] >= '0' &&
                   d[at + 1] <= '9'
               ? (d[at] - '0') * 10 + (d[at + 1] - '0')
               : -1;
  };
  const int month = two(0), day = two(3);
  if (month < 1 || day < 1) return std::nullopt;
  const std::chrono::year_month_day ymd{std::chrono::year(year),
                                        std::chrono::month(static_cast<unsigned>(month)),
                                        std::chrono::day(static_cast<unsigned>(day))};
  if (!ymd.ok()) return std::nullopt;
  return static_cast<int>(std::chrono::sys_days(ymd).time_since_epoch().count());
}

// The ledger's entries by code, amount and day, each taken at most once by
// a row of the call: the candidates a row may be typed as.
class TypedEntries {
 public:
  TypedEntries(std::span<const LedgerRecord> ledger, int year) : ledger_(ledger), year_(year) {
    taken_.assign(ledger.size(), 0);
    for (std::size_t i = 0; i < ledger.size(); ++i)
      if (const std::optional<int> day = DayOf(ledger[i], year))
        byKey_[Key(ledger[i], *day)].push_back(static_cast<std::uint32_t>(i));
  }

  // An untaken entry equal to `r` is taken by it.
  void TakeEqual(const LedgerRecord& r) {
    if (const std::optional<int> day = DayOf(r, year_))
      Take(r, *day, [&](const LedgerRecord& e) { return e == r; });
  }

  // The untaken entry of r's code and amount dated `offset` days from it,
  // taken; nothing when there is none.
  std::optional<LedgerRecord> TakeNear(const LedgerRecord& r, int offset) {
    const std::optional<int> day = DayOf(r, year_);
    if (!day) return std::nullopt;
    return Take(r, *day + offset, [](const LedgerRecord&) { return true; });
  }

 private:
  static std::string Key(const LedgerRecord& r, int day) {
    std::string key(r.code.view());
    key.append(reinterpret_cast<const char*>(&r.amount), sizeof r.amount);
    key.append(reinterpret_cast<const char*>(&day), sizeof day);
    return key;
  }

  template <typename Fits>
  std::optional<LedgerRecord> Take(const LedgerRecord& r, int day, Fits fits) {
    const auto found = byKey_.find(Key(r, day));
    if (found == byKey_.end()) return std::nullopt;
    for (const std::uint32_t i : found->second)
      if (!taken_[i] && fits(ledger_[i])) {
        taken_[i] = 1;
        return ledger_[i];
      }
    return std::nullopt;
  }

  std::span<const LedgerRecord> ledger_;
  int year_;
  std::vector<std::uint8_t> taken_;
  std::unordered_map<std::string, std::vector<std::uint32_t>> byKey_;
};

}  // namespace

std::optional<StatementFormat> StatementFormatNamed(std::string_view word) {
  if (word == "csv") return StatementFormat::Csv;
  if (word == "bank-csv") return StatementFormat::BankCsv;
  if (word == "ofx" || word == "qfx") return StatementFormat::Ofx;
  if (word == "qif") return StatementFormat::Qif;
  return std::nullopt;
}

std::vector<LedgerRecord> AddOnce(std::span<const LedgerRecord> ledger,
                                  std::span<const LedgerRecord> incoming,
                                  std::span<const int> statementOf, int& added, int& skipped,
                                  std::vector<LedgerRecord>* fresh, const TypedMatching* typed) {
  if (!statementOf.empty() && statementOf.size() != incoming.size())
    throw std::logic_error("AddOnce needs the statement of every incoming entry");
  const bool matching = typed != nullptr && typed->days > 0;
  if (matching && !typed->mayMatch.empty() && typed->mayMatch.size() != incoming.size())
    throw std::logic_error("AddOnce needs whether every incoming entry may match");
  // Statement by statement in the order given, each row in its statement's
  // order; what one statement adds is there for the next.
  std::vector<std::size_t> order(incoming.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  if (!statementOf.empty())
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return statementOf[a] < statementOf[b]; });
  HeldRecords held(ledger);
  std::optional<TypedEntries> typedEntries;
  if (matching) typedEntries.emplace(ledger, typed->year);
  std::vector<LedgerRecord> kept;
  std::vector<LedgerRecord>& adding = fresh != nullptr ? *fresh : kept;
  adding.clear();
  adding.reserve(incoming.size());
  added = skipped = 0;
  std::vector<std::size_t> open;         // rows of the statement no equal entry took
  std::vector<std::uint8_t> matched;     // of each open row
  std::vector<LedgerRecord> typedFound;  // the entry of each matched open row
  for (std::size_t begin = 0; begin < order.size();) {
    std::size_t end = begin + 1;
    while (end < order.size() && !statementOf.empty() &&
           statementOf[order[end]] == statementOf[order[begin]])
      ++end;
    if (statementOf.empty()) end = order.size();
    open.clear();
    for (std::size_t k = begin; k < end; ++k) {
      const LedgerRecord& row = incoming[order[k]];
      if (held.Take(row)) {
        ++skipped;
        if (matching) typedEntries->TakeEqual(row);
      } else {
        open.push_back(order[k]);
      }
    }
    matched.assign(open.size(), 0);
    typedFound.assign(open.size(), LedgerRecord{});
    // The nearest first: every row at distance 0, then 1 (earlier date
    // before later), and so on.
    for (int distance = 0; matching && distance <= typed->days; ++distance)
      for (std::size_t j = 0; j < open.size(); ++j) {
        if (matched[j] || (!typed->mayMatch.empty() && !typed->mayMatch[open[j]])) continue;
        for (const int offset : {-distance, distance}) {
          if (std::optional<LedgerRecord> entry =
                  typedEntries->TakeNear(incoming[open[j]], offset)) {
            matched[j] = 1;
            typedFound[j] = *entry;
            break;
          }
          if (distance == 0) break;
        }
      }
    const std::size_t statementStart = adding.size();
    for (std::size_t j = 0; j < open.size(); ++j) {
      if (matched[j]) {
        if (typed->matches != nullptr)
          typed->matches->push_back({typedFound[j], incoming[open[j]]});
      } else {
        adding.push_back(incoming[open[j]]);
        ++added;
      }
    }
    // What this statement brought is held for the next: the rows added and
    // the rows matched, each once.
    if (end < order.size()) {
      for (std::size_t j = statementStart; j < adding.size(); ++j) held.Add(adding[j]);
      for (std::size_t j = 0; j < open.size(); ++j)
        if (matched[j]) held.Add(incoming[open[j]]);
      held.NextStatement();
    }
    begin = end;
  }
  return MergeInDateOrder(ledger, adding);
}

std::string FreeCategoryCode(std::string_view name, std::span<const CategoryRecord> taken,
                             std::span<const FixedText<kCodeWidth>> carried) {
  auto isFree = [&](const std::string& code) {
    const FixedText<kCodeWidth> fixed(code);
    return std::none_of(taken.begin(), taken.end(),
                        [&](const CategoryRecord& c) { return c.code == fixed; }) &&
           std::find(carried.begin(), carried.end(), fixed) == carried.end();
  };
  std::string letters;
  for (char c : name) {
    const char u = Upper(c);
    if ((u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9')) letters += u;
  }
  for (std::size_t j = 1; j < letters.size(); ++j)
    for (std::size_t i = 0; i < j; ++i) {
      const std::string code{letters[i], letters[j]};
      if (isFree(code)) return code;
    }
  const std::string first = letters.empty() ? std::string("A") : letters.substr(0, 1);
  for (char second = 'A'; second <= 'Z'; ++second)
    if (isFree(first + second)) return first + second;
  for (char a = 'A'; a <= 'Z'; ++a)
    for (char b = 'A'; b <= 'Z'; ++b)
      if (isFree(std::string{a, b})) return std::string{a, b};
  for (char a = '0'; a <= '9'; ++a)
    for (char b = '0'; b <= '9'; ++b)
      if (isFree(std::string{a, b})) return std::string{a, b};
  return {};
}

ImportOutcome ImportStatements(FileOps& files, const DataDirectoryLock& lock,
                               const ImportRequest& request, std::istream& standardInput) {
  if (!request.dryRun && !lock.held())
    throw std::logic_error("ImportStatements writes only under the data directory's lock");
  ImportOutcome outcome;
  std::vector<StatementProblem>& problems = outcome.problems;

  std::optional<CsvRules> rules;
  if (request.rulesFile) {
    const fs::path file = *request.rulesFile;
    rules = CsvRules::Parse(files, ReadExistingText(files, file), *request.rulesFile,
                            file.parent_path(), problems);
  }

  const std::vector<CategoryRecord> givenCategories =
      CategoriesOf(files, request.dataDir, request.year);
  std::map<int, YearBooks> years;
  auto booksOf = [&](int year) -> YearBooks& {
    const auto found = years.find(year);
    if (found != years.end()) return found->second;
    YearBooks& books = years[year];
    books.import.year = year;
    books.import.categoriesFrom = request.year;
    const fs::path categories = request.dataDir / CategoryFileName(year);
    FileInfo info;
    if (files.LStat(categories, info) == 0 &&
        InspectRecordFile(files, categories, kCategoryRecordLength).length != 0) {
      books.categories = ReadCategories(files, categories);
    } else {
      // As choosing a new year does: the categories of the year in use.
      books.import.newFiles = true;
      if (year != request.year) books.categories = givenCategories;
      books.import.copiedCategories = static_cast<int>(books.categories.size());
    }
    for (const CategoryRecord& c : books.categories) books.Index(c, request.page);
    const fs::path ledger = request.dataDir / LedgerFileName(year);
    if (Exists(files, ledger)) books.ledger = ReadLedger(files, ledger);
    std::vector<std::uint8_t> seen(1 << 16, 0);  // by the code's two bytes
    for (const LedgerRecord& r : books.ledger) {
      const std::string_view c = r.code.view();
      const std::size_t at =
          static_cast<std::uint8_t>(c[0]) * 256u + static_cast<std::uint8_t>(c[1]);
      if (!seen[at]) books.carried.push_back(r.code);
      seen[at] = 1;
    }
    return books;
  };

  // Every statement read, in the order given.
  struct PendingRow {
    const std::string* file;  // as the request names it
    int statement;            // its place among the files named
    StatementRow row;
  };
  std::vector<PendingRow> rows;
  std::string input;
  bool inputRead = false;
  for (std::size_t named = 0; named < request.files.size(); ++named) {
    const std::string& name = request.files[named];
    const int statement = static_cast<int>(named);
    std::string text;
    if (name == "-") {
      if (!inputRead) {
        char buffer[65536];
        while (standardInput.read(buffer, sizeof buffer) || standardInput.gcount() > 0)
          input.append(buffer, static_cast<std::size_t>(standardInput.gcount()));
        inputRead = true;
      }
      text = input;
    } else {
      text = ReadExistingText(files, name);
    }
    StatementFormat format = request.format;
    if (format == StatementFormat::Detect) {
      format = LooksLikeOfx(text)   ? StatementFormat::Ofx
               : LooksLikeQif(text) ? StatementFormat::Qif
               : rules              ? StatementFormat::BankCsv
                                    : StatementFormat::Csv;
    }
    const CsvRules* rulesOrNull = rules ? &*rules : nullptr;
    // Read as UTF-8, from the rules' encoding when they name one; a text
    // that is not UTF-8 otherwise is told once. OFX names its own.
    if (format != StatementFormat::Ofx) {
      std::vector<TextProblem> faults;
      std::optional<std::string> utf8 = StatementTextAsUtf8(
          std::move(text), rules ? rules->encoding() : std::nullopt,
          format == StatementFormat::Csv
              ? "cwl's CSV is read as UTF-8: convert it first, e.g. iconv -f windows-1252 -t utf-8"
          : format == StatementFormat::Qif
              ? "name its character set in a rules file (--rules), e.g. \"encoding windows-1252\""
              : "name its character set in the rules, e.g. \"encoding windows-1252\"",
          faults);
      for (TextProblem& f : faults) problems.push_back({name, f.line, std::move(f.reason)});
      if (!utf8) continue;
      text = std::move(*utf8);
    }
    StatementRead read;
    switch (format) {
      case StatementFormat::Csv: {
        const CsvImport own = ReadEntriesCsv(text, givenCategories, request.year, request.page);
        for (const CsvRowError& e : own.errors) problems.push_back({name, e.line, e.reason});
        YearBooks& books = booksOf(request.year);
        books.incoming.insert(books.incoming.end(), own.entries.begin(), own.entries.end());
        books.incomingStatement.insert(books.incomingStatement.end(), own.entries.size(),
                                       statement);
        // cwl's own entries are the books' entries as they were: each is
        // there exactly or is new.
        books.incomingMayMatch.insert(books.incomingMayMatch.end(), own.entries.size(), 0);
        continue;
      }
      case StatementFormat::BankCsv:
        if (!rules) {
          problems.push_back(
              {name, 1, "a bank's CSV statement is read with a rules file (--rules)"});
          continue;
        }
        read = ReadStatementCsv(text, name, *rules, request.defaultCategory);
        break;
      case StatementFormat::Ofx:
        read = ReadStatementOfx(files, text, name, rulesOrNull);
        break;
      case StatementFormat::Qif:
        read = ReadStatementQif(text, name, rulesOrNull);
        break;
      case StatementFormat::Detect:
        break;
    }
    problems.insert(problems.end(), read.problems.begin(), read.problems.end());
    rows.reserve(rows.size() + read.rows.size());
    for (StatementRow& row : read.rows) rows.push_back({&name, statement, std::move(row)});
  }

  for (const PendingRow& pending : rows) {
    const StatementRow& row = pending.row;
    auto bad = [&](std::string reason) {
      problems.push_back({*pending.file, row.line, std::move(reason)});
    };
    if (row.year < kFirstYear || row.year > kLastYear) {
      bad("the year " + std::to_string(row.year) + " has no data files (1000 to 9999)");
      continue;
    }
    YearBooks& books = booksOf(row.year);

    const std::string_view description = TrimBlanks(row.description);
    bool spelt = false;
    const StrictCp437 note = request.strictText ? FromUtf8Strict(request.page, description)
                                                : FromUtf8Nearest(request.page, description, spelt);
    if (note.fault != TextFault::None) {
      bad(TextFaultReason("the note", note, request.page));
      continue;
    }
    std::optional<FixedText<kCodeWidth>> code;
    if (!row.code.empty()) {
      const StrictCp437 c = FromUtf8Strict(request.page, row.code);
      if (c.fault != TextFault::None || c.text.empty() || c.text.size() > kCodeWidth) {
        bad("code \"" + ShownText(row.code) + "\" is not a category code of one or two characters");
        continue;
      }
      for (const std::string& candidate :
           {c.text, std::string{Upper(c.text[0]), c.text.size() > 1 ? Upper(c.text[1]) : ' '}})
        for (const CategoryRecord& category : books.categories)
          if (!code && category.code == FixedText<kCodeWidth>(candidate)) code = category.code;
      if (!code) {
        bad("no category of " + std::to_string(row.year) + " has the code \"" +
            ShownText(row.code) + "\"");
        continue;
      }
    } else {
      const std::string& account = !row.account.empty() ? row.account : request.defaultCategory;
      if (account.empty()) {
        bad("no rule gives it a category (account2), and no default category is given");
        continue;
      }
      if (const auto known = books.byAccount.find(account); known != books.byAccount.end()) {
        code = known->second;
      } else {
        const std::size_t colon = account.rfind(':');
        const std::string part(TrimBlanks(colon == std::string::npos
                                              ? std::string_view(account)
                                              : std::string_view(account).substr(colon + 1)));
        const StrictCp437 name = FromUtf8Strict(request.page, part);
        if (name.fault != TextFault::None) {
          bad(TextFaultReason("the category of the account \"" + ShownText(account) + "\"", name,
                              request.page));
          continue;
        }
        if (name.text.empty()) {
          bad("the account \"" + ShownText(account) + "\" names no category");
          continue;
        }
        const std::string wanted = name.text.substr(0, kCategoryNameWidth);
        if (const auto it = books.byName.find(ToUpperCase(request.page, wanted));
            it != books.byName.end())
          code = it->second;
        if (!code && request.newCategories) {
          const std::string free = FreeCategoryCode(wanted, books.categories, books.carried);
          if (!free.empty()) {
            CategoryRecord added{free, wanted};
            books.categories.insert(
                std::upper_bound(books.categories.begin(), books.categories.end(), added,
                                 [](const CategoryRecord& a, const CategoryRecord& b) {
                                   return a.code.view() < b.code.view();
                                 }),
                added);
            books.import.newCategories.push_back(added);
            books.Index(added, request.page);
            code = added.code;
          }
        }
        if (!code) {
          bad("no category of " + std::to_string(row.year) + " is named \"" + ShownText(part) +
              "\" (the account " + ShownText(account) + ")");
          continue;
        }
        books.byAccount.emplace(account, *code);
      }
    }
    LedgerRecord entry;
    entry.date = TwoDigits(row.month) + "-" + TwoDigits(row.day) + "-" + TwoDigits(row.year % 100);
    entry.code = *code;
    entry.amount = row.amount;
    entry.note = note.text;  // cut to 40 characters
    if (spelt)
      books.changedNotes.push_back({*pending.file, row.line, std::string(description), entry});
    if (note.text.size() > kNoteWidth) books.cutNotes.push_back(entry);
    books.incoming.push_back(entry);
    books.incomingStatement.push_back(pending.statement);
    books.incomingMayMatch.push_back(1);
  }

  for (auto& entry : years) {
    // Named, not bound: the lambdas below take it by reference.
    const int year = entry.first;
    YearBooks& books = entry.second;
    const TypedMatching typed{year, request.matchDays, books.incomingMayMatch,
                              &books.import.matches};
    books.merged = AddOnce(books.ledger, books.incoming, books.incomingStatement,
                           books.import.added, books.import.skipped, &books.import.entries, &typed);
    // Only the entries that go in are told as changed or cut: a row already
    // there was told when it went in.
    if (!books.changedNotes.empty() || !books.cutNotes.empty()) {
      std::map<LedgerBytes, int> fresh;
      const auto refill = [&] {
        fresh.clear();
        for (const LedgerRecord& r : books.import.entries) ++fresh[PackLedger(r)];
      };
      const auto takeFresh = [&](const LedgerRecord& r) {
        const auto found = fresh.find(PackLedger(r));
        if (found == fresh.end() || found->second == 0) return false;
        --found->second;
        return true;
      };
      refill();
      for (const NoteChange& change : books.changedNotes)
        if (takeFresh(change.entry)) books.import.changedNotes.push_back(change);
      refill();
      for (const LedgerRecord& r : books.cutNotes)
        if (takeFresh(r)) ++books.import.cutNotes;
    }
    if (books.merged.size() > static_cast<std::size_t>(kMaxRecordCount))
      problems.push_back({LedgerFileName(year), 0,
                          "would hold more than " + std::to_string(kMaxRecordCount) + " entries"});
  }
  if (!problems.empty()) return outcome;
  for (const auto& [year, books] : years) outcome.years.push_back(books.import);
  if (request.dryRun) return outcome;

  // Every year's files at once: all of them are written, or none.
  std::vector<ImportFileVersion> versions;
  for (const auto& [year, books] : years) {
    if (books.import.added == 0) continue;
    const bool categoriesChange =
        (books.import.newFiles && !books.categories.empty()) || !books.import.newCategories.empty();
    // The categories first: no entry stands without its category.
    if (categoriesChange)
      versions.push_back(
          {CategoryFileName(year), PackCategoryRecords(books.categories), kCategoryRecordLength});
    versions.push_back(
        {LedgerFileName(year), PackLedgerRecords(books.merged), kLedgerRecordLength});
  }
  if (versions.empty()) return outcome;
  // Both files of every year written, so that an undo puts each year back
  // whole.
  std::vector<UndoableChange::File> touched;
  std::size_t added = 0;
  for (const auto& [year, books] : years) {
    if (books.import.added == 0) continue;
    added += static_cast<std::size_t>(books.import.added);
    touched.push_back({CategoryFileName(year), kCategoryRecordLength});
    touched.push_back({LedgerFileName(year), kLedgerRecordLength});
  }
  UndoableChange change(files, request.dataDir, std::move(touched));
  CommitImport(files, request.dataDir, versions);
  outcome.written = true;
  change.Record("import of " + std::to_string(added) + (added == 1 ? " entry" : " entries"));
  return outcome;
}

std::vector<std::string> ImportSummaryLines(const ImportOutcome& outcome, bool dryRun,
                                            CodePage page) {
  std::vector<std::string> lines;
  if (!outcome.problems.empty()) {
    for (const StatementProblem& p : outcome.problems)
      lines.push_back(p.file + (p.line > 0 ? " line " + std::to_string(p.line) : std::string()) +
                      ": " + p.reason);
    const std::size_t n = outcome.problems.size();
    lines.push_back(std::to_string(n) + (n == 1 ? " bad row" : " bad rows") +
                    "; nothing was written");
    return lines;
  }
  for (const YearImport& y : outcome.years) {
    const std::string ledger = LedgerFileName(y.year), categories = CategoryFileName(y.year);
    std::string line = std::to_string(y.added) + (y.added == 1 ? " entry" : " entries") +
                       (dryRun ? " would be added to " : " added to ") + ledger;
    if (y.skipped > 0) line += ", " + std::to_string(y.skipped) + " already there";
    if (!y.matches.empty())
      line += ", " + std::to_string(y.matches.size()) +
              (y.matches.size() == 1 ? " matched an entry typed by hand"
                                     : " matched entries typed by hand");
    lines.push_back(line);
    // A year's own new files have no other year to copy categories from.
    if (y.newFiles && y.added > 0 && y.categoriesFrom == y.year)
      lines.push_back(categories + (dryRun ? " would be made" : " made"));
    else if (y.newFiles && y.added > 0)
      lines.push_back(categories + (dryRun ? " would be made with the " : " made with the ") +
                      std::to_string(y.copiedCategories) +
                      (y.copiedCategories == 1 ? " category of " : " categories of ") +
                      std::to_string(y.categoriesFrom));
    for (const CategoryRecord& c : y.newCategories)
      lines.push_back("new category " + ToUtf8(page, c.code.view()) + " " +
                      ToUtf8(page, c.name.trimmed()) +
                      (dryRun ? " would be added to " : " added to ") + categories);
    // A dry run shows the entries it would add after the categories they
    // need, with the year the short date leaves out.
    if (dryRun)
      for (const LedgerRecord& r : y.entries)
        lines.push_back("  " + std::to_string(y.year) + "  " + ListLine(r, page));
    if (y.cutNotes > 0)
      lines.push_back("  " + std::to_string(y.cutNotes) +
                      (y.cutNotes == 1 ? " note longer than " : " notes longer than ") +
                      std::to_string(kNoteWidth) + " characters" +
                      (dryRun ? " would be cut" : (y.cutNotes == 1 ? " was cut" : " were cut")));
    for (const NoteChange& c : y.changedNotes)
      lines.push_back("  " + c.file + " line " + std::to_string(c.line) + ": the note \"" +
                      c.original + "\"" + (dryRun ? " would be written \"" : " is written \"") +
                      ToUtf8(page, c.entry.note.trimmed()) + "\"");
    // Each typed entry a row was taken for, with the row's date and note.
    for (const TypedMatch& m : y.matches)
      lines.push_back("  " + std::to_string(y.year) + "  " + ListLine(m.entry, page) +
                      "  is the row of " + ToUtf8(page, m.row.date.view()) + " \"" +
                      ToUtf8(page, m.row.note.trimmed()) + "\"");
  }
  if (outcome.years.empty())
    lines.push_back(dryRun ? "no entries would be added" : "no entries added");
  return lines;
}

}  // namespace coinspring
