#include "import/csv_rules.h"

#include <re2/re2.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <limits>

#include "import/text_encoding.h"
#include "ledger/record_file.h"
#include "platform/case_fold.h"
#include "platform/cp437.h"
#include "platform/text_basics.h"

namespace coinspring {

namespace {

// Bounds on include: how deep a chain of files may go, and how many files
// one rules file may bring in, all told.
constexpr std::size_t kMostIncludeDepth = 8;
constexpr int kMostIncludedFiles = 100;

// A letter's small form, for the alphabets of Europe: Latin-1, Latin
// Extended-A, Greek and Cyrillic. Field names are told apart without case,
// as hledger does over all of Unicode.
char32_t LowerLetter(char32_t c) {
  if (c >= 'A' && c <= 'Z') return c + 0x20;
  if (c < 0xC0) return c;
  if (c <= 0xDE) return c == 0xD7 ? c : c + 0x20;
  if (c >= 0x100 && c <= 0x17F) {
    if (c == 0x130) return 'i';
    if (c == 0x178) return 0xFF;
    // Pairs begin on an even code point, but for 0139-0148 and 0179-017E.
    const bool oddPairs = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    if (c == 0x138 || c == 0x149 || c == 0x17F) return c;
    return (c % 2 == 1) == oddPairs ? c + 1 : c;
  }
  if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 0x20;
  if (c >= 0x410 && c <= 0x42F) return c + 0x20;
  if (c >= 0x400 && c <= 0x40F) return c + 0x50;
  return c;
}

// Whether a character may be part of a field name in a %reference: ASCII
// letters, digits, _ and -, and the letters beyond ASCII (roughly: what is
// not a symbol, a punctuation mark or a blank).
bool IsNameCharacter(char32_t c) {
  if (c < 0x80) return std::isalnum(static_cast<int>(c)) || c == '_' || c == '-';
  if (c < 0xC0) return c == 0xAA || c == 0xB5 || c == 0xBA;
  if (c == 0xD7 || c == 0xF7) return false;
  if (c >= 0x2000 && c <= 0x2BFF) return false;  // punctuation, currency signs, symbols
  if (c >= 0x3000 && c <= 0x303F) return false;
  return true;
}

// A field name in its small form; bytes that are not UTF-8 stay as they are.
std::string LowerName(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  while (!s.empty()) {
    const auto [cp, len] = DecodeUtf8(s);
    if (len == 0) {
      out += s.front();
      s.remove_prefix(1);
      continue;
    }
    AppendUtf8(out, LowerLetter(cp));
    s.remove_prefix(len);
  }
  return out;
}

// The standard field names a rule may assign.
bool IsHledgerField(const std::string& name) {
  static const char* const kPlain[] = {"date",        "date2",    "status",  "code",
                                       "description", "comment",  "amount",  "amount-in",
                                       "amount-out",  "currency", "balance", "account"};
  if (std::find(std::begin(kPlain), std::end(kPlain), name) != std::end(kPlain)) return true;
  for (const char* prefix : {"account", "amount", "comment", "currency", "balance"}) {
    const std::string p(prefix);
    if (name.size() <= p.size() || name.compare(0, p.size(), p) != 0) continue;
    std::string_view rest = std::string_view(name).substr(p.size());
    std::size_t digits = 0;
    while (digits < rest.size() && IsDigit(rest[digits])) ++digits;
    if (digits == 0 || digits > 2) continue;
    rest.remove_prefix(digits);
    if (rest.empty() || (p == "amount" && (rest == "-in" || rest == "-out"))) return true;
  }
  return false;
}

// A field of a numbered posting: accountN, amountN, amountN-in, amountN-out.
struct PostingField {
  int number = 0;
  bool account = false;
};
std::optional<PostingField> PostingFieldOf(std::string_view name) {
  PostingField f;
  std::string_view rest;
  if (name.substr(0, 7) == "account") {
    f.account = true;
    rest = name.substr(7);
  } else if (name.substr(0, 6) == "amount") {
    rest = name.substr(6);
  } else {
    return std::nullopt;
  }
  std::size_t digits = 0;
  while (digits < rest.size() && digits < 3 && IsDigit(rest[digits]))
    f.number = f.number * 10 + (rest[digits++] - '0');
  if (digits == 0 || f.number == 0) return std::nullopt;
  rest.remove_prefix(digits);
  if (!rest.empty() && (f.account || (rest != "-in" && rest != "-out"))) return std::nullopt;
  return f;
}

// An account written (name) or [name]: a virtual posting, which hledger
// leaves out of the transaction's balance.
bool IsVirtualAccount(std::string_view account) {
  return account.size() >= 2 && ((account.front() == '(' && account.back() == ')') ||
                                 (account.front() == '[' && account.back() == ']'));
}

// Why a pattern could not be read, in a few words.
const char* PatternFault(re2::RE2::ErrorCode code) {
  switch (code) {
    case re2::RE2::ErrorBadEscape:
      return "an unknown escape";
    case re2::RE2::ErrorBadCharClass:
      return "an unknown character class";
    case re2::RE2::ErrorBadCharRange:
      return "a character range backwards";
    case re2::RE2::ErrorMissingBracket:
      return "a [ without its ]";
    case re2::RE2::ErrorMissingParen:
      return "a ( without its )";
    case re2::RE2::ErrorUnexpectedParen:
      return "a ) without its (";
    case re2::RE2::ErrorTrailingBackslash:
      return "a \\ at the end";
    case re2::RE2::ErrorRepeatArgument:
      return "a repetition of nothing";
    case re2::RE2::ErrorRepeatSize:
      return "a repetition count too large";
    case re2::RE2::ErrorRepeatOp:
      return "a repetition repeated";
    case re2::RE2::ErrorBadPerlOp:
      return "an unknown (? group";
    case re2::RE2::ErrorBadUTF8:
      return "bytes that are not UTF-8";
    case re2::RE2::ErrorPatternTooLarge:
      return "too large";
    default:
      return "not readable";
  }
}

}  // namespace

CsvRules CsvRules::Parse(FileOps& files, std::string_view text, const std::string& name,
                         const std::filesystem::path& baseDir,
                         std::vector<StatementProblem>& problems) {
  CsvRules rules;
  IncludeState state;
  std::error_code error;
  state.chain.push_back(std::filesystem::absolute(name, error).lexically_normal());
  const std::size_t first = problems.size();
  rules.ParseInto(files, text, name, baseDir, problems, state);
  // A file included from several places tells its problems once.
  std::vector<StatementProblem> told;
  for (std::size_t i = first; i < problems.size(); ++i) {
    const StatementProblem& p = problems[i];
    const bool again = std::any_of(told.begin(), told.end(), [&](const StatementProblem& t) {
      return t.file == p.file && t.line == p.line && t.reason == p.reason;
    });
    if (!again) told.push_back(std::move(problems[i]));
  }
  problems.resize(first);
  problems.insert(problems.end(), std::make_move_iterator(told.begin()),
                  std::make_move_iterator(told.end()));
  rules.Prepare();
  return rules;
}

void CsvRules::ParseInto(FileOps& files, std::string_view text, const std::string& name,
                         const std::filesystem::path& baseDir,
                         std::vector<StatementProblem>& problems, IncludeState& state) {
  std::vector<std::string> lines;
  {
    std::size_t start = 0;
    while (start <= text.size()) {
      std::size_t end = text.find('\n', start);
      if (end == std::string_view::npos) end = text.size();
      std::string_view l = text.substr(start, end - start);
      if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
      lines.emplace_back(l);
      start = end + 1;
    }
  }
  if (!lines.empty() && lines[0].compare(0, 3, "\xEF\xBB\xBF") == 0) lines[0].erase(0, 3);
  auto problem = [&](std::size_t at, std::string reason) {
    problems.push_back({name, static_cast<int>(at + 1), std::move(reason)});
  };
  auto isComment = [](std::string_view t) {
    return t.empty() || t[0] == '#' || t[0] == ';' || t[0] == '*';
  };
  // "NAME VALUE" split at the first run of blanks.
  auto split = [](std::string_view t) {
    std::size_t sp = 0;
    while (sp < t.size() && !IsBlank(t[sp])) ++sp;
    std::string_view value = t.substr(sp);
    while (!value.empty() && IsBlank(value.front())) value.remove_prefix(1);
    while (!value.empty() && IsBlank(value.back())) value.remove_suffix(1);
    return std::pair<std::string, std::string>(std::string(t.substr(0, sp)), std::string(value));
  };
  // Patterns are read as RE2 reads them, which takes the extended POSIX
  // syntax hledger documents (and Perl's \\w, \\s, \\d, \\b besides); its
  // automata never backtrack nor recurse, so a pattern costs time linear in
  // the text it is matched against, whatever its shape.
  auto compile = [&](std::size_t at, std::string_view pattern) -> std::shared_ptr<const re2::RE2> {
    re2::RE2::Options options;
    options.set_encoding(re2::RE2::Options::EncodingUTF8);
    options.set_case_sensitive(false);  // with Unicode's case folding: é is É
    options.set_log_errors(false);
    auto re =
        std::make_shared<const re2::RE2>(re2::StringPiece(pattern.data(), pattern.size()), options);
    if (re->ok()) return re;
    problem(at, "the pattern \"" + ShownText(pattern) + "\" is not a regular expression (" +
                    PatternFault(re->error_code()) + ")");
    return nullptr;
  };
  // A line of matchers: [&] [!] [%field] pattern, then more of them after
  // "&&", each AND'ed with the one before. & (or &&) at its start ANDs the
  // first with the matcher of the line above, ! negates one. hledger 1.25
  // reads ! and a "&&" inside the line as letters of the pattern; later
  // versions as here. A matcher without a pattern (a lone & or %field),
  // which hledger refuses or never matches, is a problem.
  auto matchersOf = [&](std::size_t at, std::string_view t, std::vector<Matcher>& out) {
    auto blanks = [](std::string_view& v) {
      while (!v.empty() && IsBlank(v.front())) v.remove_prefix(1);
    };
    blanks(t);
    bool andWithPrevious = false;
    if (!t.empty() && t[0] == '&') {
      andWithPrevious = true;
      t.remove_prefix(t.size() >= 2 && t[1] == '&' ? 2 : 1);
    }
    for (;;) {
      blanks(t);
      const std::size_t join = t.find("&&");
      std::string_view piece = t.substr(0, join);
      if (join != std::string_view::npos)
        while (!piece.empty() && IsBlank(piece.back())) piece.remove_suffix(1);
      Matcher m;
      m.andWithPrevious = andWithPrevious;
      if (!piece.empty() && piece[0] == '!') {
        m.negated = true;
        piece.remove_prefix(1);
        blanks(piece);
      }
      if (!piece.empty() && piece[0] == '%') {
        std::size_t e = 1;
        while (e < piece.size() && !IsBlank(piece[e])) ++e;
        m.field = std::string(piece.substr(1, e - 1));
        piece.remove_prefix(e);
        blanks(piece);
      }
      if (Trimmed(piece, kWhiteSpace).empty()) {
        problem(at, m.field.empty() ? std::string("a matcher without a pattern")
                                    : "the matcher %" + ShownText(m.field) + " has no pattern");
      } else {
        m.pattern = compile(at, piece);
      }
      m.patternText = std::string(piece);
      out.push_back(std::move(m));
      if (join == std::string_view::npos) break;
      t.remove_prefix(join + 2);
      andWithPrevious = true;
    }
  };

  // A table of if rules from lines[at] ("if,account2,comment"): each row
  // until a blank line is a pattern (up to the first separator, %field
  // before it for a field) and the values of those fields, an if block of
  // its own, so the last matching row wins. As hledger reads it, a pattern
  // runs on over line ends until it meets a separator: a line without one
  // (a comment too) joins the line after it. Gives the table's last line.
  auto parseTable = [&](std::size_t at) -> std::size_t {
    const std::string_view header = Trimmed(lines[at], kWhiteSpace);
    const char sep = header[2];
    std::vector<std::string> names;
    bool good = true;
    for (std::string_view rest = header.substr(3);;) {
      const std::size_t cut = rest.find(sep);
      const std::string field(rest.substr(0, cut));
      if (!IsHledgerField(field)) {
        problem(at, "\"" + ShownText(field) + "\" is not a field that a rule can set");
        good = false;
      }
      names.push_back(field);
      if (cut == std::string_view::npos) break;
      rest.remove_prefix(cut + 1);
    }
    std::size_t k = at + 1;
    std::size_t rows = 0;
    while (k < lines.size() && !lines[k].empty()) {
      const std::size_t first = k;
      if (IsBlank(lines[k][0])) {
        problem(k, "an indented line in a table of if rules");
        return k;
      }
      std::string pattern;
      std::size_t cut = lines[k].find(sep);
      while (cut == std::string::npos) {
        pattern += lines[k];
        pattern += '\n';
        if (++k >= lines.size()) {
          problem(first, std::string("a line of a table of if rules without its ") + sep);
          return k - 1;
        }
        cut = lines[k].find(sep);
      }
      pattern.append(lines[k], 0, cut);
      std::vector<std::string> values;
      for (std::string_view rest = std::string_view(lines[k]).substr(cut + 1);;) {
        const std::size_t c = rest.find(sep);
        values.emplace_back(rest.substr(0, c));
        if (c == std::string_view::npos) break;
        rest.remove_prefix(c + 1);
      }
      if (values.size() != names.size()) {
        problem(first, "a line of a table of if rules has " + std::to_string(values.size()) +
                           (values.size() == 1 ? " value" : " values") +
                           " where its first line names " + std::to_string(names.size()));
        return k;
      }
      Block block;
      matchersOf(first, pattern, block.matchers);
      for (std::size_t i = 0; i < names.size(); ++i)
        block.assignments.push_back({names[i], std::move(values[i])});
      if (good) blocks_.push_back(std::move(block));
      ++rows;
      ++k;
    }
    if (rows == 0) problem(at, "a table of if rules without a line of patterns and values");
    return k - 1;
  };

  Block top;  // the top-level assignments gathered so far
  auto flushTop = [&]() {
    if (!top.assignments.empty()) blocks_.push_back(std::move(top));
    top = Block{};
  };

  for (std::size_t n = 0; n < lines.size(); ++n) {
    const std::string& raw = lines[n];
    const std::string_view t = Trimmed(raw, kWhiteSpace);
    if (isComment(t)) continue;
    if (IsBlank(raw[0])) {
      problem(n, "an indented rule outside an if block");
      continue;
    }
    // A table of if rules: "if" and a separator, then the fields it sets.
    if (t.size() > 2 && t.compare(0, 2, "if") == 0 &&
        std::ispunct(static_cast<unsigned char>(t[2]))) {
      flushTop();
      n = parseTable(n);
      continue;
    }
    const auto [word, value] = split(t);
    if (word == "if") {
      flushTop();
      Block block;
      if (!value.empty()) matchersOf(n, value, block.matchers);
      std::size_t k = n + 1;
      // Further matchers: non-indented lines before the first indented rule.
      for (; k < lines.size(); ++k) {
        const std::string_view mt = Trimmed(lines[k], kWhiteSpace);
        if (lines[k].empty() || IsBlank(lines[k][0])) break;
        if (isComment(mt)) continue;
        matchersOf(k, mt, block.matchers);
      }
      for (; k < lines.size(); ++k) {
        const std::string& rl = lines[k];
        const std::string_view rt = Trimmed(rl, kWhiteSpace);
        if (rl.empty() || !IsBlank(rl[0])) break;
        if (isComment(rt)) continue;
        const auto [f, v] = split(rt);
        if (f == "skip") {
          // "skip N" takes this record and the N-1 after it (0 is 1, as
          // hledger has it).
          std::size_t i = 0;
          const std::optional<int> count = v.empty() ? std::optional(1) : Digits(v, i, 6);
          if (!count || (!v.empty() && i != v.size()))
            problem(k, "skip takes a number of records");
          else
            block.skip = std::max(1, *count);
        } else if (f == "end") {
          block.end = true;
        } else if (IsHledgerField(f)) {
          block.assignments.push_back({f, v});
        } else {
          problem(k, "\"" + ShownText(f) + "\" is not a field that a rule can set");
        }
      }
      if (block.matchers.empty()) problem(n, "an if block without a pattern");
      blocks_.push_back(std::move(block));
      n = k - 1;
      continue;
    }
    if (word == "skip") {
      if (value.empty()) {
        skip_ = 1;
      } else {
        std::size_t i = 0;
        const std::optional<int> s = Digits(value, i, 6);
        if (!s || i != value.size())
          problem(n, "skip takes a number of lines");
        else
          skip_ = *s;
      }
    } else if (word == "separator") {
      const std::string v = ToLowerAscii(value);
      if (v == "tab" || value == "\\t")
        separator_ = '\t';
      else if (v == "space")
        separator_ = ' ';
      else if (value.size() == 1)
        separator_ = value[0];
      else
        problem(n, "separator takes one character, TAB or SPACE");
    } else if (word == "fields") {
      fieldNames_.clear();
      std::string_view rest = value;
      for (;;) {
        const std::size_t comma = rest.find(',');
        fieldNames_.emplace_back(Trimmed(rest.substr(0, comma), kWhiteSpace));
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
      }
    } else if (word == "date-format") {
      dateFormat_ = value;
    } else if (word == "decimal-mark") {
      if (value != "." && value != ",")
        problem(n, "decimal-mark is . or ,");
      else
        decimalMark_ = value[0];
    } else if (word == "newest-first") {
      newestFirst_ = true;
    } else if (word == "include") {
      // Includes are bounded in depth and in number, and an include that
      // loops back to a file being read is refused: each of these is told
      // once, however many include lines meet it.
      auto once = [&](const std::string& key, std::string reason) {
        if (std::find(state.told.begin(), state.told.end(), key) != state.told.end()) return;
        state.told.push_back(key);
        problem(n, std::move(reason));
      };
      const std::filesystem::path file = std::filesystem::path(value).is_absolute()
                                             ? std::filesystem::path(value)
                                             : baseDir / value;
      std::error_code error;
      const std::filesystem::path whole = std::filesystem::absolute(file, error).lexically_normal();
      if (std::find(state.chain.begin(), state.chain.end(), whole) != state.chain.end()) {
        once("loop " + whole.string(), "the included file \"" + ShownText(value) +
                                           "\" includes itself, directly or through others");
        continue;
      }
      if (state.chain.size() > kMostIncludeDepth) {
        once("depth", "include goes deeper than " + std::to_string(kMostIncludeDepth) + " files");
        continue;
      }
      if (state.included >= kMostIncludedFiles) {
        once("number", "more than " + std::to_string(kMostIncludedFiles) + " included files");
        continue;
      }
      FileInfo info;
      if (files.Stat(file, info) < 0 || !info.regular()) {
        problem(n, "cannot read the included file \"" + ShownText(value) + "\"");
        continue;
      }
      ++state.included;
      const std::vector<std::uint8_t> bytes = ReadFileBytes(files, file);
      flushTop();
      state.chain.push_back(whole);
      ParseInto(files, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                file.string(), file.parent_path(), problems, state);
      state.chain.pop_back();
    } else if (word == "encoding") {
      if (value.empty())
        problem(n, "encoding takes the name of a character set, e.g. windows-1252");
      else if (!KnownEncoding(value))
        problem(n, "unknown encoding \"" + ShownText(value) + "\"");
      else
        encoding_ = value;
    } else if (word == "balance-type" || word == "timezone" || word == "decimal" ||
               word == "intra-day-reversed") {
      // Settings that change nothing an entry holds.
    } else if (IsHledgerField(word)) {
      top.assignments.push_back({word, value});
    } else {
      problem(n, "unknown rule \"" + ShownText(word) + "\"");
    }
  }
  flushTop();
}

void CsvRules::Prepare() {
  lowerFieldNames_.clear();
  columnAssignments_.clear();
  for (std::size_t i = 0; i < fieldNames_.size(); ++i) {
    std::string f = LowerName(fieldNames_[i]);
    if (IsHledgerField(f)) columnAssignments_.push_back({f, "%" + std::to_string(i + 1)});
    lowerFieldNames_.push_back(std::move(f));
  }
  wholeRecordPatterns_ = false;
  for (const Block& block : blocks_)
    for (const Matcher& m : block.matchers)
      if (m.pattern && m.field.empty()) wholeRecordPatterns_ = true;
}

namespace {

// The fields an entry is made of; what the others hold is read nowhere.
bool MakesTheEntry(const std::string& field) {
  static const char* const kFields[] = {"date", "description", "amount", "amount-in", "amount-out"};
  if (std::find(std::begin(kFields), std::end(kFields), field) != std::end(kFields)) return true;
  const std::optional<PostingField> f = PostingFieldOf(field);
  return f && (f->number >= 2 || !f->account);
}

// `ref` equals `lower` (already lowered) when its capitals are lowered.
bool EqualsLowered(std::string_view ref, std::string_view lower) {
  if (std::any_of(ref.begin(), ref.end(), [](char c) { return (c & 0x80) != 0; }))
    return LowerName(ref) == lower;
  if (ref.size() != lower.size()) return false;
  for (std::size_t i = 0; i < ref.size(); ++i) {
    if (AsciiLower(ref[i]) != lower[i]) return false;
  }
  return true;
}

}  // namespace

CsvRules::Outcome CsvRules::Apply(const std::vector<std::string>& fields,
                                  const std::map<std::string, std::string>& named,
                                  std::string_view recordText) const {
  // The value of a field reference (a name of the fields list, a name given
  // by the reader, or a 1-based column), blanks around it stripped.
  // A record with columns that lacks the one a reference names leaves its
  // number in `lacking`.
  std::size_t lacking = 0;
  auto fieldValue = [&](std::string_view ref) -> std::optional<std::string_view> {
    if (!ref.empty() && std::all_of(ref.begin(), ref.end(), IsDigit)) {
      std::size_t n = 0;
      for (std::size_t k = 0; k < ref.size() && k < 6; ++k)
        n = n * 10 + static_cast<std::size_t>(ref[k] - '0');
      if (n >= 1 && n <= fields.size()) return Trimmed(fields[n - 1], kWhiteSpace);
      if (n >= 1 && !fields.empty() && lacking == 0) lacking = n;
      return std::nullopt;
    }
    for (std::size_t i = 0; i < lowerFieldNames_.size(); ++i)
      if (!lowerFieldNames_[i].empty() && EqualsLowered(ref, lowerFieldNames_[i])) {
        if (i < fields.size()) return Trimmed(fields[i], kWhiteSpace);
        if (!fields.empty() && lacking == 0) lacking = i + 1;
        return std::string_view();
      }
    if (named.empty()) return std::nullopt;
    if (const auto it = named.find(LowerName(ref)); it != named.end())
      return Trimmed(it->second, kWhiteSpace);
    return std::nullopt;
  };
  auto interpolate = [&](std::string_view value) {
    std::string out;
    out.reserve(value.size() + 16);
    for (std::size_t i = 0; i < value.size();) {
      if (value[i] == '%') {
        std::size_t e = i + 1;
        while (e < value.size()) {
          const auto [cp, len] = DecodeUtf8(value.substr(e));
          if (len == 0 || !IsNameCharacter(cp)) break;
          e += len;
        }
        if (e > i + 1) {
          if (const std::optional<std::string_view> v =
                  fieldValue(value.substr(i + 1, e - i - 1))) {
            out += *v;
            i = e;
            continue;
          }
        }
      }
      out += value[i++];
    }
    return out;
  };
  std::string unknownField;
  auto matches = [&](const Matcher& m) {
    if (!m.pattern) return false;  // a pattern that could not be read matches nothing
    std::string_view text = recordText;
    if (!m.field.empty()) {
      // A field a record of columns does not have is its reference as
      // written, as hledger leaves a reference it cannot fill; a field a
      // row without columns (OFX, QIF) lacks is empty.
      const std::optional<std::string_view> value = fieldValue(m.field);
      if (value || !named.empty()) {
        text = value.value_or(std::string_view());
      } else {
        unknownField = "%" + m.field;
        text = unknownField;
      }
    }
    return re2::RE2::PartialMatch(re2::StringPiece(text.data(), text.size()), *m.pattern) !=
           m.negated;
  };

  // The assignments before interpolation, the last of each field winning.
  std::vector<std::pair<const std::string*, const std::string*>> raw;
  raw.reserve(columnAssignments_.size() + 8);
  auto assign = [&](const Assignment& a) {
    for (auto& [field, value] : raw)
      if (*field == a.field) {
        value = &a.value;
        return;
      }
    raw.emplace_back(&a.field, &a.value);
  };
  for (const Assignment& a : columnAssignments_) assign(a);
  Outcome outcome;
  for (const Block& block : blocks_) {
    if (!block.matchers.empty()) {
      // Matchers are OR'd; one starting with & is AND'ed with the one
      // before, and a negated one holds where its pattern does not match.
      bool any = false, group = false;
      for (std::size_t i = 0; i < block.matchers.size(); ++i) {
        const Matcher& m = block.matchers[i];
        if (i == 0 || !m.andWithPrevious) {
          any = any || group;
          group = matches(m);
        } else {
          group = group && matches(m);
        }
      }
      if (!(any || group)) continue;
      if (block.end) outcome.end = true;
      if (block.skip > 0) outcome.skipRecords = block.skip;  // the last one wins
    }
    for (const Assignment& a : block.assignments) assign(a);
  }
  outcome.skip = outcome.skipRecords > 0;
  outcome.values.reserve(raw.size());
  for (const auto& [field, value] : raw) {
    lacking = 0;
    outcome.values.emplace_back(*field, interpolate(*value));
    if (lacking > 0 && outcome.lacking.empty() && MakesTheEntry(*field))
      outcome.lacking = "the row has " + std::to_string(fields.size()) +
                        (fields.size() == 1 ? " field" : " fields") + " where " + *field +
                        " takes field " + std::to_string(lacking);
  }
  return outcome;
}

namespace {

std::string VirtualPostingReason(std::string_view account) {
  return "account2 \"" + ShownText(account) +
         "\" is a virtual posting: it does not balance the transaction and names no category";
}

// One posting of a transaction as the rules build it.
struct Posting {
  int number = 0;
  std::string account;             // as the rules set it, blanks stripped
  std::optional<Currency> amount;  // nothing: hledger infers it
};

}  // namespace

bool RowsOfOutcome(const CsvRules::Outcome& o, const CsvRules& rules,
                   std::vector<StatementRow>& rows, std::string& reason) {
  rows.clear();
  reason.clear();
  if (!o.lacking.empty()) {
    reason = o.lacking;
    return false;
  }
  const std::string_view dateText = o.view("date");
  const std::optional<StatementDate> date = ParseStatementDate(dateText, rules.dateFormat());
  if (!date) {
    reason = "date \"" + ShownText(dateText) + "\" does not fit " +
             (rules.dateFormat() ? "the date-format " + *rules.dateFormat()
                                 : std::string("YYYY-MM-DD (give a date-format)"));
    return false;
  }

  // The amount a single field or an -in/-out pair gives: nothing when the
  // rules set none of them, an empty optional when they set them empty
  // (`empty` then says so) or unreadable (`reason` says why).
  bool failed = false;
  auto amountOf = [&](std::string_view single, const std::string& in, const std::string& out,
                      bool& empty) -> std::optional<Currency> {
    empty = false;
    if (const std::string* v = o.find(single)) {
      std::optional<Currency> a = ParseStatementAmount(*v, rules.decimalMark(), reason);
      if (!a && !reason.empty()) failed = true;
      empty = !a && reason.empty();
      return a;
    }
    if (!o.has(in) && !o.has(out)) return std::nullopt;
    std::string inReason, outReason;
    const std::optional<Currency> a =
        ParseStatementAmount(o.view(in), rules.decimalMark(), inReason);
    const std::optional<Currency> b =
        ParseStatementAmount(o.view(out), rules.decimalMark(), outReason);
    if (!inReason.empty() || !outReason.empty()) {
      reason = !inReason.empty() ? inReason : outReason;
      failed = true;
      return std::nullopt;
    }
    const bool aSet = a && *a != 0, bSet = b && *b != 0;
    if (aSet && bSet) {
      reason = "both " + in + " and " + out + " have an amount";
      failed = true;
      return std::nullopt;
    }
    if (aSet) return a;
    if (bSet) return -*b;
    if (a || b) return Currency{0};
    empty = true;
    return std::nullopt;
  };

  // The postings: 1 always, N when the rules set its account or amount.
  // The numberless amount is posting 1's unless amount1 is set, and its
  // negation posting 2's unless amount2 is; it is strict: an empty one is a
  // bad row, as it leaves both postings without an amount.
  bool plainEmpty = false;
  const std::optional<Currency> plain = amountOf("amount", "amount-in", "amount-out", plainEmpty);
  if (failed) return false;
  if (plainEmpty) {
    reason =
        o.has("amount") ? "the amount is empty" : "neither amount-in nor amount-out has an amount";
    return false;
  }
  const bool plainSet = plain.has_value();
  int most = 2;
  for (const auto& [field, value] : o.values) {
    const std::optional<PostingField> f = PostingFieldOf(field);
    if (f) most = std::max(most, f->number);
  }
  std::vector<Posting> postings;
  bool anyAmount = plainSet;
  for (int n = 1; n <= most; ++n) {
    const std::string number = std::to_string(n);
    Posting p;
    p.number = n;
    p.account = std::string(Trimmed(o.view("account" + number), kWhiteSpace));
    bool empty = false;
    const std::string amountField = "amount" + number;
    const bool amountSet =
        o.has(amountField) || o.has(amountField + "-in") || o.has(amountField + "-out");
    p.amount = amountOf(amountField, amountField + "-in", amountField + "-out", empty);
    if (failed) {
      reason = amountField + ": " + reason;
      return false;
    }
    if (p.amount) anyAmount = true;
    if (!p.amount && plainSet && n <= 2) p.amount = n == 1 ? *plain : -*plain;
    if (n == 1 || !p.account.empty() || p.amount || (n == 2 && plainSet) || (amountSet && !empty))
      postings.push_back(std::move(p));
  }
  if (!anyAmount) {
    reason = "the rules give no amount (fields amount, or amount-in and amount-out)";
    return false;
  }
  if (IsVirtualAccount(postings[0].account)) {
    reason = "account1 \"" + ShownText(postings[0].account) +
             "\" is a virtual posting: the amounts are seen from account1";
    return false;
  }

  // Real postings balance one another, balanced virtual ones [name] one
  // another; (name) balances nothing. In each of the two, one posting may
  // lack its amount: it takes what balances the others.
  for (const char bracket : {'\0', '['}) {
    Currency sum = 0;
    Posting* missing = nullptr;
    int count = 0;
    for (Posting& p : postings) {
      const bool virtualOne = IsVirtualAccount(p.account);
      if (bracket == '\0' ? virtualOne : !(virtualOne && p.account.front() == '[')) continue;
      ++count;
      if (!p.amount) {
        if (missing != nullptr) {
          reason = "postings " + std::to_string(missing->number) + " and " +
                   std::to_string(p.number) +
                   " have no amount: only one posting may take the amount that balances the "
                   "others";
          return false;
        }
        missing = &p;
        continue;
      }
      const std::optional<Currency> next = AddCurrency(sum, *p.amount);
      if (!next) {
        reason = "the postings' amounts add up to more than an amount can hold";
        return false;
      }
      sum = *next;
    }
    if (missing != nullptr) {
      if (sum == std::numeric_limits<Currency>::min()) {
        reason = "the postings' amounts add up to more than an amount can hold";
        return false;
      }
      missing->amount = -sum;
    } else if (sum != 0 && count > 0) {
      if (bracket == '\0' && count == 1 && postings.size() >= 2 &&
          IsVirtualAccount(postings[1].account)) {
        reason = VirtualPostingReason(postings[1].account);
      } else if (bracket == '\0' && count == 1) {
        reason = "the rules set no posting but account1's (give account2)";
      } else {
        reason = std::string(bracket == '\0' ? "the postings" : "the virtual postings [...]") +
                 " do not balance: their amounts add up to " + PlainAmount(sum);
      }
      return false;
    }
  }

  // One row for each real posting after account1, with its amount as seen
  // from account1: their sum is account1's amount.
  for (std::size_t k = 1; k < postings.size(); ++k) {
    const Posting& p = postings[k];
    if (IsVirtualAccount(p.account)) continue;
    StatementRow row;
    row.year = date->year;
    row.month = date->month;
    row.day = date->day;
    row.amount = -*p.amount;
    row.description = o.get("description");
    // Only the accounts name categories: code, comment, status, date2,
    // balance and the other journal fields mean to hledger what they mean
    // in a journal (code is a cheque or reference number), and no entry
    // holds them.
    row.account = p.account;
    rows.push_back(std::move(row));
  }
  if (rows.empty()) {
    // Postings 1 and virtual ones only, all of them zero.
    reason = postings.size() >= 2 && IsVirtualAccount(postings[1].account)
                 ? VirtualPostingReason(postings[1].account)
                 : "the rules set no posting but account1's (give account2)";
    return false;
  }
  return true;
}

}  // namespace coinspring

