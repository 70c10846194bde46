// The CSV rules files that hledger users keep for their bank statements,
// read so that those files work here unchanged: skip, separator, fields,
// date-format, decimal-mark, newest-first, currency, include, field
// assignments with %field interpolation and if blocks. What the rules make
// of one record (a date, an amount, a description, an account or a code) is
// a StatementRow, which every statement reader (bank CSV, OFX, QIF) gives.
// No console; include files are read through FileOps.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "import/separated_values.h"
#include "import/values.h"
#include "ledger/currency.h"
#include "ledger/file_ops.h"

namespace re2 {
class RE2;
}

namespace coinspring {

// One transaction of a statement, before it meets a year's categories.
struct StatementRow {
  int line = 0;  // where its record begins in the statement
  int year = 0, month = 0, day = 0;
  Currency amount = 0;      // as seen from account1: money out negative
  std::string description;  // UTF-8: what becomes the note
  std::string account;      // UTF-8 account whose last part names the category
  std::string code;         // UTF-8 category code, or empty (the rules never set it)
  bool byDefault = false;   // `account` is the default's: no rule gave the row one
};

// A record that cannot become an entry, or a rule that cannot be read.
struct StatementProblem {
  std::string file;  // as the user named it
  int line = 0;
  std::string reason;
};

// A rules file, read.
class CsvRules {
 public:
  // Reads the rules text; `name` is how problems name the file, `baseDir` is
  // where include names are taken from. Problems go to `problems`.
  static CsvRules Parse(FileOps& files, std::string_view text, const std::string& name,
                        const std::filesystem::path& baseDir,
                        std::vector<StatementProblem>& problems);

  int skip() const { return skip_; }
  char separator() const { return separator_; }
  const std::optional<std::string>& dateFormat() const { return dateFormat_; }
  std::optional<char> decimalMark() const { return decimalMark_; }
  bool newestFirst() const { return newestFirst_; }
  // The character set the statement is written in, as the rules name it
  // (one iconv knows); nothing when they name none.
  const std::optional<std::string>& encoding() const { return encoding_; }

  // What the rules make of one record: the assignments after the fields
  // list, the top-level assignments and the matching if blocks (the last
  // assignment of a field wins), interpolated. `fields` are the record's
  // fields by position; `named` adds fields by name (OFX and QIF have no
  // columns). `recordText` is what whole-record patterns are matched
  // against.
  struct Outcome {
    // hledger field name -> value, each field once: a record sets a few.
    std::vector<std::pair<std::string, std::string>> values;
    bool skip = false;  // a skip rule matched
    // How many records the skip takes, this one included (the last
    // matching skip rule's count).
    int skipRecords = 0;
    bool end = false;  // an end rule matched: this record and the rest are not read
    // Why the record is short of a column a value takes ("the row has 2
    // fields where amount takes field 3"), or empty.
    std::string lacking;
    const std::string* find(std::string_view f) const {
      for (const auto& [field, value] : values)
        if (field == f) return &value;
      return nullptr;
    }
    bool has(std::string_view f) const { return find(f) != nullptr; }
    std::string_view view(std::string_view f) const {
      const std::string* v = find(f);
      return v ? std::string_view(*v) : std::string_view();
    }
    std::string get(std::string_view f) const { return std::string(view(f)); }
  };
  Outcome Apply(const std::vector<std::string>& fields,
                const std::map<std::string, std::string>& named, std::string_view recordText) const;

  // Whether some pattern is matched against the whole record: without one,
  // Apply never looks at `recordText` and a reader need not build it.
  bool matchesWholeRecords() const { return wholeRecordPatterns_; }

 private:
  struct Matcher {
    std::string field;  // empty: the whole record
    // Case-insensitive over UTF-8, matched in time linear in the text; null
    // when the pattern could not be read.
    std::shared_ptr<const re2::RE2> pattern;
    std::string patternText;  // as the rules file writes it
    bool andWithPrevious = false;
    bool negated = false;  // holds where the pattern does not match
  };
  struct Assignment {
    std::string field;
    std::string value;
  };
  struct Block {
    std::vector<Matcher> matchers;  // empty: always (top-level assignments)
    std::vector<Assignment> assignments;
    int skip = 0;  // records a skip rule takes, this one included; 0: none
    bool end = false;
  };

  // What one reading of a rules file and its includes keeps across them:
  // the chain of files being read (a file that includes one of them loops),
  // how many files were included, and the include problems already told.
  struct IncludeState {
    std::vector<std::filesystem::path> chain;
    int included = 0;
    std::vector<std::string> told;
  };
  void ParseInto(FileOps& files, std::string_view text, const std::string& name,
                 const std::filesystem::path& baseDir, std::vector<StatementProblem>& problems,
                 IncludeState& state);
  // What Apply takes from the whole file: the lowered field names, the
  // assignments the fields list makes.
  void Prepare();

  int skip_ = 0;
  char separator_ = ',';
  std::optional<std::string> dateFormat_;
  std::optional<char> decimalMark_;
  bool newestFirst_ = false;
  std::optional<std::string> encoding_;
  std::vector<std::string> fieldNames_;  // the fields list, by position
  std::vector<Block> blocks_;            // in the order of the file
  std::vector<std::string> lowerFieldNames_;
  std::vector<Assignment> columnAssignments_;  // field -> "%N" of its column
  bool wholeRecordPatterns_ = false;
};

// The rules' values turned into the rows of one transaction: date, the
// postings' amounts (amount, amount-in/-out, amountN, amountN-in/-out) and
// accounts (accountN). Posting 1 is account1, whose amount the rows are seen
// from; each other real posting becomes a row with the negation of its
// amount (so that the rows add up to account1's), in their order, its
// account empty when the rules set none. As hledger has it, one posting may
// lack its amount and takes the one that balances the others; real
// postings must balance, as must balanced virtual ones ([name]), while
// unbalanced virtual ones ((name)) balance nothing. Virtual postings are no
// rows. A transaction hledger would refuse is a problem: its reason goes to
// `reason` and the result is false.
bool RowsOfOutcome(const CsvRules::Outcome& outcome, const CsvRules& rules,
                   std::vector<StatementRow>& rows, std::string& reason);

// What the rules make of a transaction without columns (OFX, QIF): `named`
// are its fields for %name and field patterns (description, payee, memo,
// ...), and whole-record patterns see their values (all but description)
// joined by commas. The description and account2 the rules set replace
// the row's. False when a skip or end rule matched, or when the row is bad
// (a virtual account2, or an account3 or later: the statement's amount is
// the transaction's, with one counterpart): then `reason` says why, else
// it is empty.
bool ApplyRulesToRow(const CsvRules& rules,
                     const std::vector<std::pair<std::string, std::string>>& named,
                     StatementRow& row, std::string& reason);

}  // namespace coinspring
