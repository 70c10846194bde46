/*
 * Turns ledger and category records into fixed-length byte blocks and back, at the offsets the
 * header sets. A list is handled by one shared template for packing and one for unpacking, each
 * given the single-record function, so a layout change goes into that function and the offsets.
 * Two lookups sit beside them: the work-file ending and the name behind a code.
 */
#include "ledger/records.h"

#include "ledger/text.h"

namespace coinspring {

LedgerBytes PackLedger(const LedgerRecord& record) {
  // The fields start at 0, 8, 10 and 18; with the 8-byte amount and the 40-byte note ending at 58
  // they fill the record without a gap.
  LedgerBytes bytes{};
  record.date.CopyTo(bytes.data() + kDateOffset);
  record.code.CopyTo(bytes.data() + kCodeOffset);
  PutLE64(bytes.data() + kAmountOffset, record.amount);
  record.note.CopyTo(bytes.data() + kNoteOffset);
  return bytes;
}

CategoryBytes PackCategory(const CategoryRecord& record) {
  CategoryBytes bytes{};
  record.code.CopyTo(bytes.data() + kCategoryCodeOffset);
  record.name.CopyTo(bytes.data() + kCategoryNameOffset);
  return bytes;
}

CategoryRecord UnpackCategory(const std::uint8_t* bytes) {
  CategoryRecord record;
  record.code = decltype(record.code)::FromBytes(bytes + kCategoryCodeOffset);
  record.name = decltype(record.name)::FromBytes(bytes + kCategoryNameOffset);
  return record;
}

namespace {

template <typename Record, typename Pack>
std::vector<std::uint8_t> PackAll(std::span<const Record> records, std::size_t recordLength,
                                  Pack pack) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(records.size() * recordLength);
  for (const Record& record : records) {
    const auto packed = pack(record);
    bytes.insert(bytes.end(), packed.begin(), packed.end());
  }
  return bytes;
}

// `unpack` gets a bare pointer and no length, so the loop must make sure a whole record lies
// ahead. `recordLength` must not be zero, since the reserve divides by it.
template <typename Record, typename Unpack>
std::vector<Record> UnpackAll(std::span<const std::uint8_t> bytes, std::size_t recordLength,
                              Unpack unpack) {
  std::vector<Record> records;
  records.reserve(bytes.size() / recordLength);
  // With 58-byte records and 130 bytes this reads at 0 and 58, then stops because 116 + 58 is past
  // the end.
  for (std::size_t at = 0; at + recordLength <= bytes.size(); at += recordLength)
    records.push_back(unpack(bytes.data() + at));
  return records;
}

}  // namespace

std::vector<std::uint8_t> PackLedgerRecords(std::span<const LedgerRecord> records) {
  return PackAll(records, kLedgerRecordLength, PackLedger);
}

std::vector<std::uint8_t> PackCategoryRecords(std::span<const CategoryRecord> records) {
  return PackAll(records, kCategoryRecordLength, PackCategory);
}

std::vector<LedgerRecord> UnpackLedgerRecords(std::span<const std::uint8_t> bytes) {
  // The record type is spelled out because the arguments alone cannot tell the template what to
  // return.
  return UnpackAll<LedgerRecord>(bytes, kLedgerRecordLength, UnpackLedger);
}

std::vector<CategoryRecord> UnpackCategoryRecords(std::span<const std::uint8_t> bytes) {
  return UnpackAll<CategoryRecord>(bytes, kCategoryRecordLength, UnpackCategory);
}

bool IsWorkFileName(std::string_view name) { return name.ends_with("$$$"); }

std::optional<std::string> CategoryNameOf(std::span<const CategoryRecord> categories,
                                          const FixedText<kCodeWidth>& code) {
  // The first match ends the scan, so list order decides between categories sharing a code.
  for (const CategoryRecord& c : categories)
    if (c.code == code) return c.name.trimmed();
  return std::nullopt;
}

}  // namespace coinspring