namespace coinspring {

bool ApplyRulesToRow(const CsvRules& rules,
                     const std::vector<std::pair<std::string, std::string>>& named,
                     StatementRow& row, std::string& reason) {
  reason.clear();
  std::map<std::string, std::string> byName;
  std::string record;
  for (const auto& [n, v] : named) {
    byName[n] = v;
    if (n != "description") record += (record.empty() ? "" : ",") + v;
  }
  const CsvRules::Outcome o = rules.Apply({}, byName, record);
  if (o.skip || o.end) return false;
  if (o.has("account2")) {
    const std::string_view account = Trimmed(o.view("account2"), kWhiteSpace);
    if (IsVirtualAccount(account)) {
      reason = VirtualPostingReason(account);
      return false;
    }
    row.account = std::string(account);
  }
  // The statement gives the one amount, so account2 is the one counterpart:
  // a posting beyond it would be lost without a word.
  for (const auto& [field, value] : o.values) {
    const std::optional<PostingField> f = PostingFieldOf(field);
    if (f && f->account && f->number >= 3 && !Trimmed(value, kWhiteSpace).empty()) {
      reason = field + " \"" + ShownText(Trimmed(value, kWhiteSpace)) +
               "\": a transaction of this statement has account2 alone besides account1";
      return false;
    }
  }
  if (o.has("description")) row.description = o.get("description");
  return true;
}

}  // namespace coinspring
