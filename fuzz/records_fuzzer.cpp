// The record decoders. The first input byte sets the length of a category
// file (whole records, perhaps with stray bytes after them), the rest is a
// ledger file. Each record unpacks and packs back to its bytes; the date
// order of the records is the same whether reached by passes of the
// re-sort, computed at once or by insertion; written as a year's files the
// readers give those records (a trailing part record counts from half a
// record on, filled with zero bytes) and the checker reads them through;
// the main screen loads its count, total and first and last page from them
// and paints them; a report takes each entry at most once and is whole
// lines, or a total out of range.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/main_screen.h"
#include "fuzz_support.h"
#include "ledger/check.h"
#include "ledger/date_order.h"
#include "ledger/dates.h"
#include "ledger/file_ops.h"
#include "ledger/personal_record.h"
#include "ledger/record_file.h"
#include "ledger/records.h"
#include "session.h"
#include "support/date_order_oracle.h"
#include "support/fixed_clock.h"
#include "support/ledger_report_text.h"
#include "support/memory_console.h"
#include "texts/report_text.h"

namespace {

namespace cs = coinspring;
using cs::fuzz::Require;
using Bytes = std::vector<std::uint8_t>;

constexpr int kYear = 2026;

// The records a reader sees in a file of these bytes: the whole ones, and a
// trailing part of at least half a record filled out with zero bytes.
Bytes ReadableBytes(const Bytes& file, std::size_t length) {
  Bytes bytes = file;
  const std::size_t stray = bytes.size() % length;
  if (stray != 0)
    bytes.resize(stray * 2 >= length ? bytes.size() - stray + length : bytes.size() - stray, 0);
  return bytes;
}

std::vector<cs::LedgerRecord> LedgerOf(const Bytes& bytes) {
  std::vector<cs::LedgerRecord> records;
  for (std::size_t at = 0; at + cs::kLedgerRecordLength <= bytes.size();
       at += cs::kLedgerRecordLength) {
    records.push_back(cs::UnpackLedger(bytes.data() + at));
    const cs::LedgerBytes packed = cs::PackLedger(records.back());
    Require(std::equal(packed.begin(), packed.end(), bytes.begin() + static_cast<long>(at)),
            "a ledger record packs back to its bytes");
    Require(cs::UnpackLedger(packed.data()) == records.back(), "a packed record unpacks");
  }
  return records;
}

std::vector<cs::CategoryRecord> CategoriesOf(const Bytes& bytes) {
  std::vector<cs::CategoryRecord> records;
  for (std::size_t at = 0; at + cs::kCategoryRecordLength <= bytes.size();
       at += cs::kCategoryRecordLength) {
    records.push_back(cs::UnpackCategory(bytes.data() + at));
    const cs::CategoryBytes packed = cs::PackCategory(records.back());
    Require(std::equal(packed.begin(), packed.end(), bytes.begin() + static_cast<long>(at)),
            "a category record packs back to its bytes");
    Require(cs::UnpackCategory(packed.data()) == records.back(), "a packed category unpacks");
  }
  return records;
}

std::vector<cs::LedgerRecord> InOrder(const std::vector<cs::LedgerRecord>& records,
                                      const std::vector<std::int32_t>& order) {
  std::vector<cs::LedgerRecord> out;
  for (const std::int32_t i : order) {
    Require(i >= 0 && static_cast<std::size_t>(i) < records.size(), "an order names records");
    out.push_back(records[static_cast<std::size_t>(i)]);
  }
  return out;
}

// The sort key by its rule: the text of date characters 7-8, 1-2 and 4-5
// and the decimal codes of the two code characters, read as far as it forms
// a decimal number (blanks, a sign, digits, a point, digits).
double ReferenceSortKey(const cs::LedgerRecord& entry) {
  const std::string_view date = entry.date.view();
  std::string text = std::string(date.substr(6, 2)) + std::string(date.substr(0, 2)) +
                     std::string(date.substr(3, 2)) +
                     std::to_string(static_cast<unsigned char>(entry.code[0])) +
                     std::to_string(static_cast<unsigned char>(entry.code[1]));
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  const std::size_t start = i;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  const auto digits = [&] {
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
  };
  digits();
  if (i < text.size() && text[i] == '.') {
    ++i;
    digits();
  }
  const std::string number = text.substr(start, i - start);
  return std::strtod(number.c_str(), nullptr);
}

void CheckFields(const std::vector<cs::LedgerRecord>& ledger,
                 const std::vector<cs::CategoryRecord>& categories) {
  for (const cs::LedgerRecord& entry : ledger) {
    const double key = cs::LedgerSortKey(entry);
    Require(!std::isnan(key) && key == ReferenceSortKey(entry),
            "the sort key is the number its text begins with", entry.date.view());
    // A date that is a day of the year reads back from its ISO form.
    if (const std::optional<std::string> iso = cs::IsoDate(entry, kYear)) {
      const std::optional<std::string> date = cs::LedgerDate(*iso, kYear);
      Require(date && *date == entry.date.view(), "an ISO date reads back as the date", *iso);
    }
    const std::optional<std::string> name = cs::CategoryNameOf(categories, entry.code);
    const bool any = std::any_of(categories.begin(), categories.end(),
                                 [&](const cs::CategoryRecord& c) { return c.code == entry.code; });
    Require(name.has_value() == any, "a code has a name exactly when a category has it");
  }
}

// Pass by pass, the re-sort and the order computed for that many passes
// agree; the passes that exchange anything are the first ones, and the
// order after them is the final one.
void CheckOrder(const std::vector<cs::LedgerRecord>& ledger) {
  if (ledger.size() > 40) return;  // the passes cost n * n
  std::vector<cs::LedgerRecord> passed = ledger;
  std::vector<double> keys = cs::SortKeys(ledger);
  const std::vector<double> startKeys = keys;
  const int exchanging = cs::ExchangingPasses(startKeys);
  cs::ResortRun run(ledger);
  for (int pass = 1; pass <= static_cast<int>(ledger.size()) + 1; ++pass) {
    const bool exchanged = cs::BubblePass(passed, keys);
    Require(exchanged == (pass <= exchanging), "the first passes exchange, the later do not");
    Require(run.Pass() == exchanged, "the re-sort run's pass exchanges as a pass does");
    Require(run.Records() == passed, "the re-sort run's order is that of the passes");
    Require(InOrder(ledger, cs::OrderAfterPasses(startKeys, pass)) == passed,
            "the order computed for a number of passes is theirs");
  }
  Require(InOrder(ledger, cs::FinalOrder(startKeys)) == passed,
          "the passes end in the final order");
  Require(run.Settled(), "the re-sort run settles");
  for (std::size_t i = 1; i < passed.size(); ++i)
    Require(cs::LedgerSortKey(passed[i - 1]) >= cs::LedgerSortKey(passed[i]),
            "the final order is by descending key");

  // Merging the second half into the first is inserting it, last first.
  const auto half = static_cast<long>(ledger.size() / 2);
  const std::vector<cs::LedgerRecord> base(ledger.begin(), ledger.begin() + half);
  const std::vector<cs::LedgerRecord> additions(ledger.begin() + half, ledger.end());
  std::vector<cs::LedgerRecord> inserted = base;
  for (auto it = additions.rbegin(); it != additions.rend(); ++it) cs::InsertRecord(inserted, *it);
  Require(cs::MergeInDateOrder(base, additions) == inserted, "a merge is a run of insertions");
}

void CheckFiles(const Bytes& ledgerFile, const Bytes& categoryFile) {
  const std::filesystem::path& dir = cs::fuzz::Scratch();
  const std::filesystem::path ledgerPath = dir / cs::LedgerFileName(kYear);
  const std::filesystem::path categoryPath = dir / cs::CategoryFileName(kYear);
  static const bool personalWritten = [&] {
    const cs::PersonalRecord personal = cs::PersonalRecord::NewFile("01-01-2026");
    cs::fuzz::WriteFile(dir / cs::kPersonalFileName,
                        Bytes(personal.bytes.begin(), personal.bytes.end()));
    return true;
  }();
  (void)personalWritten;
  cs::fuzz::WriteFile(ledgerPath, ledgerFile);
  cs::fuzz::WriteFile(categoryPath, categoryFile);
  cs::FileOps& files = cs::SystemFileOps();

  const std::vector<cs::LedgerRecord> ledger =
      LedgerOf(ReadableBytes(ledgerFile, cs::kLedgerRecordLength));
  Require(cs::ReadLedger(files, ledgerPath) == ledger, "the ledger reads as its records");
  Require(cs::CountRecords(files, ledgerPath, cs::kLedgerRecordLength) ==
              static_cast<int>(ledger.size()),
          "the ledger counts its records");
  const int count = static_cast<int>(ledger.size());
  // Record n is the file's bytes at its place, zero bytes beyond the end.
  for (int n = 1; n <= count + 1; ++n) {
    Bytes bytes(cs::kLedgerRecordLength, 0);
    const std::size_t at = static_cast<std::size_t>(n - 1) * cs::kLedgerRecordLength;
    if (at < ledgerFile.size())
      std::copy_n(ledgerFile.begin() + static_cast<long>(at),
                  std::min(cs::kLedgerRecordLength, ledgerFile.size() - at), bytes.begin());
    Require(cs::ReadLedgerRecord(files, ledgerPath, n) == cs::UnpackLedger(bytes.data()),
            "record n reads as its bytes");
  }
  if (count > 0) {
    const int first = 1 + static_cast<int>(ledgerFile.size() % static_cast<std::size_t>(count));
    const std::vector<cs::LedgerRecord> range =
        cs::ReadLedgerRange(files, ledgerPath, first, count + 2);
    Require(range == std::vector<cs::LedgerRecord>(ledger.begin() + (first - 1), ledger.end()),
            "a range reads as far as the file has records");
  }
  Require(cs::ReadCategories(files, categoryPath) ==
              CategoriesOf(ReadableBytes(categoryFile, cs::kCategoryRecordLength)),
          "the category file reads as its records");

  const std::vector<cs::CheckFinding> findings = cs::CheckYear(files, dir, kYear);
  bool ledgerLengthTold = false, categoryLengthTold = false;
  for (const cs::CheckFinding& f : findings) {
    const std::string line = cs::FindingLine(f);
    Require(line.starts_with(f.file), "a finding names its file", line);
    if (f.record == 0 && f.file == ledgerPath.filename()) ledgerLengthTold = true;
    if (f.record == 0 && f.file == categoryPath.filename()) categoryLengthTold = true;
  }
  Require(ledgerLengthTold == (ledgerFile.size() % cs::kLedgerRecordLength != 0),
          "the check tells a ledger length that is not whole records, and only that");
  Require(categoryLengthTold == (categoryFile.size() % cs::kCategoryRecordLength != 0),
          "the check tells a category file length that is not whole records, and only that");
}

// The main screen of the year's files just written.
void CheckMainScreen(const std::vector<cs::LedgerRecord>& ledger, bool ledgerStray,
                     bool categoryStray) {
  static cs::fuzz::UnsyncedFileOps files;
  cs::FixedClock clock("03-15-2026");
  cs::MemoryConsole console;
  cs::Session s(console, clock, files, cs::fuzz::Scratch(), kYear);
  cs::MainScreenView view = cs::LoadMainScreen(s);
  Require(view.failures.size() <= 1, "at most the total fails");
  Require(view.count == static_cast<int>(ledger.size()), "the count is the number of records");
  // The amounts are added from record 1 to the last: a sum that leaves the
  // range on the way is out of range, even if later amounts would bring it
  // back.
  __int128 sum = 0;
  bool inRange = true;
  for (const cs::LedgerRecord& r : ledger) {
    sum += r.amount;
    inRange = inRange && sum <= std::numeric_limits<cs::Currency>::max() &&
              sum >= std::numeric_limits<cs::Currency>::min();
  }
  if (!inRange) {
    Require(!view.total && view.failures.size() == 1 &&
                view.failures.front().text == cs::kTotalOutOfRange,
            "a total beyond the range is told as such");
  } else {
    Require(view.total == static_cast<cs::Currency>(sum) && view.failures.empty(),
            "the total is the sum of the amounts");
  }
  const auto told = [&](const std::filesystem::path& file) {
    return std::any_of(view.notices.begin(), view.notices.end(),
                       [&](const cs::FileNotice& n) { return n.file == file; });
  };
  Require(told(s.ledgerPath()) == ledgerStray, "a ledger that is not whole records is told");
  Require(told(s.categoryPath()) == categoryStray,
          "a category file that is not whole records is told");
  const std::size_t page = std::min<std::size_t>(ledger.size(), 20);
  Require(view.rows == std::vector<cs::LedgerRecord>(ledger.begin(),
                                                     ledger.begin() + static_cast<long>(page)),
          "the first page shows the first records");
  cs::PaintMainScreen(s, view, false);
  const int last = std::max(1, static_cast<int>(ledger.size()) - 19);
  cs::LoadPage(s, view, last);
  Require(ledger.empty() ||
              view.rows == std::vector<cs::LedgerRecord>(ledger.begin() + (last - 1), ledger.end()),
          "the last page shows the last records");
  cs::PaintMainScreen(s, view, true);
}

// The report of some months, full or not (set by the input): its every line
// is built. (Its tables by code cost most of a run, so one report is made
// per input.)
void CheckReport(const std::vector<cs::LedgerRecord>& ledger,
                 const std::vector<cs::CategoryRecord>& categories, int first, int last,
                 bool full) {
  cs::ReportSections sections;
  try {
    sections = cs::SplitReportEntries(categories, ledger, first, last);
  } catch (const std::overflow_error& e) {
    Require(e.what() == cs::kTotalOutOfRange, "only a total out of range stops the split");
    return;
  }
  Require(sections.income.size() + sections.expense.size() <= ledger.size(),
          "every entry goes into the report at most once");
  for (const std::vector<cs::LedgerRecord>* section : {&sections.income, &sections.expense})
    for (const cs::LedgerRecord& r : *section) {
      const int month = cs::EntryMonth(r);
      Require(month >= first && month <= last, "an entry of the report is of its months");
      Require(section == &sections.income ? r.amount >= 0 : r.amount > 0,
              "income is zero or more, expenses are made positive");
    }
  const cs::ReportOptions options{.userName = "Fuzz",
                                  .today = "03-15-2026",
                                  .twoDigitYear = "26",
                                  .full = full,
                                  .forScreen = full};
  std::optional<std::string> text;
  try {
    text = cs::ReportText(options, categories, sections);
    Require(text->ends_with(cs::kLineEnd), "the report is whole lines");
  } catch (const std::overflow_error& e) {
    Require(e.what() == cs::kTotalOutOfRange, "only a total out of range stops the report");
  }
  // The report made straight from the ledger is the same text, or refused
  // the same way.
  try {
    const std::string fromLedger = cs::LedgerReportText(options, categories, ledger, first, last);
    Require(text && fromLedger == *text,
            "the report from the ledger is the report from the sections");
  } catch (const std::overflow_error& e) {
    Require(!text && e.what() == cs::kTotalOutOfRange,
            "the report from the ledger is refused where the sections' is");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t shape = data[0];
  const std::size_t rest = size - 1;
  const std::size_t categoryLength = std::min(
      rest, (shape & 0x0Fu) * cs::kCategoryRecordLength + ((shape & 0x10u) ? shape >> 5 : 0u));
  const Bytes categoryFile(data + 1, data + 1 + categoryLength);
  const Bytes ledgerFile(data + 1 + categoryLength, data + size);

  const std::vector<cs::LedgerRecord> ledger = LedgerOf(ledgerFile);
  const std::vector<cs::CategoryRecord> categories = CategoriesOf(categoryFile);
  CheckFields(ledger, categories);
  CheckOrder(ledger);
  CheckFiles(ledgerFile, categoryFile);
  const std::vector<cs::LedgerRecord> readable =
      LedgerOf(ReadableBytes(ledgerFile, cs::kLedgerRecordLength));
  CheckMainScreen(readable, ledgerFile.size() % cs::kLedgerRecordLength != 0,
                  categoryFile.size() % cs::kCategoryRecordLength != 0);
  const int firstMonth = 1 + (shape >> 6), lastMonth = 12 - (shape >> 4) % 4;
  CheckReport(readable, categories, firstMonth, lastMonth, (shape & 1) != 0);
  return 0;
}
