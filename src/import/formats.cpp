/*
 * Finds the reader for a statement through one table, whose rows pair a format's names with a
 * detection function and a reader. Small adapters give the readers a common signature and bring
 * their results into StatementContents. Detection takes the first row that says yes, so the order
 * of the table matters: the texts that can be recognised come before the two CSV kinds, and the
 * last accepts anything.
 */
#include "import/formats.h"

#include <array>
#include <stdexcept>

#include "import/entries_csv.h"
#include "import/ofx_reader.h"
#include "import/qif_reader.h"
#include "import/statement_csv.h"

namespace coinspring {

namespace {

StatementContents FromRead(StatementRead read) {
  return {std::move(read.rows), {}, {}, std::move(read.problems)};
}

// The only adapter that fills entries instead of rows; neither the rules nor the default category
// are used. The errors carry no file name, so it is added here.
StatementContents ReadOwnCsv(const StatementInput& in) {
  CsvImport own = ReadEntriesCsv(in.text, in.categories, in.year, in.page);
  StatementContents contents;
  contents.entries = std::move(own.entries);
  contents.entryLines = std::move(own.lines);
  for (const CsvRowError& e : own.errors) contents.problems.push_back({in.name, e.line, e.reason});
  return contents;
}

// Detection picks this reader only with rules, so the null case arises when the format is asked
// for by name.
StatementContents ReadBankCsv(const StatementInput& in) {
  if (in.rules == nullptr)
    return {
        {}, {}, {}, {{in.name, 1, "a bank's CSV statement is read with a rules file (--rules)"}}};
  return FromRead(ReadStatementCsv(in.text, in.name, *in.rules, std::string(in.defaultCategory)));
}

StatementContents ReadOfx(const StatementInput& in) {
  return FromRead(ReadStatementOfx(in.files, in.text, in.name, in.rules));
}

StatementContents ReadQif(const StatementInput& in) {
  return FromRead(ReadStatementQif(in.text, in.name, in.rules));
}

// OFX and QIF are told by their text; a CSV is a bank's with rules, else
// cwl's own.
constexpr std::array<StatementFormatInfo, 4> kFormats{{
    {StatementFormat::Ofx, "ofx", "qfx",
     [](std::string_view text, bool) { return LooksLikeOfx(text); }, ReadOfx},
    {StatementFormat::Qif, "qif", "",
     [](std::string_view text, bool) { return LooksLikeQif(text); }, ReadQif},
    {StatementFormat::BankCsv, "bank-csv", "",
     [](std::string_view, bool withRules) { return withRules; }, ReadBankCsv},
    {StatementFormat::Csv, "csv", "", [](std::string_view, bool) { return true; }, ReadOwnCsv},
}};

}  // namespace

std::span<const StatementFormatInfo> StatementFormats() { return kFormats; }

// The match is exact, case included. The test for an empty alias keeps an empty word from matching
// a format that has none.
std::optional<StatementFormat> StatementFormatNamed(std::string_view word) {
  for (const StatementFormatInfo& f : kFormats)
    if (word == f.name || (!f.alias.empty() && word == f.alias)) return f.format;
  return std::nullopt;
}

// For Detect the last row ends the search, so the throw is reached only by a value without a row
// in the table. The reference stays valid, as the table is static.
const StatementFormatInfo& StatementFormatOf(StatementFormat format, std::string_view text,
                                             bool withRules) {
  for (const StatementFormatInfo& f : kFormats)
    if (format == StatementFormat::Detect ? f.detect(text, withRules) : f.format == format)
      return f;
  throw std::logic_error("no statement format fits");
}

}  // namespace coinspring
