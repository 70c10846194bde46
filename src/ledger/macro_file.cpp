#include "ledger/macro_file.h"

#include <fcntl.h>

#include <vector>

#include "ledger/browsed_text.h"
#include "ledger/record_file.h"
#include "ledger/text.h"
#include "platform/case_fold.h"

namespace coinspring {

namespace fs = std::filesystem;

namespace {

// Of a line, the bytes that can make its first 80 characters in UTF-8 are
// kept; the rest is only counted.
constexpr std::size_t kKeptBytes = 4 * kMacroLineWidth + 4;
// The macro file is read in pieces of this size.
constexpr std::size_t kReadPiece = 64 * 1024;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Why an amount line is refused: 'amount "850,00" does not read with the
// decimal mark "."', a long line cut so that the words fit on the screen.
std::string RefusedAmountText(std::string_view amount, DecimalMark mark) {
  constexpr std::size_t kShown = 24;
  const std::string shown =
      amount.size() > kShown ? std::string(amount.substr(0, kShown)) + "..." : std::string(amount);
  return "amount \"" + shown + "\" does not read with the decimal mark \"" + DecimalChar(mark) +
         "\"";
}

}  // namespace

// Piece by piece, so that a huge or damaged file costs no more memory than
// its data lines.
std::string ReadMacroRecords(FileOps& files, const fs::path& file, CodePage page,
                             DecimalMark mark) {
  const int fd = files.Open(file, O_RDONLY | O_NOCTTY | O_NONBLOCK, 0);
  if (fd < 0) throw SystemFailure(files, file, -fd);
  int failure = 0;
  bool notRegular = false;
  MacroLineReader reader(page, mark);
  FileInfo info;
  if (const int err = files.FStat(fd, info); err < 0)
    failure = -err;
  else if (!info.regular())
    notRegular = true;
  std::vector<char> piece(kReadPiece);
  for (std::uint64_t offset = 0; failure == 0 && !notRegular;) {
    const long got = files.PRead(fd, piece.data(), piece.size(), offset);
    if (got < 0) failure = static_cast<int>(-got);
    if (got <= 0) break;
    offset += static_cast<std::uint64_t>(got);
    if (!reader.Feed(std::string_view(piece.data(), static_cast<std::size_t>(got)))) break;
  }
  files.Close(fd);
  if (notRegular) throw StoreError(file, std::string(kAccessError));
  if (failure != 0) throw SystemFailure(files, file, failure);
  reader.Finish();
  if (const auto& refused = reader.refused())
    throw MacroAmountError(FromUtf8(page, file.filename().string()) + " line " +
                           std::to_string(refused->line) + ": " +
                           RefusedAmountText(refused->text, mark));
  return reader.records();
}

bool MacroLineReader::Feed(std::string_view bytes) {
  if (ended_) return false;
  for (const char ch : bytes) {
    if (ch == '\x1A') {
      ended_ = true;
      return false;
    }
    if (ch == '\n') {
      EndOfLine();
      continue;
    }
    lastWasCr_ = ch == '\r';
    if (kept_.size() < kKeptBytes) kept_ += ch;
    ++length_;
  }
  return true;
}

void MacroLineReader::Finish() {
  if (length_ > 0) EndOfLine();
  ended_ = true;
}

void MacroLineReader::EndOfLine() {
  ++line_;
  // The CR of a line end is no part of the line.
  if (lastWasCr_) {
    --length_;
    if (length_ < kept_.size()) kept_.resize(static_cast<std::size_t>(length_));
  }
  if (firstLine_ && kept_.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    kept_.erase(0, kByteOrderMark.size());
    length_ -= kByteOrderMark.size();
  }
  firstLine_ = false;
  const bool cut = length_ > kept_.size();
  const bool data = length_ > 0 && kept_.front() != '\'';
  if (data && count_ < kMaxLines) {
    const std::string_view text = cut ? WithoutCutUtf8Sequence(kept_) : std::string_view(kept_);
    records_ += PadField(ScreenLine(text, page_), kMacroLineWidth);
    // The second line of each group is its amount.
    if (count_ % 3 == 1 && !refused_) {
      std::string amount =
          Trim(std::string_view(records_).substr(records_.size() - kMacroLineWidth));
      if (ParseAmount(amount, mark_).fault == AmountFault::Marks)
        refused_ = RefusedAmount{line_, std::move(amount)};
    }
    ++count_;
  }
  kept_.clear();
  length_ = 0;
  lastWasCr_ = false;
}

std::string MacroRecords(std::string_view bytes, CodePage page) {
  MacroLineReader reader(page);
  reader.Feed(bytes);
  reader.Finish();
  return reader.records();
}

LedgerRecord MacroEntry(std::string_view date, std::string_view codeLine,
                        std::optional<std::string_view> amountLine,
                        std::optional<std::string_view> noteLine, DecimalMark mark) {
  LedgerRecord entry;
  entry.date = date;
  entry.code = PadField(ToUpperAscii(Trim(codeLine)).substr(0, kCodeWidth), kCodeWidth);
  if (amountLine) {
    const std::string text = Trim(*amountLine);
    const ParsedAmount amount = ParseAmount(text, mark);
    if (amount.fault == AmountFault::Marks) throw MacroAmountError(RefusedAmountText(text, mark));
    if (!amount) throw std::overflow_error(std::string(kOverflow));
    entry.amount = amount.value;
  }
  entry.note =
      PadField(noteLine ? noteLine->substr(0, kNoteWidth) : std::string_view(), kNoteWidth);
  return entry;
}

}  // namespace coinspring
