// The macro file reader. The input is a macro file's bytes: read whole and
// read in pieces (of sizes taken from the bytes themselves) it must give the
// same records; the data lines it keeps are those the file's rules name,
// each an 80-byte record, a line of plain ASCII kept as it is; every group
// of three makes an entry or, for an amount too large, the overflow failure,
// or for one the decimal point refuses ("14,82"), a refusal that the reader
// found first. (macro_play_fuzzer plays the macro into a ledger.)
#include <algorithm>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "ledger/currency.h"
#include "ledger/macro_file.h"
#include "ledger/records.h"
#include "ledger/text.h"

namespace {

using coinspring::kMacroLineWidth;
using coinspring::MacroLineReader;
using coinspring::fuzz::IsAscii;
using coinspring::fuzz::Require;

// The data lines by the file's rules: the text ends at a Ctrl-Z; lines end
// at LF, a CR before it is no part of the line, a last line without an end
// counts; a byte order mark opening the file is dropped; empty lines and
// lines opening with an apostrophe are skipped.
std::vector<std::string_view> ReferenceDataLines(std::string_view text) {
  text = text.substr(0, text.find('\x1A'));
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (!line.empty() && line.front() != '\'') lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// Checks each group's entry; returns whether an amount is refused.
bool CheckEntries(const std::string& records, std::size_t count,
                  const std::optional<MacroLineReader::RefusedAmount>& found) {
  const std::string_view all(records);
  auto line = [&](std::size_t i) -> std::optional<std::string_view> {
    if (i >= count) return std::nullopt;
    return all.substr(i * kMacroLineWidth, kMacroLineWidth);
  };
  bool refusedOne = false;
  for (std::size_t i = 0; i < count; i += 3) {
    const std::optional<std::string_view> amountLine = line(i + 1), noteLine = line(i + 2);
    const coinspring::ParsedAmount parsed =
        amountLine ? coinspring::ParseAmount(coinspring::Trim(*amountLine))
                   : coinspring::ParsedAmount{};
    const std::optional<coinspring::Currency> amount =
        parsed ? std::optional<coinspring::Currency>(parsed.value) : std::nullopt;
    if (parsed.fault == coinspring::AmountFault::Marks && !refusedOne) {
      Require(found.has_value() && found->text == coinspring::Trim(*amountLine),
              "the reader refuses the first amount the decimal point refuses");
      refusedOne = true;
    }
    try {
      const coinspring::LedgerRecord entry =
          coinspring::MacroEntry("01-15-26", *line(i), amountLine, noteLine);
      Require(parsed.fault == coinspring::AmountFault::None, "a faulty amount fails the entry");
      Require(entry.amount == *amount, "the entry's amount is the amount line's number");
      Require(entry.date.view() == "01-15-26", "the entry has the date chosen");
      const std::string_view note = noteLine ? noteLine->substr(0, 40) : std::string_view();
      Require(entry.note.trimmed() == coinspring::TrimRight(note),
              "the note is the note line's first 40 characters");
      for (const char ch : entry.code.view())
        Require(!(ch >= 'a' && ch <= 'z'), "the code is in capitals", entry.code.view());
      const coinspring::LedgerBytes packed = coinspring::PackLedger(entry);
      Require(coinspring::UnpackLedger(packed.data()) == entry, "the entry packs and unpacks");
    } catch (const std::overflow_error& e) {
      Require(parsed.fault == coinspring::AmountFault::Range, "only an amount too large overflows",
              e.what());
      Require(e.what() == coinspring::kOverflow, "the failure says Overflow", e.what());
    } catch (const coinspring::MacroAmountError& e) {
      Require(parsed.fault == coinspring::AmountFault::Marks,
              "only an amount the decimal point refuses is refused", e.what());
    }
  }
  Require(refusedOne == found.has_value(), "the reader refuses only what the rule refuses");
  return refusedOne;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = coinspring::fuzz::AsText(data, size);
  const std::string whole = coinspring::MacroRecords(text);

  // The same bytes fed in pieces of 1 to 16 bytes.
  MacroLineReader reader;
  bool open = true;
  for (std::size_t at = 0, i = 0; at < text.size(); ++i) {
    const std::size_t piece = 1 + static_cast<unsigned char>(text[i % text.size()]) % 16;
    const bool more = reader.Feed(text.substr(at, piece));
    Require(open || !more, "nothing is read after the text ended");
    open = more;
    at += piece;
  }
  reader.Finish();
  Require(reader.records() == whole, "pieces give the records of the whole file");
  Require(!reader.Feed("x\n"), "nothing is read after Finish");
  Require(reader.records() == whole, "a piece after Finish changes nothing");

  const std::size_t count = reader.count();
  Require(whole.size() == count * kMacroLineWidth, "every data line is one 80-byte record");
  Require(count <= MacroLineReader::kMaxLines, "no more lines than a ledger can take");
  const std::vector<std::string_view> lines = ReferenceDataLines(text);
  Require(count == std::min(lines.size(), MacroLineReader::kMaxLines),
          "the data lines are the lines the rules keep",
          std::to_string(count) + " kept, " + std::to_string(lines.size()) + " by the rules");
  for (std::size_t i = 0; i < count; ++i) {
    if (!IsAscii(lines[i])) continue;
    Require(std::string_view(whole).substr(i * kMacroLineWidth, kMacroLineWidth) ==
                coinspring::PadField(lines[i], kMacroLineWidth),
            "a line of ASCII is kept as it is, to 80 characters", lines[i].substr(0, 100));
  }
  CheckEntries(whole, count, reader.refused());
  return 0;
}
