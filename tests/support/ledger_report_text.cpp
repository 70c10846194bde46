/*
 * Feeds the whole ledger to one tally in a single Add, then returns the text that tally gives.
 */
#include "support/ledger_report_text.h"

namespace coinspring {

std::string LedgerReportText(const ReportOptions& o, std::span<const CategoryRecord> categories,
                             std::span<const LedgerRecord> ledger, int firstMonth, int lastMonth) {
  ReportTally tally(categories, firstMonth, lastMonth, o.full);
  tally.Add(ledger);
  return tally.Text(o);
}

}  // namespace coinspring
