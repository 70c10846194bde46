// The report of a whole ledger in memory, for tests that compare it with
// the sections' text and with what the tally writes part by part.
#pragma once

#include <span>
#include <string>

#include "ledger/records.h"
#include "texts/report_text.h"

namespace coinspring {

// ReportTally of the whole ledger at once.
std::string LedgerReportText(const ReportOptions& options,
                             std::span<const CategoryRecord> categories,
                             std::span<const LedgerRecord> ledger, int firstMonth, int lastMonth);

}  // namespace coinspring
