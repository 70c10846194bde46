/*
 * Turns the text of a CSV file into ledger entries of one year, all or nothing. ReadEntriesCsv
 * first gathers the records, up to a limit, then finds the four columns by the names in the first
 * record, and only then checks the rows against them. A row's date, code, amount and note are
 * checked in that order, and its first fault becomes its one reason. Code and note pass through a
 * strict conversion to the code page, whose faults TextFaultReason puts into words. Checking goes
 * on after a bad row so that one reading tells them all, but a single bad row leaves no entries.
 */
#include "import/entries_csv.h"

#include <algorithm>
#include <optional>

#include "import/separated_values.h"
#include "import/values.h"
#include "ledger/dates.h"
#include "ledger/record_file.h"
#include "platform/case_fold.h"
#include "platform/text_basics.h"

namespace coinspring {

namespace {

// "U+20AC" for a code point.
std::string CodePoint(char32_t cp) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string digits;
  // Digits are taken from the lowest up, each put in front, and the loop runs on until there are
  // at least four: 0x9 gives "U+0009", while 0x1F600 keeps its five digits, "U+1F600".
  for (; cp != 0 || digits.size() < 4; cp >>= 4) digits.insert(digits.begin(), kHex[cp & 0xF]);
  return "U+" + digits;
}

// A signed decimal with at most four decimals, exactly: [-+]digits[.digits].
std::optional<Currency> StrictAmount(std::string_view text, std::string& reason) {
  std::string_view t = text;
  // The sign is dropped only for the checks of shape; ParseCurrency below gets the whole text,
  // sign included.
  if (!t.empty() && (t[0] == '-' || t[0] == '+')) t.remove_prefix(1);
  // Only the first point splits the text, so "1.2.3" leaves "2.3" as decimals and fails the digit
  // check. Without a point, substr(0, npos) takes all of it as the whole part.
  const std::size_t point = t.find('.');
  const std::string_view whole = t.substr(0, point);
  const std::string_view decimals = point == std::string_view::npos ? "" : t.substr(point + 1);
  if (!AllDigits(whole) || (point != std::string_view::npos && !AllDigits(decimals))) {
    reason = "amount \"" + ShownText(text) + "\" is not a number such as -12.50";
    return std::nullopt;
  }
  // Refused rather than rounded: "0.12345" is an error, not 0.1234 or 0.1235.
  if (decimals.size() > 4) {
    reason = "amount \"" + ShownText(text) + "\" has more than four decimals";
    return std::nullopt;
  }
  // The shape is known to be good here, so a failure is told as one of size.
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
      // The number shown is the enumerator's own value, so a CodePage enumerator must equal the
      // number of its page.
      return what + " has \"" + shown + "\" (" + CodePoint(text.character) +
             "), a character that code page " + std::to_string(static_cast<int>(page)) + " lacks";
    }
    case TextFault::None:
      break;
  }
  return {};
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
  for (SeparatedRecord record; reader.Next(record);) {
    // An empty field whose quote was never closed is kept, so that it is reported and not passed
    // over as an empty line.
    if (record.fields.size() == 1 && record.fields[0].empty() && !record.unterminatedQuote)
      continue;
    // The header and at most as many rows as the year holds entries.
    if (records.size() > static_cast<std::size_t>(kMaxRecordCount)) {
      result.errors.push_back({record.line, "more than " + std::to_string(kMaxRecordCount) +
                                                " rows, and " + std::to_string(year) +
                                                " holds at most " +
                                                std::to_string(kMaxRecordCount) +
                                                " entries; the file is not read further"});
      return result;
    }
    records.push_back(record);
  }
  if (records.empty()) {
    result.errors.push_back({1, "no header row (date,code,amount,note)"});
    return result;
  }
  std::optional<std::size_t> dateCol, codeCol, amountCol, noteCol;
  const SeparatedRecord& header = records[0];
  // The names are compared in lower case, so "Date" fits too. When a name occurs twice, the later
  // column wins.
  for (std::size_t i = 0; i < header.fields.size(); ++i) {
    const std::string f = ToLowerAscii(header.fields[i]);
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
    // The column positions come from the header, so this check must come before any of them is
    // used as an index into the row: a shorter row would be read past its end.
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
    // The length is measured after conversion, in bytes of the code page, so an "é" counts as one
    // and not as its two UTF-8 bytes. The note's length below is measured likewise.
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
    // Once any row is bad the entries will be dropped, so later rows are checked only for their
    // reasons.
    if (!result.errors.empty()) continue;
    LedgerRecord entry;
    entry.date = *date;
    entry.code = code.text;
    entry.amount = *amount;
    entry.note = note.text;
    result.entries.push_back(entry);
    result.lines.push_back(row.line);
  }
  // Drops the entries stored before the first bad row, so that a caller cannot take in half a
  // file.
  if (!result.errors.empty()) result.entries.clear();
  return result;
}

}  // namespace coinspring
