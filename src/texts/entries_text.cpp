#include "texts/entries_text.h"

#include <algorithm>
#include <array>

#include "ledger/currency.h"
#include "ledger/dates.h"
#include "ledger/records.h"
#include "platform/cp437.h"

namespace coinspring {

namespace {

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

}  // namespace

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

}  // namespace coinspring
