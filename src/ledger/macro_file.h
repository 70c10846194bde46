// A macro file's text, without the screen: its data lines kept as the
// records of the play's work file, and the entry of each group of three.
//
// A macro file: lines ended by CR LF (or LF alone). A line whose very first
// character is an apostrophe is a comment, an empty line is skipped, every
// other line is a data line of which the first 80 characters count. Data
// lines go in groups of three: the category code, the amount (negative for
// an expense), the note. A file in UTF-8 has its characters taken as their
// code page 437 bytes. Amounts are read with the books' decimal mark; the
// other mark only groups thousands ("2,845.60", "2.845,60").
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "ledger/currency.h"
#include "ledger/file_ops.h"
#include "ledger/records.h"
#include "platform/cp437.h"

namespace coinspring {

// The width of a data line as the play keeps it, and of a record of the
// work file "tempmac.$$$".
inline constexpr std::size_t kMacroLineWidth = 80;
// The text of the failure when an amount does not fit in Currency.
inline constexpr std::string_view kOverflow = "Overflow";

// An amount line that the books' decimal mark refuses ("850,00" in books of
// the decimal point): what() says which amount and, from ReadMacroRecords,
// in which file and line.
class MacroAmountError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads a macro file's text in pieces and keeps its data lines as work file
// records. The text ends at a Ctrl-Z (the DOS end of a file); a UTF-8 byte
// order mark before the first line is dropped.
class MacroLineReader {
 public:
  // A line written as UTF-8 is kept as bytes of `page`; the amount lines
  // are read with the decimal mark `mark`.
  explicit MacroLineReader(CodePage page = CodePage::Cp437, DecimalMark mark = DecimalMark::Point)
      : page_(page), mark_(mark) {}

  // Data lines beyond this many can never be posted: the ledger is full
  // (32767 records) before them.
  static constexpr std::size_t kMaxLines = 3 * 32767 + 3;

  // Takes the next piece of the file; false once the text has ended.
  bool Feed(std::string_view bytes);
  // The end of the file: a last line without a line end counts too.
  void Finish();

  // The data lines, each as an 80-byte record, one after the other.
  const std::string& records() const { return records_; }
  std::size_t count() const { return count_; }

  // The first amount line that the decimal mark refuses: its line in the
  // file (1-based) and its text, trimmed.
  struct RefusedAmount {
    std::uint64_t line = 0;
    std::string text;
  };
  const std::optional<RefusedAmount>& refused() const { return refused_; }

 private:
  void EndOfLine();

  CodePage page_;
  DecimalMark mark_;
  std::uint64_t line_ = 0;  // lines of the file ended so far
  std::optional<RefusedAmount> refused_;
  std::string kept_;          // the first bytes of the line being read
  std::uint64_t length_ = 0;  // its whole length in bytes
  bool lastWasCr_ = false;
  bool firstLine_ = true;
  bool ended_ = false;
  std::string records_;
  std::size_t count_ = 0;
};

// The work file records of a whole macro file's bytes.
std::string MacroRecords(std::string_view bytes, CodePage page = CodePage::Cp437);

// The same of a macro file, read through the store's file operations. Throws
// StoreError naming the file: the system's failure (its errno) or
// kAccessError for a file that is no regular file; MacroAmountError for
// the first amount that `mark` refuses ("m.mcr line 5: amount "-14,82" does
// not read with the decimal mark ".""), before any entry is posted.
std::string ReadMacroRecords(FileOps& files, const std::filesystem::path& file, CodePage page,
                             DecimalMark mark = DecimalMark::Point);

// The entry of one group: the chosen date, the code record, and the amount
// and note records when the file has them (a missing amount is 0, a missing
// note blank). The amount is read with the decimal mark `mark`. Throws
// std::overflow_error(kOverflow) for an amount that does not fit in
// Currency, MacroAmountError for one that `mark` refuses.
LedgerRecord MacroEntry(std::string_view date, std::string_view codeLine,
                        std::optional<std::string_view> amountLine,
                        std::optional<std::string_view> noteLine,
                        DecimalMark mark = DecimalMark::Point);

}  // namespace coinspring
