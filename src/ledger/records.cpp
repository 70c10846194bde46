#include "ledger/records.h"

#include <algorithm>

#include "ledger/text.h"

namespace coinspring {

namespace {

void PutText(std::uint8_t* out, std::string_view text, std::size_t width) {
  const std::string field = PadField(text, width);
  std::copy(field.begin(), field.end(), out);
}

std::string GetText(const std::uint8_t* in, std::size_t width) {
  return std::string(reinterpret_cast<const char*>(in), width);
}

}  // namespace

LedgerBytes PackLedger(const LedgerRecord& record) {
  LedgerBytes bytes{};
  PutText(bytes.data() + kDateOffset, record.date, kDateWidth);
  PutText(bytes.data() + kCodeOffset, record.code, kCodeWidth);
  PutLE64(bytes.data() + kAmountOffset, record.amount);
  PutText(bytes.data() + kNoteOffset, record.note, kNoteWidth);
  return bytes;
}

LedgerRecord UnpackLedger(const std::uint8_t* bytes) {
  LedgerRecord record;
  record.date = GetText(bytes + kDateOffset, kDateWidth);
  record.code = GetText(bytes + kCodeOffset, kCodeWidth);
  record.amount = GetLE64(bytes + kAmountOffset);
  record.note = GetText(bytes + kNoteOffset, kNoteWidth);
  return record;
}

CategoryBytes PackCategory(const CategoryRecord& record) {
  CategoryBytes bytes{};
  PutText(bytes.data() + kCategoryCodeOffset, record.code, kCodeWidth);
  PutText(bytes.data() + kCategoryNameOffset, record.name, kCategoryNameWidth);
  return bytes;
}

CategoryRecord UnpackCategory(const std::uint8_t* bytes) {
  CategoryRecord record;
  record.code = GetText(bytes + kCategoryCodeOffset, kCodeWidth);
  record.name = GetText(bytes + kCategoryNameOffset, kCategoryNameWidth);
  return record;
}

std::string LedgerFileName(std::string_view year) { return std::string(year) + "CWL.DAT"; }

std::string CategoryFileName(std::string_view year) { return std::string(year) + "CATS.DAT"; }

bool IsWorkFileName(std::string_view name) { return name.ends_with("$$$"); }

}  // namespace coinspring
