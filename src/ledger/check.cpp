/*
 * Examines a year's category file, ledger and personal file and lists what is wrong without
 * changing them. CheckYear reads the bytes of all three first, then unpacks the records itself, so
 * a bad length becomes a finding and the whole records are still checked. Categories come before
 * the ledger because each entry's code is looked up among them. Findings keep that order, and
 * FindingLine turns one into text.
 */
#include "ledger/check.h"

#include <cerrno>
#include <map>

#include "ledger/date_order.h"
#include "ledger/dates.h"
#include "ledger/personal_record.h"
#include "ledger/record_file.h"
#include "ledger/records.h"

namespace coinspring {

namespace fs = std::filesystem;

namespace {

// The length findings of a record file; returns the number of whole
// records the readers see.
std::size_t CheckLength(std::vector<CheckFinding>& out, const std::string& name, std::size_t length,
                        std::size_t recordLength) {
  // For 18-byte records, a length of 40 gives 2 whole records and 4 stray bytes, reported as lying
  // after record 2.
  const std::size_t whole = length / recordLength, stray = length % recordLength;
  if (stray != 0)
    out.push_back({name, 0,
                   "length " + std::to_string(length) + " bytes is not a whole number of " +
                       std::to_string(recordLength) + "-byte records (" + std::to_string(stray) +
                       " bytes after record " + std::to_string(whole) + ")"});
  if (whole > static_cast<std::size_t>(kMaxRecordCount)) {
    out.push_back({name, 0,
                   std::to_string(whole) + " records, more than the " +
                       std::to_string(kMaxRecordCount) + " the program reads"});
    // The callers loop up to this number, so records past the limit get the one finding above and
    // are not examined singly.
    return static_cast<std::size_t>(kMaxRecordCount);
  }
  return whole;
}

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

}  // namespace

std::vector<CheckFinding> CheckYear(FileOps& files, const fs::path& dataDir, int year) {
  std::vector<CheckFinding> out;
  const std::string ledgerName = LedgerFileName(year), categoryName = CategoryFileName(year);
  const std::string personalName(kPersonalFileName);
  const std::vector<std::uint8_t> ledgerBytes = ReadExistingFileBytes(files, dataDir / ledgerName);
  const std::vector<std::uint8_t> categoryBytes =
      ReadExistingFileBytes(files, dataDir / categoryName);
  const std::vector<std::uint8_t> personalBytes =
      ReadExistingFileBytes(files, dataDir / personalName);

  const std::size_t categoryCount =
      CheckLength(out, categoryName, categoryBytes.size(), kCategoryRecordLength);
  std::vector<CategoryRecord> categories;
  std::map<std::string, std::size_t> firstWithCode;
  for (std::size_t i = 0; i < categoryCount; ++i) {
    categories.push_back(UnpackCategory(categoryBytes.data() + i * kCategoryRecordLength));
    const std::string code = categories.back().code.str();
    // emplace leaves an existing entry alone, so the map keeps the first record with each code. If
    // records 2, 5 and 7 share one, the findings for 5 and 7 both name record 2.
    const auto [it, fresh] = firstWithCode.emplace(code, i + 1);
    if (!fresh)
      out.push_back(
          {categoryName, static_cast<int>(i + 1),
           "code " + Quoted(code) + " is also the code of record " + std::to_string(it->second)});
  }

  const std::size_t entryCount =
      CheckLength(out, ledgerName, ledgerBytes.size(), kLedgerRecordLength);
  std::vector<LedgerRecord> ledger;
  ledger.reserve(entryCount);
  for (std::size_t i = 0; i < entryCount; ++i)
    ledger.push_back(UnpackLedger(ledgerBytes.data() + i * kLedgerRecordLength));
  const std::vector<double> keys = SortKeys(ledger);
  for (std::size_t i = 0; i < ledger.size(); ++i) {
    const LedgerRecord& entry = ledger[i];
    const int record = static_cast<int>(i + 1);
    if (!IsoDate(entry, year))
      out.push_back(
          {ledgerName, record,
           "date " + Quoted(entry.date.view()) + " is not a day of " + std::to_string(year)});
    if (!CategoryNameOf(categories, entry.code))
      out.push_back({ledgerName, record, "no category has the code " + Quoted(entry.code.view())});
    // Keys should never rise from one record to the next, and equal neighbours are in order. Each
    // entry is compared only with the one before it: keys 9, 3, 5, 4 give a single finding, for
    // record 3.
    if (i > 0 && keys[i - 1] < keys[i])
      out.push_back({ledgerName, record,
                     "out of date order: it belongs before record " + std::to_string(record - 1) +
                         " (the re-sort puts it there)"});
  }

  // The empty file needs its own test, because a length of 0 leaves no remainder and would pass as
  // whole records.
  if (personalBytes.empty() || personalBytes.size() % kPersonalRecordLength != 0)
    out.push_back({personalName, 0,
                   "length " + std::to_string(personalBytes.size()) +
                       " bytes is not a whole number of " + std::to_string(kPersonalRecordLength) +
                       "-byte records"});
  return out;
}

std::string FindingLine(const CheckFinding& finding) {
  // Record numbers start at 1, so 0 marks a finding about the file as a whole, such as its length.
  if (finding.record == 0) return finding.file + ": " + finding.text;
  return finding.file + " record " + std::to_string(finding.record) + ": " + finding.text;
}

}  // namespace coinspring
