#include "store/entries_text.h"

#include <algorithm>
#include <array>

#include "platform/cp437.h"
#include "store/csv_rules.h"

namespace coinspring {

namespace {

bool AllDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
}

// The note as UTF-8 without the blanks (or zero bytes, which show as
// blanks) at its end.
std::string NoteText(const LedgerRecord& entry, CodePage page) {
  std::string note = ToUtf8(page, entry.note.view());
  while (!note.empty() && note.back() == ' ') note.pop_back();
  return note;
}

std::string CodeText(const LedgerRecord& entry, CodePage page) {
  return ToUtf8(page, entry.code.trimmed());
}

ExportError ImpossibleDate(int record, const LedgerRecord& entry, int year, CodePage page) {
  return {record, "date \"" + ToUtf8(page, entry.date.view()) + "\" is not a day of " +
                      std::to_string(year)};
}

std::string CsvField(std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string quoted = "\"";
  for (char ch : text) {
    if (ch == '"') quoted += '"';
    quoted += ch;
  }
  return quoted + '"';
}

// An account name's part: runs of blanks made one (two blanks end an
// account name in a journal), none at the ends.
std::string AccountPart(std::string_view name) {
  std::string out;
  for (char ch : name) {
    const bool blank = ch == ' ' || ch == '\t';
    if (blank && (out.empty() || out.back() == ' ')) continue;
    out += blank ? ' ' : ch;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// The characters that stand in a journal's description for those it would
// misread; none of them is in code page 437, so no note holds one.
struct StandIn {
  char ascii;
  std::string_view utf8;
};
constexpr std::string_view kSemicolonStandIn = "\xEF\xBC\x9B";  // U+FF1B
constexpr std::array<StandIn, 6> kStandIns = {{
    {';', kSemicolonStandIn},
    {'*', "\xEF\xBC\x8A"},  // U+FF0A
    {'!', "\xEF\xBC\x81"},  // U+FF01
    {'(', "\xEF\xBC\x88"},  // U+FF08
    {'|', "\xEF\xBD\x9C"},  // U+FF5C
    {' ', "\xE2\x90\xA3"},  // U+2423, the open box
}};

// The stand-in of a character at the start of a description; empty for one
// the journal reads as it is there.
std::string_view LeadingStandIn(char ch) {
  if (ch == ';') return {};
  for (const StandIn& s : kStandIns)
    if (s.ascii == ch) return s.utf8;
  return {};
}

// "U+20AC" for a code point.
std::string CodePoint(char32_t cp) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string digits;
  for (; cp != 0 || digits.size() < 4; cp >>= 4) digits.insert(digits.begin(), kHex[cp & 0xF]);
  return "U+" + digits;
}

// A header name as it is matched: ASCII letters in lower case.
std::string Folded(std::string_view name) {
  std::string out(name);
  for (char& ch : out)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  return out;
}

// A signed decimal with at most four decimals, exactly: [-+]digits[.digits].
std::optional<Currency> StrictAmount(std::string_view text, std::string& reason) {
  std::string_view t = text;
  if (!t.empty() && (t[0] == '-' || t[0] == '+')) t.remove_prefix(1);
  const std::size_t point = t.find('.');
  const std::string_view whole = t.substr(0, point);
  const std::string_view decimals = point == std::string_view::npos ? "" : t.substr(point + 1);
  if (!AllDigits(whole) || (point != std::string_view::npos && !AllDigits(decimals))) {
    reason = "amount \"" + ShownText(text) + "\" is not a number such as -12.50";
    return std::nullopt;
  }
  if (decimals.size() > 4) {
    reason = "amount \"" + ShownText(text) + "\" has more than four decimals";
    return std::nullopt;
  }
  const std::optional<Currency> value = ParseCurrency(text);
  if (!value) reason = "amount \"" + ShownText(text) + "\" is too large";
  return value;
}

}  // namespace

// Why the text of a field (the code, the note) cannot be stored.
std::string TextFaultReason(const std::string& what, const StrictCp437& text, CodePage page) {
  switch (text.fault) {
    case TextFault::InvalidUtf8:
      return what + " is not valid UTF-8";
    case TextFault::ControlCharacter:
      return what + " has a control character (" + CodePoint(text.character) + ")";
    case TextFault::NotInCodePage: {
      std::string shown;
      AppendUtf8(shown, text.character);
      return what + " has \"" + shown + "\" (" + CodePoint(text.character) +
             "), a character that code page " + std::to_string(static_cast<int>(page)) + " lacks";
    }
    case TextFault::None:
      break;
  }
  return {};
}

std::string ListLine(const LedgerRecord& entry, const Conventions& conventions) {
  const CodePage page = conventions.codePage;
  std::string code = CodeText(entry, page);
  code.resize(std::max<std::size_t>(code.size(), 2), ' ');
  std::string amount = PlainAmount(entry.amount);
  std::replace(amount.begin(), amount.end(), '.', DecimalChar(conventions.decimalMark));
  if (amount.size() < 14) amount.insert(0, 14 - amount.size(), ' ');
  std::string line =
      ToUtf8(page, ShownDate(entry.date.view(), conventions.dates)) + "  " + code + "  " + amount;
  const std::string note = NoteText(entry, page);
  if (!note.empty()) line += "  " + note;
  return line;
}

std::string ListLine(const LedgerRecord& entry, CodePage page) {
  Conventions conventions;
  conventions.codePage = page;
  return ListLine(entry, conventions);
}

std::string EntriesCsv(std::span<const CategoryRecord> categories,
                       std::span<const LedgerRecord> ledger, int year,
                       std::vector<ExportError>& errors, CodePage page) {
  std::string csv = "date,code,category,amount,note\r\n";
  for (std::size_t i = 0; i < ledger.size(); ++i) {
    const LedgerRecord& entry = ledger[i];
    const std::optional<std::string> date = IsoDate(entry, year);
    if (!date) {
      errors.push_back(ImpossibleDate(static_cast<int>(i + 1), entry, year, page));
      continue;
    }
    const std::string name = ToUtf8(page, CategoryNameOf(categories, entry.code).value_or(""));
    csv += *date + "," + CsvField(CodeText(entry, page)) + "," + CsvField(name) + "," +
           PlainAmount(entry.amount) + "," + CsvField(NoteText(entry, page)) + "\r\n";
  }
  return csv;
}

std::string JournalDescription(std::string_view note) {
  std::string out;
  bool start = true;
  for (char ch : note) {
    if (start) {
      const std::string_view standIn = LeadingStandIn(ch);
      if (!standIn.empty()) {
        out += standIn;
        start = ch == ' ';  // after a blank the next character still leads
        continue;
      }
      start = false;
    }
    if (ch == ';') {
      out += kSemicolonStandIn;
    } else {
      out += ch;
    }
  }
  return out;
}

std::string NoteOfJournalDescription(std::string_view description) {
  std::string out;
  for (std::size_t i = 0; i < description.size();) {
    const auto it = std::find_if(kStandIns.begin(), kStandIns.end(), [&](const StandIn& s) {
      return description.substr(i, s.utf8.size()) == s.utf8;
    });
    if (it != kStandIns.end()) {
      out += it->ascii;
      i += it->utf8.size();
    } else {
      out += description[i++];
    }
  }
  return out;
}

std::string JournalCommodity(std::uint8_t currency, CodePage page) {
  const char ch = static_cast<char>(currency);
  if (currency == 0 || ch == ' ') return {};
  // Neither journal takes these even quoted; and ledger reads h, m and s as
  // hours, minutes and seconds. Their full-width forms are plain symbols.
  if (ch == ';' || ch == '"' || ch == '\\' || ch == 'h' || ch == 'm' || ch == 's') {
    std::string fullWidth;
    AppendUtf8(fullWidth, 0xFF00 + static_cast<char32_t>(ch - 0x20));
    return fullWidth;
  }
  const bool letter = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
  const std::string symbol = ToUtf8(page, std::string_view(&ch, 1));
  // Beyond ASCII (the PC's symbols of codes 1-31 and 127 too) only the
  // no-break blank (255) is read as a blank.
  const bool beyondAscii = static_cast<unsigned char>(symbol[0]) >= 0x80 && currency != 255;
  if (ch == '$' || letter || beyondAscii) return symbol;
  return "\"" + symbol + "\"";
}

std::string EntriesJournal(std::span<const CategoryRecord> categories,
                           std::span<const LedgerRecord> ledger, int year, std::uint8_t currency,
                           std::vector<ExportError>& errors, CodePage page) {
  const std::string commodity = JournalCommodity(currency, page);
  // The commodity's display: two decimals and groups of three digits, as the
  // program shows amounts; the amounts themselves keep all four decimals.
  std::string journal;
  if (!commodity.empty())
    journal += "commodity " + commodity + "\n    format " + commodity + "1,000.00\n\n";
  for (std::size_t n = ledger.size(); n > 0; --n) {
    const LedgerRecord& entry = ledger[n - 1];
    const std::optional<std::string> date = IsoDate(entry, year);
    if (!date) {
      errors.push_back(ImpossibleDate(static_cast<int>(n), entry, year, page));
      continue;
    }
    const std::optional<std::string> name = CategoryNameOf(categories, entry.code);
    std::string part = name ? AccountPart(ToUtf8(page, *name)) : std::string();
    if (part.empty()) part = "code " + AccountPart(CodeText(entry, page));
    const bool expense = entry.amount < 0;
    const std::string account = (expense ? "expenses:" : "income:") + part;
    const std::string description = JournalDescription(NoteText(entry, page));
    journal += *date + (description.empty() ? "" : " " + description) + "\n";
    // The category's posting takes the amount with its sign turned, so that
    // expenses add up positive and income negative, as journals keep them.
    const std::string amount = PlainAmount(entry.amount);
    const std::string turned = amount[0] == '-' ? amount.substr(1) : "-" + amount;
    journal += "    " + account + "  " + commodity + turned + "\n";
    journal += "    assets:cash  " + commodity + amount + "\n\n";
  }
  return journal;
}

CsvImport ReadEntriesCsv(std::string_view csv, std::span<const CategoryRecord> categories, int year,
                         CodePage page) {
  CsvImport result;
  // A byte order mark, which editors on some systems start a UTF-8 file
  // with, is skipped; a line break in a quoted note stays in it, to be
  // refused as a control character. A record of one empty field (an empty
  // line, or "" alone) is skipped too.
  SeparatedReader reader(csv, ',', true);
  std::vector<SeparatedRecord> records;
  for (SeparatedRecord record; reader.Next(record);)
    if (record.fields.size() > 1 || !record.fields[0].empty() || record.unterminatedQuote)
      records.push_back(record);
  if (records.empty()) {
    result.errors.push_back({1, "no header row (date,code,amount,note)"});
    return result;
  }
  std::optional<std::size_t> dateCol, codeCol, amountCol, noteCol;
  const SeparatedRecord& header = records[0];
  for (std::size_t i = 0; i < header.fields.size(); ++i) {
    const std::string f = Folded(header.fields[i]);
    if (f == "date") dateCol = i;
    if (f == "code") codeCol = i;
    if (f == "amount") amountCol = i;
    if (f == "note") noteCol = i;
  }
  if (!dateCol || !codeCol || !amountCol || !noteCol) {
    result.errors.push_back(
        {header.line, "the header row must name the columns date, code, amount and note"});
    return result;
  }
  for (std::size_t r = 1; r < records.size(); ++r) {
    const SeparatedRecord& row = records[r];
    auto bad = [&](std::string reason) { result.errors.push_back({row.line, std::move(reason)}); };
    if (row.unterminatedQuote) {
      bad("a quoted field is not closed");
      continue;
    }
    if (row.fields.size() != header.fields.size()) {
      bad(std::to_string(row.fields.size()) + " fields where the header has " +
          std::to_string(header.fields.size()));
      continue;
    }
    const std::string& isoDate = row.fields[*dateCol];
    const std::optional<std::string> date = LedgerDate(isoDate, year);
    if (!date) {
      bad("date \"" + ShownText(isoDate) + "\" is not a day of " + std::to_string(year) +
          " written YYYY-MM-DD");
      continue;
    }
    const StrictCp437 code = FromUtf8Strict(page, row.fields[*codeCol]);
    if (code.fault != TextFault::None) {
      bad(TextFaultReason("the code", code, page));
      continue;
    }
    if (code.text.empty() || code.text.size() > kCodeWidth) {
      bad("code \"" + ShownText(row.fields[*codeCol]) +
          "\" is not a category code of one or two characters");
      continue;
    }
    if (!CategoryNameOf(categories, code.text)) {
      bad("no category has the code \"" + ShownText(row.fields[*codeCol]) + "\"");
      continue;
    }
    std::string reason;
    const std::optional<Currency> amount = StrictAmount(row.fields[*amountCol], reason);
    if (!amount) {
      bad(reason);
      continue;
    }
    const StrictCp437 note = FromUtf8Strict(page, row.fields[*noteCol]);
    if (note.fault != TextFault::None) {
      bad(TextFaultReason("the note", note, page));
      continue;
    }
    if (note.text.size() > kNoteWidth) {
      bad("the note is longer than 40 characters");
      continue;
    }
    if (!result.errors.empty()) continue;
    LedgerRecord entry;
    entry.date = *date;
    entry.code = code.text;
    entry.amount = *amount;
    entry.note = note.text;
    result.entries.push_back(entry);
  }
  if (!result.errors.empty()) result.entries.clear();
  return result;
}

}  // namespace coinspring
